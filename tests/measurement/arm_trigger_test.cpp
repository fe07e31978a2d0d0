// The arm and trigger layers through IKelvixArm, IKelvixTrigger(2) and the
// IviLxiSync top level: source records on the instrument and in the cache,
// the flag rules of Immediate and TimerEnabled, range errors, simulation.
#include <functional>

#include "measurement_fixture.h"

namespace kvx::test {
namespace {

using com::SafeArrayHolder;

// Drives both layers through their COM interfaces and compares return codes, error descriptions,
// the log of library calls and the cached source record with what is expected. Small helpers build
// one-dimensional arrays and bundle six of them, so that a test can configure a layer, clear the
// log, and then see whether a later query is answered from the cache or from the instrument. The
// log has to be cleared after the setup, or the calls of the setup would count in the checks that
// follow. Tests of failures make one named library call fail and then look at the cache and at the
// next read. The simulated tests look only at returned and stored values.
SafeArrayHolder Longs(std::vector<LONG> v, LONG lower = 0) {
    // The element count comes first in the bound and the lower bound second. A lower bound other
    // than 0 lets a test build an array without an index 0.
    SAFEARRAYBOUND b{static_cast<ULONG>(v.size()), lower};
    SafeArrayHolder a(SafeArrayCreate(VT_I4, 1, &b));
    // The data is written through pvData, so i counts from the first element whatever the lower
    // bound is.
    for (size_t i = 0; i < v.size(); ++i) static_cast<LONG*>(a.Get()->pvData)[i] = v[i];
    return a;
}

// The values are stored as given, with no change to VARIANT_TRUE or VARIANT_FALSE, so a test can
// pass a 1 and see how the driver reads it.
SafeArrayHolder Bools(std::vector<VARIANT_BOOL> v) {
    SafeArrayHolder a(SafeArrayCreateVector(VT_BOOL, 0, static_cast<ULONG>(v.size())));
    for (size_t i = 0; i < v.size(); ++i) static_cast<VARIANT_BOOL*>(a.Get()->pvData)[i] = v[i];
    return a;
}

// VARIANT_TRUE is -1, not 1. Tests that pass a bare 1 rely on that difference.
constexpr VARIANT_BOOL T = VARIANT_TRUE, F = VARIANT_FALSE;

// The six arrays of ConfigureSources / QuerySources.
struct SourceArrays {
    // The order is that of the six array parameters, and the brace lists in the tests depend on
    // it: detections, then enables, for the trigger bus, the digital I/O and the LAN events.
    SafeArrayHolder busDet, busEn, dioDet, dioEn, lanDet, lanEn;

