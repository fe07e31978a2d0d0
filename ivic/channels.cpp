// The C functions of the channels and the scan list. Each hands its channel
// list to one member of the channel collection; a null list goes on as a
// null array, which the member refuses.
#include <kvx.h>

#include "ivic/frame.h"

using namespace kvx::ivic;

namespace {

// One label serves every caller of WithChannels, because each of them calls its size parameter
// ChannelsBufferSize.
constexpr std::string_view kChannelsSize = "ChannelsBufferSize";

// fn(IKelvixChannels2*, SAFEARRAY** channels) -> HRESULT
template <class Fn>
ViStatus WithChannels(ViSession vi, ViInt32 ChannelsBufferSize, const ViInt32 Channels[], Fn fn) noexcept {
    // The frame and the array belong to this call, so fn gets an address that is good only until
    // it returns and must not keep it.
    Frame f(vi);
    InArray<ViInt32> channels(f, kChannelsSize, ChannelsBufferSize, Channels);
    // fn runs inside Call, while the exported function is still active. That is why the callers'
    // lambdas can capture their own parameters by reference. The HRESULT that fn returns goes back
    // through Call, which gives the ViStatus for the C caller.
    return f.Call<IKelvixChannels2>([&](IKelvixChannels2* c) { return fn(c, channels.Addr()); });
}

}  // namespace

