#pragma once
// The trigger bus and digital I/O area of the driver class: the two ports,
// whole eight-line masks exchanged with the library, and the digital I/O
// lines' limit-event tables. Implemented in driver/ports_area.cpp. The line
// objects (driver/port_lines.h) come back through these members' COM
// entries. The entry frame answers the ports' simulated masks.
#include <array>

#include "driver/driver_area.h"

namespace kvx {

class CPortsArea : public CDriverArea, public gen::CPortsAreaLayers<CPortsArea> {
public:
    // Entries of a limit-event table, one per library channel index.
    static constexpr int kLimitEventEntries = 51;
    using LimitEventTable = std::array<ViInt16, kLimitEventEntries>;

    explicit CPortsArea(CKelvixDriver& host) noexcept : CDriverArea(host) {}

    // A new session starts with a zeroed simulated table (Initialize only).
    void StartSession() noexcept { simulatedLimitEvents_.fill(0); }

    // ---- IKelvixTriggerBus, IKelvixTriggerBus2 ------------------------------------------
    HRESULT IKelvixTriggerBus_Pulse(LONG Channels) override;
    HRESULT IKelvixTriggerBus_get_InputState(LONG* val) override;
    HRESULT IKelvixTriggerBus_get_OutputState(LONG* val) override;
    HRESULT IKelvixTriggerBus_put_OutputState(LONG val) override;
    HRESULT IKelvixTriggerBus_get_OutputEnabled(LONG* val) override;
    HRESULT IKelvixTriggerBus_put_OutputEnabled(LONG val) override;
    HRESULT IKelvixTriggerBus_get_WiredOrState(LONG* val) override;
    HRESULT IKelvixTriggerBus_put_WiredOrState(LONG val) override;
    HRESULT IKelvixTriggerBus2_GetLanEventSourceState(LONG* ArmState, LONG* TriggerState) override;
    HRESULT IKelvixTriggerBus2_get_WiredOrBias(LONG* val) override;
    HRESULT IKelvixTriggerBus2_put_WiredOrBias(LONG val) override;

    // ---- IKelvixDigitalIO ------------------------------------------------------------
    HRESULT IKelvixDigitalIO_Pulse(LONG Channels) override;
    HRESULT IKelvixDigitalIO_ConfigureChannelLimitEvents(LONG Channel, SAFEARRAY** LimitMasks) override;
    HRESULT IKelvixDigitalIO_QueryChannelLimitEvents(LONG Channel, SAFEARRAY** val) override;
    HRESULT IKelvixDigitalIO_get_OutputEnabled(LONG* val) override;
    HRESULT IKelvixDigitalIO_put_OutputEnabled(LONG val) override;
    HRESULT IKelvixDigitalIO_get_OutputState(LONG* val) override;
    HRESULT IKelvixDigitalIO_put_OutputState(LONG val) override;
    HRESULT IKelvixDigitalIO_get_InputState(LONG* val) override;

private:
    HRESULT GetMask(ViStatus (*lib)(ViSession, ViInt32*), LONG* val) noexcept;
    HRESULT PutMask(ViStatus (*lib)(ViSession, ViInt32), LONG val) noexcept;
    // Pulses do nothing while simulating.
    HRESULT PulseLines(ViStatus (*lib)(ViSession, ViInt32), LONG mask) noexcept;

    // Shared by the eight lines while simulating.
    LimitEventTable simulatedLimitEvents_{};
};

}  // namespace kvx
