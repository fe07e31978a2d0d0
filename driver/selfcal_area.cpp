// Self-calibration and the known-bad channels: library calls with the
// driver's force rule, conversions between client channel numbers and
// library indexes, and the simulated answers.
#include "driver/selfcal_area.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "driver/array_slots.h"
#include "driver/channels_area.h"
#include "driver/channels_vectors.h"
#include "driver/scan_list.h"

namespace kvx {
namespace {

// The instrument's status for a self-calibration asked for before it has
// warmed up; the only refusal that a forced start repeats.
constexpr ViStatus kWarmUpRefusal = KVXHW_ERROR_SELFCAL_WARMUP;
// The buffer of a calibration file when the client names no size.
constexpr LONG kDefaultFileBuffer = 1024;
// A calibration file is a few kilobytes; a caller's larger BufferLength
// would only have the driver allocate and clear up to 2 GB for nothing.
constexpr LONG kMaxFileBuffer = 1 << 20;
// What QueryStatus answers in simulation: nothing is running.
constexpr LONG kSimulatedStatus = 100;

VARIANT_BOOL FromLibrary(ViBoolean flag) noexcept { return flag != 0 ? VARIANT_TRUE : VARIANT_FALSE; }

}  // namespace

template <class Start>
HRESULT CSelfCalArea::StartWithForceRule(VARIANT_BOOL force, Start start) noexcept {
    ViStatus status = start();
    // The refusal converts to a failure, so it is judged on the raw status
    // alone and converted (and reported) once, after the last call.
    if (status == kWarmUpRefusal && force == VARIANT_TRUE) status = start();
    return ConvertStatus(status);
}

HRESULT CSelfCalArea::IKelvixSelfCalibration_Initiate(VARIANT_BOOL force) {
    if (Options().simulate) return S_OK;
    ViInt32 duration = 0;  // how long the instrument expects to take; not reported
    return StartWithForceRule(force, [&]() noexcept { return kvxhw_self_cal_init(SessionHandle(), &duration); });
}

HRESULT CSelfCalArea::IKelvixSelfCalibration2_InitiateEx(VARIANT_BOOL* force, LONG* upTime) {
    if (Options().simulate) return S_OK;
    ViInt32 libraryForce = *force;  // sign-extended: VARIANT_TRUE goes as -1
    ViInt32 libraryUpTime = *upTime;
    HRESULT hr = StartWithForceRule(
        *force, [&]() noexcept { return kvxhw_self_cal_init_ex(SessionHandle(), &libraryForce, &libraryUpTime); });
    if (FAILED(hr)) return hr;
    *force = static_cast<VARIANT_BOOL>(static_cast<std::int16_t>(static_cast<std::uint32_t>(libraryForce) & 0xFFFFu));
    *upTime = libraryUpTime;
    return hr;
}

HRESULT CSelfCalArea::IKelvixSelfCalibration_QueryStatus(LONG* val) {
    if (Options().simulate) {
        *val = kSimulatedStatus;
        return S_OK;
    }
    ViInt32 status = 0;
    HRESULT hr = ConvertStatus(kvxhw_self_cal_get_status(SessionHandle(), &status));
    if (SUCCEEDED(hr)) *val = status;
    return hr;
}

HRESULT CSelfCalArea::Plain(ViStatus (*call)(ViSession)) noexcept {
    if (Options().simulate) return S_OK;
    return ConvertStatus(call(SessionHandle()));
}

HRESULT CSelfCalArea::IKelvixSelfCalibration_ClearCurrentData() { return Plain(kvxhw_self_cal_clear); }
HRESULT CSelfCalArea::IKelvixSelfCalibration_ClearStoredData() { return Plain(kvxhw_self_cal_clear_stored); }
HRESULT CSelfCalArea::IKelvixSelfCalibration_LoadStoredData() { return Plain(kvxhw_self_cal_load); }
HRESULT CSelfCalArea::IKelvixSelfCalibration_StoreCurrentData() { return Plain(kvxhw_self_cal_store); }

// Simulated sessions get the entry frame's fixed answers and never come here.
HRESULT CSelfCalArea::Flag(ViStatus (*call)(ViSession, ViBoolean*), VARIANT_BOOL* val) noexcept {
    ViBoolean flag = 0;
    HRESULT hr = ConvertStatus(call(SessionHandle(), &flag));
    if (SUCCEEDED(hr)) *val = FromLibrary(flag);
    return hr;
}

HRESULT CSelfCalArea::IKelvixSelfCalibration_get_StoredDataExists(VARIANT_BOOL* val) {
    return Flag(kvxhw_self_cal_is_stored, val);
}

HRESULT CSelfCalArea::IKelvixSelfCalibration_get_Running(VARIANT_BOOL* val) {
    return Flag(kvxhw_get_calibration_running, val);
}

// Simulated sessions call the library too (with no session, which it
// refuses): there is no simulated calibration file.
HRESULT CSelfCalArea::IKelvixSelfCalibration2_QueryCalibtationFile(LONG fileType, LONG bufferLength,
                                                                   BSTR* calibrationData) {
    const LONG size = bufferLength <= 0 ? kDefaultFileBuffer : std::min(bufferLength, kMaxFileBuffer);
    // One byte beyond what the library may fill, so that a text filling the
    // whole buffer without a terminator still ends inside it.
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[static_cast<std::size_t>(size) + 1]);
    if (!buffer) return Reporter().OutOfMemory();
    std::memset(buffer.get(), 0, static_cast<std::size_t>(size) + 1);
    HRESULT hr = ConvertStatus(kvxhw_get_calibration_file(SessionHandle(), fileType, size, buffer.get()));
    if (FAILED(hr)) return hr;
    BSTR text = com::BStr::FromUtf8(std::string_view(buffer.get(), std::strlen(buffer.get()))).Release();
    if (text == nullptr) return Reporter().OutOfMemory();
    SysFreeString(*calibrationData);
    *calibrationData = text;
    return hr;
}

