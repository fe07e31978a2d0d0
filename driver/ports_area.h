#pragma once
// The trigger bus and digital I/O area of the driver class: the two ports and
// their line collections.
#include "driver/driver_area.h"

namespace kvx {

class CPortsArea : public CDriverArea, public gen::CPortsAreaLayers<CPortsArea> {
public:
    explicit CPortsArea(CKelvixDriver& host) noexcept : CDriverArea(host) {}
};

}  // namespace kvx
