// The C functions of the channels and the scan list. Each hands its channel
// list to one member of the channel collection; a null list goes on as a
// null array, which the member refuses.
#include <kvx.h>

#include "ivic/frame.h"

using namespace kvx::ivic;

namespace {

constexpr std::string_view kChannelsSize = "ChannelsBufferSize";

// fn(IKelvixChannels2*, SAFEARRAY** channels) -> HRESULT
template <class Fn>
ViStatus WithChannels(ViSession vi, ViInt32 ChannelsBufferSize, const ViInt32 Channels[], Fn fn) noexcept {
    Frame f(vi);
    InArray<ViInt32> channels(f, kChannelsSize, ChannelsBufferSize, Channels);
    return f.Call<IKelvixChannels2>([&](IKelvixChannels2* c) { return fn(c, channels.Addr()); });
}

}  // namespace

extern "C" {

ViStatus kvx_ConfigureChannels(ViSession vi, ViInt32 ChannelsBufferSize, ViInt32 Channels[]) noexcept {
    return WithChannels(vi, ChannelsBufferSize, Channels,
                        [](IKelvixChannels2* c, SAFEARRAY** a) { return c->Configure(a); });
}

ViStatus kvx_ConfigureAppendScanList(ViSession vi, ViInt32 ChannelsBufferSize, ViInt32 Channels[]) noexcept {
    return WithChannels(vi, ChannelsBufferSize, Channels,
                        [](IKelvixChannels2* c, SAFEARRAY** a) { return c->ConfigureAppendScanList(a); });
}

ViStatus kvx_QueryChannels(ViSession vi, ViInt32 RetValBufferSize, ViInt32 RetVal[],
                           ViInt32* RetValActualSize) noexcept {
    Frame f(vi);
    f.Require(RetValActualSize, "RetValActualSize");
    OutArray<ViInt32> ret(RetValBufferSize, RetVal, RetValActualSize);
    return f.Call<IKelvixChannels>([&](IKelvixChannels* c) { return c->Query(ret.Addr()); }, ret);
}

ViStatus kvx_ConfigureChannelsConversions(ViSession vi, ViInt32 ChannelsBufferSize, ViInt32 Channels[],
                                          ViInt32 Conversion) noexcept {
    return WithChannels(vi, ChannelsBufferSize, Channels, [&](IKelvixChannels2* c, SAFEARRAY** a) {
        return c->ConfigureConversions(a, static_cast<KelvixEuConversionEnum>(Conversion));
    });
}

ViStatus kvx_ConfigureChannelsFilterFrequencies(ViSession vi, ViInt32 ChannelsBufferSize, ViInt32 Channels[],
                                                ViInt32 FilterFrequency) noexcept {
    return WithChannels(vi, ChannelsBufferSize, Channels, [&](IKelvixChannels2* c, SAFEARRAY** a) {
        return c->ConfigureFilterFrequencies(a, static_cast<KelvixFilterFrequencyEnum>(FilterFrequency));
    });
}

ViStatus kvx_ConfigureChannelsUserCJCTemperatures(ViSession vi, ViInt32 ChannelsBufferSize, ViInt32 Channels[],
                                                  ViReal64 CJCTemperature) noexcept {
    return WithChannels(vi, ChannelsBufferSize, Channels, [&](IKelvixChannels2* c, SAFEARRAY** a) {
        return c->ConfigureUserCJCTemperatures(a, CJCTemperature);
    });
}

ViStatus kvx_ConfigureChannelsUserCJCTemperaturesEnabled(ViSession vi, ViInt32 ChannelsBufferSize,
                                                         ViInt32 Channels[], ViBoolean Enabled) noexcept {
    return WithChannels(vi, ChannelsBufferSize, Channels, [&](IKelvixChannels2* c, SAFEARRAY** a) {
        return c->ConfigureUserCJCTemperaturesEnabled(a, Bool(Enabled));
    });
}

ViStatus kvx_ConfigureChannelsSet0ManualLimitsEnabled(ViSession vi, ViInt32 ChannelsBufferSize, ViInt32 Channels[],
                                                      ViBoolean Enabled) noexcept {
    return WithChannels(vi, ChannelsBufferSize, Channels, [&](IKelvixChannels2* c, SAFEARRAY** a) {
        return c->ConfigureSet0ManualLimitsEnabled(a, Bool(Enabled));
    });
}

ViStatus kvx_ConfigureChannelsSet0Limits(ViSession vi, ViInt32 ChannelsBufferSize, ViInt32 Channels[],
                                         ViReal64 LowerLimit, ViReal64 UpperLimit) noexcept {
    return WithChannels(vi, ChannelsBufferSize, Channels, [&](IKelvixChannels2* c, SAFEARRAY** a) {
        return c->ConfigureSet0Limits(a, LowerLimit, UpperLimit);
    });
}

ViStatus kvx_ConfigureChannelsSet1Limits(ViSession vi, ViInt32 ChannelsBufferSize, ViInt32 Channels[],
                                         ViReal64 LowerLimit, ViReal64 UpperLimit) noexcept {
    return WithChannels(vi, ChannelsBufferSize, Channels, [&](IKelvixChannels2* c, SAFEARRAY** a) {
        return c->ConfigureSet1Limits(a, LowerLimit, UpperLimit);
    });
}

ViStatus kvx_ChannelsConfigureLinearCorrection(ViSession vi, ViInt32 ChannelsBufferSize, ViInt32 Channels[],
                                               ViReal64 Gain, ViReal64 Offset) noexcept {
    return WithChannels(vi, ChannelsBufferSize, Channels, [&](IKelvixChannels2* c, SAFEARRAY** a) {
        return c->ConfigureLinearCorrection(a, Gain, Offset);
    });
}

ViStatus kvx_ChannelsConfigureRange(ViSession vi, ViInt32 ChannelsBufferSize, ViInt32 Channels[],
                                    ViReal64 Range) noexcept {
    return WithChannels(vi, ChannelsBufferSize, Channels,
                        [&](IKelvixChannels2* c, SAFEARRAY** a) { return c->ConfigureRange(a, Range); });
}

ViStatus kvx_ConfigureOTDEnabled(ViSession vi, ViInt32 ChannelsBufferSize, ViInt32 Channels[],
                                 ViBoolean Enabled) noexcept {
    return WithChannels(vi, ChannelsBufferSize, Channels, [&](IKelvixChannels2* c, SAFEARRAY** a) {
        return c->ConfigureOTDEnabled(a, Bool(Enabled));
    });
}

}  // extern "C"