HRESULT CSelfCalArea::QueryChannelList(ChannelListRead read, SAFEARRAY** channels) noexcept {
    if (Options().simulate) return S_OK;
    ViInt32 indexes[CScanList::kSize] = {};
    ViInt32 count = 0;
    HRESULT hr = ConvertStatus(read(SessionHandle(), indexes, &count));
    if (FAILED(hr)) return hr;
    // The library fills at most one entry per channel; any other count would
    // read past what it filled.
    if (count < 0 || count > CScanList::kSize) {
        char extra[64];
        std::snprintf(extra, sizeof extra, "Channel count %d outside 0 to %d.", static_cast<int>(count),
                      CScanList::kSize);
        return Reporter().UnexpectedResponse(extra);
    }
    com::SafeArrayHolder fresh[1] = {
        NewVector<LONG>(VT_I4, indexes, static_cast<std::size_t>(count), [](ViInt32 index) { return index + 1; })};
    if (!fresh[0]) return Reporter().OutOfMemory();
    SAFEARRAY** slots[1] = {channels};
    ReplaceArrays(slots, fresh);
    return hr;
}

HRESULT CSelfCalArea::IKelvixSelfCalibration2_QueryFailedChannels(SAFEARRAY** channels) {
    return QueryChannelList(kvxhw_get_selfcal_failed_channels, channels);
}

HRESULT CSelfCalArea::IKelvixSelfCalibration2_QueryKnownBadChannels(SAFEARRAY** channels) {
    return QueryChannelList(kvxhw_get_known_bad_channels, channels);
}

HRESULT CSelfCalArea::ChangeKnownBad(ChannelListWrite write, SAFEARRAY** channels) noexcept {
    CScanList marked;
    HRESULT hr = CChannelsArea::ReadChannelSet(*channels, marked);
    if (FAILED(hr) || Options().simulate) return hr;
    ViInt32 indexes[CScanList::kSize] = {};
    const int count = marked.MemberIndexes(indexes);
    hr = ConvertStatus(write(SessionHandle(), indexes, count));
    // The instrument drops marked channels from its scan list (and the
    // driver cannot tell what an unmark restores): the cached copy is stale.
    if (SUCCEEDED(hr)) Host().Channels().ScanListCache().Clear();
    return hr;
}

HRESULT CSelfCalArea::IKelvixSelfCalibration2_MarkChannelsKnownBad(SAFEARRAY** channels) {
    return ChangeKnownBad(kvxhw_mark_channels_as_known_bad, channels);
}

HRESULT CSelfCalArea::IKelvixSelfCalibration2_UnMarkChannelsKnownBad(SAFEARRAY** channels) {
    return ChangeKnownBad(kvxhw_unmark_channels_as_known_bad, channels);
}

}  // namespace kvx
