#include "driver/kelvix_driver.h"

#include "driver/arm_trigger_area.h"
#include "driver/channels_area.h"

namespace kvx {

void CKelvixDriver::ClearDriverCaches() noexcept {
    Channels().ClearCaches();
    ArmTrigger().ClearCaches();
}

}  // namespace kvx
