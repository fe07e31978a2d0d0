#pragma once
// The system and platform area of the driver class: host lock, LXI domain,
// fan and serial number, self-test and platform settings.
#include "driver/driver_area.h"

namespace kvx {

class CSystemArea : public CDriverArea, public gen::CSystemAreaLayers<CSystemArea> {
public:
    explicit CSystemArea(CKelvixDriver& host) noexcept : CDriverArea(host) {}
};

}  // namespace kvx
