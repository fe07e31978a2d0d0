#pragma once
// The areas of the line classes of the trigger bus and the digital I/O port.

#include "driver/driver_area.h"

namespace kvx {

class CDigitalIOLine : public CInstanceArea, public gen::CDigitalIOLineLayers<CDigitalIOLine> {
public:
    explicit CDigitalIOLine(CRepCap& host) noexcept : CInstanceArea(host) {}
};

class CTriggerBusLine : public CInstanceArea, public gen::CTriggerBusLineLayers<CTriggerBusLine> {
public:
    explicit CTriggerBusLine(CRepCap& host) noexcept : CInstanceArea(host) {}
};

}  // namespace kvx
