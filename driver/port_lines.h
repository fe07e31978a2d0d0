#pragma once
// The areas of the line classes of the trigger bus and the digital I/O port.
// A line's flags are bits of its port's masks: the line reads and changes
// them through the port members of its driver object, called through their
// COM entries so that each runs in a frame of its own. Implemented in
// driver/port_lines.cpp. While simulating, the frame answers the flags from
// the line's own store.

#include "driver/driver_area.h"

namespace kvx {

class CDigitalIOLine : public CInstanceArea, public gen::CDigitalIOLineLayers<CDigitalIOLine> {
public:
    explicit CDigitalIOLine(CRepCap& host) noexcept : CInstanceArea(host) {}

    HRESULT IKelvixDigitalIOChannel_get_InputState(VARIANT_BOOL* val) override;
    HRESULT IKelvixDigitalIOChannel_get_OutputState(VARIANT_BOOL* val) override;
    HRESULT IKelvixDigitalIOChannel_put_OutputState(VARIANT_BOOL val) override;
    HRESULT IKelvixDigitalIOChannel_get_OutputEnabled(VARIANT_BOOL* val) override;
    HRESULT IKelvixDigitalIOChannel_put_OutputEnabled(VARIANT_BOOL val) override;
    HRESULT IKelvixDigitalIOChannel_ConfigureLimitEvents(SAFEARRAY** LimitMasks) override;
    HRESULT IKelvixDigitalIOChannel_QueryLimitEvents(SAFEARRAY** val) override;
    HRESULT IKelvixDigitalIOChannel_get_LimitEventInvert(VARIANT_BOOL* val) override;
    HRESULT IKelvixDigitalIOChannel_put_LimitEventInvert(VARIANT_BOOL val) override;
    HRESULT IKelvixDigitalIOChannel_get_LimitEventLatch(VARIANT_BOOL* val) override;
    HRESULT IKelvixDigitalIOChannel_put_LimitEventLatch(VARIANT_BOOL val) override;
};

class CTriggerBusLine : public CInstanceArea, public gen::CTriggerBusLineLayers<CTriggerBusLine> {
public:
    explicit CTriggerBusLine(CRepCap& host) noexcept : CInstanceArea(host) {}

    HRESULT IKelvixTriggerBusChannel_get_InputState(VARIANT_BOOL* val) override;
    HRESULT IKelvixTriggerBusChannel_get_OutputEnabled(VARIANT_BOOL* val) override;
    HRESULT IKelvixTriggerBusChannel_put_OutputEnabled(VARIANT_BOOL val) override;
    HRESULT IKelvixTriggerBusChannel_get_OutputState(VARIANT_BOOL* val) override;
    HRESULT IKelvixTriggerBusChannel_put_OutputState(VARIANT_BOOL val) override;
    HRESULT IKelvixTriggerBusChannel_get_WiredOrState(VARIANT_BOOL* val) override;
    HRESULT IKelvixTriggerBusChannel_put_WiredOrState(VARIANT_BOOL val) override;
};

}  // namespace kvx
