// Fetch, FetchEx and FetchOTDEx: argument checks, the layout of readings and
// CJC values, short deliveries, replaced arrays, failures and simulation.
#include <cmath>
#include <functional>
#include <limits>

#include "measurement_fixture.h"

namespace kvx::test {
namespace {

using com::SafeArrayHolder;

// Runs the three fetch methods through one helper and compares their arrays, counts and library
// calls with values worked out from the scan list and the CJC setting. A live test sets up
// channels and CJC reporting, starts an acquisition of a known number of scans, and then fetches.
// The samples are laid out scan by scan, each with its readings followed by twelve places when CJC
// values are expected. The driver remembers the scan list and the CJC setting, so several tests
// change the instrument without its knowledge and check what the next fetch makes of it.
struct Fetched {
    HRESULT hr = E_FAIL;
    // The counts start at -1, which no fetch returns, so an output that was never written shows
    // up.
    LONG scans = -1;
    LONG actual = -1;
    SafeArrayHolder seconds, fractions, samples;
};

enum class Method { Fetch, FetchEx, FetchOTDEx };

class FetchTest : public DriverTest {
protected:
    Fetched Run(Method method, LONG requested, LONG maxTime) {
        Fetched f;
        SAFEARRAY *s = nullptr, *fr = nullptr, *sa = nullptr;
        auto m = Get<IKelvixMeasurement2>();
        // Only the order of the arguments differs: Fetch takes the scan count first and the time
        // limit late, and the other two start with the time limit. Both are LONG, so the compiler
        // would not notice a swap.
        switch (method) {
            case Method::Fetch: f.hr = m->Fetch(requested, &s, &fr, &sa, &f.actual, maxTime, &f.scans); break;
            case Method::FetchEx: f.hr = m->FetchEx(maxTime, requested, &s, &fr, &sa, &f.actual, &f.scans); break;
            case Method::FetchOTDEx: f.hr = m->FetchOTDEx(maxTime, requested, &s, &fr, &sa, &f.actual, &f.scans); break;
        }
        // The holders take whatever the call left, after a failure too. An empty holder therefore
        // means that no array was handed out.
        f.seconds.Reset(s);
        f.fractions.Reset(fr);
        f.samples.Reset(sa);
        return f;
    }
    void ReportCjc(bool on) {
        // A failed ASSERT in a helper ends the helper but not the test that called it.
        ASSERT_EQ(Get<IKelvixMeasurement>()->ConfigureFIFOConfiguration(on ? VARIANT_TRUE : VARIANT_FALSE,
                                                                        VARIANT_FALSE, KelvixTemperatureUnitsCelsius,
                                                                        VARIANT_TRUE),
                  S_OK);
    }
    // Starts an acquisition of `scans` immediate scans, once any earlier
    // acquisition has finished its last scan.
    void Acquire(LONG scans) {
        ASSERT_EQ(kvxhw_emu_advance(Resource(), 1.0), 0);
        // The trigger count decides how many scans there are to deliver, so a fetch that asks for
        // more comes back short.
        ASSERT_EQ(Get<IKelvixTrigger>()->put_TriggerCount(scans), S_OK);
        ASSERT_EQ(Get<IKelvixMeasurement>()->Initiate(), S_OK) << TakeErrorInfo().description;
    }
};

TEST_F(FetchTest, NegativeCountsAreRefusedBeforeAnythingElse) {
    OpenLive();
    struct Case {
        Method method;
        // The first row has both values negative and expects RequestedScans to be named, so the
        // scan count is checked before the time limit.
        LONG requested, maxTime;
        std::string description;
    } cases[] = {
        {Method::Fetch, -1, -1, InvalidValue("-1", "Fetch", "RequestedScans")},
        {Method::FetchEx, -7, 3, InvalidValue("-7", "FetchEx", "RequestedScans")},
        {Method::FetchOTDEx, 2, -5, InvalidValue("-5", "FetchOTDEx", "MaxTimeSeconds")},
    };
    for (const Case& c : cases) {
        Fetched f = Run(c.method, c.requested, c.maxTime);
        EXPECT_EQ(f.hr, MessageHresult(MessageId::InvalidValue));
        EXPECT_EQ(TakeErrorInfo().description, c.description);
        EXPECT_FALSE(f.samples);
    }
    EXPECT_EQ(Calls("*"), 0);
}

TEST_F(FetchTest, RequestsBeyondASigned32BitCountAreRefusedWithoutReading) {
    OpenLive();  // 48 channels in the power-on scan list
    // Twelve CJC values on top of 48 readings make 60 values per scan. 35791394 scans would still
    // fit, with 2147483640 samples, so the request below is the smallest one to be refused.
    ReportCjc(true);
    ClearLog();
    // 35791395 x 60 = 2147483700 samples, just past the limit.
    Fetched f = Run(Method::FetchEx, 35791395, 0);
    EXPECT_EQ(f.hr, MessageHresult(MessageId::InvalidValue));
    EXPECT_EQ(TakeErrorInfo().description,
              InvalidValue("35791395", "FetchEx", "RequestedScans") +
                  "\r\n35791395 scans of 60 values need 2147483700 samples, more than one array can hold "
                  "(2147483647).");
    // Only the read is ruled out. The driver may still ask for the scan list, since it needs the
    // channel count to work out the size.
    EXPECT_EQ(Calls("kvxhw_read_fifoEx"), 0);
    // The count started at -1, so this refusal does write a 0 to it.
    EXPECT_EQ(f.scans, 0);
}

TEST_F(FetchTest, ReadingsThenTwelveCjcValuesPerScanInScanListOrder) {
    OpenLive();
    Emulate("temperature.0", "100");
    Emulate("temperature.1", "-40");
    Emulate("temperature.4", "250");
    Emulate("cjc_temperature", "23.5");
    LibraryScanList({4, 0, 1});  // channels 1, 2, 5
    ReportCjc(true);
    Acquire(2);
    ClearLog();
    Fetched f = Run(Method::FetchEx, 2, 1);
    ASSERT_EQ(f.hr, S_OK);
    // Two scans of three channels need room for 6 readings and 2 x 12 = 24 CJC values, and the
    // last 1 is the time limit. The FIFO setting is not asked for, because ReportCjc went through
    // the driver.
    EXPECT_EQ(Log(), "kvxhw_get_scanlist\nkvxhw_read_fifoEx 2 6 24 1\n");
    EXPECT_EQ(f.scans, 2);
    // 2 scans x (3 readings + 12 CJC values) = 30.
    EXPECT_EQ(f.actual, 30);
    ArrayView<double> samples = Read<double>(f.samples.Get());
    EXPECT_EQ(samples.lower, 0);
    ASSERT_EQ(samples.values.size(), 30u);
    // Readings come in ascending channel order, not in the order 4, 0, 1 in which the list was
    // given.
    const double expected[] = {100, -40, 250};
    for (int s = 0; s < 2; ++s) {
        // A scan takes 15 places, so scan 1 has its readings at 15 to 17 and its CJC values at 18
        // to 29.
        for (int p = 0; p < 3; ++p) EXPECT_NEAR(samples.values[s * 15 + p], expected[p], 1e-3) << s << "/" << p;
        for (int p = 3; p < 15; ++p) EXPECT_EQ(samples.values[s * 15 + p], 23.5) << s << "/" << p;
    }
    ArrayView<double> seconds = Read<double>(f.seconds.Get()), fractions = Read<double>(f.fractions.Get());
    ASSERT_EQ(seconds.values.size(), 2u);
    ASSERT_EQ(fractions.values.size(), 2u);
    // The time of a scan is split into whole seconds and a fraction, so only the sum can be
    // compared between scans.
    EXPECT_LT(seconds.values[0] + fractions.values[0], seconds.values[1] + fractions.values[1]);
    EXPECT_GE(fractions.values[0], 0.0);
    EXPECT_LT(fractions.values[0], 1.0);
}

TEST_F(FetchTest, WithoutCjcTheReadingsAreTheSamples) {
    OpenLive();  // all 48 channels
    Acquire(10);
    ClearLog();
    Fetched f = Run(Method::Fetch, 10, 1);
    ASSERT_EQ(f.hr, S_OK);
    EXPECT_EQ(Log(), "kvxhw_get_scanlist\nkvxhw_get_fifo_config\nkvxhw_read_fifo 10 480 1\n")
        << "the first fetch of a session asks whether CJC values are reported";
    EXPECT_EQ(f.scans, 10);
    EXPECT_EQ(f.actual, 480);
    std::vector<double> samples = Read<double>(f.samples.Get()).values;
    ASSERT_EQ(samples.size(), 480u);
    for (double v : samples) EXPECT_TRUE(v > -50 && v < 150) << v;  // room-temperature junctions
}

TEST_F(FetchTest, AShortDeliveryKeepsTheRequestedLengthsWithZerosBehind) {
    OpenLive();
    LibraryScanList({2, 3});
    ReportCjc(true);
    Acquire(3);
    // Five scans are asked for but only three were acquired.
    Fetched f = Run(Method::FetchOTDEx, 5, 1);
    ASSERT_EQ(f.hr, S_OK);
    EXPECT_EQ(f.scans, 3);
    // The actual count covers what was delivered, 6 + 36 = 42, while the array keeps room for 5 x
    // 14 = 70.
    EXPECT_EQ(f.actual, 3 * 2 + 3 * 12);
    std::vector<double> seconds = Read<double>(f.seconds.Get()).values;
    std::vector<double> samples = Read<double>(f.samples.Get()).values;
    ASSERT_EQ(seconds.size(), 5u);
    ASSERT_EQ(samples.size(), 5u * 14);
    EXPECT_GT(seconds[2], 0.0);
    EXPECT_EQ(seconds[3], 0.0);
    EXPECT_EQ(seconds[4], 0.0);
    // The first 42 places hold delivered values, none of which is 0 here, so a 0 among them would
    // mean a misplaced scan.
    for (size_t k = 0; k < 3 * 14; ++k) EXPECT_NE(samples[k], 0.0) << k;
    for (size_t k = 3 * 14; k < samples.size(); ++k) EXPECT_EQ(samples[k], 0.0) << k;
}

TEST_F(FetchTest, CjcExpectedButNotReportedLeavesZerosInTheirPlaces) {
    OpenLive();
    Emulate("temperature.0", "80");
    LibraryScanList({0});
    ReportCjc(true);
    // The library is called directly, so the driver still expects CJC values and makes room for
    // them.
    ASSERT_EQ(kvxhw_set_fifo_config(Handle(), 0, 0, 1, 1), 0);  // switched off behind the driver
    Acquire(2);
    Fetched f = Run(Method::FetchEx, 2, 1);
    ASSERT_EQ(f.hr, S_OK);
    EXPECT_EQ(f.scans, 2);
    EXPECT_EQ(f.actual, 2) << "the readings only";
    std::vector<double> samples = Read<double>(f.samples.Get()).values;
    // Each scan keeps its 1 + 12 = 13 places even though the twelve were not delivered. The second
    // reading therefore stands at index 13, not at 1.
    ASSERT_EQ(samples.size(), 26u);
    for (int s = 0; s < 2; ++s) {
        EXPECT_NEAR(samples[s * 13], 80, 1e-3);
        for (int p = 1; p < 13; ++p) EXPECT_EQ(samples[s * 13 + p], 0.0) << s << "/" << p;
    }
}

// A reset returns the instrument to reporting no CJC values: the fetch after
// it must lay the scans out as the instrument now delivers them.
TEST_F(FetchTest, AfterAResetTheScansComeWithoutTheCjcValuesConfiguredBefore) {
    const std::pair<const char*, std::function<HRESULT(IIviDriverUtility*)>> resets[] = {
        {"Reset", [](IIviDriverUtility* u) { return u->Reset(); }},
        {"ResetWithDefaults", [](IIviDriverUtility* u) { return u->ResetWithDefaults(); }},
    };
    OpenLive();
    for (const auto& [name, reset] : resets) {
        ASSERT_EQ(kvxhw_emu_advance(Resource(), 1.0), 0);  // the last acquisition is over
        // Reporting is switched on again for each kind of reset, since the reset before it has
        // switched it off.
        ReportCjc(true);
        ASSERT_EQ(reset(Get<IIviDriverUtility>().Get()), S_OK) << name;
        ConfigureChannels({1, 2});
        Acquire(2);
        Fetched f = Run(Method::FetchEx, 2, 1);
        ASSERT_EQ(f.hr, S_OK) << name << ": " << TakeErrorInfo().description;
        EXPECT_EQ(f.scans, 2) << name;
        EXPECT_EQ(f.actual, 4) << name;
        // Two scans of two channels give 4 samples. A driver that still went by the old setting
        // would make 2 x 14 = 28 places.
        EXPECT_EQ(Read<double>(f.samples.Get()).values.size(), 4u) << name << ": no places for CJC values";
    }
}

TEST_F(FetchTest, ZeroScansStillAskTheLibrary) {
    OpenLive();
    LibraryScanList({0});
    ClearLog();
    Fetched f = Run(Method::FetchEx, 0, 0);
    ASSERT_EQ(f.hr, S_OK);
    EXPECT_EQ(Log(), "kvxhw_get_scanlist\nkvxhw_get_fifo_config\nkvxhw_read_fifo 0 0 0\n");
    EXPECT_EQ(f.scans, 0);
    EXPECT_EQ(f.actual, 0);
    for (SafeArrayHolder* a : {&f.seconds, &f.fractions, &f.samples}) {
        // The arrays must exist and be empty. A null pointer would not do.
        ASSERT_TRUE(*a);
        EXPECT_TRUE(Read<double>(a->Get()).values.empty());
    }
}

TEST_F(FetchTest, ArraysPassedInAreReplacedOnlyOnSuccess) {
    OpenLive();
    LibraryScanList({0});
    Acquire(1);
    // Four elements starting at index 7, so neither the length nor the lower bound matches what
    // the fetch returns.
    SAFEARRAYBOUND bound{4, 7};
    SAFEARRAY* seconds = SafeArrayCreate(VT_R8, 1, &bound);
    SAFEARRAY* shared = SafeArrayCreateVector(VT_R8, 0, 3);
    SAFEARRAY* fractions = shared;
    SAFEARRAY* samples = shared;  // the same array twice must be released once
    LONG actual = 99, scans = -1;
    auto m = Get<IKelvixMeasurement2>();

    Fail("kvxhw_read_fifo", KVXHW_ERROR_INTERNAL);
    EXPECT_EQ(m->FetchEx(1, 1, &seconds, &fractions, &samples, &actual, &scans), E_KELVIX_WRAPPED_DRIVER_ERROR);
    EXPECT_EQ(TakeErrorInfo().description, WrappedError(KVXHW_ERROR_INTERNAL));
    // The old pointers and the 99 must survive the failure, as the caller still owns the arrays
    // and passes them in again below.
    EXPECT_EQ(fractions, shared);
    EXPECT_EQ(samples, shared);
    EXPECT_EQ(actual, 99);

    // The same variables go in again, and the scan is still there to be read because the failed
    // call took nothing.
    ASSERT_EQ(m->FetchEx(1, 1, &seconds, &fractions, &samples, &actual, &scans), S_OK);
    EXPECT_EQ(scans, 1);
    EXPECT_EQ(actual, 1);
    EXPECT_EQ(Read<double>(seconds).lower, 0);
    EXPECT_EQ(Read<double>(samples).values.size(), 1u);
    // The two parameters came in with one shared array and must leave with separate ones, or the
    // loop below would destroy the same array twice.
    EXPECT_NE(fractions, samples);
    for (SAFEARRAY* a : {seconds, fractions, samples}) SafeArrayDestroy(a);

    // One variable for all three parameters: it ends up holding the last
    // array stored (the samples), and the two before it are not leaked (the
    // asan build's leak check sees them).
    Acquire(1);
    SAFEARRAY* one = nullptr;
    ASSERT_EQ(m->FetchEx(1, 1, &one, &one, &one, &actual, &scans), S_OK);
    EXPECT_EQ(Read<double>(one).values.size(), 1u);
    SafeArrayDestroy(one);
}

TEST_F(FetchTest, AScanListChangedBehindTheDriverIsReportedNotMisplaced) {
    OpenLive();
    LibraryScanList({0, 1, 2});
    // Asking for zero scans makes the driver learn the scan list without any acquisition.
    Fetched first = Run(Method::FetchEx, 0, 0);  // caches three channels
    ASSERT_EQ(first.hr, S_OK);
    ViInt32 bad = 1;
    ASSERT_EQ(kvxhw_mark_channels_as_known_bad(Handle(), &bad, 1), 0);  // the instrument drops it
    Acquire(2);
    // The driver expects 2 x 3 = 6 readings and gets 2 x 2 = 4. Laid out by the old list, the
    // values would end up under the wrong channels, so the fetch fails instead.
    Fetched f = Run(Method::FetchEx, 2, 1);
    EXPECT_EQ(f.hr, MessageHresult(MessageId::UnexpectedResponse));
    EXPECT_NE(TakeErrorInfo().description.find("delivered 2 scans with 4 readings"), std::string::npos);
    EXPECT_FALSE(f.samples);
    // The next fetch learns the list afresh.
    Acquire(1);
    Fetched again = Run(Method::FetchEx, 1, 1);
    // This works only because the failed fetch dropped the remembered list. With three channels
    // still cached, the two readings would be refused again.
    ASSERT_EQ(again.hr, S_OK);
    EXPECT_EQ(again.actual, 2);
    EXPECT_EQ(Read<double>(again.samples.Get()).values.size(), 2u);
}

TEST_F(FetchTest, SimulatedFetchFillsAKnownPattern) {
    OpenSimulated();
    ConfigureChannels({7, 3, 5});
    Fetched f = Run(Method::Fetch, 4, 0);
    ASSERT_EQ(f.hr, S_OK);
    EXPECT_EQ(f.scans, 4);
    EXPECT_EQ(f.actual, 12);
    EXPECT_EQ(Read<double>(f.seconds.Get()).values, (std::vector<double>{10, 11, 12, 13}));
    EXPECT_EQ(Read<double>(f.fractions.Get()).values, (std::vector<double>{0, 0.01, 0.02, 0.03}));
    std::vector<double> expected(12);
    // With no CJC values the readings are simply numbered through all scans, 4 x 3 = 12 of them.
    for (int k = 0; k < 12; ++k) expected[k] = k;
    EXPECT_EQ(Read<double>(f.samples.Get()).values, expected);

    // CJC on: each scan is its readings, then twelve CJC values.
    ASSERT_EQ(Get<IKelvixMeasurement>()->ConfigureFIFOConfiguration(VARIANT_TRUE, VARIANT_FALSE,
                                                                    KelvixTemperatureUnitsCelsius, VARIANT_TRUE),
              S_OK);
    Fetched cjc = Run(Method::FetchOTDEx, 2, 0);
    ASSERT_EQ(cjc.hr, S_OK);
    EXPECT_EQ(cjc.actual, 2 * 3 + 2 * 12);
    std::vector<double> samples = Read<double>(cjc.samples.Get()).values;
    ASSERT_EQ(samples.size(), 30u);
    // Readings and CJC values are numbered separately, each from 0. Scan 0 holds readings 0 to 2
    // and CJC values 0 to 11, and scan 1 holds readings 3 to 5 and CJC values 12 to 23.
    EXPECT_EQ(samples[0], 0);
    EXPECT_EQ(samples[3], 0) << "first CJC value of scan 0";
    EXPECT_EQ(samples[15], 3) << "first reading of scan 1";
    EXPECT_EQ(samples[18], 12) << "first CJC value of scan 1";
    EXPECT_EQ(samples[29], 23);
}

TEST_F(FetchTest, SimulatedCjcWithoutAScanListIsTwelveValuesPerScan) {
    OpenSimulated();
    ASSERT_EQ(Get<IKelvixMeasurement>()->ConfigureFIFOConfiguration(VARIANT_TRUE, VARIANT_FALSE,
                                                                    KelvixTemperatureUnitsCelsius, VARIANT_TRUE),
              S_OK);
    // No channels were configured, so a scan has no readings and consists of its twelve CJC values
    // alone.
    Fetched f = Run(Method::FetchEx, 2, 0);
    ASSERT_EQ(f.hr, S_OK);
    EXPECT_EQ(f.actual, 24);
    std::vector<double> expected(24);
    // With no readings in between, the CJC numbering runs without a break from 0 to 23 across both
    // scans.
    for (int k = 0; k < 24; ++k) expected[k] = k;
    EXPECT_EQ(Read<double>(f.samples.Get()).values, expected);
}

}  // namespace
}  // namespace kvx::test
