// FIFO configuration and acquisition control, live against the emulated
// instrument (what reaches the library, fault injection) and simulated.
#include <optional>

#include "measurement_fixture.h"

namespace kvx::test {
namespace {

// What the driver knows of the instrument's CJC reporting.
const std::optional<bool> kCjcOn = true, kCjcOff = false, kCjcUnknown;

// Drives the measurement interface through its FIFO configuration and acquisition control, on live
// and simulated sessions. Live tests compare the log of library calls with the exact text
// expected, clearing it first where earlier calls would show. Fail makes a named library function
// return an error, to show how that reaches the caller. Running through the configuration tests is
// the driver's own memory of whether the instrument reports CJC values, which is on, off or
// unknown and is set by Configure, a live Query or a fetch.
class AcquisitionTest : public DriverTest {
protected:
    // Takes the units as an int so that tests can pass values outside the enumeration.
    HRESULT Configure(VARIANT_BOOL cjc, VARIANT_BOOL timestamp, int units, VARIANT_BOOL blocking) {
        return Get<IKelvixMeasurement>()->ConfigureFIFOConfiguration(
            cjc, timestamp, static_cast<KelvixTemperatureUnitsEnum>(units), blocking);
    }
    struct Fifo {
        // 7 is neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0), nor a unit used here, so an output
        // that the query did not write is recognised by it.
        VARIANT_BOOL cjc = 7, timestamp = 7, blocking = 7;
        KelvixTemperatureUnitsEnum units = static_cast<KelvixTemperatureUnitsEnum>(7);
        HRESULT hr = E_FAIL;
    };
    Fifo Query() {
        Fifo f;
        f.hr = Get<IKelvixMeasurement>()->QueryFIFOConfiguration(&f.cjc, &f.timestamp, &f.units, &f.blocking);
        return f;
    }
};

TEST_F(AcquisitionTest, ConfigureSendsFlagsAsZeroOrOneAndTracksCjcReporting) {
    OpenLive();
    struct Case {
        VARIANT_BOOL cjc, timestamp;
        int units;
        VARIANT_BOOL blocking;
        const char* sent;
        bool cjcOn;
    } cases[] = {
        {VARIANT_TRUE, VARIANT_FALSE, 1, VARIANT_FALSE, "kvxhw_set_fifo_config 1 0 1 0\n", true},
        {VARIANT_FALSE, VARIANT_TRUE, 0, VARIANT_TRUE, "kvxhw_set_fifo_config 0 1 0 1\n", false},
        {1, 2, 1, -7, "kvxhw_set_fifo_config 1 1 1 1\n", true},  // any non-zero flag counts
    };
    for (const Case& c : cases) {
        ClearLog();
        ASSERT_EQ(Configure(c.cjc, c.timestamp, c.units, c.blocking), S_OK);
        // Whatever non-zero value a flag has, the library receives 1: the third case passes 1, 2
        // and -7 and sends "1 1 1 1". The third number is the units, where 1 is Celsius and 0
        // Fahrenheit.
        EXPECT_EQ(Log(), c.sent);
        EXPECT_EQ(Driver().CjcReportingOn(), c.cjcOn ? kCjcOn : kCjcOff);
    }
}

TEST_F(AcquisitionTest, InvalidUnitsAreRefusedBeforeAnythingIsSentLiveOrSimulated) {
    for (bool live : {true, false}) {
        live ? OpenLive() : OpenSimulated();
        // Turns CJC reporting on first; the refused call below asks for off, so a change that
        // slipped through would show in the flag.
        ASSERT_EQ(Configure(VARIANT_TRUE, VARIANT_FALSE, 1, VARIANT_TRUE), S_OK);
        ClearLog();
        EXPECT_EQ(Configure(VARIANT_FALSE, VARIANT_FALSE, 2, VARIANT_FALSE), MessageHresult(MessageId::InvalidValue));
        EXPECT_EQ(TakeErrorInfo().description, InvalidValue("2", "ConfigureFIFOConfiguration", "TemperatureUnits"));
        EXPECT_EQ(Driver().CjcReportingOn(), kCjcOn) << "a refused configuration changes nothing";
        EXPECT_EQ(Calls("*"), 0);
        // A units put goes through the same check (live; simulated puts store anything).
        HRESULT put = Get<IKelvixMeasurement>()->put_TemperatureUnits(static_cast<KelvixTemperatureUnitsEnum>(-1));
        if (live) {
            EXPECT_EQ(put, MessageHresult(MessageId::InvalidValue));
            // The text names ConfigureFIFOConfiguration although a property was put, because the
            // live put ends in the same check.
            EXPECT_EQ(TakeErrorInfo().description,
                      InvalidValue("-1", "ConfigureFIFOConfiguration", "TemperatureUnits"));
        } else {
            EXPECT_EQ(put, S_OK);
        }
        // Closes the live session so that the next pass can open the simulated one on the same
        // driver object.
        driver_->Close();
    }
}

TEST_F(AcquisitionTest, FieldPutsReadTheInstrumentAndWriteOnlyAChange) {
    OpenLive();  // power-on: no CJC, no time stamps, Celsius, blocking
    auto m = Get<IKelvixMeasurement>();
    ASSERT_EQ(m->put_ReportCJC(VARIANT_FALSE), S_OK);
    EXPECT_EQ(Log(), "kvxhw_get_fifo_config\n") << "same value: one read, no write";

    ClearLog();
    ASSERT_EQ(m->put_TemperatureUnits(KelvixTemperatureUnitsFahrenheit), S_OK);
    // The library sets all four fields at once, so the put reads them, replaces one and writes all
    // back. Only the units go from 1 to 0, and blocking keeps its 1.
    EXPECT_EQ(Log(), "kvxhw_get_fifo_config\nkvxhw_set_fifo_config 0 0 0 1\n");

    ClearLog();
    ASSERT_EQ(m->put_ReportCJC(1), S_OK) << "1 is not VARIANT_TRUE, so it is a change";
    EXPECT_EQ(Log(), "kvxhw_get_fifo_config\nkvxhw_set_fifo_config 1 0 0 1\n");
    EXPECT_EQ(Driver().CjcReportingOn(), kCjcOn);

    // Inside this test the struct's name hides the fixture's Get template from here on, so
    // interfaces have to be fetched before this point.
    struct Get {
        HRESULT (STDMETHODCALLTYPE IKelvixMeasurement::*get)(VARIANT_BOOL*);
        VARIANT_BOOL expected;
    } gets[] = {{&IKelvixMeasurement::get_ReportCJC, VARIANT_TRUE},
                {&IKelvixMeasurement::get_ReportTimestamps, VARIANT_FALSE},
                {&IKelvixMeasurement::get_Blocking, VARIANT_TRUE}};
    for (const Get& g : gets) {
        VARIANT_BOOL v = 5;
        ASSERT_EQ((m.Get()->*g.get)(&v), S_OK);
        EXPECT_EQ(v, g.expected);
    }
    // Starts at the value that is not expected, so a getter that writes nothing fails the check.
    KelvixTemperatureUnitsEnum units = KelvixTemperatureUnitsCelsius;
    ASSERT_EQ(m->get_TemperatureUnits(&units), S_OK);
    EXPECT_EQ(units, KelvixTemperatureUnitsFahrenheit);
}

TEST_F(AcquisitionTest, LiveQueryBringsCjcReportingInLineWithTheInstrument) {
    OpenLive();
    // Goes straight to the library with CJC and time stamps on, Fahrenheit and no blocking, so the
    // driver object has no part in the change.
    ASSERT_EQ(kvxhw_set_fifo_config(Handle(), 1, 1, 0, 0), 0);  // another program configured it
    EXPECT_EQ(Driver().CjcReportingOn(), kCjcUnknown) << "a new session has not asked yet";
    Fifo f = Query();
    ASSERT_EQ(f.hr, S_OK);
    EXPECT_EQ(f.cjc, VARIANT_TRUE);
    EXPECT_EQ(f.timestamp, VARIANT_TRUE);
    EXPECT_EQ(f.units, KelvixTemperatureUnitsFahrenheit);
    EXPECT_EQ(f.blocking, VARIANT_FALSE);
    EXPECT_EQ(Driver().CjcReportingOn(), kCjcOn);

    // A failed query leaves the outputs and the flag alone.
    Fail("kvxhw_get_fifo_config", KVXHW_ERROR_INTERNAL);
    // Only the read is set to fail, so this write goes through. The instrument now has CJC off
    // while the driver, whose query fails, must still say on.
    ASSERT_EQ(kvxhw_set_fifo_config(Handle(), 0, 0, 1, 1), 0);
    Fifo failed = Query();
    EXPECT_EQ(failed.hr, E_KELVIX_WRAPPED_DRIVER_ERROR);
    EXPECT_EQ(TakeErrorInfo().description, WrappedError(KVXHW_ERROR_INTERNAL));
    EXPECT_EQ(failed.cjc, 7);
    EXPECT_EQ(failed.units, 7);
    EXPECT_EQ(Driver().CjcReportingOn(), kCjcOn);
}

// A failed write may have reached the instrument: the driver no longer
// claims to know, and the next fetch asks.
TEST_F(AcquisitionTest, AFailedConfigureLeavesCjcReportingToBeAskedAgain) {
    OpenLive();
    ASSERT_EQ(Configure(VARIANT_TRUE, VARIANT_FALSE, 1, VARIANT_TRUE), S_OK);
    // The first configuration left the flag on; the failing one asks for off. Afterwards neither
    // answer is certain, so the flag must become unknown, not keep its old value or take the new
    // one.
    Fail("kvxhw_set_fifo_config", KVXHW_ERROR_ACQUISITION_ACTIVE);
    EXPECT_EQ(Configure(VARIANT_FALSE, VARIANT_FALSE, 1, VARIANT_TRUE), E_KELVIX_WRAPPED_DRIVER_ERROR);
    EXPECT_EQ(TakeErrorInfo().description, WrappedError(KVXHW_ERROR_ACQUISITION_ACTIVE));
    EXPECT_EQ(Driver().CjcReportingOn(), kCjcUnknown);
    LONG scans = -1, actual = -1;
    SAFEARRAY *seconds = nullptr, *fractions = nullptr, *samples = nullptr;
    ClearLog();
    ASSERT_EQ(Get<IKelvixMeasurement2>()->FetchEx(0, 0, &seconds, &fractions, &samples, &actual, &scans), S_OK);
    // The arrays returned by a fetch belong to the caller, who has to destroy them.
    for (SAFEARRAY* a : {seconds, fractions, samples}) SafeArrayDestroy(a);
    // Exactly one question to the instrument: its answer settles the unknown flag, which then
    // reads on again.
    EXPECT_EQ(Calls("kvxhw_get_fifo_config"), 1);
    EXPECT_EQ(Calls("kvxhw_read_fifoEx"), 1) << "the instrument still reports CJC values";
    EXPECT_EQ(Driver().CjcReportingOn(), kCjcOn);
}

TEST_F(AcquisitionTest, SimulatedConfigurationLivesInTheSimulatedValues) {
    OpenSimulated();
    Fifo fresh = Query();
    ASSERT_EQ(fresh.hr, S_OK);
    EXPECT_EQ(fresh.cjc, VARIANT_FALSE);
    EXPECT_EQ(fresh.units, KelvixTemperatureUnitsFahrenheit) << "an unwritten value reads as 0";

    // Passes 1 and not VARIANT_TRUE, because a live session would give back -1 for it while a
    // simulated one must return the 1 unchanged.
    ASSERT_EQ(Configure(1, VARIANT_TRUE, 1, VARIANT_FALSE), S_OK);
    EXPECT_EQ(Driver().CjcReportingOn(), kCjcOn);
    Fifo f = Query();
    ASSERT_EQ(f.hr, S_OK);
    EXPECT_EQ(f.cjc, 1) << "simulated values are stored as given";
    EXPECT_EQ(f.timestamp, VARIANT_TRUE);
    EXPECT_EQ(f.units, KelvixTemperatureUnitsCelsius);
    EXPECT_EQ(f.blocking, VARIANT_FALSE);
    // Setting the property alone does not touch the driver's flag.
    ASSERT_EQ(Get<IKelvixMeasurement>()->put_ReportCJC(VARIANT_FALSE), S_OK);
    // Still on from Configure, although the stored property is now off: in simulation the two are
    // separate, unlike a live put, which updates the flag.
    EXPECT_EQ(Driver().CjcReportingOn(), kCjcOn);
}

TEST_F(AcquisitionTest, ControlMethodsCallTheirLibraryFunction) {
    OpenLive();
    LibraryScanList({0});
    auto m = Get<IKelvixMeasurement>();
    struct Case {
        HRESULT (STDMETHODCALLTYPE IKelvixMeasurement::*call)();
        const char* function;
    } cases[] = {{&IKelvixMeasurement::Initiate, "kvxhw_init_imm"},
                 {&IKelvixMeasurement::SoftwareArm, "kvxhw_soft_arm"},
                 {&IKelvixMeasurement::SoftwareTrigger, "kvxhw_soft_trigger"},
                 {&IKelvixMeasurement::Abort, "kvxhw_abort"},
                 {&IKelvixMeasurement::Clear, "kvxhw_reset_fifo"}};
    // The calls share one session and run in table order, so a later one meets the state left by
    // those before it. Clearing the log in each pass also removes the set-up calls.
    for (const Case& c : cases) {
        ClearLog();
        EXPECT_EQ((m.Get()->*c.call)(), S_OK) << c.function;
        EXPECT_EQ(Log(), std::string(c.function) + "\n");
        // The library's refusal comes back with its own text.
        Fail(c.function, KVXHW_ERROR_SELFCAL_RUNNING);
        EXPECT_EQ((m.Get()->*c.call)(), E_KELVIX_WRAPPED_DRIVER_ERROR) << c.function;
        EXPECT_EQ(TakeErrorInfo().description, WrappedError(KVXHW_ERROR_SELFCAL_RUNNING));
    }
}

TEST_F(AcquisitionTest, ScanCountAndContinuousInitiateLive) {
    OpenLive();
    LibraryScanList({0, 1});
    ASSERT_EQ(kvxhw_set_trigger_count(Handle(), 4), 0);
    auto m = Get<IKelvixMeasurement>();
    ASSERT_EQ(m->Initiate(), S_OK);
    // Emulated time moves only when told to here; one second is enough for the four triggered
    // scans. The count is of scans, so two channels still give 4 and not 8.
    ASSERT_EQ(kvxhw_emu_advance(Resource(), 1.0), 0);
    LONG scans = -1;
    ASSERT_EQ(m->get_ScanCount(&scans), S_OK);
    EXPECT_EQ(scans, 4);
    // Clear empties the FIFO, which takes the count back to 0.
    ASSERT_EQ(m->Clear(), S_OK);
    ASSERT_EQ(m->get_ScanCount(&scans), S_OK);
    EXPECT_EQ(scans, 0);

    ClearLog();
    // The flag goes in as 1, reaches the library as 1 and is read back as VARIANT_TRUE, which is
    // -1.
    ASSERT_EQ(m->put_ContinuousInitiate(1), S_OK);
    EXPECT_EQ(Log(), "kvxhw_set_init_cont 1\n");
    VARIANT_BOOL on = VARIANT_FALSE;
    ASSERT_EQ(m->get_ContinuousInitiate(&on), S_OK);
    EXPECT_EQ(on, VARIANT_TRUE);
}

TEST_F(AcquisitionTest, SimulatedControlSucceedsWithoutALibrarySession) {
    OpenSimulated();
    auto m = Get<IKelvixMeasurement>();
    // With no library session any library call would fail with an invalid session.
    for (auto call : {&IKelvixMeasurement::Initiate, &IKelvixMeasurement::SoftwareArm,
                      &IKelvixMeasurement::SoftwareTrigger, &IKelvixMeasurement::Abort, &IKelvixMeasurement::Clear})
        EXPECT_EQ((m.Get()->*call)(), S_OK);
    // Starts at -1 so that the 0 below must have been written by the getter.
    LONG scans = -1;
    ASSERT_EQ(m->get_ScanCount(&scans), S_OK);
    EXPECT_EQ(scans, 0);
}

}  // namespace
}  // namespace kvx::test
