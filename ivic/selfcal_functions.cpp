// The C functions of self-calibration and of the known-bad channel list.
#include <kvx.h>

#include "ivic/frame.h"

using namespace kvx::ivic;

namespace {

// Spelled like the size parameter of the two functions that pass a list in, so it has to follow if
// that parameter is ever renamed.
constexpr std::string_view kChannelsSize = "ChannelsBufferSize";

// A channel list handed to the driver; the member judges a null one.
template <HRESULT (STDMETHODCALLTYPE IKelvixSelfCalibration2::*Method)(SAFEARRAY**)>
ViStatus GiveChannels(ViSession vi, ViInt32 ChannelsBufferSize, const ViInt32 Channels[]) noexcept {
    // The frame comes first because the array holder takes it in its constructor; destruction then
    // runs in reverse, so the holder goes before the frame it was built with.
    Frame f(vi);
    InArray<ViInt32> channels(f, kChannelsSize, ChannelsBufferSize, Channels);
    // The member takes SAFEARRAY** even for an input list, hence Addr(). The holder is not
    // repeated after the lambda, as the result holders in this file are, because this list has
    // nothing to hand back to the caller.
    return f.Call<IKelvixSelfCalibration2>(
        [&](IKelvixSelfCalibration2* s) { return (s->*Method)(channels.Addr()); });
}

// A channel list read from the driver, starting as a null array.
template <HRESULT (STDMETHODCALLTYPE IKelvixSelfCalibration2::*Method)(SAFEARRAY**)>
ViStatus TakeChannels(ViSession vi, ViInt32 ChannelsBufferSize, ViInt32 Channels[],
                      ViInt32* ChannelsActualSize) noexcept {
    Frame f(vi);
    // Only the count pointer is required here; Channels and its size reach OutArray just as the
    // caller gave them.
    f.Require(ChannelsActualSize, "ChannelsActualSize");
    OutArray<ViInt32> channels("Channels", ChannelsBufferSize, Channels, ChannelsActualSize);
    // The holder appears twice: captured, so that the member can fill it, and listed after the
    // lambda as a result of the call. A new result has to be added in both places.
    return f.Call<IKelvixSelfCalibration2>(
        [&](IKelvixSelfCalibration2* s) { return (s->*Method)(channels.Addr()); }, channels);
}

}  // namespace

extern "C" {

// Force goes through Bool because true is 1 for a C caller but -1 (VARIANT_TRUE) for COM.
ViStatus kvx_InitiateSelfCalibration(ViSession vi, ViBoolean Force) noexcept {
    Frame f(vi);
    return f.Call<IKelvixSelfCalibration>([&](IKelvixSelfCalibration* s) { return s->Initiate(Bool(Force)); });
}

// Two statuses are in play: the returned ViStatus tells how the call went, while the calibration's
// own status arrives through RetVal.
ViStatus kvx_QuerySelfCalibrationStatus(ViSession vi, ViInt32* RetVal) noexcept {
    Frame f(vi);
    f.Require(RetVal, "RetVal");
    OutValue<LONG, ViInt32> status(RetVal, kZero);
    return f.Call<IKelvixSelfCalibration>([&](IKelvixSelfCalibration* s) { return s->QueryStatus(status.Addr()); },
                                          status);
}

// This function and the three after it differ only in the member named. All four members fit the
// same template parameter, so the compiler would accept a mix-up of current and stored, or of load
// and store.
ViStatus kvx_ClearCurrentSelfCalibrationData(ViSession vi) noexcept {
    return CallWithoutArguments<IKelvixSelfCalibration, &IKelvixSelfCalibration::ClearCurrentData>(vi);
}

ViStatus kvx_ClearStoredSelfCalibrationData(ViSession vi) noexcept {
    return CallWithoutArguments<IKelvixSelfCalibration, &IKelvixSelfCalibration::ClearStoredData>(vi);
}

ViStatus kvx_LoadStoredSelfCalibrationData(ViSession vi) noexcept {
    return CallWithoutArguments<IKelvixSelfCalibration, &IKelvixSelfCalibration::LoadStoredData>(vi);
}

ViStatus kvx_StoreCurrentSelfCalibrationData(ViSession vi) noexcept {
    return CallWithoutArguments<IKelvixSelfCalibration, &IKelvixSelfCalibration::StoreCurrentData>(vi);
}

// Force is a pointer filled by the call here, unlike the by-value flag of
// kvx_InitiateSelfCalibration. Each holder pairs the COM type the member writes with the C type
// the caller reads.
ViStatus kvx_InitiateEx(ViSession vi, ViBoolean* Force, ViInt32* UpTime) noexcept {
    Frame f(vi);
    f.Require(Force, "Force").Require(UpTime, "UpTime");
    OutValue<VARIANT_BOOL, ViBoolean> force(Force);
    OutValue<LONG, ViInt32> upTime(UpTime, kZero);
    return f.Call<IKelvixSelfCalibration2>(
        [&](IKelvixSelfCalibration2* s) { return s->InitiateEx(force.Addr(), upTime.Addr()); }, force, upTime);
}

// The spelling of the name is part of the exported interface, so correcting it would break callers
// that link to it. The two lengths go to different places: with BufferLength 4096 and
// CalibrationDataBufferSize 256, the driver is given 4096 and the caller's text buffer is
// described by 256.
ViStatus kvx_QueryCalibtationFile(ViSession vi, ViInt32 FileType, ViInt32 BufferLength,
                                  ViInt32 CalibrationDataBufferSize, ViChar CalibrationData[]) noexcept {
    Frame f(vi);
    OutText data(CalibrationDataBufferSize, CalibrationData);
    return f.Call<IKelvixSelfCalibration2>(
        [&](IKelvixSelfCalibration2* s) { return s->QueryCalibtationFile(FileType, BufferLength, data.Addr()); },
        data);
}

// The second argument is not used; it keeps the others where callers put them.
ViStatus kvx_QueryFailedChannels(ViSession vi, ViInt32, ViInt32 ChannelsBufferSize, ViInt32 Channels[],
                                 ViInt32* ChannelsActualSize) noexcept {
    // For a call with (vi, 7, 10, buf, &n) the 7 is dropped and 10 becomes the buffer size.
    return TakeChannels<&IKelvixSelfCalibration2::QueryFailedChannels>(vi, ChannelsBufferSize, Channels,
                                                                        ChannelsActualSize);
}

// The buffer size is the second argument here but the third in kvx_QueryFailedChannels, so the two
// argument lists cannot be interchanged.
ViStatus kvx_QueryKnownBadChannels(ViSession vi, ViInt32 ChannelsBufferSize, ViInt32 Channels[],
                                   ViInt32* ChannelsActualSize) noexcept {
    return TakeChannels<&IKelvixSelfCalibration2::QueryKnownBadChannels>(vi, ChannelsBufferSize, Channels,
                                                                          ChannelsActualSize);
}

// Channels is not const in the exported signature, yet GiveChannels takes it as const, so the list
// is treated as input.
ViStatus kvx_MarkChannelsKnownBad(ViSession vi, ViInt32 ChannelsBufferSize, ViInt32 Channels[]) noexcept {
    return GiveChannels<&IKelvixSelfCalibration2::MarkChannelsKnownBad>(vi, ChannelsBufferSize, Channels);
}

ViStatus kvx_UnMarkChannelsKnownBad(ViSession vi, ViInt32 ChannelsBufferSize, ViInt32 Channels[]) noexcept {
    return GiveChannels<&IKelvixSelfCalibration2::UnMarkChannelsKnownBad>(vi, ChannelsBufferSize, Channels);
}

}  // extern "C"
