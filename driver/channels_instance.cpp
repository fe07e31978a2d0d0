// The properties of one channel instance in a live session. Reads ask the
// instrument library for the channel at the instance's position; writes go
// through the driver object's array methods with a one-element list, so
// they share their checks and messages. (In simulation the frame answers
// these properties from the instance's own store.)
#include <kvxcom/comptr.hpp>

#include "driver/channel_instance.h"
#include "driver/channels_area.h"
#include "driver/channels_settings.h"

namespace kvx {
namespace {

// f(CChannelsArea&, library index)
template <class F>
HRESULT WithDriver(CRepCap& channel, F f) noexcept {
    // Must stay in scope until f has returned, since f works on the area obtained from this root.
    // Keep the call to f inside this function and do not hand the area out.
    CHeldRoot root(channel);
    auto* channels = root.As<CChannelsArea>();
    // Without a channels area there is no session to address, so the error goes through the
    // channel's own reporter.
    if (channels == nullptr) return channel.Reporter().NotInitialized();
    return f(*channels, static_cast<ViInt32>(channel.Index()));
}

// lib(session, index, V*) -> ViStatus; *val changes only on success.
template <class V, class Lib>
HRESULT ReadValue(CRepCap& channel, V* val, Lib lib) noexcept {
    // V comes from the client's pointer, so the library function must write exactly that type. The
    // value lands in a local first, which keeps a failed call from leaving a half-written result
    // with the client.
    return WithDriver(channel, [&](CChannelsArea& d, ViInt32 index) noexcept {
        V v{};
        HRESULT hr = d.ConvertStatus(lib(d.SessionHandle(), index, &v));
        if (SUCCEEDED(hr)) *val = v;
        return hr;
    });
}

// ViBoolean and VARIANT_BOOL are different types with different values for true (1 and -1), so the
// flag is read in the library's type and converted only after success.
template <class Lib>
HRESULT ReadFlag(CRepCap& channel, VARIANT_BOOL* val, Lib lib) noexcept {
    ViBoolean flag = VI_FALSE;
    HRESULT hr = ReadValue(channel, &flag, lib);
    if (SUCCEEDED(hr)) *val = ClientFlag(flag);
    return hr;
}

// Both halves of a pair (limits, linear correction); `second` picks one.
template <class Lib>
HRESULT ReadHalf(CRepCap& channel, DOUBLE* val, bool second, Lib lib) noexcept {
    // The library hands out the two values together, so both are fetched and one is dropped. With
    // limits of -10 and 50, `second` false gives -10 and true gives 50.
    return WithDriver(channel, [&](CChannelsArea& d, ViInt32 index) noexcept {
        ViReal64 first = 0, other = 0;
        HRESULT hr = d.ConvertStatus(lib(d.SessionHandle(), index, &first, &other));
        if (SUCCEEDED(hr)) *val = second ? other : first;
        return hr;
    });
}

// method(CChannelsArea&, SAFEARRAY** one-element list holding the channel number)
template <class Method>
HRESULT PutOnChannel(CChannelsArea& d, ViInt32 index, Method method) noexcept {
    // The holder owns the array and destroys it when this function returns, so `method` may use
    // the list only during the call.
    com::SafeArrayHolder one(SafeArrayCreateVector(VT_I4, 0, 1));
    if (!one) return d.Reporter().OutOfMemory();
    // The array methods expect client numbers, which start at 1: index 4 is stored as 5, and
    // ValidateChannelArray turns it back into 4.
    LONG at = 0, number = index + 1;
    SafeArrayPutElement(one.Get(), &at, &number);
    // The array methods take a SAFEARRAY**, so a plain copy of the pointer is passed by address;
    // ownership stays with the holder.
    SAFEARRAY* list = one.Get();
    return method(d, &list);
}

// For settings that consist of one value. `method` receives the area and the list and adds the
// value itself from its capture. Capturing by reference is enough, because the whole chain
// finishes before the property put returns.
template <class Method>
HRESULT PutThroughArray(CRepCap& channel, Method method) noexcept {
    return WithDriver(channel,
                      [&](CChannelsArea& d, ViInt32 index) noexcept { return PutOnChannel(d, index, method); });
}

// A put of one half of a pair keeps the other half the instrument holds now;
// when that cannot be read, nothing is written.
template <class Lib, class Method>
HRESULT PutHalf(CRepCap& channel, DOUBLE val, bool second, Lib read, Method method) noexcept {
    // Read and write run under a single WithDriver call, so both address the same session and
    // index while the root is held. `read` and `method` must belong to the same pair and agree on
    // its order, otherwise the kept half would be written to the wrong place.
    return WithDriver(channel, [&](CChannelsArea& d, ViInt32 index) noexcept {
        ViReal64 first = 0, other = 0;
        HRESULT hr = d.ConvertStatus(read(d.SessionHandle(), index, &first, &other));
        if (FAILED(hr)) return hr;
        (second ? other : first) = val;
        // Both halves are written, one new and one just read. With limits of -10 and 50, putting
        // 80 as the second half sends -10 and 80.
        return PutOnChannel(d, index, [&](CChannelsArea& owner, SAFEARRAY** list) noexcept {
            return method(owner, list, first, other);
        });
    });
}

}  // namespace

// ---- scan-list membership and channel type ------------------------------------------

HRESULT CChannelInstance::IKelvixChannel_get_Enabled(VARIANT_BOOL* val) {
    // Enabled is membership in the scan list rather than a library setting of the channel, so this
    // goes to the area's scan-list members and not through ReadValue.
    return WithDriver(Host(), [&](CChannelsArea& d, ViInt32 index) noexcept { return d.ChannelEnabled(index, val); });
}

// The one put in this class that builds no one-element list: adding or removing a channel changes
// the scan list as a whole, which SetChannelEnabled handles.
HRESULT CChannelInstance::IKelvixChannel_put_Enabled(VARIANT_BOOL val) {
    return WithDriver(Host(),
                      [&](CChannelsArea& d, ViInt32 index) noexcept { return d.SetChannelEnabled(index, val); });
}

// The type is never cached: it tells what the slot holds now.
HRESULT CChannelInstance::IKelvixChannel_get_Type(KelvixChannelTypeEnum* val) {
    // Read in the library's own numbering; the client's enum is set only after success, through
    // ChannelTypeOfLibrary.
    ViInt32 type = KVXHW_CHANNEL_TYPE_NONE;
    HRESULT hr = ReadValue(Host(), &type, kvxhw_get_channel_type);
    if (FAILED(hr)) return hr;
    *val = ChannelTypeOfLibrary(type);
    return hr;
}

// ---- conversion and filter ---------------------------------------------------------

HRESULT CChannelInstance::IKelvixChannel_get_Conversion(KelvixEuConversionEnum* val) {
    return WithDriver(Host(), [&](CChannelsArea& d, ViInt32 index) noexcept {
        ViInt32 conversion = 0;
        HRESULT hr = d.ConvertStatus(kvxhw_get_channel_conversion(d.SessionHandle(), index, &conversion));
        if (FAILED(hr)) return hr;
        // A number outside the known conversions is reported as an unexpected response instead of
        // being cast to an enum value the client cannot interpret. *val is then left unchanged.
        if (!IsConversion(conversion)) return d.Reporter().UnexpectedResponse();
        *val = static_cast<KelvixEuConversionEnum>(conversion);
        return hr;
    });
}

// The value is checked in the array method, so a refused conversion is reported under the name of
// IKelvixChannels_ConfigureConversions, not of this property. The same holds for the other puts
// that share the array methods.
HRESULT CChannelInstance::IKelvixChannel_put_Conversion(KelvixEuConversionEnum val) {
    return PutThroughArray(Host(), [&](CChannelsArea& d, SAFEARRAY** list) noexcept {
        return d.IKelvixChannels_ConfigureConversions(list, val);
    });
}

HRESULT CChannelInstance::IKelvixChannel_get_FilterFrequency(KelvixFilterFrequencyEnum* val) {
    return WithDriver(Host(), [&](CChannelsArea& d, ViInt32 index) noexcept {
        ViReal64 hertz = 0;
        HRESULT hr = d.ConvertStatus(kvxhw_get_filt_freq(d.SessionHandle(), index, &hertz));
        if (FAILED(hr)) return hr;
        // The library answers in hertz while the client expects one of the enum's settings. A
        // frequency that matches none of them is an unexpected response, with *val untouched.
        const std::optional<KelvixFilterFrequencyEnum> setting = FilterFrequencyOfHertz(hertz);
        if (!setting) return d.Reporter().UnexpectedResponse();
        *val = *setting;
        return hr;
    });
}

HRESULT CChannelInstance::IKelvixChannel_put_FilterFrequency(KelvixFilterFrequencyEnum val) {
    return PutThroughArray(Host(), [&](CChannelsArea& d, SAFEARRAY** list) noexcept {
        return d.IKelvixChannels_ConfigureFilterFrequencies(list, val);
    });
}

// ---- user CJC ------------------------------------------------------------------------

HRESULT CChannelInstance::IKelvixChannel_get_UserCJCTemperatureEnabled(VARIANT_BOOL* val) {
    // ReadFlag rather than ReadValue, because the client's pointer is a VARIANT_BOOL and the
    // library writes a ViBoolean.
    return ReadFlag(Host(), val, kvxhw_get_user_cjc_enable);
}

HRESULT CChannelInstance::IKelvixChannel_put_UserCJCTemperatureEnabled(VARIANT_BOOL val) {
    return PutThroughArray(Host(), [&](CChannelsArea& d, SAFEARRAY** list) noexcept {
        return d.IKelvixChannels_ConfigureUserCJCTemperaturesEnabled(list, val);
    });
}

HRESULT CChannelInstance::IKelvixChannel_get_UserCJCTemperature(DOUBLE* val) {
    return ReadValue(Host(), val, kvxhw_get_user_cjc_temp);
}

// Changes the temperature only; the enable flag above keeps its state.
HRESULT CChannelInstance::IKelvixChannel_put_UserCJCTemperature(DOUBLE val) {
    return PutThroughArray(Host(), [&](CChannelsArea& d, SAFEARRAY** list) noexcept {
        return d.IKelvixChannels_ConfigureUserCJCTemperatures(list, val);
    });
}

// ---- limits --------------------------------------------------------------------------

HRESULT CChannelInstance::IKelvixChannel_get_Set0ManualLimitsEnabled(VARIANT_BOOL* val) {
    return ReadFlag(Host(), val, kvxhw_get_limit_set0_manual);
}

HRESULT CChannelInstance::IKelvixChannel_put_Set0ManualLimitsEnabled(VARIANT_BOOL val) {
    return PutThroughArray(Host(), [&](CChannelsArea& d, SAFEARRAY** list) noexcept {
        return d.IKelvixChannels_ConfigureSet0ManualLimitsEnabled(list, val);
    });
}

namespace {

// These three give the array methods the one signature PutHalf calls: area, list, first half,
// second half. The order of the last two must match what the paired library getter returns: lower
// before upper, gain before offset.
HRESULT ConfigureSet0(CChannelsArea& d, SAFEARRAY** list, double lower, double upper) noexcept {
    return d.IKelvixChannels_ConfigureSet0Limits(list, lower, upper);
}
HRESULT ConfigureSet1(CChannelsArea& d, SAFEARRAY** list, double lower, double upper) noexcept {
    return d.IKelvixChannels_ConfigureSet1Limits(list, lower, upper);
}
HRESULT ConfigureCorrection(CChannelsArea& d, SAFEARRAY** list, double gain, double offset) noexcept {
    return d.IKelvixChannels_ConfigureLinearCorrection(list, gain, offset);
}

// Names for the `second` argument of ReadHalf and PutHalf: lower limit and gain are the first
// half, upper limit and offset the second.
constexpr bool kFirst = false;
constexpr bool kSecond = true;

}  // namespace

HRESULT CChannelInstance::IKelvixChannel_get_Set0LowerLimit(DOUBLE* val) {
    return ReadHalf(Host(), val, kFirst, kvxhw_get_limit_set0);
}
HRESULT CChannelInstance::IKelvixChannel_put_Set0LowerLimit(DOUBLE val) {
    // Costs a library read before the write, since the library sets both limits together. The
    // upper limit is sent back as it was read.
    return PutHalf(Host(), val, kFirst, kvxhw_get_limit_set0, ConfigureSet0);
}
HRESULT CChannelInstance::IKelvixChannel_get_Set0UpperLimit(DOUBLE* val) {
    return ReadHalf(Host(), val, kSecond, kvxhw_get_limit_set0);
}
HRESULT CChannelInstance::IKelvixChannel_put_Set0UpperLimit(DOUBLE val) {
    return PutHalf(Host(), val, kSecond, kvxhw_get_limit_set0, ConfigureSet0);
}
HRESULT CChannelInstance::IKelvixChannel_get_Set1LowerLimit(DOUBLE* val) {
    return ReadHalf(Host(), val, kFirst, kvxhw_get_limit_set1);
}
HRESULT CChannelInstance::IKelvixChannel_put_Set1LowerLimit(DOUBLE val) {
    // The set 1 getter and ConfigureSet1 must be changed together; pairing either with set 0 would
    // copy a limit from one set into the other.
    return PutHalf(Host(), val, kFirst, kvxhw_get_limit_set1, ConfigureSet1);
}
HRESULT CChannelInstance::IKelvixChannel_get_Set1UpperLimit(DOUBLE* val) {
    return ReadHalf(Host(), val, kSecond, kvxhw_get_limit_set1);
}
HRESULT CChannelInstance::IKelvixChannel_put_Set1UpperLimit(DOUBLE val) {
    return PutHalf(Host(), val, kSecond, kvxhw_get_limit_set1, ConfigureSet1);
}

// ---- linear correction and range -------------------------------------------------------

HRESULT CChannelInstance::IKelvixChannel_get_LinearCorrectionGain(DOUBLE* val) {
    return ReadHalf(Host(), val, kFirst, kvxhw_get_linear_correction);
}
HRESULT CChannelInstance::IKelvixChannel_put_LinearCorrectionGain(DOUBLE val) {
    // Same read-then-write as the limits: the offset in force is read and sent along with the new
    // gain.
    return PutHalf(Host(), val, kFirst, kvxhw_get_linear_correction, ConfigureCorrection);
}
HRESULT CChannelInstance::IKelvixChannel_get_LinearCorrectionOffset(DOUBLE* val) {
    return ReadHalf(Host(), val, kSecond, kvxhw_get_linear_correction);
}
HRESULT CChannelInstance::IKelvixChannel_put_LinearCorrectionOffset(DOUBLE val) {
    return PutHalf(Host(), val, kSecond, kvxhw_get_linear_correction, ConfigureCorrection);
}

HRESULT CChannelInstance::IKelvixChannel_get_Range(DOUBLE* val) {
    return ReadValue(Host(), val, kvxhw_get_channel_range);
}

// Range is a single value, so no read precedes the write. The array method does not check it
// either; in a live session the library's status decides.
HRESULT CChannelInstance::IKelvixChannel_put_Range(DOUBLE val) {
    return PutThroughArray(Host(), [&](CChannelsArea& d, SAFEARRAY** list) noexcept {
        return d.IKelvixChannels_ConfigureRange(list, val);
    });
}

// ---- open-transducer detection ------------------------------------------------------------

HRESULT CChannelInstance::IKelvixChannel2_get_OtdEnabled(VARIANT_BOOL* val) {
    return ReadFlag(Host(), val, kvxhw_get_OTD_enable);
}

// Calls the area's array method directly, which in a live session writes through the library. The
// IKelvixChannel2 lookup in that method serves only its simulated path.
HRESULT CChannelInstance::IKelvixChannel2_put_OtdEnabled(VARIANT_BOOL val) {
    return PutThroughArray(Host(), [&](CChannelsArea& d, SAFEARRAY** list) noexcept {
        return d.IKelvixChannels2_ConfigureOTDEnabled(list, val);
    });
}

}  // namespace kvx