    // The arrays have no elements but do exist. A missing array is a different case, which the
    // tests make with Reset().
    static SourceArrays Empty() {
        return {Longs({}), Bools({}), Longs({}), Bools({}), Longs({}), Bools({})};
    }
    template <class Layer>
    HRESULT Configure(Layer* layer, VARIANT_BOOL timer, VARIANT_BOOL immediate) {
        // Get() leaves the holders as owners. The method receives the addresses of these local
        // copies, so the holders still free their arrays when the struct goes away.
        SAFEARRAY *a = busDet.Get(), *b = busEn.Get(), *c = dioDet.Get(), *d = dioEn.Get(), *e = lanDet.Get(),
                  *f = lanEn.Get();
        return layer->ConfigureSources(&a, &b, &c, &d, &e, &f, timer, immediate);
    }
    // The arrays held go in and whatever the method leaves comes back into the holders.
    template <class Layer>
    HRESULT Query(Layer* layer, VARIANT_BOOL* timer, VARIANT_BOOL* immediate) {
        SafeArrayHolder* holders[6] = {&busDet, &busEn, &dioDet, &dioEn, &lanDet, &lanEn};
        SAFEARRAY* slots[6];
        // Ownership moves to the raw slots first, because a successful query destroys the arrays
        // it is given and stores new ones. A holder that still owned the old array would free it a
        // second time.
        for (int i = 0; i < 6; ++i) slots[i] = holders[i]->Release();
        HRESULT hr = layer->QuerySources(&slots[0], &slots[1], &slots[2], &slots[3], &slots[4], &slots[5], timer,
                                         immediate);
        // The slots are taken back on failure as well as on success, so nothing leaks and a test
        // can compare the pointers afterwards.
        for (int i = 0; i < 6; ++i) holders[i]->Reset(slots[i]);
        return hr;
    }
};

class ArmTriggerTest : public DriverTest {};

// An array of the wrong type or shape is refused before anything is sent,
// naming the parameter and the member of the layer that was called.
TEST_F(ArmTriggerTest, ConfigureSourcesRefusesAMisshapenArrayNamingItsMember) {
    OpenLive();
    struct Case {
        SourceArrays arrays;
        const char* text;
    };
    // Each row has one bad array. In the last one two elements start at index 1, so the array
    // covers 1 to 2, while min(2, 8) - 1 = 1 asks for 0 to 1.
    Case cases[] = {
        {{Bools({T}), Bools({}), Longs({}), Bools({}), Longs({}), Bools({})},
         "Kelvix: The array passed for parameter 'TriggerBusDetections' of method 'ConfigureSources' is missing or "
         "is not a one-dimensional VT_I4 array."},
        {{Longs({}), Bools({}), Longs({}), Longs({0}), Longs({}), Bools({})},
         "Kelvix: The array passed for parameter 'DigitalIOEnableds' of method 'ConfigureSources' is missing or is "
         "not a one-dimensional VT_BOOL array."},
        {{Longs({}), Bools({}), Longs({}), Bools({}), Longs({0, 1}, 1), Bools({})},
         "Kelvix: The array passed for parameter 'LANEventDetections' of method 'ConfigureSources' does not hold the "
         "indexes 0 to min(size, 8) - 1."},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The same arrays then go to the trigger layer, and one text serves both calls because it
        // names the method and the parameter but not the layer.
        EXPECT_EQ(c.arrays.Configure(Get<IKelvixArm>().Get(), F, T), E_INVALIDARG);
        EXPECT_EQ(TakeErrorInfo().description, c.text);
        EXPECT_EQ(c.arrays.Configure(Get<IKelvixTrigger>().Get(), F, T), E_INVALIDARG);
        EXPECT_EQ(TakeErrorInfo().description, c.text);
    }
    // No ClearLog comes before this, so the check also relies on OpenLive leaving the log empty.
    EXPECT_EQ(Calls("*"), 0);
}

TEST_F(ArmTriggerTest, ConfigureSourcesWritesOneRecordAndOneAlarmEnable) {
    OpenLive();
    // 3 trigger-bus entries, 10 digital I/O entries (8 and 9 ignored), clamped detections.
    SourceArrays s{Longs({1, -5, 7}), Bools({T, T, 1}),
                   Longs({0, 0, 0, 0, 0, 0, 0, 2, 3, 3}), Bools({F, F, F, F, F, F, F, T, T, T}),
                   Longs({}), Bools({})};
    ASSERT_EQ(s.Configure(Get<IKelvixArm>().Get(), T, F), S_OK);
    // Bus: line 0 fall, line 1 rise (-5), line 2 not enabled (1 is not VARIANT_TRUE); DIO line 7 high.
    EXPECT_EQ(Log(),
              "kvxhw_set_arm_sourceEx [2,1,0,0] [0,0,128,0] [0,0,0,0] 0 0 1\n"
              "kvxhw_set_alarm_enable 1\n");
    ClearLog();
    // Both start at the opposite of the expected value, so a getter that returned S_OK without
    // writing its output would be caught.
    VARIANT_BOOL timer = F, immediate = T;
    ASSERT_EQ(Get<IKelvixArm>()->get_TimerEnabled(&timer), S_OK);
    ASSERT_EQ(Get<IKelvixArm>()->get_Immediate(&immediate), S_OK);
    EXPECT_EQ(timer, T);
    EXPECT_EQ(immediate, F);
    EXPECT_EQ(Calls("*"), 0) << "answered from the cache";

    // The detection held for the disabled line 2 is the clamped 7 (Low).
    SourceArrays q = SourceArrays::Empty();
    ASSERT_EQ(q.Query(Get<IKelvixArm>().Get(), &timer, &immediate), S_OK);
    EXPECT_EQ(Read<LONG>(q.busDet.Get()).values, (std::vector<LONG>{1, 0, 3, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Read<VARIANT_BOOL>(q.busEn.Get()).values, (std::vector<VARIANT_BOOL>{T, T, F, F, F, F, F, F}));
    EXPECT_EQ(Read<LONG>(q.dioDet.Get()).values, (std::vector<LONG>{0, 0, 0, 0, 0, 0, 0, 2}));
    EXPECT_EQ(Calls("*"), 0);
}

TEST_F(ArmTriggerTest, BadSourceArraysAreRefusedAndNothingIsWritten) {
    OpenLive();
    auto trigger = Get<IKelvixTrigger>();
    SAFEARRAYBOUND two[2] = {{2, 0}, {2, 0}};
    // Each function spoils one array of an otherwise acceptable set, so the refusal can only come
    // from that array.
    std::function<void(SourceArrays&)> spoil[] = {
        [](SourceArrays& s) { s.busEn = Longs({1}); },                 // enableds of VT_I4
        [](SourceArrays& s) { s.lanDet = Bools({T}); },                // detections of VT_BOOL
        [](SourceArrays& s) { s.dioDet.Reset(); },                     // no array
        [](SourceArrays& s) { s.busDet = Longs({1, 2}, 1); },          // index 0 outside its bounds
        [&](SourceArrays& s) { s.lanDet.Reset(SafeArrayCreate(VT_I4, 2, two)); },  // two dimensions
    };
    for (auto& f : spoil) {
        // A new set is built for each function, or the damage of the earlier ones would add up and
        // hide which array was refused.
        SourceArrays s = SourceArrays::Empty();
        f(s);
        EXPECT_EQ(s.Configure(trigger.Get(), T, T), E_INVALIDARG);
        EXPECT_FALSE(TakeErrorInfo().description.empty());
    }
    EXPECT_EQ(Calls("*"), 0);
    // Nothing has filled this cache since the session was opened. A record stored before its
    // arrays were checked would make it valid here.
    EXPECT_FALSE(Driver().SourcesCache(SourceLayer::Trigger).Valid());
}

TEST_F(ArmTriggerTest, QueryReadsTheInstrumentOnceAndReturnsEightElementArrays) {
    OpenLive();
    const ViUInt16 bus[4] = {0x01, 0x02, 0x00, 0x80}, dio[4] = {0, 0, 0x10, 0}, lan[4] = {0, 0, 0, 0};
    // The record is written by calling the library directly, so the driver knows nothing of it and
    // the first query has to read the instrument.
    ASSERT_EQ(kvxhw_set_trigger_sourceEx(Handle(), bus, dio, lan, 0, 0, 1), 0);
    ASSERT_EQ(kvxhw_set_alarm_enable(Handle(), 1), 0);
    ClearLog();
    // Whatever arrays come in, eight-element arrays with lower bound 0 go out.
    SourceArrays q{Longs({9, 9, 9}, 5), Bools({}), Longs({}), Bools({}), Longs({}), Bools({})};
    // One parameter goes in as a null pointer, to show that an array is created there too.
    q.lanEn.Reset();
    VARIANT_BOOL timer = F, immediate = T;
    ASSERT_EQ(q.Query(Get<IKelvixTrigger>().Get(), &timer, &immediate), S_OK);
    EXPECT_EQ(Log(), "kvxhw_get_trigger_sourceEx\nkvxhw_get_alarm_enable\n");
    for (SafeArrayHolder* a : {&q.busDet, &q.dioDet, &q.lanDet}) {
        ArrayView<LONG> v = Read<LONG>(a->Get());
        EXPECT_EQ(v.lower, 0);
        EXPECT_EQ(v.values.size(), 8u);
    }
    EXPECT_EQ(Read<LONG>(q.busDet.Get()).values, (std::vector<LONG>{0, 1, 0, 0, 0, 0, 0, 3}));
    EXPECT_EQ(Read<VARIANT_BOOL>(q.dioEn.Get()).values, (std::vector<VARIANT_BOOL>{F, F, F, F, T, F, F, F}));
    EXPECT_EQ(Read<VARIANT_BOOL>(q.lanEn.Get()).values.size(), 8u);
    EXPECT_EQ(timer, T);
    EXPECT_EQ(immediate, F);
    ClearLog();
    ASSERT_EQ(q.Query(Get<IKelvixTrigger>().Get(), &timer, &immediate), S_OK);
    EXPECT_EQ(Calls("*"), 0) << "the merged record answers the second query";
}

// A client that passes one array, or one variable, for several parameters
// gets each old array released once and no new array lost (the leak check
// of the sanitizer build sees both).
TEST_F(ArmTriggerTest, QueryReleasesARepeatedArrayOnce) {
    OpenSimulated();
    // Release() gives the array up, because the query is expected to destroy it. A holder would
    // free it again.
    SAFEARRAY* shared = Longs({1, 2}).Release();
    // The same pointer stands in two slots. Releasing once per parameter would free it twice.
    SAFEARRAY* slots[6] = {shared, shared, nullptr, nullptr, nullptr, nullptr};
    VARIANT_BOOL timer = F, immediate = F;
    ASSERT_EQ(Get<IKelvixArm>()->QuerySources(&slots[0], &slots[1], &slots[2], &slots[3], &slots[4], &slots[5],
                                              &timer, &immediate),
              S_OK);
    for (SAFEARRAY* a : slots) {
        ASSERT_NE(a, nullptr);
        LONG upper = -1;
        EXPECT_EQ(SafeArrayGetUBound(a, 1, &upper), S_OK);
        EXPECT_EQ(upper, 7);
        // Each slot must own an array of its own by now. If two slots shared one, this loop would
        // destroy it twice.
        SafeArrayDestroy(a);
    }
    SAFEARRAY* one = nullptr;
    // Six arrays are stored one after the other in the same variable, so the first five have to be
    // released on the way.
    ASSERT_EQ(Get<IKelvixTrigger>()->QuerySources(&one, &one, &one, &one, &one, &one, &timer, &immediate), S_OK);
    // The last array parameter holds the LAN event enables, which is why the survivor is read as
    // VARIANT_BOOL.
    EXPECT_EQ(Read<VARIANT_BOOL>(one).values.size(), 8u) << "the variable keeps the last array";
    SafeArrayDestroy(one);
}

// A failed read leaves the cache unknown. A write that fails at the alarm
// enable has already changed the sources: the cache is marked unknown too, so
// the next read tells what the instrument holds.
TEST_F(ArmTriggerTest, AFailedReadOrHalfWriteLeavesTheCacheUnknown) {
    OpenLive();
    auto arm = Get<IKelvixArm>();
    // 5 is neither VARIANT_TRUE nor VARIANT_FALSE, so an output left untouched can be told from
    // one that was set.
    VARIANT_BOOL v = 5;
    Fail("kvxhw_get_alarm_enable", KVXHW_ERROR_INTERNAL);
    EXPECT_EQ(arm->get_Immediate(&v), E_KELVIX_WRAPPED_DRIVER_ERROR);
    EXPECT_EQ(TakeErrorInfo().description, WrappedError(KVXHW_ERROR_INTERNAL));
    EXPECT_FALSE(Driver().SourcesCache(SourceLayer::Arm).Valid());

    // This succeeds with nothing reset in between, so the injected failure covered one call. It
    // also fills the cache with T, without which the put of F below might be skipped as unchanged.
    ASSERT_EQ(arm->get_Immediate(&v), S_OK);  // power-on: immediate
    EXPECT_EQ(v, T);
    Fail("kvxhw_set_alarm_enable", KVXHW_ERROR_INTERNAL);
    // The source call goes through and the alarm enable after it fails, so the instrument has
    // changed although the put reports an error.
    EXPECT_EQ(arm->put_Immediate(F), E_KELVIX_WRAPPED_DRIVER_ERROR);
    EXPECT_FALSE(Driver().SourcesCache(SourceLayer::Arm).Valid());
    ClearLog();
    ASSERT_EQ(arm->get_Immediate(&v), S_OK);
    EXPECT_EQ(v, F) << "the instrument took the record without the alarm enable";
    // The count shows that F was read from the instrument. An answer from the cache would leave it
    // at 0.
    EXPECT_EQ(Calls("kvxhw_get_arm_sourceEx"), 1);
}

// A failing source call is the last call made: the alarm enable is neither
// sent nor read after it. A disabled source reports Rise from a device read
// and the detection the driver held for it once the cache answers.
TEST_F(ArmTriggerTest, AFailedSourceCallEndsTheRecordExchange) {
    OpenLive();
    auto arm = Get<IKelvixArm>();
    SourceArrays s = SourceArrays::Empty();
    // A detection of 3 is given for a line that stays disabled. No bit is set for such a line, so
    // only the driver can remember the 3.
    s.busDet = Longs({3});
    s.busEn = Bools({F});
    ASSERT_EQ(s.Configure(arm.Get(), F, T), S_OK);

    ClearLog();
    Fail("kvxhw_set_arm_sourceEx", KVXHW_ERROR_INTERNAL);
    EXPECT_EQ(arm->put_Immediate(F), E_KELVIX_WRAPPED_DRIVER_ERROR);
    EXPECT_EQ(TakeErrorInfo().description, WrappedError(KVXHW_ERROR_INTERNAL));
    EXPECT_EQ(Calls("kvxhw_set_alarm_enable"), 0);
    VARIANT_BOOL timer = 5, immediate = 5;
    // Here the failing call was the first of the write, so the old record still holds and the
    // cache stays valid, unlike after a failure at the alarm enable.
    ASSERT_EQ(arm->get_Immediate(&immediate), S_OK);
    EXPECT_EQ(immediate, T) << "the cache kept the configured record";

    // Without this the cache would answer the query and the injected read failure would never be
    // reached.
    Driver().SourcesCache(SourceLayer::Arm).Invalidate();
    ClearLog();
    Fail("kvxhw_get_arm_sourceEx", KVXHW_ERROR_INTERNAL);
    SourceArrays q = SourceArrays::Empty();
    // The pointer is noted before the query, since Query passes it out of its holder and back in
    // again.
    SAFEARRAY* passed = q.busDet.Get();
    timer = immediate = 5;
    EXPECT_EQ(q.Query(arm.Get(), &timer, &immediate), E_KELVIX_WRAPPED_DRIVER_ERROR);
    EXPECT_EQ(Calls("kvxhw_get_alarm_enable"), 0);
    EXPECT_EQ(q.busDet.Get(), passed) << "arrays are replaced only on success";
    EXPECT_EQ(timer, 5);
    EXPECT_FALSE(Driver().SourcesCache(SourceLayer::Arm).Valid());

    ASSERT_EQ(q.Query(arm.Get(), &timer, &immediate), S_OK);
    EXPECT_EQ(Read<LONG>(q.busDet.Get()).values[0], 0) << "the instrument carries no detection for a disabled line";
    ClearLog();
    ASSERT_EQ(q.Query(arm.Get(), &timer, &immediate), S_OK);
    EXPECT_EQ(Calls("*"), 0);
    EXPECT_EQ(Read<LONG>(q.busDet.Get()).values[0], 3) << "the merge kept the detection held for it";
}

// The flag rules of TimerEnabled and Immediate puts, from a configured record.
TEST_F(ArmTriggerTest, TimerAndImmediatePutsFollowTheirRules) {
    OpenLive();
    struct Case {
        const char* name;
        bool busLine0;           // one trigger-bus source enabled
        VARIANT_BOOL timer, immediate;  // configured
        bool putTimer;           // else put Immediate
        VARIANT_BOOL value;
        // The middle flag is immediate and the last is timer. In the first row, turning the timer
        // off with no source enabled turns immediate on, which gives "0 1 0".
        const char* written;     // the record's last three flags, or "" when nothing is written
        VARIANT_BOOL immediateAfter;
    } cases[] = {
        {"timer off, no source: immediate turns on", false, T, F, true, F, "0 1 0", T},
        {"timer off with a source: immediate stays", true, T, F, true, F, "0 0 0", F},
        {"timer on turns immediate off", false, F, T, true, T, "0 0 1", F},
        {"timer put of the cached value is skipped", false, T, F, true, T, "", F},
        {"immediate put of the cached value is skipped", false, F, T, false, T, "", T},
        {"immediate off may leave the layer without an event", false, F, T, false, F, "0 0 0", F},
        {"immediate: only VARIANT_TRUE is true", false, F, T, false, 1, "0 0 0", F},
    };
    auto trigger = Get<IKelvixTrigger>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SourceArrays s = SourceArrays::Empty();
        s.busDet = Longs({0});
        s.busEn = Bools({c.busLine0 ? T : F});
        // Configuring first replaces the whole record, so no row depends on the one before it, and
        // it fills the cache that the skipped puts are compared with.
        ASSERT_EQ(s.Configure(trigger.Get(), c.timer, c.immediate), S_OK);
        ClearLog();
        ASSERT_EQ(c.putTimer ? trigger->put_TimerEnabled(c.value) : trigger->put_Immediate(c.value), S_OK);
        std::string log = Log();
        if (*c.written == '\0') {
            EXPECT_EQ(log, "");
        } else {
            // The leading space and the line break tie the three flags to the end of the source
            // call, and the text after them requires the alarm enable to be the next call.
            EXPECT_NE(log.find(std::string(" ") + c.written + "\nkvxhw_set_alarm_enable"), std::string::npos) << log;
        }
        VARIANT_BOOL imm = 5;
        ASSERT_EQ(trigger->get_Immediate(&imm), S_OK);
        EXPECT_EQ(imm, c.immediateAfter);
    }
}

TEST_F(ArmTriggerTest, OutOfRangeValuesNameThePropertyAndTheValue) {
    OpenLive();
    auto arm = Get<IKelvixArm>();
    auto trigger = Get<IKelvixTrigger2>();
    struct Case {
        std::function<HRESULT()> put;
        // Numbers appear in their short form: -1e-7 reads "-1e-07" and 5000 has no decimals.
        std::string description;
    } cases[] = {
        {[&] { return arm->put_Delay(5000.5); }, InvalidValue("5000.5", "put_Delay", "val")},
        {[&] { return trigger->put_Delay(-1e-7); }, InvalidValue("-1e-07", "put_Delay", "val")},
        {[&] { return arm->put_TimerInterval(0.0001); }, InvalidValue("0.0001", "put_TimerInterval", "val")},
        {[&] { return trigger->put_TimerInterval(5000); }, InvalidValue("5000", "put_TimerInterval", "val")},
        {[&] { return trigger->put_TriggerSourceTimer(0); }, InvalidValue("0", "put_TriggerSourceTimer", "val")},
        {[&] { return trigger->put_TriggerCount(0); }, InvalidValue("0", "put_TriggerCount", "val")},
        {[&] { return arm->put_ArmCount(-3); }, WrappedError(KVXHW_ERROR_ARM_COUNT)},
    };
    for (const Case& c : cases) {
        HRESULT hr = c.put();
        // The expected code is chosen from the text. Only the arm count row has a wrapped error:
        // its -3 is refused by the library, whereas the other values are refused with the driver's
        // own InvalidValue message.
        const bool wrapped = c.description.find("wrapped") != std::string::npos;
        EXPECT_EQ(hr, wrapped ? static_cast<HRESULT>(E_KELVIX_WRAPPED_DRIVER_ERROR)
                              : MessageHresult(MessageId::InvalidValue));
        EXPECT_EQ(TakeErrorInfo().description, c.description);
    }
}

TEST_F(ArmTriggerTest, SettingsPassThroughAndTheTimerIntervalIsShared) {
    OpenLive();
    auto arm = Get<IKelvixArm>();
    auto trigger = Get<IKelvixTrigger2>();
    ASSERT_EQ(arm->put_TimerInterval(0.25), S_OK);
    double interval = 0;
    // The value was put through the arm layer and is read through the trigger layer, so both reach
    // one timer in the instrument.
    ASSERT_EQ(trigger->get_TimerInterval(&interval), S_OK);
    EXPECT_EQ(interval, 0.25);

    ClearLog();
    // A bare 1 counts as true here and reads back as VARIANT_TRUE, whereas put_Immediate takes 1
    // as false.
    ASSERT_EQ(arm->put_Infinite(1), S_OK);
    ASSERT_EQ(trigger->put_Infinite(F), S_OK);
    ASSERT_EQ(arm->put_Delay(0.5), S_OK);
    ASSERT_EQ(trigger->put_TriggerCount(7), S_OK);
    ASSERT_EQ(trigger->put_TriggerSourceTimer(0.01), S_OK);
    EXPECT_EQ(Log(),
              "kvxhw_set_arm_infinite 1\nkvxhw_set_trigger_infinite 0\nkvxhw_set_arm_delay 0.5\n"
              "kvxhw_set_trigger_count 7\nkvxhw_set_trig_source_timer 0.01\n");
    VARIANT_BOOL infinite = F;
    ASSERT_EQ(arm->get_Infinite(&infinite), S_OK);
    EXPECT_EQ(infinite, T);

    // The class-compliant properties reach the same settings.
    auto lxiArm = Get<IIviLxiSyncArm>();
    auto lxiTrigger = Get<IIviLxiSyncTrigger>();
    ASSERT_EQ(lxiArm->put_ArmCount(3), S_OK);
    ASSERT_EQ(lxiArm->put_Delay(0.125), S_OK);
    LONG count = 0;
    double delay = 0;
    // The count was put through the class-compliant arm and is read through the driver's own,
    // which shows that both use one setting. The trigger count of 7 below is checked in the other
    // direction.
    ASSERT_EQ(arm->get_ArmCount(&count), S_OK);
    ASSERT_EQ(lxiArm->get_Delay(&delay), S_OK);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(delay, 0.125);
    ASSERT_EQ(lxiTrigger->get_TriggerCount(&count), S_OK);
    EXPECT_EQ(count, 7);
    EXPECT_EQ(lxiTrigger->put_TriggerCount(0), MessageHresult(MessageId::InvalidValue));
    EXPECT_EQ(TakeErrorInfo().description, InvalidValue("0", "put_TriggerCount", "val"));
}

TEST_F(ArmTriggerTest, TriggerSourceTimerLeavesNoStaleTriggerRecord) {
    OpenLive();
    auto trigger = Get<IKelvixTrigger2>();
    SourceArrays s = SourceArrays::Empty();
    s.busDet = Longs({1});
    s.busEn = Bools({T});
    ASSERT_EQ(s.Configure(trigger.Get(), F, T), S_OK);
    ASSERT_EQ(trigger->put_TriggerSourceTimer(0.5), S_OK);
    ClearLog();
    SourceArrays q = SourceArrays::Empty();
    VARIANT_BOOL timer = F, immediate = T;
    ASSERT_EQ(q.Query(trigger.Get(), &timer, &immediate), S_OK);
    EXPECT_EQ(Calls("kvxhw_get_trigger_sourceEx"), 1) << "the timer-only sources come from the instrument";
    // Parentheses are needed here: (8, F) makes eight elements of F, while braces would make the
    // two elements 8 and F.
    EXPECT_EQ(Read<VARIANT_BOOL>(q.busEn.Get()).values, std::vector<VARIANT_BOOL>(8, F));
    EXPECT_EQ(timer, T);
    EXPECT_EQ(immediate, F);
}

TEST_F(ArmTriggerTest, SimulatedLayersKeepTheirOwnValues) {
    OpenSimulated();
    auto arm = Get<IKelvixArm>();
    auto trigger = Get<IKelvixTrigger2>();
    // A fresh simulated layer has every source off and both flags false.
    SourceArrays q = SourceArrays::Empty();
    // Both start as T, so the F expected for each must have been written by the query.
    VARIANT_BOOL timer = T, immediate = T;
    ASSERT_EQ(q.Query(arm.Get(), &timer, &immediate), S_OK);
    EXPECT_EQ(Read<VARIANT_BOOL>(q.busEn.Get()).values, std::vector<VARIANT_BOOL>(8, F));
    EXPECT_EQ(timer, F);
    EXPECT_EQ(immediate, F);

    SourceArrays s = SourceArrays::Empty();
    s.lanDet = Longs({0, 2});
    s.lanEn = Bools({F, T});
    ASSERT_EQ(s.Configure(trigger.Get(), T, F), S_OK);
    // The same holders now query the other layer, so the arm's arrays are replaced by the
    // trigger's.
    ASSERT_EQ(q.Query(trigger.Get(), &timer, &immediate), S_OK);
    EXPECT_EQ(Read<LONG>(q.lanDet.Get()).values, (std::vector<LONG>{0, 2, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Read<VARIANT_BOOL>(q.lanEn.Get()).values, (std::vector<VARIANT_BOOL>{F, T, F, F, F, F, F, F}));
    EXPECT_EQ(timer, T);

    // Stored values: out-of-range values are kept, the two timer intervals are separate.
    ASSERT_EQ(arm->put_TimerInterval(99999), S_OK);
    // Live, a negative arm count is refused by the library. In simulation it is stored, and
    // reading it through the other arm interface gives the same -4.
    ASSERT_EQ(Get<IIviLxiSyncArm>()->put_ArmCount(-4), S_OK);
    ASSERT_EQ(trigger->put_TriggerSourceTimer(-1), S_OK);
    double interval = -1;
    LONG count = 0;
    ASSERT_EQ(trigger->get_TimerInterval(&interval), S_OK);
    ASSERT_EQ(arm->get_ArmCount(&count), S_OK);
    // The 0 is the trigger layer's untouched interval. It shows that neither the arm's 99999 nor
    // the -1 put to TriggerSourceTimer ended up there.
    EXPECT_EQ(interval, 0);
    EXPECT_EQ(count, -4);
}

}  // namespace
}  // namespace kvx::test
