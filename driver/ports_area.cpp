// The two ports: every mask member is one library call with the mask as it
// is (the library judges it), and the limit-event tables of the digital
// I/O lines. While simulating the frame serves the masks from the object's
// store; pulses, the LAN event source state and the limit-event tables are
// simulated here.
#include "driver/ports_area.h"

#include <kvxcom/comptr.hpp>

#include <cstdint>

namespace kvx {
namespace {

// The library line of a client's channel: the channel minus one, which the
// library judges. A number whose line does not fit the library's 16 bits
// must not wrap onto a real line (65537 is not line 0): it becomes -1,
// which no line has.
ViInt16 LibraryLine(LONG channel) noexcept {
    const long long line = static_cast<long long>(channel) - 1;
    return line < INT16_MIN || line > INT16_MAX ? static_cast<ViInt16>(-1) : static_cast<ViInt16>(line);
}

}  // namespace

HRESULT CPortsArea::GetMask(ViStatus (*lib)(ViSession, ViInt32*), LONG* val) noexcept {
    ViInt32 mask = 0;
    HRESULT hr = ConvertStatus(lib(SessionHandle(), &mask));
    if (SUCCEEDED(hr)) *val = mask;
    return hr;
}

HRESULT CPortsArea::PutMask(ViStatus (*lib)(ViSession, ViInt32), LONG val) noexcept {
    return ConvertStatus(lib(SessionHandle(), val));
}

HRESULT CPortsArea::PulseLines(ViStatus (*lib)(ViSession, ViInt32), LONG mask) noexcept {
    if (Options().simulate) return S_OK;
    return ConvertStatus(lib(SessionHandle(), mask));
}

// ---- trigger bus -------------------------------------------------------------------------

HRESULT CPortsArea::IKelvixTriggerBus_Pulse(LONG Channels) { return PulseLines(kvxhw_set_vtb_pulse, Channels); }
HRESULT CPortsArea::IKelvixTriggerBus_get_InputState(LONG* val) { return GetMask(kvxhw_get_vtb_input, val); }
HRESULT CPortsArea::IKelvixTriggerBus_get_OutputState(LONG* val) { return GetMask(kvxhw_get_vtb_output, val); }
HRESULT CPortsArea::IKelvixTriggerBus_put_OutputState(LONG val) { return PutMask(kvxhw_set_vtb_output, val); }
HRESULT CPortsArea::IKelvixTriggerBus_get_OutputEnabled(LONG* val) {
    return GetMask(kvxhw_get_vtb_output_enable, val);
}
HRESULT CPortsArea::IKelvixTriggerBus_put_OutputEnabled(LONG val) {
    return PutMask(kvxhw_set_vtb_output_enable, val);
}
HRESULT CPortsArea::IKelvixTriggerBus_get_WiredOrState(LONG* val) { return GetMask(kvxhw_get_vtb_wiredor, val); }
HRESULT CPortsArea::IKelvixTriggerBus_put_WiredOrState(LONG val) { return PutMask(kvxhw_set_vtb_wiredor, val); }
HRESULT CPortsArea::IKelvixTriggerBus2_get_WiredOrBias(LONG* val) {
    return GetMask(kvxhw_get_vtb_wiredor_bias, val);
}
HRESULT CPortsArea::IKelvixTriggerBus2_put_WiredOrBias(LONG val) {
    return PutMask(kvxhw_set_vtb_wiredor_bias, val);
}

// The library writes straight into the outputs; while simulating they stay
// as the caller set them.
HRESULT CPortsArea::IKelvixTriggerBus2_GetLanEventSourceState(LONG* ArmState, LONG* TriggerState) {
    if (Options().simulate) return S_OK;
    return ConvertStatus(kvxhw_get_lan_event_source_state(SessionHandle(), ArmState, TriggerState));
}

// ---- digital I/O port ------------------------------------------------------------------------

HRESULT CPortsArea::IKelvixDigitalIO_Pulse(LONG Channels) { return PulseLines(kvxhw_set_dio_pulse, Channels); }
HRESULT CPortsArea::IKelvixDigitalIO_get_OutputEnabled(LONG* val) {
    return GetMask(kvxhw_get_dio_output_enable, val);
}
HRESULT CPortsArea::IKelvixDigitalIO_put_OutputEnabled(LONG val) {
    return PutMask(kvxhw_set_dio_output_enable, val);
}
HRESULT CPortsArea::IKelvixDigitalIO_get_OutputState(LONG* val) { return GetMask(kvxhw_get_dio_output, val); }
HRESULT CPortsArea::IKelvixDigitalIO_put_OutputState(LONG val) { return PutMask(kvxhw_set_dio_output, val); }
HRESULT CPortsArea::IKelvixDigitalIO_get_InputState(LONG* val) { return GetMask(kvxhw_get_dio_input, val); }

// ---- limit-event tables -----------------------------------------------------------------------

namespace {

// The caller's entries, read by index from 0, into the front of `table`;
// `count` says how many there were. The array must be one-dimensional
// VT_I2 with lower bound 0 (an index from 0 outside its bounds is an
// invalid argument). More entries than the table holds are refused as an
// invalid argument too, rather than dropped: a longer table is a caller's
// mistake the instrument could not carry out, and nothing is written.
HRESULT ReadLimitMasks(SAFEARRAY** masks, CPortsArea::LimitEventTable& table, LONG& count) noexcept {
    if (masks == nullptr || *masks == nullptr) return E_INVALIDARG;
    SAFEARRAY* array = *masks;
    VARTYPE vt = VT_EMPTY;
    if (FAILED(SafeArrayGetVartype(array, &vt)) || vt != VT_I2) return E_INVALIDARG;
    if (SafeArrayGetDim(array) != 1) return E_INVALIDARG;
    LONG lower = 0, upper = -1;
    if (FAILED(SafeArrayGetLBound(array, 1, &lower)) || FAILED(SafeArrayGetUBound(array, 1, &upper)))
        return E_INVALIDARG;
    count = upper - lower + 1;
    if (count < 0) count = 0;
    if (count > CPortsArea::kLimitEventEntries) return E_INVALIDARG;
    for (LONG i = 0; i < count; ++i) {
        if (i < lower || i > upper) return E_INVALIDARG;
        LONG at = i;
        if (FAILED(SafeArrayGetElement(array, &at, &table[static_cast<size_t>(i)]))) return E_INVALIDARG;
    }
    return S_OK;
}

}  // namespace

// Channel is 1-based and passed on, minus one, unchecked (LibraryLine). The live table is
// the caller's entries padded with zeros; the simulated table takes the
// caller's entries and keeps the rest of what it held.
HRESULT CPortsArea::IKelvixDigitalIO_ConfigureChannelLimitEvents(LONG Channel, SAFEARRAY** LimitMasks) {
    LimitEventTable table{};
    LONG count = 0;
    HRESULT hr = ReadLimitMasks(LimitMasks, table, count);
    if (FAILED(hr)) return hr;
    if (Options().simulate) {
        std::copy_n(table.begin(), count, simulatedLimitEvents_.begin());
        return S_OK;
    }
    return ConvertStatus(kvxhw_set_dio_limit_event(SessionHandle(), LibraryLine(Channel), table.data()));
}

HRESULT CPortsArea::IKelvixDigitalIO_QueryChannelLimitEvents(LONG Channel, SAFEARRAY** val) {
    LimitEventTable table{};
    HRESULT hr = S_OK;
    if (Options().simulate) table = simulatedLimitEvents_;
    else hr = ConvertStatus(kvxhw_get_dio_limit_event(SessionHandle(), LibraryLine(Channel), table.data()));
    if (FAILED(hr)) return hr;
    com::SafeArrayHolder result(SafeArrayCreateVector(VT_I2, 0, kLimitEventEntries));
    if (!result) return Reporter().OutOfMemory();
    void* data = nullptr;
    if (FAILED(SafeArrayAccessData(result.Get(), &data))) return Reporter().OutOfMemory();
    std::copy(table.begin(), table.end(), static_cast<ViInt16*>(data));
    SafeArrayUnaccessData(result.Get());
    if (*val != nullptr) SafeArrayDestroy(*val);
    *val = result.Release();
    return hr;
}

}  // namespace kvx
