// The C functions of the driver operations, self-calibration, the trigger
// bus and digital I/O, the system and platform, and the channels' polynomials
// and limit status: the order of their output pointer tests, their refusal of
// negative input sizes, the operation functions end to end, and the answer of
// a function whose driver member does not exist yet.
#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "support/c_session.h"

namespace kvx::test {
namespace {

class FunctionSetTest : public IvicTest {};

// Each case fails with its own session error, before the instrument hears of it.
void ExpectRefused(ViSession vi, const char* resource, const std::vector<SessionErrorCase>& cases) {
    for (const SessionErrorCase& c : cases) {
        kvxhw_emu_clear_log(resource);
        ExpectSessionErrors(vi, {c});
        EXPECT_EQ(kvxhw_emu_call_count(resource, "*"), 0) << c.what;
    }
}

std::string NullText(const char* parameter) { return std::string("Parameter ") + parameter + " is VI_NULL."; }

// A null output pointer ends the call with a text naming it; the first null
// in C parameter order wins, and it wins over a bad size after it. Without
// the test the call would reach the driver, whose members answer otherwise.
TEST_F(FunctionSetTest, NullOutputPointersAreRefusedInParameterOrder) {
    const ViSession vi = OpenLive();
    constexpr ViInt32 kSentinel = 4242;
    ViInt32 i = kSentinel, channels[4] = {}, actual = kSentinel;
    ViBoolean b = 7, flags[4] = {};
    ViInt16 masks[4] = {};
    ViReal64 coeffs[4] = {};
    ViChar text[16] = "keep";
    const auto null = kNullPointer;
    ExpectRefused(
        vi, Resource(),
        {
            {"QuerySelfCalibrationStatus", [&](ViSession v) { return kvx_QuerySelfCalibrationStatus(v, nullptr); },
             null, NullText("RetVal")},
            {"InitiateEx Force", [&](ViSession v) { return kvx_InitiateEx(v, nullptr, &i); }, null, NullText("Force")},
            {"InitiateEx UpTime", [&](ViSession v) { return kvx_InitiateEx(v, &b, nullptr); }, null,
             NullText("UpTime")},
            {"InitiateEx both", [&](ViSession v) { return kvx_InitiateEx(v, nullptr, nullptr); }, null,
             NullText("Force")},
            {"QueryFailedChannels",
             [&](ViSession v) { return kvx_QueryFailedChannels(v, 0, 4, channels, nullptr); }, null,
             NullText("ChannelsActualSize")},
            {"QueryKnownBadChannels", [&](ViSession v) { return kvx_QueryKnownBadChannels(v, 4, channels, nullptr); },
             null, NullText("ChannelsActualSize")},
            {"GetLanEventSourceState arm", [&](ViSession v) { return kvx_GetLanEventSourceState(v, nullptr, &i); },
             null, NullText("ArmState")},
            {"GetLanEventSourceState trigger",
             [&](ViSession v) { return kvx_GetLanEventSourceState(v, &i, nullptr); }, null, NullText("TriggerState")},
            {"GetLanEventSourceState both",
             [&](ViSession v) { return kvx_GetLanEventSourceState(v, nullptr, nullptr); }, null, NullText("ArmState")},
            {"DigitalIOQueryChannelLimitEvent",
             [&](ViSession v) { return kvx_DigitalIOQueryChannelLimitEvent(v, 1, 4, masks, nullptr); }, null,
             NullText("RetValActualSize")},
            {"SystemCheckLock Locked", [&](ViSession v) { return kvx_SystemCheckLock(v, nullptr, &b); }, null,
             NullText("Locked")},
            {"SystemCheckLock Mine", [&](ViSession v) { return kvx_SystemCheckLock(v, &b, nullptr); }, null,
             NullText("Mine")},
            {"SystemCheckLock both", [&](ViSession v) { return kvx_SystemCheckLock(v, nullptr, nullptr); }, null,
             NullText("Locked")},
            {"GetSelfTestStatus IsRunning", [&](ViSession v) { return kvx_GetSelfTestStatus(v, nullptr, &i); }, null,
             NullText("IsRunning")},
            {"GetSelfTestStatus PercentComplete", [&](ViSession v) { return kvx_GetSelfTestStatus(v, &b, nullptr); },
             null, NullText("PercentComplete")},
            {"GetSelfTestResult", [&](ViSession v) { return kvx_GetSelfTestResult(v, nullptr, sizeof text, text); },
             null, NullText("TestResult")},
            {"QueryUserConversionCoefficients forward",
             [&](ViSession v) {
                 return kvx_QueryUserConversionCoefficients(v, 9, 4, coeffs, nullptr, 4, coeffs, &actual);
             },
             null, NullText("ForwardCoefficientsActualSize")},
            {"QueryUserConversionCoefficients inverse",
             [&](ViSession v) {
                 return kvx_QueryUserConversionCoefficients(v, 9, 4, coeffs, &actual, 4, coeffs, nullptr);
             },
             null, NullText("InverseCoefficientsActualSize")},
            {"QueryUserConversionCoefficients inverse after a negative forward size",
             [&](ViSession v) {
                 return kvx_QueryUserConversionCoefficients(v, 9, -1, coeffs, &actual, 4, coeffs, nullptr);
             },
             null, NullText("InverseCoefficientsActualSize")},
            {"QueryChannelsAccumulatedLimitStatus set 0 lower",
             [&](ViSession v) {
                 return kvx_QueryChannelsAccumulatedLimitStatus(v, 4, flags, nullptr, 4, flags, nullptr, 4, flags,
                                                                nullptr, 4, flags, nullptr);
             },
             null, NullText("Set0LowerStatusActualSize")},
            {"QueryChannelsAccumulatedLimitStatus set 0 upper",
             [&](ViSession v) {
                 return kvx_QueryChannelsAccumulatedLimitStatus(v, 4, flags, &actual, 4, flags, nullptr, 4, flags,
                                                                nullptr, 4, flags, nullptr);
             },
             null, NullText("Set0UpperStatusActualSize")},
            {"QueryChannelsAccumulatedLimitStatus set 1 lower",
             [&](ViSession v) {
                 return kvx_QueryChannelsAccumulatedLimitStatus(v, 4, flags, &actual, 4, flags, &actual, 4, flags,
                                                                nullptr, 4, flags, nullptr);
             },
             null, NullText("Set1LowerStatusActualSize")},
            {"QueryChannelsAccumulatedLimitStatus set 1 upper",
             [&](ViSession v) {
                 return kvx_QueryChannelsAccumulatedLimitStatus(v, 4, flags, &actual, 4, flags, &actual, 4, flags,
                                                                &actual, 4, flags, nullptr);
             },
             null, NullText("Set1UpperStatusActualSize")},
        });
    // The outputs that were given stay as the caller left them.
    EXPECT_EQ(i, kSentinel);
    EXPECT_EQ(b, 7);
    EXPECT_EQ(actual, kSentinel);
    EXPECT_STREQ(text, "keep");
}

// A negative size of an array the function hands to the driver, or starts an
// array from, describes no array: refused before the driver is contacted.
TEST_F(FunctionSetTest, NegativeSizesOfGivenArraysAreRefused) {
    const ViSession vi = OpenLive();
    ViInt32 channels[2] = {1, 2}, actual[4] = {};
    ViInt16 masks[2] = {1, 2};
    ViReal64 coeffs[2] = {1.0, 2.0};
    ViBoolean flags[2] = {};
    const auto text = [](ViInt32 value, const char* parameter) {
        return "Invalid value (" + std::to_string(value) + ") for parameter " + parameter + ".";
    };
    ExpectRefused(
        vi, Resource(),
        {
            {"MarkChannelsKnownBad", [&](ViSession v) { return kvx_MarkChannelsKnownBad(v, -1, channels); },
             kInvalidValue, text(-1, "ChannelsBufferSize")},
            {"UnMarkChannelsKnownBad", [&](ViSession v) { return kvx_UnMarkChannelsKnownBad(v, INT_MIN, channels); },
             kInvalidValue, text(INT_MIN, "ChannelsBufferSize")},
            {"DigitalIOConfigureChannelLimitEvent",
             [&](ViSession v) { return kvx_DigitalIOConfigureChannelLimitEvent(v, 1, -2, masks); }, kInvalidValue,
             text(-2, "LimitMasksBufferSize")},
            {"ConfigureUserConversionPolynomials forward",
             [&](ViSession v) { return kvx_ConfigureUserConversionPolynomials(v, 9, -1, coeffs, 2, coeffs); },
             kInvalidValue, text(-1, "ForwardCoefficientsBufferSize")},
            {"ConfigureUserConversionPolynomials inverse",
             [&](ViSession v) { return kvx_ConfigureUserConversionPolynomials(v, 9, 2, coeffs, -3, coeffs); },
             kInvalidValue, text(-3, "InverseCoefficientsBufferSize")},
            {"QueryUserConversionCoefficients inverse",
             [&](ViSession v) {
                 return kvx_QueryUserConversionCoefficients(v, 9, 2, coeffs, &actual[0], -1, coeffs, &actual[1]);
             },
             kInvalidValue, text(-1, "InverseCoefficientsBufferSize")},
            {"QueryChannelsAccumulatedLimitStatus set 1 lower",
             [&](ViSession v) {
                 return kvx_QueryChannelsAccumulatedLimitStatus(v, 2, flags, &actual[0], 2, flags, &actual[1], -5,
                                                                flags, &actual[2], 2, flags, &actual[3]);
             },
             kInvalidValue, text(-5, "Set1LowerStatusBufferSize")},
        });
    // Without an array the size says nothing, and the driver judges the call.
    EXPECT_EQ(kvx_MarkChannelsKnownBad(vi, -1, nullptr), KVX_ERROR_UNMAPPED);
    // Arrays the driver only hands back are not made from the caller's
    // buffer, so their size is only the room the caller offers: with no
    // channel marked there is nothing to copy, and the call succeeds.
    EXPECT_EQ(kvx_QueryKnownBadChannels(vi, -1, channels, &actual[0]), VI_SUCCESS);
}

// The unused second argument of kvx_QueryFailedChannels is neither tested
// as a size nor passed on: every value gives the same answer.
TEST_F(FunctionSetTest, QueryFailedChannelsIgnoresItsSecondArgument) {
    const ViSession vi = OpenSimulated();
    for (const ViInt32 ignored : {0, -1, 51, INT_MIN, INT_MAX}) {
        ViInt32 channels[4] = {}, actual = 99;
        EXPECT_EQ(kvx_QueryFailedChannels(vi, ignored, 4, channels, &actual), VI_SUCCESS) << ignored;
        EXPECT_EQ(actual, 0) << ignored << ": a simulated session has no failed channels";
        EXPECT_EQ(kvx_QueryFailedChannels(vi, ignored, 4, channels, nullptr), kNullPointer) << ignored;
        EXPECT_EQ(ErrorOf(vi).text, NullText("ChannelsActualSize")) << ignored;
    }
}

TEST_F(FunctionSetTest, CoercionRecordIsEmptyWhileNoneIsKept) {
    const ViSession vi = OpenSimulated();
    for (const ViBoolean record : {VI_FALSE, VI_TRUE}) {
        ASSERT_EQ(kvx_SetAttributeViBoolean(vi, "", KVX_ATTR_RECORD_COERCIONS, record), VI_SUCCESS);
        ViChar text[8] = "stale";
        EXPECT_EQ(kvx_GetNextCoercionRecord(vi, sizeof text, text), VI_SUCCESS) << record;
        EXPECT_STREQ(text, "") << record;
        // The bounded copy: with no room nothing is written and the result is
        // the size the text needs, its terminating null.
        ViChar untouched[4] = "abc";
        EXPECT_EQ(kvx_GetNextCoercionRecord(vi, 0, untouched), 1) << record;
        EXPECT_STREQ(untouched, "abc") << record;
        EXPECT_EQ(kvx_GetNextCoercionRecord(vi, 4, nullptr), 1) << record;
        EXPECT_EQ(kvx_GetNextCoercionRecord(vi, 1, untouched), VI_SUCCESS) << record;
        EXPECT_STREQ(untouched, "") << record;
    }
}

// The interchange check is not supported: each function says so with the
// name of the member it reached and leaves the caller's buffer alone.
TEST_F(FunctionSetTest, InterchangeCheckFunctionsReportTheirMethodAsUnsupported) {
    const ViSession vi = OpenSimulated();
    ViChar text[16] = "keep";
    const auto unsupported = [](const char* method) {
        return std::string("Kelvix: Does not support this class-compliant feature: method '") + method + "'.";
    };
    ExpectRefused(vi, Resource(),
                  {
                      {"ResetInterchangeCheck", [](ViSession v) { return kvx_ResetInterchangeCheck(v); },
                       kMethodNotSupported, unsupported("ResetInterchangeCheck")},
                      {"ClearInterchangeWarnings", [](ViSession v) { return kvx_ClearInterchangeWarnings(v); },
                       kMethodNotSupported, unsupported("ClearInterchangeWarnings")},
                      {"GetNextInterchangeWarning",
                       [&](ViSession v) { return kvx_GetNextInterchangeWarning(v, sizeof text, text); },
                       kMethodNotSupported, unsupported("GetNextInterchangeWarning")},
                  });
    EXPECT_STREQ(text, "keep");
}

// Invalidating forgets the values a simulated session keeps.
TEST_F(FunctionSetTest, InvalidateAllAttributesForgetsKeptValues) {
    const ViSession vi = OpenSimulated();
    ASSERT_EQ(kvx_SetAttributeViInt32(vi, "", KVX_ATTR_LXISYNC_ARM_COUNT, 5), VI_SUCCESS);
    ViInt32 count = -1;
    ASSERT_EQ(kvx_GetAttributeViInt32(vi, "", KVX_ATTR_LXISYNC_ARM_COUNT, &count), VI_SUCCESS);
    ASSERT_EQ(count, 5);
    EXPECT_EQ(kvx_InvalidateAllAttributes(vi), VI_SUCCESS);
    EXPECT_EQ(kvx_GetAttributeViInt32(vi, "", KVX_ATTR_LXISYNC_ARM_COUNT, &count), VI_SUCCESS);
    EXPECT_EQ(count, 0);
}

// A failing member leaves the caller's outputs, scalar and text alike, as
// they were.
TEST_F(FunctionSetTest, AFailingMemberLeavesTheCallersOutputs) {
    const ViSession vi = OpenLive();
    Fail("kvxhw_get_system_time");
    ViReal64 seconds = 11, fraction = 12;
    EXPECT_EQ(kvx_IviLxiSync_GetSystemTime(vi, &seconds, &fraction), KVX_ERROR_WRAPPED_DRIVER_ERROR);
    EXPECT_EQ(seconds, 11);
    EXPECT_EQ(fraction, 12);

    Fail("kvxhw_pop_logged_LAN_event");
    ViChar entry[8] = "kept";
    EXPECT_EQ(kvx_IviLxiSync_GetNextEventLogEntry(vi, sizeof entry, entry), KVX_ERROR_WRAPPED_DRIVER_ERROR);
    EXPECT_STREQ(entry, "kept");
}

}  // namespace
}  // namespace kvx::test
