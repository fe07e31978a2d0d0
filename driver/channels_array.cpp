// The array methods of the channel collection: one setting for a list of
// channels. Live, the list goes to the instrument library in one call; in
// simulation each listed channel instance stores the value through its own
// frame.
#include <kvxcom/comptr.hpp>
#include <limits>
#include <new>

#include "driver/channels_area.h"
#include "driver/channels_settings.h"
#include "driver/scan_list_input.h"

namespace kvx {

// Works in two stages: the whole array is opened and its size accepted first, then the elements
// are converted one by one. Client numbers {3, 1, 3} become indexes {2, 0, 2}; 0 or 52 ends the
// call with an invalid-value report naming that number. On failure `indexes` may hold the part
// converted so far, so callers must use it only after success. `channels` itself must not be null,
// because it is dereferenced at once.
HRESULT CChannelsArea::ValidateChannelArray(SAFEARRAY** channels, const char* method, const char* param,
                                            std::vector<ViInt32>& indexes) noexcept {
    CChannelNumbers numbers;
    HRESULT hr = numbers.Open(*channels);
    if (FAILED(hr)) return hr;
    // The library takes the count as a signed 32-bit number.
    if (numbers.Size() > static_cast<std::uint32_t>(std::numeric_limits<ViInt32>::max()))
        return Reporter().InvalidArraySize(numbers.Size(), method, param);
    // Reserving the full size here keeps every later push_back within capacity. Without it an
    // allocation failure in the loop would leave a noexcept function as an exception and end the
    // process.
    try {
        indexes.clear();
        indexes.reserve(numbers.Size());
    } catch (const std::bad_alloc&) {
        return Reporter().OutOfMemory();
    }
    for (std::uint32_t k = 0; k < numbers.Size(); ++k) {
        const LONG v = numbers.At(k);
        if (v < 1 || v > CScanList::kSize) return Reporter().InvalidValueInt(method, param, v);
        indexes.push_back(v - 1);
    }
    return S_OK;
}

// Common path of the array setters. The list is validated before `check` runs, so a call with both
// a bad channel number and a bad value reports the channel number. Both steps come before the
// simulation branch, so a simulated session refuses the same input as a live one. `write` and
// `simulate` are alternatives; one call never uses both.
template <class Check, class Write, class Simulate>
HRESULT CChannelsArea::ApplyChannelSetting(SAFEARRAY** channels, const char* method, Check check, Write write,
                                           Simulate simulate) noexcept {
    std::vector<ViInt32> indexes;
    HRESULT hr = ValidateChannelArray(channels, method, "Channels", indexes);
    if (FAILED(hr)) return hr;
    hr = check();
    if (FAILED(hr)) return hr;
    if (Options().simulate) {
        // Each listed channel that has an instance stores the value through
        // its own frame; the others are skipped.
        for (ViInt32 index : indexes) {
            IKelvixChannel* instance = ChannelInstance(index);
            if (instance == nullptr) continue;
            // Channels are stored in the client's order, a repeated one twice. A failure stops the
            // loop, and the channels handled before it keep the new value.
            hr = simulate(instance);
            if (FAILED(hr)) return hr;
        }
        return S_OK;
    }
    ViInt32 none = 0;  // an empty list still goes to the library, with count 0
    // data() of an empty vector may be null, so the address of a local stands in and the library
    // receives a valid pointer even with count 0.
    const ViInt32* list = indexes.empty() ? &none : indexes.data();
    return ConvertStatus(write(SessionHandle(), list, static_cast<ViInt32>(indexes.size())));
}

namespace {

constexpr auto kNoCheck = []() noexcept { return S_OK; };

// The library write of one setting: lib(session, indexes, count, values...).
template <class Lib, class... V>
auto Send(Lib lib, V... values) noexcept {
    // Captures by value, because the parameters of Send are gone by the time ApplyChannelSetting
    // calls the returned function. The values follow the count in the order given to Send, so that
    // order must match the library function's signature.
    return [=](ViSession vi, const ViInt32* list, ViInt32 n) noexcept { return lib(vi, list, n, values...); };
}

// The simulated form: the instance's property puts in order, the first
// failure ending them.
template <class V>
using Put = HRESULT (STDMETHODCALLTYPE IKelvixChannel::*)(V);

// V is deduced from both the member pointer and the value, so a value of another type than the
// property takes does not compile. In simulation the put ends in the instance's own store; it does
// not come back to the array methods.
template <class V>
auto Store(Put<V> put, V value) noexcept {
    return [=](IKelvixChannel* ch) noexcept { return (ch->*put)(value); };
}

// When the second put fails, the first value stays stored; there is no rollback.
auto StoreBoth(Put<DOUBLE> first, DOUBLE a, Put<DOUBLE> second, DOUBLE b) noexcept {
    return [=](IKelvixChannel* ch) noexcept {
        HRESULT hr = (ch->*first)(a);
        return FAILED(hr) ? hr : (ch->*second)(b);
    };
}

}  // namespace

HRESULT CChannelsArea::IKelvixChannels_ConfigureConversions(SAFEARRAY** channels, KelvixEuConversionEnum conversion) {
    static constexpr const char* kMethod = com::MethodName(gen::members::IKelvixChannels_ConfigureConversions);
    return ApplyChannelSetting(
        channels, kMethod,
        [&]() noexcept {
            // Checked here because the simulated path never reaches the library, which could
            // otherwise refuse the value.
            return IsConversion(conversion) ? S_OK : Reporter().InvalidValueInt(kMethod, "Conversion", conversion);
        },
        Send(kvxhw_set_channel_conversion, static_cast<ViInt32>(conversion)),
        Store(&IKelvixChannel::put_Conversion, conversion));
}

// The enum is translated to hertz once, up front. The live write sends the hertz value, while the
// simulated store keeps the enum, which is what the instance's property takes.
HRESULT CChannelsArea::IKelvixChannels_ConfigureFilterFrequencies(SAFEARRAY** channels,
                                                                  KelvixFilterFrequencyEnum filterFrequency) {
    static constexpr const char* kMethod = com::MethodName(gen::members::IKelvixChannels_ConfigureFilterFrequencies);
    const std::optional<double> hertz = FilterFrequencyHertz(filterFrequency);
    return ApplyChannelSetting(
        channels, kMethod,
        [&]() noexcept {
            // Send is built before this check runs, which is why value_or supplies 0.0 for an
            // unknown setting. That 0.0 never reaches the library, because this check ends the
            // call first.
            return hertz ? S_OK : Reporter().InvalidValueInt(kMethod, "FilterFrequency", filterFrequency);
        },
        Send(kvxhw_set_filt_freq, hertz.value_or(0.0)), Store(&IKelvixChannel::put_FilterFrequency, filterFrequency));
}

// Sends the temperature alone; whether it is used is a separate flag, set by the method below.
HRESULT CChannelsArea::IKelvixChannels_ConfigureUserCJCTemperatures(SAFEARRAY** channels, DOUBLE cjcTemperature) {
    return ApplyChannelSetting(channels, com::MethodName(gen::members::IKelvixChannels_ConfigureUserCJCTemperatures),
                               kNoCheck, Send(kvxhw_set_user_cjc_temp, cjcTemperature),
                               Store(&IKelvixChannel::put_UserCJCTemperature, cjcTemperature));
}

// The live call needs the flag in the library's form, hence LibraryFlag; the simulated store takes
// the client's VARIANT_BOOL unchanged.
HRESULT CChannelsArea::IKelvixChannels_ConfigureUserCJCTemperaturesEnabled(SAFEARRAY** channels, VARIANT_BOOL enabled) {
    return ApplyChannelSetting(channels,
                               com::MethodName(gen::members::IKelvixChannels_ConfigureUserCJCTemperaturesEnabled),
                               kNoCheck, Send(kvxhw_set_user_cjc_enable, LibraryFlag(enabled)),
                               Store(&IKelvixChannel::put_UserCJCTemperatureEnabled, enabled));
}

HRESULT CChannelsArea::IKelvixChannels_ConfigureSet0ManualLimitsEnabled(SAFEARRAY** channels, VARIANT_BOOL enabled) {
    return ApplyChannelSetting(channels,
                               com::MethodName(gen::members::IKelvixChannels_ConfigureSet0ManualLimitsEnabled),
                               kNoCheck, Send(kvxhw_set_limit_set0_manual, LibraryFlag(enabled)),
                               Store(&IKelvixChannel::put_Set0ManualLimitsEnabled, enabled));
}

// Live, both limits travel in one library call. In simulation they are two puts, lower first, so a
// failure of the lower one leaves the upper untouched. No relation between the two limits is
// checked here.
HRESULT CChannelsArea::IKelvixChannels_ConfigureSet0Limits(SAFEARRAY** channels, DOUBLE lowerLimit, DOUBLE upperLimit) {
    return ApplyChannelSetting(
        channels, com::MethodName(gen::members::IKelvixChannels_ConfigureSet0Limits), kNoCheck,
        Send(kvxhw_set_limit_set0, lowerLimit, upperLimit),
        StoreBoth(&IKelvixChannel::put_Set0LowerLimit, lowerLimit, &IKelvixChannel::put_Set0UpperLimit, upperLimit));
}

HRESULT CChannelsArea::IKelvixChannels_ConfigureSet1Limits(SAFEARRAY** channels, DOUBLE lowerLimit, DOUBLE upperLimit) {
    return ApplyChannelSetting(
        channels, com::MethodName(gen::members::IKelvixChannels_ConfigureSet1Limits), kNoCheck,
        Send(kvxhw_set_limit_set1, lowerLimit, upperLimit),
        StoreBoth(&IKelvixChannel::put_Set1LowerLimit, lowerLimit, &IKelvixChannel::put_Set1UpperLimit, upperLimit));
}

// Gain comes before offset in both the library call and the pair of puts; PutHalf in
// channels_instance.cpp relies on the same order.
HRESULT CChannelsArea::IKelvixChannels_ConfigureLinearCorrection(SAFEARRAY** channels, DOUBLE gain, DOUBLE offset) {
    return ApplyChannelSetting(channels, com::MethodName(gen::members::IKelvixChannels_ConfigureLinearCorrection),
                               kNoCheck, Send(kvxhw_set_linear_correction, gain, offset),
                               StoreBoth(&IKelvixChannel::put_LinearCorrectionGain, gain,
                                         &IKelvixChannel::put_LinearCorrectionOffset, offset));
}

HRESULT CChannelsArea::IKelvixChannels_ConfigureRange(SAFEARRAY** channels, DOUBLE range) {
    return ApplyChannelSetting(channels, com::MethodName(gen::members::IKelvixChannels_ConfigureRange), kNoCheck,
                               Send(kvxhw_set_channel_range, range), Store(&IKelvixChannel::put_Range, range));
}

// OtdEnabled belongs to IKelvixChannel2, so Store, which is tied to IKelvixChannel, cannot be
// used. The simulated form asks each instance for the newer interface instead, and an instance
// that does not offer it ends the loop with that error.
HRESULT CChannelsArea::IKelvixChannels2_ConfigureOTDEnabled(SAFEARRAY** channels, VARIANT_BOOL enabled) {
    return ApplyChannelSetting(channels, com::MethodName(gen::members::IKelvixChannels2_ConfigureOTDEnabled), kNoCheck,
                               Send(kvxhw_set_OTD_enable, LibraryFlag(enabled)), [&](IKelvixChannel* ch) noexcept {
                                   // Holds the reference gained from QueryInterface and releases
                                   // it on each return path.
                                   com::ComPtr<IKelvixChannel2> ch2;
                                   HRESULT hr = ch->QueryInterface(IID_IKelvixChannel2,
                                                                   reinterpret_cast<void**>(ch2.GetAddressOf()));
                                   return FAILED(hr) ? hr : ch2->put_OtdEnabled(enabled);
                               });
}

}  // namespace kvx
