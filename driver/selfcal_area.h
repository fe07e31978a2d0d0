#pragma once
// The self-calibration area of the driver class: self-calibration and the
// known-bad channels.
#include "driver/driver_area.h"

namespace kvx {

class CSelfCalArea : public CDriverArea, public gen::CSelfCalAreaLayers<CSelfCalArea> {
public:
    explicit CSelfCalArea(CKelvixDriver& host) noexcept : CDriverArea(host) {}
};

}  // namespace kvx
