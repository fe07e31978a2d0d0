// The C functions of measurement, fetch and the arm/trigger sources, and one
// acquisition end to end through them: channels configured, a timer-
// triggered acquisition of N scans under the emulator's virtual clock,
// fetched in two parts.
#include <gtest/gtest.h>
#include <kvx.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "kvxhw.h"
#include "support/c_session.h"

namespace kvx::test {
namespace {

class MeasurementCTest : public IvicTest {
protected:
    void SetUp() override {
        IvicTest::SetUp();
        Emulate("clock", "virtual");
        vi_ = OpenLive();
        ClearLog();
    }
    std::string Error() { return ErrorText(vi_); }

    ViSession vi_ = 0;
};

TEST_F(MeasurementCTest, NullOutputsEndTheCallBeforeTheInstrument) {
    double buffer[8];
    ViInt32 n = 0, actual = 0, val = 0;
    ViBoolean b = 0;
    ViInt32 d[8];
    ViBoolean e[8];
    struct Case {
        std::function<ViStatus()> call;
        const char* parameter;
    } cases[] = {
        {[&] { return kvx_Fetch(vi_, 1, 8, buffer, &n, 8, buffer, &n, 8, buffer, nullptr, &actual, 0, &val); },
         "SamplesActualSize"},
        {[&] { return kvx_Fetch(vi_, 1, 8, buffer, nullptr, 8, buffer, &n, 8, buffer, nullptr, &actual, 0, &val); },
         "StartTimesSecondsActualSize"},
        {[&] { return kvx_FetchEx(vi_, 0, 1, 8, buffer, &n, 8, buffer, nullptr, 8, buffer, &n, &actual, &val); },
         "StartTimesFractionsActualSize"},
        {[&] { return kvx_FetchOTDEx(vi_, 0, 1, 8, buffer, &n, 8, buffer, &n, 8, buffer, &n, nullptr, &val); },
         "ActualSamples"},
        {[&] { return kvx_FetchEx(vi_, 0, 1, 8, buffer, &n, 8, buffer, &n, 8, buffer, &n, &actual, nullptr); }, "Val"},
        {[&] { return kvx_QueryFIFOConfiguration(vi_, &b, &b, &n, nullptr); }, "Blocking"},
        {[&] {
             return kvx_QueryTriggerSources(vi_, 8, d, &n, 8, e, &n, 8, d, &n, 8, e, nullptr, 8, d, &n, 8, e, &n, &b,
                                            nullptr);
         },
         "DigitalIOEnabledsActualSize"},
        {[&] {
             return kvx_QueryArmSources(vi_, 8, d, &n, 8, e, &n, 8, d, &n, 8, e, &n, 8, d, &n, 8, e, &n, &b, nullptr);
         },
         "Immediate"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.call(), KVX_ERROR_NULL_POINTER) << c.parameter;
        EXPECT_EQ(Error(), std::string("Parameter ") + c.parameter + " is VI_NULL.");
    }
    EXPECT_EQ(Calls("*"), 0);
}

TEST_F(MeasurementCTest, FifoConfigurationAndSourcesRoundTrip) {
    ASSERT_EQ(kvx_ConfigureFIFOConfiguration(vi_, 5, VI_FALSE, KVX_VAL_TEMPERATURE_UNITS_FAHRENHEIT, VI_TRUE),
              VI_SUCCESS);
    ViBoolean cjc = 0, timestamp = 9, blocking = 0;
    ViInt32 units = 9;
    ASSERT_EQ(kvx_QueryFIFOConfiguration(vi_, &cjc, &timestamp, &units, &blocking), VI_SUCCESS);
    EXPECT_EQ(cjc, VI_TRUE);
    EXPECT_EQ(timestamp, VI_FALSE);
    EXPECT_EQ(units, KVX_VAL_TEMPERATURE_UNITS_FAHRENHEIT);
    EXPECT_EQ(blocking, VI_TRUE);
    EXPECT_EQ(kvx_ConfigureFIFOConfiguration(vi_, 0, 0, 3, 0), KVX_ERROR_INVALID_VALUE);
    EXPECT_EQ(Error(), "Kelvix: Invalid value '3' for method 'ConfigureFIFOConfiguration', parameter 'TemperatureUnits'.");

    ViInt32 busDet[] = {KVX_VAL_DETECTION_FALL, KVX_VAL_DETECTION_HIGH};
    ViBoolean busEn[] = {VI_TRUE, 1};  // any non-zero ViBoolean is true
    ViInt32 none[1] = {0};
    ViBoolean off[1] = {VI_FALSE};
    ASSERT_EQ(kvx_ConfigureArmSources(vi_, 2, busDet, 2, busEn, 0, none, 0, off, 1, none, 1, off, VI_FALSE, VI_TRUE),
              VI_SUCCESS);
    // Buffers of 3 take the first 3 of the 8 elements.
    ViInt32 det[3][3], detActual[3];
    ViBoolean en[3][3], timer = VI_TRUE, immediate = VI_FALSE;
    ViInt32 enActual[3];
    ASSERT_EQ(kvx_QueryArmSources(vi_, 3, det[0], &detActual[0], 3, en[0], &enActual[0], 3, det[1], &detActual[1], 3,
                                  en[1], &enActual[1], 3, det[2], &detActual[2], 3, en[2], &enActual[2], &timer,
                                  &immediate),
              VI_SUCCESS);
    EXPECT_EQ(detActual[0], 3);
    EXPECT_EQ(enActual[2], 3);
    EXPECT_EQ(std::vector<ViInt32>(det[0], det[0] + 3), (std::vector<ViInt32>{1, 2, 0}));
    EXPECT_EQ(std::vector<ViBoolean>(en[0], en[0] + 3), (std::vector<ViBoolean>{VI_TRUE, VI_TRUE, VI_FALSE}));
    EXPECT_EQ(timer, VI_FALSE);
    EXPECT_EQ(immediate, VI_TRUE);
    // A missing array is the driver's E_INVALIDARG, which has no IVI-C counterpart; its text still travels.
    EXPECT_EQ(kvx_ConfigureTriggerSources(vi_, 0, nullptr, 0, off, 0, none, 0, off, 0, none, 0, off, 0, 0),
              KVX_ERROR_UNMAPPED);
    EXPECT_NE(Error().find("'TriggerBusDetections'"), std::string::npos);
    EXPECT_EQ(Calls("kvxhw_set_trigger_sourceEx"), 0);
}

// Acquisition end to end. The trigger count and the timer interval have no C
// function of their own (they are attributes), so a second library session
// on the same emulated instrument sets them.
// The fetch functions lay the scans out straight into the caller's buffers;
// each buffer must receive exactly what a bounded copy of the full array
// would: its first min(size, length) elements, nothing beyond.
TEST_F(MeasurementCTest, FetchFillsEachBufferWithThePrefixThatFits) {
    ViSession sim = 0;
    ASSERT_EQ(kvx_InitWithOptions(const_cast<ViRsrc>(Resource()), VI_FALSE, VI_FALSE, "Simulate=true", &sim),
              VI_SUCCESS);
    ViInt32 list[] = {1, 2, 5};
    ASSERT_EQ(kvx_ConfigureChannels(sim, 3, list), VI_SUCCESS);
    ASSERT_EQ(kvx_ConfigureFIFOConfiguration(sim, VI_TRUE, VI_FALSE, KVX_VAL_TEMPERATURE_UNITS_CELSIUS, VI_FALSE),
              VI_SUCCESS);
    // Two simulated scans of 3 readings (k for the k-th) and 12 CJC values (k for the k-th).
    std::vector<double> full;
    for (int s = 0; s < 2; ++s) {
        for (int p = 0; p < 3; ++p) full.push_back(s * 3 + p);
        for (int p = 0; p < 12; ++p) full.push_back(s * 12 + p);
    }
    constexpr double kUntouched = -7.5;
    struct Case {
        ViInt32 samplesSize;
        ViInt32 expectedActual;
    } cases[] = {
        {30, 30},  // exactly the array
        {40, 30},  // larger: the rest is left alone
        {20, 20},  // ends inside scan 1's CJC values
        {16, 16},  // ends after scan 1's first reading
        {0, 0},    // nothing wanted
        {-3, 0},   // a negative size takes nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.samplesSize);
        std::vector<double> seconds(1, kUntouched), fractions(3, kUntouched), samples(40, kUntouched);
        ViInt32 nSec = -1, nFrac = -1, nSamples = -1, actual = -1, scans = -1;
        EXPECT_EQ(kvx_FetchEx(sim, 0, 2, 1, seconds.data(), &nSec, 3, fractions.data(), &nFrac, c.samplesSize,
                              samples.data(), &nSamples, &actual, &scans),
                  VI_SUCCESS);
        EXPECT_EQ(scans, 2);
        EXPECT_EQ(actual, 30);
        EXPECT_EQ(nSec, 1);
        EXPECT_EQ(seconds[0], 10.0);
        EXPECT_EQ(nFrac, 2);
        EXPECT_EQ(fractions, (std::vector<double>{0.0, 0.01, kUntouched}));
        EXPECT_EQ(nSamples, c.expectedActual);
        for (int k = 0; k < 40; ++k)
            EXPECT_EQ(samples[k], k < c.expectedActual ? full[k] : kUntouched) << "element " << k;
    }
    kvx_close(sim);
}

// kvx_Fetch starts its arrays from the caller's buffers, and a negative size
// describes no array: the call is refused before the instrument hands out
// (and forgets) any scan. (kvx_FetchEx starts from nothing; there a negative
// size just takes no elements.)
TEST_F(MeasurementCTest, FetchRefusesANegativeSizeOfABufferItStartsFrom) {
    ViInt32 list[] = {1};
    ASSERT_EQ(kvx_ConfigureChannels(vi_, 1, list), VI_SUCCESS);
    struct Case {
        ViInt32 secondsSize, fractionsSize, samplesSize;
        const char* error;
    } cases[] = {
        {-1, 4, 4, "Invalid value (-1) for parameter StartTimesSecondsBufferSize."},
        {4, -2, -3, "Invalid value (-2) for parameter StartTimesFractionsBufferSize."},
        {4, 4, -3, "Invalid value (-3) for parameter SamplesBufferSize."},
    };
    for (const Case& c : cases) {
        std::vector<double> seconds(4, 3.0), fractions(4, 3.0), samples(4, 3.0);
        ViInt32 nSec = -1, nFrac = -1, nSamples = -1, actual = -1, scans = -1;
        EXPECT_EQ(kvx_Fetch(vi_, 1, c.secondsSize, seconds.data(), &nSec, c.fractionsSize, fractions.data(), &nFrac,
                            c.samplesSize, samples.data(), &nSamples, &actual, 0, &scans),
                  KVX_ERROR_INVALID_VALUE)
            << c.error;
        EXPECT_EQ(Error(), c.error);
        EXPECT_EQ(samples, std::vector<double>(4, 3.0));
        EXPECT_EQ(nSamples, -1);
        EXPECT_EQ(scans, -1);
    }
    EXPECT_EQ(Calls("kvxhw_read_fifo"), 0);
}

// A scan read out of the FIFO cannot be put back, so a fetch with a buffer
// missing is refused before the instrument is asked; the scans stay for a
// fetch that can take them. A size of 0 does not excuse a null buffer: the
// copy into it would fail all the same, after the scans were gone.
TEST_F(MeasurementCTest, FetchWithANullBufferLeavesTheScansInTheFifo) {
    ViInt32 list[] = {1, 2, 5};
    ASSERT_EQ(kvx_ConfigureChannels(vi_, 3, list), VI_SUCCESS);
    ViInt32 none[1] = {0};
    ViBoolean off[1] = {VI_FALSE};
    ASSERT_EQ(kvx_ConfigureTriggerSources(vi_, 0, none, 0, off, 0, none, 0, off, 0, none, 0, off, VI_TRUE, VI_FALSE),
              VI_SUCCESS);
    ASSERT_EQ(kvx_SetAttributeViInt32(vi_, "", KVX_ATTR_LXISYNC_TRIGGER_COUNT, 4), VI_SUCCESS) << Error();
    ASSERT_EQ(kvx_SetAttributeViReal64(vi_, "", KVX_ATTR_TRIGGER_TIMER_INTERVAL, 0.25), VI_SUCCESS) << Error();
    ASSERT_EQ(kvx_MeasurementInitiate(vi_), VI_SUCCESS);
    ASSERT_EQ(kvxhw_emu_advance(Resource(), 2.0), 0);
    ViInt32 held = 0;
    ASSERT_EQ(kvx_GetAttributeViInt32(vi_, "", KVX_ATTR_SCAN_COUNT, &held), VI_SUCCESS);
    ASSERT_EQ(held, 4);
    ClearLog();

    using Fetch = std::function<ViStatus(ViInt32, double*, ViInt32, double*, ViInt32, double*, ViInt32*)>;
    const struct {
        const char* name;
        Fetch fetch;
    } functions[] = {
        {"kvx_Fetch",
         [&](ViInt32 ns, double* s, ViInt32 nf, double* f, ViInt32 nv, double* v, ViInt32* count) {
             ViInt32 a, b, c, actual;
             return kvx_Fetch(vi_, 2, ns, s, &a, nf, f, &b, nv, v, &c, &actual, 0, count);
         }},
        {"kvx_FetchEx",
         [&](ViInt32 ns, double* s, ViInt32 nf, double* f, ViInt32 nv, double* v, ViInt32* count) {
             ViInt32 a, b, c, actual;
             return kvx_FetchEx(vi_, 0, 2, ns, s, &a, nf, f, &b, nv, v, &c, &actual, count);
         }},
        {"kvx_FetchOTDEx",
         [&](ViInt32 ns, double* s, ViInt32 nf, double* f, ViInt32 nv, double* v, ViInt32* count) {
             ViInt32 a, b, c, actual;
             return kvx_FetchOTDEx(vi_, 0, 2, ns, s, &a, nf, f, &b, nv, v, &c, &actual, count);
         }},
    };
    double sec[8], frac[8], samples[64];
    const struct {
        double *s, *f, *v;
        ViInt32 size;
        const char* parameter;
    } buffers[] = {
        {nullptr, frac, samples, 8, "StartTimesSeconds"},
        {sec, nullptr, samples, 8, "StartTimesFractions"},
        {sec, frac, nullptr, 64, "Samples"},
        {sec, frac, nullptr, 0, "Samples"},
        {nullptr, nullptr, nullptr, 0, "StartTimesSeconds"},  // the first in parameter order
    };
    for (const auto& fn : functions) {
        for (const auto& b : buffers) {
            SCOPED_TRACE(testing::Message() << fn.name << " without " << b.parameter << ", size " << b.size);
            ViInt32 scans = -1;
            EXPECT_EQ(fn.fetch(b.s == nullptr ? b.size : 8, b.s, b.f == nullptr ? b.size : 8, b.f,
                               b.v == nullptr ? b.size : 64, b.v, &scans),
                      KVX_ERROR_NULL_POINTER);
            EXPECT_EQ(Error(), std::string("Parameter ") + b.parameter + " is VI_NULL.");
            EXPECT_EQ(scans, -1);
        }
    }
    EXPECT_EQ(Calls("*"), 0);
    ASSERT_EQ(kvx_GetAttributeViInt32(vi_, "", KVX_ATTR_SCAN_COUNT, &held), VI_SUCCESS);
    EXPECT_EQ(held, 4);
    ViInt32 scans = 0;
    EXPECT_EQ(functions[1].fetch(8, sec, 8, frac, 64, samples, &scans), VI_SUCCESS);
    EXPECT_EQ(scans, 2);
}

TEST_F(MeasurementCTest, FailedFetchLeavesTheCallersBuffersAlone) {
    ViInt32 list[] = {1, 2};
    ASSERT_EQ(kvx_ConfigureChannels(vi_, 2, list), VI_SUCCESS);
    ASSERT_EQ(kvx_ConfigureFIFOConfiguration(vi_, VI_FALSE, VI_FALSE, KVX_VAL_TEMPERATURE_UNITS_CELSIUS, VI_FALSE),
              VI_SUCCESS);
    ASSERT_EQ(kvxhw_emu_fail(Resource(), "kvxhw_read_fifo_otd", static_cast<ViStatus>(0xBFFC0001), 1), 0);
    std::vector<double> seconds(4, 3.0), fractions(4, 3.0), samples(8, 3.0);
    ViInt32 nSec = -1, nFrac = -1, nSamples = -1, actual = -1, scans = -1;
    EXPECT_LT(kvx_FetchOTDEx(vi_, 0, 4, 4, seconds.data(), &nSec, 4, fractions.data(), &nFrac, 8, samples.data(),
                             &nSamples, &actual, &scans),
              0);
    const std::string error = Error();
    EXPECT_NE(error.find("ViStatus = -1074003967"), std::string::npos) << "[" << error << "]";
    EXPECT_EQ(seconds, std::vector<double>(4, 3.0));
    EXPECT_EQ(fractions, std::vector<double>(4, 3.0));
    EXPECT_EQ(samples, std::vector<double>(8, 3.0));
    EXPECT_EQ(nSec, -1);
    EXPECT_EQ(nFrac, -1);
    EXPECT_EQ(nSamples, -1);
    EXPECT_EQ(actual, -1);
    EXPECT_EQ(scans, -1);
    EXPECT_EQ(Calls("kvxhw_read_fifo_otd"), 1);
}

TEST_F(MeasurementCTest, TimedAcquisitionFetchedInTwoParts) {
    constexpr int kScans = 10;
    constexpr double kInterval = 0.25;
    ViInt32 channels[] = {1, 2, 5};  // ascending: the order of each scan
    const double fixed[] = {100.0, -20.0, 350.0};
    for (int i = 0; i < 3; ++i) {
        std::string ch = std::to_string(channels[i] - 1);
        ASSERT_EQ(kvxhw_emu_set(Resource(), ("wired." + ch).c_str(), "K"), 0);
        ASSERT_EQ(kvxhw_emu_set(Resource(), ("temperature." + ch).c_str(), std::to_string(fixed[i]).c_str()), 0);
    }
    ASSERT_EQ(kvxhw_emu_set(Resource(), "cjc_temperature", "24.5"), 0);

    ViInt32 list[] = {5, 1, 2};
    ASSERT_EQ(kvx_ConfigureChannels(vi_, 3, list), VI_SUCCESS) << Error();
    ASSERT_EQ(kvx_ConfigureChannelsConversions(vi_, 3, list, 2 /* type K */), VI_SUCCESS) << Error();
    ASSERT_EQ(kvx_ConfigureFIFOConfiguration(vi_, VI_TRUE, VI_FALSE, KVX_VAL_TEMPERATURE_UNITS_CELSIUS, VI_TRUE),
              VI_SUCCESS);
    ViInt32 none[1] = {0};
    ViBoolean off[1] = {VI_FALSE};
    ASSERT_EQ(kvx_ConfigureTriggerSources(vi_, 0, none, 0, off, 0, none, 0, off, 0, none, 0, off, VI_TRUE, VI_FALSE),
              VI_SUCCESS);
    ASSERT_EQ(kvx_SetAttributeViInt32(vi_, "", KVX_ATTR_LXISYNC_TRIGGER_COUNT, kScans), VI_SUCCESS) << Error();
    ASSERT_EQ(kvx_SetAttributeViReal64(vi_, "", KVX_ATTR_TRIGGER_TIMER_INTERVAL, kInterval), VI_SUCCESS) << Error();
    ASSERT_EQ(kvx_MeasurementInitiate(vi_), VI_SUCCESS);

    constexpr int kWidth = 3 + 12;
    std::vector<double> seconds(kScans), fractions(kScans), samples(kScans * kWidth);
    int got = 0;
    for (int part : {4, kScans - 4}) {
        ViInt32 nSec = -1, nFrac = -1, nSamples = -1, actual = -1, scans = -1;
        ASSERT_EQ(kvx_FetchEx(vi_, 5, part, part, &seconds[got], &nSec, part, &fractions[got], &nFrac,
                              part * kWidth, &samples[got * kWidth], &nSamples, &actual, &scans),
                  VI_SUCCESS)
            << Error();
        EXPECT_EQ(scans, part);
        EXPECT_EQ(actual, part * kWidth);
        EXPECT_EQ(nSec, part);
        EXPECT_EQ(nFrac, part);
        EXPECT_EQ(nSamples, part * kWidth);
        got += scans;
    }
    ASSERT_EQ(got, kScans);
    for (int s = 0; s < kScans; ++s) {
        if (s > 0) {
            double step = (seconds[s] - seconds[s - 1]) + (fractions[s] - fractions[s - 1]);
            EXPECT_NEAR(step, kInterval, 1e-6) << "scan " << s;
        }
        EXPECT_GE(fractions[s], 0.0);
        EXPECT_LT(fractions[s], 1.0);
        for (int p = 0; p < 3; ++p) EXPECT_NEAR(samples[s * kWidth + p], fixed[p], 0.05) << s << "/" << p;
        for (int p = 3; p < kWidth; ++p) EXPECT_DOUBLE_EQ(samples[s * kWidth + p], 24.5) << s << "/" << p;
    }
    // Nothing is left, and a fetch that finds nothing keeps its zeros.
    ViInt32 nSec = -1, nFrac = -1, nSamples = -1, actual = -1, scans = -1;
    double one[1] = {7}, oneFrac[1] = {7}, oneScan[kWidth];
    ASSERT_EQ(kvx_Fetch(vi_, 1, 1, one, &nSec, 1, oneFrac, &nFrac, kWidth, oneScan, &nSamples, &actual, 0, &scans),
              VI_SUCCESS);
    EXPECT_EQ(scans, 0);
    EXPECT_EQ(actual, 0);
    EXPECT_EQ(one[0], 0.0);
}

}  // namespace
}  // namespace kvx::test
