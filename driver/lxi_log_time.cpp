// The instrument's LAN event log and its IEEE 1588 clock: straight calls of
// the instrument library. While simulating there is no log (empty, off) and
// the clock reads zero; the simulated answers of the clock's flags and UTC
// offset are the entry frame's.
#include "driver/library_text.h"
#include "driver/lxi_area.h"

namespace kvx {
namespace {

// An event-log entry is at most 255 characters.
constexpr std::size_t kEntrySize = 256;

}  // namespace

// ---- event log ------------------------------------------------------------------

HRESULT CLxiArea::IIviLxiSyncEventLog_Clear() {
    // While simulating, the call succeeds without using the session handle.
    if (Options().simulate) return S_OK;
    return ConvertStatus(kvxhw_clear_lan_eventlog(SessionHandle()));
}

// A null BSTR is COM's empty string, so the simulated answer is an empty entry that the caller may
// free as usual.
HRESULT CLxiArea::IIviLxiSyncEventLog_GetNextEntry(BSTR* val) {
    if (Options().simulate) {
        *val = nullptr;
        return S_OK;
    }
    // The first callback fills a buffer of the given size, the second turns the library's status
    // into an HRESULT. kEntrySize is 256 so that 255 characters and the terminator fit.
    return ReadLibraryText<kEntrySize>(
        [&](ViInt32 size, ViChar* buffer) { return kvxhw_pop_logged_LAN_event(SessionHandle(), size, buffer); },
        [&](ViStatus status) { return ConvertStatus(status); }, val);
}

HRESULT CLxiArea::IIviLxiSyncEventLog_get_EntryCount(LONG* val) {
    *val = 0;
    // The output is zeroed before this test, so a simulated or failed call reports 0 entries
    // rather than leaving the caller's old value.
    if (Options().simulate) return S_OK;
    ViInt32 count = 0;
    HRESULT hr = ConvertStatus(kvxhw_get_lan_eventlog_count(SessionHandle(), &count));
    if (SUCCEEDED(hr)) *val = count;
    return hr;
}

// Only the library's 1 means on.
HRESULT CLxiArea::IIviLxiSyncEventLog_get_Enabled(VARIANT_BOOL* val) {
    *val = VARIANT_FALSE;
    if (Options().simulate) return S_OK;
    ViBoolean enabled = 0;
    HRESULT hr = ConvertStatus(kvxhw_get_lan_eventlog_enabled(SessionHandle(), &enabled));
    if (SUCCEEDED(hr)) *val = enabled == 1 ? VARIANT_TRUE : VARIANT_FALSE;
    return hr;
}

HRESULT CLxiArea::IIviLxiSyncEventLog_put_Enabled(VARIANT_BOOL val) {
    if (Options().simulate) return S_OK;
    // Only VARIANT_TRUE (-1) is sent as on; any other value, 1 included, is sent as 0.
    return ConvertStatus(kvxhw_set_lan_eventlog_enabled(SessionHandle(), val == VARIANT_TRUE ? 1 : 0));
}

// ---- time -----------------------------------------------------------------------

HRESULT CLxiArea::IKelvixTime_GetSystemTime(DOUBLE* TimeSeconds, DOUBLE* TimeFractional) {
    if (Options().simulate) {
        *TimeSeconds = 0.0;
        *TimeFractional = 0.0;
        return S_OK;
    }
    ViReal64 seconds = 0, fraction = 0;
    HRESULT hr = ConvertStatus(kvxhw_get_system_time(SessionHandle(), &seconds, &fraction));
    // Both halves are written together or not at all, so a failure never leaves new seconds beside
    // an old fraction. Unlike the log's getters, a failure here leaves the outputs untouched.
    if (SUCCEEDED(hr)) {
        *TimeSeconds = seconds;
        *TimeFractional = fraction;
    }
    return hr;
}

// One library call yields both flags, and each property below uses one of them. The outputs are
// written even on failure, so callers must check the result first. Any nonzero flag counts as
// true, whereas the log's enabled state accepts only 1.
HRESULT CLxiArea::PtpInfo(bool* master, bool* synchronized) noexcept {
    ViBoolean m = 0, s = 0;
    HRESULT hr = ConvertStatus(kvxhw_get_ptp_info(SessionHandle(), &m, &s));
    *master = m != 0;
    *synchronized = s != 0;
    return hr;
}

HRESULT CLxiArea::IKelvixTime_get_IsMaster(VARIANT_BOOL* val) {
    bool master = false, synchronized = false;
    HRESULT hr = PtpInfo(&master, &synchronized);
    if (SUCCEEDED(hr)) *val = master ? VARIANT_TRUE : VARIANT_FALSE;
    return hr;
}

HRESULT CLxiArea::IKelvixTime_get_IsSynchronized(VARIANT_BOOL* val) {
    bool master = false, synchronized = false;
    HRESULT hr = PtpInfo(&master, &synchronized);
    if (SUCCEEDED(hr)) *val = synchronized ? VARIANT_TRUE : VARIANT_FALSE;
    return hr;
}

HRESULT CLxiArea::IKelvixTime_get_UTCOffset(LONG* val) {
    // There is no simulation test here or in the two flag properties, as the entry frame answers
    // them before this code is reached.
    ViInt32 offset = 0;
    HRESULT hr = ConvertStatus(kvxhw_get_utc_offset(SessionHandle(), &offset));
    if (SUCCEEDED(hr)) *val = offset;
    return hr;
}

// The class-compliant time is the instrument-specific one, through its entries.
HRESULT CLxiArea::IIviLxiSyncTime_GetSystemTime(DOUBLE* TimeSeconds, DOUBLE* TimeFractional) {
    return static_cast<IKelvixTime*>(this)->GetSystemTime(TimeSeconds, TimeFractional);
}
HRESULT CLxiArea::IIviLxiSyncTime_get_IsMaster(VARIANT_BOOL* val) {
    // The call goes through the interface, not straight to IKelvixTime_get_IsMaster: the simulated
    // answer comes from the entry frame, which a direct call would skip.
    return static_cast<IKelvixTime*>(this)->get_IsMaster(val);
}
HRESULT CLxiArea::IIviLxiSyncTime_get_IsSynchronized(VARIANT_BOOL* val) {
    return static_cast<IKelvixTime*>(this)->get_IsSynchronized(val);
}

}  // namespace kvx