extern "C" {

// The list is not const in the C signature, but WithChannels takes it as const and only reads it.
ViStatus kvx_ConfigureChannels(ViSession vi, ViInt32 ChannelsBufferSize, ViInt32 Channels[]) noexcept {
    return WithChannels(vi, ChannelsBufferSize, Channels,
                        [](IKelvixChannels2* c, SAFEARRAY** a) { return c->Configure(a); });
}

ViStatus kvx_ConfigureAppendScanList(ViSession vi, ViInt32 ChannelsBufferSize, ViInt32 Channels[]) noexcept {
    // This lambda and the one in kvx_ConfigureChannels capture nothing, as the channel list is the
    // member's only argument.
    return WithChannels(vi, ChannelsBufferSize, Channels,
                        [](IKelvixChannels2* c, SAFEARRAY** a) { return c->ConfigureAppendScanList(a); });
}

// The one function here that returns a channel list, so it cannot use WithChannels, which only
// passes a list in.
ViStatus kvx_QueryChannels(ViSession vi, ViInt32 RetValBufferSize, ViInt32 RetVal[],
                           ViInt32* RetValActualSize) noexcept {
    Frame f(vi);
    f.Require(RetValActualSize, "RetValActualSize");
    // Unlike the arrays of the two other queries in this file, this one is built without the
    // frame, and its label is the name of the array, not of its size. Those arrays take the
    // caller's buffer as a starting value; here the list is output only.
    OutArray<ViInt32> ret("RetVal", RetValBufferSize, RetVal, RetValActualSize);
    // Query is reached through IKelvixChannels, while the functions that take a channel list use
    // IKelvixChannels2. The holder after the lambda is what gets the list and its actual size back
    // to the caller.
    return f.Call<IKelvixChannels>([&](IKelvixChannels* c) { return c->Query(ret.Addr()); }, ret);
}

ViStatus kvx_ConfigureChannelsConversions(ViSession vi, ViInt32 ChannelsBufferSize, ViInt32 Channels[],
                                          ViInt32 Conversion) noexcept {
    return WithChannels(vi, ChannelsBufferSize, Channels, [&](IKelvixChannels2* c, SAFEARRAY** a) {
        // The C interface carries enumerations as ViInt32. The cast changes the type only, so the
        // caller's number should already be one of the enumeration's values.
        return c->ConfigureConversions(a, static_cast<KelvixEuConversionEnum>(Conversion));
    });
}

ViStatus kvx_ConfigureChannelsFilterFrequencies(ViSession vi, ViInt32 ChannelsBufferSize, ViInt32 Channels[],
                                                ViInt32 FilterFrequency) noexcept {
    return WithChannels(vi, ChannelsBufferSize, Channels, [&](IKelvixChannels2* c, SAFEARRAY** a) {
        return c->ConfigureFilterFrequencies(a, static_cast<KelvixFilterFrequencyEnum>(FilterFrequency));
    });
}

// One temperature is given for the whole list; channels that need different values need a call for
// each value. The number goes on unchanged, since both sides use a double.
ViStatus kvx_ConfigureChannelsUserCJCTemperatures(ViSession vi, ViInt32 ChannelsBufferSize, ViInt32 Channels[],
                                                  ViReal64 CJCTemperature) noexcept {
    return WithChannels(vi, ChannelsBufferSize, Channels, [&](IKelvixChannels2* c, SAFEARRAY** a) {
        return c->ConfigureUserCJCTemperatures(a, CJCTemperature);
    });
}

ViStatus kvx_ConfigureChannelsUserCJCTemperaturesEnabled(ViSession vi, ViInt32 ChannelsBufferSize,
                                                         ViInt32 Channels[], ViBoolean Enabled) noexcept {
    return WithChannels(vi, ChannelsBufferSize, Channels, [&](IKelvixChannels2* c, SAFEARRAY** a) {
        // Bool turns the C flag into COM's form, where true is -1 and not 1. Passing Enabled
        // directly would compile, as both are integer types, but would hand over 1.
        return c->ConfigureUserCJCTemperaturesEnabled(a, Bool(Enabled));
    });
}

ViStatus kvx_ConfigureChannelsSet0ManualLimitsEnabled(ViSession vi, ViInt32 ChannelsBufferSize, ViInt32 Channels[],
                                                      ViBoolean Enabled) noexcept {
    return WithChannels(vi, ChannelsBufferSize, Channels, [&](IKelvixChannels2* c, SAFEARRAY** a) {
        return c->ConfigureSet0ManualLimitsEnabled(a, Bool(Enabled));
    });
}

// Both limits travel in one call, lower first. They have the same type, so swapped arguments would
// compile. No comparison of the two is made here.
ViStatus kvx_ConfigureChannelsSet0Limits(ViSession vi, ViInt32 ChannelsBufferSize, ViInt32 Channels[],
                                         ViReal64 LowerLimit, ViReal64 UpperLimit) noexcept {
    return WithChannels(vi, ChannelsBufferSize, Channels, [&](IKelvixChannels2* c, SAFEARRAY** a) {
        return c->ConfigureSet0Limits(a, LowerLimit, UpperLimit);
    });
}

// The limit set is part of the member's name, not an argument, so set 0 and set 1 each have a
// function of their own.
ViStatus kvx_ConfigureChannelsSet1Limits(ViSession vi, ViInt32 ChannelsBufferSize, ViInt32 Channels[],
                                         ViReal64 LowerLimit, ViReal64 UpperLimit) noexcept {
    return WithChannels(vi, ChannelsBufferSize, Channels, [&](IKelvixChannels2* c, SAFEARRAY** a) {
        return c->ConfigureSet1Limits(a, LowerLimit, UpperLimit);
    });
}

ViStatus kvx_ChannelsConfigureLinearCorrection(ViSession vi, ViInt32 ChannelsBufferSize, ViInt32 Channels[],
                                               ViReal64 Gain, ViReal64 Offset) noexcept {
    return WithChannels(vi, ChannelsBufferSize, Channels, [&](IKelvixChannels2* c, SAFEARRAY** a) {
        // Gain goes before offset, in the order of the C parameters; both are doubles, so the
        // compiler would not notice an exchange.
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

// Applies to a conversion and not to channels, so there is no channel list and the frame is set up
// here instead of in WithChannels.
ViStatus kvx_ConfigureUserConversionPolynomials(ViSession vi, ViInt32 EuConversion,
                                                ViInt32 ForwardCoefficientsBufferSize, ViReal64 ForwardCoefficients[],
                                                ViInt32 InverseCoefficientsBufferSize,
                                                ViReal64 InverseCoefficients[]) noexcept {
    Frame f(vi);
    // The two coefficient arrays are sized separately, so 3 forward coefficients can go with 2
    // inverse ones. Each label names its own size parameter, so that the two can be told apart.
    InArray<ViReal64> forward(f, "ForwardCoefficientsBufferSize", ForwardCoefficientsBufferSize, ForwardCoefficients);
    InArray<ViReal64> inverse(f, "InverseCoefficientsBufferSize", InverseCoefficientsBufferSize, InverseCoefficients);
    return f.Call<IKelvixChannels>([&](IKelvixChannels* c) {
        // Forward goes before inverse. Both addresses have the same type, so an exchange would
        // compile and store each set in the other's place.
        return c->ConfigureUserConversionPolynomials(static_cast<KelvixEuConversionEnum>(EuConversion),
                                                     forward.Addr(), inverse.Addr());
    });
}

// Both coefficient arrays start from the caller's buffers.
ViStatus kvx_QueryUserConversionCoefficients(ViSession vi, ViInt32 EuConversion,
                                             ViInt32 ForwardCoefficientsBufferSize, ViReal64 ForwardCoefficients[],
                                             ViInt32* ForwardCoefficientsActualSize,
                                             ViInt32 InverseCoefficientsBufferSize, ViReal64 InverseCoefficients[],
                                             ViInt32* InverseCoefficientsActualSize) noexcept {
    Frame f(vi);
    // Both actual sizes are needed whatever the buffers are, so they are named before the holders
    // take the same pointers.
    f.Require(ForwardCoefficientsActualSize, "ForwardCoefficientsActualSize")
        .Require(InverseCoefficientsActualSize, "InverseCoefficientsActualSize");
    OutArray<ViReal64> forward(f, "ForwardCoefficientsBufferSize", ForwardCoefficientsBufferSize,
                               ForwardCoefficients, ForwardCoefficientsActualSize);
    OutArray<ViReal64> inverse(f, "InverseCoefficientsBufferSize", InverseCoefficientsBufferSize,
                               InverseCoefficients, InverseCoefficientsActualSize);
    return f.Call<IKelvixChannels>(
        [&](IKelvixChannels* c) {
            // The C name says coefficients but the COM member says polynomials, the same word as
            // in the configure function. EuConversion only selects what is read, so it is passed
            // by value and is not among the outputs below.
            return c->QueryUserConversionPolynomials(static_cast<KelvixEuConversionEnum>(EuConversion),
                                                     forward.Addr(), inverse.Addr());
        },
        forward, inverse);
}

// The four status arrays start from the caller's buffers.
ViStatus kvx_QueryChannelsAccumulatedLimitStatus(ViSession vi, ViInt32 Set0LowerStatusBufferSize,
                                                 ViBoolean Set0LowerStatus[], ViInt32* Set0LowerStatusActualSize,
                                                 ViInt32 Set0UpperStatusBufferSize, ViBoolean Set0UpperStatus[],
                                                 ViInt32* Set0UpperStatusActualSize,
                                                 ViInt32 Set1LowerStatusBufferSize, ViBoolean Set1LowerStatus[],
                                                 ViInt32* Set1LowerStatusActualSize,
                                                 ViInt32 Set1UpperStatusBufferSize, ViBoolean Set1UpperStatus[],
                                                 ViInt32* Set1UpperStatusActualSize) noexcept {
    Frame f(vi);
    // Four results, the lower and upper status of set 0 and of set 1, each have their own actual
    // size pointer, and all four are required.
    f.Require(Set0LowerStatusActualSize, "Set0LowerStatusActualSize")
        .Require(Set0UpperStatusActualSize, "Set0UpperStatusActualSize")
        .Require(Set1LowerStatusActualSize, "Set1LowerStatusActualSize")
        .Require(Set1UpperStatusActualSize, "Set1UpperStatusActualSize");
    // The short names give the set and the side: s0l is set 0 lower and s1u is set 1 upper. Each
    // array has its own capacity, so the four buffers may differ in length.
    OutArray<ViBoolean> s0l(f, "Set0LowerStatusBufferSize", Set0LowerStatusBufferSize, Set0LowerStatus,
                            Set0LowerStatusActualSize);
    OutArray<ViBoolean> s0u(f, "Set0UpperStatusBufferSize", Set0UpperStatusBufferSize, Set0UpperStatus,
                            Set0UpperStatusActualSize);
    OutArray<ViBoolean> s1l(f, "Set1LowerStatusBufferSize", Set1LowerStatusBufferSize, Set1LowerStatus,
                            Set1LowerStatusActualSize);
    OutArray<ViBoolean> s1u(f, "Set1UpperStatusBufferSize", Set1UpperStatusBufferSize, Set1UpperStatus,
                            Set1UpperStatusActualSize);
    return f.Call<IKelvixChannels>(
        [&](IKelvixChannels* c) {
            // The order is set 0 before set 1 and lower before upper, as in the C parameters. All
            // four addresses have one type, so only this order ties a status to its buffer.
            return c->QueryAccumulatedLimitStatus(s0l.Addr(), s0u.Addr(), s1l.Addr(), s1u.Addr());
        },
        s0l, s0u, s1l, s1u);
}

}  // extern "C"
