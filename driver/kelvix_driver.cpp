/*
 * Passes the session core's two hooks on to the areas: one clears the caches of three areas, the
 * other starts a session in two.
 */
#include "driver/kelvix_driver.h"

#include "driver/arm_trigger_area.h"
#include "driver/channels_area.h"
#include "driver/measurement_area.h"
#include "driver/ports_area.h"
#include "driver/system_area.h"

namespace kvx {

// The accessors dereference pointers that are null until BindAreas has run, so it must come first.
void CKelvixDriver::ClearDriverCaches() noexcept {
    Channels().ClearCaches();
    ArmTrigger().ClearCaches();
    Measurement().ClearCaches();
}

HRESULT CKelvixDriver::SessionStartHook() noexcept {
    Ports().StartSession();
    System().StartSession();
    return S_OK;
}

}  // namespace kvx
