// LXI synchronisation through COM: the source and alarm collections and
// objects over the arm and trigger records (what reaches the instrument and
// what the cache answers), the single trigger-source selection, the
// immediate-flag rule of the class-compliant arm view, the one alarm seen
// through both views, LAN texts, the event log and time, live and simulated.
#include <functional>
#include <string>

#include "measurement_fixture.h"

namespace kvx::test {
namespace {

constexpr VARIANT_BOOL T = VARIANT_TRUE, F = VARIANT_FALSE;

// One layer's record as the instrument holds it.
struct Record {
    // Each array holds four detection masks in the order rise, fall, high, low, and bit n of a
    // mask is line n of that bus. DIO3 on High is therefore dio[2] == 1 << 3.
    ViUInt16 bus[4]{}, dio[4]{}, lan[4]{};
    ViBoolean reserved = 0, immediate = 0, timer = 0, alarm = 0;
};

// Tests act through the COM interfaces and then check the result with Instrument, which asks the
// library directly. A wrong value in the driver's cache therefore cannot hide a wrong or missing
// write. The helpers named Sync... return the class-compliant view of an item, the others the
// instrument-specific view. Both views work on the same layer record, so a test can write through
// one and read through the other.
class LxiTest : public DriverTest {
protected:
    Record Instrument(bool trigger) {
        Record r;
        // Both getters share one signature, so a single call below serves either layer.
        const auto get = trigger ? &kvxhw_get_trigger_sourceEx : &kvxhw_get_arm_sourceEx;
        EXPECT_EQ(get(Handle(), r.bus, r.dio, r.lan, &r.reserved, &r.immediate, &r.timer), 0);
        // The alarm enable is not part of the source record and needs its own call, which takes no
        // layer. Both layers therefore report the same alarm value.
        EXPECT_EQ(kvxhw_get_alarm_enable(Handle(), &r.alarm), 0);
        return r;
    }
    // Looks an item up by name in the given collection. The check is an EXPECT because gtest's
    // ASSERT macros cannot be used in a function that returns a value.
    template <class Item, class Collection>
    ComPtr<Item> ItemOf(const char* name) {
        ComPtr<Item> item;
        EXPECT_EQ(Get<Collection>()->get_Item(Text(name).Get(), item.GetAddressOf()), S_OK) << name;
        return item;
    }
    ComPtr<IKelvixArmSource> ArmSource(const char* n) { return ItemOf<IKelvixArmSource, IKelvixArmSources>(n); }
    ComPtr<IIviLxiSyncArmSource> SyncArmSource(const char* n) {
        return ItemOf<IIviLxiSyncArmSource, IIviLxiSyncArmSources>(n);
    }
    ComPtr<IKelvixTriggerSource> TriggerSource(const char* n) {
        return ItemOf<IKelvixTriggerSource, IKelvixTriggerSources>(n);
    }
    ComPtr<IIviLxiSyncTriggerSource> SyncTriggerSource(const char* n) {
        return ItemOf<IIviLxiSyncTriggerSource, IIviLxiSyncTriggerSources>(n);
    }
    ComPtr<IIviLxiSyncArmAlarm> ArmAlarm() { return ItemOf<IIviLxiSyncArmAlarm, IIviLxiSyncArmAlarms>("ALARM0"); }
    ComPtr<IIviLxiSyncTriggerAlarm> TriggerAlarm() {
        return ItemOf<IIviLxiSyncTriggerAlarm, IIviLxiSyncTriggerAlarms>("ALARM0");
    }
    // The arm layer with only immediate set (its power-on state).
    void ArmImmediateOnly() {
        // Immediate is put explicitly, and last, because the instrument-specific interfaces used
        // here do not derive it from the other events. An ASSERT that fails here ends only this
        // helper, not the calling test.
        ASSERT_EQ(Get<IKelvixArmSources>()->DisableAll(), S_OK);
        ASSERT_EQ(Get<IKelvixArm>()->put_TimerEnabled(F), S_OK);
        ASSERT_EQ(Get<IKelvixArm>()->put_Immediate(T), S_OK);
    }
    // Call this right after the failing call: COM keeps one error object per thread, and a later
    // failure replaces it.
    std::string Error() { return TakeErrorInfo().description; }
};

TEST_F(LxiTest, CollectionsCountAndNameTheirSources) {
    OpenSimulated();
    LONG n = 0;
    // 24 is three buses of eight lines: LXI, LAN and DIO. Only the class-compliant trigger view
    // has 26, since it also lists the layer's flags as "INT" and "ALARM0".
    const std::pair<std::function<HRESULT(LONG*)>, LONG> counts[] = {
        {[&](LONG* v) { return Get<IKelvixArmSources>()->get_Count(v); }, 24},
        {[&](LONG* v) { return Get<IIviLxiSyncArmSources>()->get_Count(v); }, 24},
        {[&](LONG* v) { return Get<IKelvixTriggerSources>()->get_Count(v); }, 24},
        {[&](LONG* v) { return Get<IIviLxiSyncTriggerSources>()->get_Count(v); }, 26},
        {[&](LONG* v) { return Get<IIviLxiSyncArmAlarms>()->get_Count(v); }, 1},
        {[&](LONG* v) { return Get<IIviLxiSyncTriggerAlarms>()->get_Count(v); }, 1},
        {[&](LONG* v) { return Get<IIviLxiSyncEvents>()->get_Count(v); }, 0},
    };
    for (const auto& [count, expected] : counts) {
        ASSERT_EQ(count(&n), S_OK);
        EXPECT_EQ(n, expected);
    }
    BStr name;
    // Indexes start at 1, so 25 is the first entry after the 24 lines.
    ASSERT_EQ(Get<IIviLxiSyncTriggerSources>()->get_Name(25, name.Out()), S_OK);
    EXPECT_EQ(name.ToUtf8(), "INT");
    ASSERT_EQ(Get<IIviLxiSyncTriggerAlarms>()->get_Name(1, name.Out()), S_OK);
    EXPECT_EQ(name.ToUtf8(), "ALARM0");
    // The same index 25 is one past the end in the instrument-specific view, which has no flag
    // entries.
    EXPECT_EQ(Get<IKelvixTriggerSources>()->get_Name(25, name.Out()), MessageHresult(MessageId::InvalidValue));
    EXPECT_EQ(Error(), InvalidValue("25", "get_Name", "Index"));
    // Names are matched without regard to case elsewhere in these tests, so this lookup fails
    // because the view has no such source, not because of the lower-case spelling.
    ComPtr<IKelvixTriggerSource> hidden;
    EXPECT_EQ(Get<IKelvixTriggerSources>()->get_Item(Text("alarm0").Get(), hidden.GetAddressOf()),
              MessageHresult(MessageId::UnknownPhysicalIdentifier));
    // The lines of a bus run from 0 to 7, so there is no LAN9.
    ComPtr<IIviLxiSyncArmSource> lan9;
    EXPECT_EQ(Get<IIviLxiSyncArmSources>()->get_Item(Text("lan9").Get(), lan9.GetAddressOf()),
              MessageHresult(MessageId::UnknownPhysicalIdentifier));
}

// The selection rewrites the whole trigger record: afterwards exactly one
// event is active, and the get names it back.
TEST_F(LxiTest, TriggerSourceSelectsOneEventAndNamesIt) {
    OpenLive();
    auto trigger = Get<IIviLxiSyncTrigger>();
    BStr got;
    ASSERT_EQ(trigger->put_TriggerSource(Text("lan3").Get()), S_OK);
    Record r = Instrument(true);
    EXPECT_EQ(r.lan[0], 1u << 3) << "LAN3 alone, rising";
    // ORing the fields checks them all at once: the result is 0 only if each one is 0.
    EXPECT_EQ(r.bus[0] | r.dio[0] | r.immediate | r.timer | r.alarm, 0);
    ASSERT_EQ(trigger->get_TriggerSource(got.Out()), S_OK);
    EXPECT_EQ(got.ToUtf8(), "LAN3");

    ASSERT_EQ(trigger->put_TriggerSource(Text("INT").Get()), S_OK);
    r = Instrument(true);
    EXPECT_EQ(r.immediate, 1);
    EXPECT_EQ(r.lan[0] | r.timer | r.alarm, 0);
    ASSERT_EQ(trigger->get_TriggerSource(got.Out()), S_OK);
    EXPECT_EQ(got.ToUtf8(), "INT");

    // Selecting the alarm sets two flags together, timer and alarm, and clears immediate. The get
    // on the alarm item's own Enabled is not involved here; compare AlarmEnableRulesOfTheTwoViews,
    // where enabling that item leaves the timer flag alone.
    ASSERT_EQ(trigger->put_TriggerSource(Text("alarm0").Get()), S_OK);
    // Both start at the opposite of the expected value, so a getter that succeeds without writing
    // its result is caught.
    VARIANT_BOOL timer = F, immediate = T;
    ASSERT_EQ(Get<IKelvixTrigger>()->get_TimerEnabled(&timer), S_OK);
    ASSERT_EQ(Get<IKelvixTrigger>()->get_Immediate(&immediate), S_OK);
    EXPECT_EQ(timer, T);
    EXPECT_EQ(immediate, F);
    r = Instrument(true);
    EXPECT_EQ(r.timer, 1);
    EXPECT_EQ(r.alarm, 1);

    EXPECT_EQ(trigger->put_TriggerSource(Text("LAN8").Get()), MessageHresult(MessageId::UnknownPhysicalIdentifier));
    EXPECT_EQ(Error(), "Kelvix: Unknown physical repeated capability selector.");
}

TEST_F(LxiTest, TriggerSourceGetNeedsExactlyOneEvent) {
    OpenLive();
    BStr got;
    // Two sources through the instrument-specific view.
    ASSERT_EQ(TriggerSource("LXI1")->put_Enabled(T), S_OK);
    ASSERT_EQ(TriggerSource("DIO2")->put_Enabled(T), S_OK);
    // With immediate off, the two enabled sources are the only active events, so the error below
    // comes from a count of two.
    ASSERT_EQ(Get<IKelvixTrigger>()->put_Immediate(F), S_OK);
    EXPECT_EQ(Get<IIviLxiSyncTrigger>()->get_TriggerSource(got.Out()), MessageHresult(MessageId::UnexpectedResponse));
    EXPECT_EQ(Error(), "Kelvix: Unexpected response from the instrument.");
    // Nothing at all.
    ASSERT_EQ(Get<IKelvixTriggerSources>()->DisableAll(), S_OK);
    // Immediate is still off from above, so disabling the sources leaves a count of zero, which is
    // refused in the same way as two.
    EXPECT_EQ(Get<IIviLxiSyncTrigger>()->get_TriggerSource(got.Out()), MessageHresult(MessageId::UnexpectedResponse));
}

// The class-compliant arm view keeps immediate consistent with the other
// events; the instrument-specific view leaves it alone.
TEST_F(LxiTest, ImmediateFlagRuleOfTheArmViews) {
    OpenLive();
    ArmImmediateOnly();
    // Detection 2 is High. Enabling a source through this view must also clear the immediate flag
    // that ArmImmediateOnly has just set.
    ASSERT_EQ(SyncArmSource("DIO3")->Configure(T, 2), S_OK);
    Record r = Instrument(false);
    EXPECT_EQ(r.dio[2], 1u << 3) << "DIO3 (source 19) on the high mask";
    EXPECT_EQ(r.immediate, 0);
    ASSERT_EQ(SyncArmSource("DIO3")->Configure(F, 0), S_OK);
    EXPECT_EQ(Instrument(false).immediate, 1) << "the last event gone, the layer arms at once";

    // This leaves a record with both a source and immediate active, a combination the
    // class-compliant view would not produce. The next steps show that view putting it right.
    ASSERT_EQ(ArmSource("LXI0")->put_Enabled(T), S_OK);
    r = Instrument(false);
    EXPECT_EQ(r.bus[0], 1u);
    EXPECT_EQ(r.immediate, 1) << "the instrument-specific view left immediate set";

    // Immediate is worked out again on this write, although LXI0 was already enabled before it.
    ASSERT_EQ(SyncArmSource("LAN1")->put_Enabled(T), S_OK);
    EXPECT_EQ(Instrument(false).immediate, 0);
    // Disables LXI0 as well, although it was enabled through the other view, because both views
    // share the record. With no source and no alarm left, immediate comes back on.
    ASSERT_EQ(Get<IIviLxiSyncArmSources>()->DisableAll(), S_OK);
    r = Instrument(false);
    EXPECT_EQ(r.bus[0] | r.lan[0], 0);
    EXPECT_EQ(r.immediate, 1) << "immediate exactly when the alarm is off";
}

// What the cache already holds is not sent again; a record is read once.
TEST_F(LxiTest, SourceMembersSendOnlyChanges) {
    OpenLive();
    // The first Configure fills the cache with the record that the repeats below are compared
    // against.
    ASSERT_EQ(ArmSource("LAN4")->Configure(T, KelvixDetectionFall), S_OK);
    ClearLog();
    ASSERT_EQ(ArmSource("LAN4")->Configure(T, KelvixDetectionFall), S_OK);
    ASSERT_EQ(ArmSource("LAN4")->put_Detection(KelvixDetectionFall), S_OK);
    ASSERT_EQ(ArmSource("LAN4")->put_Enabled(T), S_OK);
    KelvixDetectionEnum detection{};
    ASSERT_EQ(ArmSource("LAN4")->get_Detection(&detection), S_OK);
    EXPECT_EQ(detection, KelvixDetectionFall);
    // Reads count too: the getter and the comparisons in the puts are all answered from the cache.
    EXPECT_EQ(Calls("*"), 0) << Log();
    // A real change sends the whole record once. No read comes before it, because the cached
    // record already supplies the other fields.
    ASSERT_EQ(ArmSource("LAN4")->put_Detection(KelvixDetectionLow), S_OK);
    EXPECT_EQ(Calls("kvxhw_set_arm_sourceEx"), 1);
    EXPECT_EQ(Calls("kvxhw_get_arm_sourceEx"), 0);
    // Instrument calls the library's getter itself, so it comes after the call counts. LAN4 on Low
    // is bit 4 of the fourth mask.
    EXPECT_EQ(Instrument(false).lan[3], 1u << 4);
}

TEST_F(LxiTest, DetectionRangesOfTheViews) {
    OpenLive();
    ASSERT_EQ(TriggerSource("LXI2")->put_Enabled(T), S_OK);
    // The class-compliant trigger view refuses 2 (High), which its arm counterpart accepts in
    // ImmediateFlagRuleOfTheArmViews.
    EXPECT_EQ(SyncTriggerSource("LXI2")->put_Detection(2), MessageHresult(MessageId::InvalidValue));
    EXPECT_EQ(Error(), InvalidValue("2", "put_Detection", "val"));
    ASSERT_EQ(TriggerSource("LXI2")->put_Detection(KelvixDetectionHigh), S_OK);
    EXPECT_EQ(Instrument(true).bus[2], 1u << 2) << "sent as High";
    LONG detection = 0;
    // The other view has stored High, a value this view does not offer. The getter reports an
    // unexpected response instead of handing the value out.
    EXPECT_EQ(SyncTriggerSource("LXI2")->get_Detection(&detection), MessageHresult(MessageId::UnexpectedResponse));
    // For the arm view the value 4 is out of range, as the detections run from 0 (Rise) to 3
    // (Low).
    EXPECT_EQ(SyncArmSource("LXI2")->Configure(T, 4), MessageHresult(MessageId::InvalidValue));
    EXPECT_EQ(Error(), InvalidValue("4", "Configure", "Detection"));

    // INT and ALARM0 are flags without a detection mask, and event IDs and filters belong to LAN
    // sources only. Each refusal names both the source and the property.
    const struct {
        std::function<HRESULT()> call;
        const char* text;
    } refused[] = {
        {[&] { return As<IKelvixTriggerSource>(SyncTriggerSource("INT").Get())->put_Detection(KelvixDetectionRise); },
         "Kelvix: The repeated capability INT does not support this feature: property Detection."},
        {[&] { return SyncTriggerSource("ALARM0")->get_Detection(&detection); },
         "Kelvix: The repeated capability ALARM0 does not support this feature: property Detection."},
        {[&] {
             BStr id;
             return SyncArmSource("DIO0")->get_EventId(id.Out());
         },
         "Kelvix: The repeated capability DIO0 does not support this feature: property EventId."},
        {[&] { return SyncTriggerSource("LXI1")->put_Filter(Text("x").Get()); },
         "Kelvix: The repeated capability LXI1 does not support this feature: property Filter."},
    };
    for (const auto& c : refused) {
        EXPECT_EQ(c.call(), MessageHresult(MessageId::RepCapPropertyNotSupported)) << c.text;
        EXPECT_EQ(Error(), c.text);
    }
}

// "INT" and "ALARM0" of the trigger view stand for the layer's flags.
TEST_F(LxiTest, TriggerFlagsAsSources) {
    OpenLive();
    // One enabled source is needed first, so that enabling INT has something to switch off.
    ASSERT_EQ(TriggerSource("LAN0")->put_Enabled(T), S_OK);
    auto internal = ItemOf<IIviLxiSyncTriggerSource, IIviLxiSyncTriggerSources>("INT");
    // The instrument-specific collection does not list INT, but the item found through the
    // class-compliant collection also offers the instrument-specific interface.
    auto asKelvix = As<IKelvixTriggerSource>(internal.Get());
    ASSERT_TRUE(asKelvix);
    ASSERT_EQ(asKelvix->put_Enabled(T), S_OK);
    Record r = Instrument(true);
    EXPECT_EQ(r.lan[0], 0) << "enabling INT disabled the sources";
    // Disabling INT clears only the immediate flag's own state as seen here: both the getter and
    // the instrument must report it off.
    ASSERT_EQ(asKelvix->put_Enabled(F), S_OK);
    VARIANT_BOOL on = T;
    ASSERT_EQ(asKelvix->get_Enabled(&on), S_OK);
    EXPECT_EQ(on, F);
    EXPECT_EQ(Instrument(true).immediate, 0);
}

TEST_F(LxiTest, LanTextsGoToTheLibraryWithTheLanNumber) {
    OpenLive();
    ASSERT_EQ(SyncArmSource("lan2")->put_EventId(Text("start").Get()), S_OK);
    // By COM convention a null BSTR is an empty string, and it reaches the library as "" rather
    // than as a null pointer.
    ASSERT_EQ(SyncTriggerSource("LAN6")->put_Filter(nullptr), S_OK);
    EXPECT_EQ(Sent("kvxhw_set_arm_lan_eventID"), std::vector<std::string>{"2 \"start\""});
    EXPECT_EQ(Sent("kvxhw_set_trig_lan_filter"), std::vector<std::string>{"6 \"\""});
    BStr id;
    ASSERT_EQ(SyncArmSource("LAN2")->get_EventId(id.Out()), S_OK);
    EXPECT_EQ(id.ToUtf8(), "start");
    // The second number is the buffer size passed to the library: 16 characters and the
    // terminator.
    EXPECT_EQ(Sent("kvxhw_get_arm_lan_eventID"), std::vector<std::string>{"2 17"});
    // The text has 17 characters, one more than fits. The driver passes it on, and the library's
    // refusal comes back as a wrapped error.
    EXPECT_EQ(SyncArmSource("LAN2")->put_EventId(Text("seventeen-chars-x").Get()),
              MessageHresult(MessageId::WrappedDriverError))
        << "the library checks the length";
}

// A library that fills the buffer without a terminator is read only up to
// the buffer's last byte.
TEST_F(LxiTest, UnterminatedLibraryTextsEndAtTheBuffer) {
    OpenLive();
    ASSERT_EQ(SyncArmSource("LAN0")->put_EventId(Text("go").Get()), S_OK);
    ASSERT_EQ(Get<IIviLxiSyncEventLog>()->put_Enabled(T), S_OK);
    // The event comes after the log is enabled, so that there is an entry to fetch below.
    ASSERT_EQ(kvxhw_emu_lan_event(Resource(), 0, "go"), KVXHW_SUCCESS);
    // Switched on only after the texts are in place, so that just the reads below get filled
    // buffers without a terminator.
    Emulate("unterminated_texts", "1");
    BStr text;
    ASSERT_EQ(SyncArmSource("LAN0")->get_EventId(text.Out()), S_OK);
    // 2 characters of text and 14 of filler make 16, the 17-byte buffer less its last byte.
    EXPECT_EQ(text.ToUtf8(), "go" + std::string(14, '#'));
    ASSERT_EQ(SyncTriggerSource("LAN0")->get_Filter(text.Out()), S_OK);
    // No filter was set, so the whole text is filler: 511 characters from a 512-byte buffer.
    EXPECT_EQ(text.ToUtf8(), std::string(511, '#'));
    ASSERT_EQ(Get<IIviLxiSyncEventLog>()->GetNextEntry(text.Out()), S_OK);
    EXPECT_EQ(text.Length(), 255u);
    // The '#' directly after "go" shows that the filler starts where the entry's text ends.
    EXPECT_NE(text.ToUtf8().find(" LAN0 go#"), std::string::npos);
}

// One alarm in the instrument, two views; Enabled lives in each layer's record.
TEST_F(LxiTest, OneAlarmThroughBothViews) {
    OpenLive();
    ASSERT_EQ(ArmAlarm()->put_TimeSeconds(1800000000.0), S_OK);
    ASSERT_EQ(ArmAlarm()->put_RepeatCount(3), S_OK);
    // The library takes the alarm's four values together, so a put of one reads the current
    // values, changes its own and writes them all back. The values put through the arm view must
    // survive this one.
    ASSERT_EQ(TriggerAlarm()->put_Period(2.5), S_OK);
    ViReal64 seconds = 0, fraction = 0, period = 0;
    ViInt32 repeat = 0;
    ASSERT_EQ(kvxhw_get_alarm(Handle(), &seconds, &fraction, &period, &repeat), 0);
    EXPECT_EQ(seconds, 1800000000.0);
    EXPECT_EQ(period, 2.5);
    EXPECT_EQ(repeat, 3);
    DOUBLE p = 0;
    ASSERT_EQ(ArmAlarm()->get_Period(&p), S_OK);
    EXPECT_EQ(p, 2.5);

    // The simulated failure is used up by one call, as the direct read further down succeeds
    // again. The put must read the instrument even though get_Period has just done so, or the
    // failure would not be met.
    Fail("kvxhw_get_alarm");
    // Drops the writes made above, which would otherwise be counted below.
    ClearLog();
    EXPECT_EQ(TriggerAlarm()->put_TimeFraction(0.25), MessageHresult(MessageId::WrappedDriverError));
    EXPECT_EQ(Calls("kvxhw_set_alarm"), 0) << "a failed read writes nothing";

    ASSERT_EQ(TriggerAlarm()->Configure(1800000100.0, 0.5, 1.0, 0), S_OK);
    ASSERT_EQ(kvxhw_get_alarm(Handle(), &seconds, &fraction, &period, &repeat), 0);
    EXPECT_EQ(fraction, 0.5);
}

TEST_F(LxiTest, AlarmEnableRulesOfTheTwoViews) {
    OpenLive();
    ArmImmediateOnly();
    ASSERT_EQ(ArmAlarm()->put_Enabled(T), S_OK);
    Record arm = Instrument(false);
    EXPECT_EQ(arm.immediate, 0);
    EXPECT_EQ(arm.alarm, 1);
    ASSERT_EQ(ArmAlarm()->put_Enabled(F), S_OK);
    EXPECT_EQ(Instrument(false).immediate, 1) << "nothing else active";

    // The instrument-specific view leaves immediate on, so the record now holds LXI4 and immediate
    // together.
    ASSERT_EQ(ArmSource("LXI4")->put_Enabled(T), S_OK);
    // No alarm is enabled at this point, yet the call still works immediate out again: LXI4 is
    // active, so the flag goes from 1 to 0.
    ASSERT_EQ(Get<IIviLxiSyncArmAlarms>()->DisableAll(), S_OK);
    EXPECT_EQ(Instrument(false).immediate, 0) << "a source is enabled";

    ASSERT_EQ(Get<IKelvixTrigger>()->put_Immediate(T), S_OK);
    ASSERT_EQ(TriggerAlarm()->put_Enabled(T), S_OK);
    Record trigger = Instrument(true);
    EXPECT_EQ(trigger.immediate, 1) << "the trigger view leaves immediate";
    EXPECT_EQ(trigger.timer, 0) << "and the timer flag";
    VARIANT_BOOL on = F;
    ASSERT_EQ(TriggerAlarm()->get_Enabled(&on), S_OK);
    EXPECT_EQ(on, T);

    // Turned on so that the next call has a timer flag to clear. Disabling the trigger alarms
    // switches off the timer along with the alarm, but leaves immediate as it was.
    ASSERT_EQ(Get<IKelvixTrigger>()->put_TimerEnabled(T), S_OK);
    ASSERT_EQ(Get<IIviLxiSyncTriggerAlarms>()->DisableAll(), S_OK);
    trigger = Instrument(true);
    EXPECT_EQ(trigger.timer, 0);
    EXPECT_EQ(trigger.immediate, 1);
}

// The instrument has one alarm enable, written with either layer's record:
// the other layer's cached record follows it.
TEST_F(LxiTest, BothLayersSeeTheOneAlarmEnable) {
    OpenLive();
    VARIANT_BOOL on = T;
    // This read puts a trigger record with the alarm off into the cache. Without it there would be
    // no old value for the arm write below to bring up to date.
    ASSERT_EQ(TriggerAlarm()->get_Enabled(&on), S_OK);
    ASSERT_EQ(on, F);
    ASSERT_EQ(ArmAlarm()->put_Enabled(T), S_OK);
    ASSERT_EQ(TriggerAlarm()->get_Enabled(&on), S_OK);
    EXPECT_EQ(on, T) << "the trigger record holds the enable the arm write sent";
    // The timer flag is already off, so only the alarm enable differs from what this put sends. If
    // the cached trigger record still had the alarm off, the put would look like a repeat and
    // would not be sent.
    ASSERT_EQ(Get<IKelvixTrigger>()->put_TimerEnabled(F), S_OK);
    EXPECT_EQ(Instrument(true).alarm, 0) << "the put was not skipped as a repeat";
    // The same rule in the other direction: the arm record follows the trigger layer's write.
    ASSERT_EQ(ArmAlarm()->get_Enabled(&on), S_OK);
    EXPECT_EQ(on, F);
}

TEST_F(LxiTest, EventLogAndTimeLive) {
    OpenLive();
    // With another clock as master, the two flags read below must differ: not master, but
    // synchronised.
    Emulate("ptp_master", "0");
    auto log = Get<IIviLxiSyncEventLog>();
    ASSERT_EQ(log->put_Enabled(T), S_OK);
    ASSERT_EQ(kvxhw_emu_lan_event(Resource(), 1, "a"), KVXHW_SUCCESS);
    LONG count = 0;
    ASSERT_EQ(log->get_EntryCount(&count), S_OK);
    EXPECT_EQ(count, 1);
    BStr entry;
    ASSERT_EQ(log->GetNextEntry(entry.Out()), S_OK);
    EXPECT_NE(entry.ToUtf8().find(" LAN1 a"), std::string::npos) << entry.ToUtf8();
    ASSERT_EQ(log->Clear(), S_OK);
    EXPECT_EQ(Calls("kvxhw_clear_lan_eventlog"), 1);

    ClearLog();
    VARIANT_BOOL master = T, synced = F;
    ASSERT_EQ(Get<IIviLxiSyncTime>()->get_IsMaster(&master), S_OK);
    ASSERT_EQ(Get<IKelvixTime>()->get_IsSynchronized(&synced), S_OK);
    EXPECT_EQ(master, F);
    EXPECT_EQ(synced, T);
    // Each of the two properties asks the library again; the clock state is not cached between
    // them.
    EXPECT_EQ(Calls("kvxhw_get_ptp_info"), 2);
    DOUBLE seconds = 0, fraction = -1;
    ASSERT_EQ(Get<IIviLxiSyncTime>()->GetSystemTime(&seconds, &fraction), S_OK);
    // An exact comparison is possible because the fixture's SetUp puts the emulator on its virtual
    // clock.
    EXPECT_EQ(seconds, 1700000000.0) << "the virtual clock's start";
    EXPECT_GE(fraction, 0.0);

    ClearLog();
    // The driver does not check the range of the mode. The value 7 reaches the library, whose
    // refusal comes back as a wrapped error.
    EXPECT_EQ(Get<IKelvixTrigger2>()->put_LanEventlogOverflowMode(7), MessageHresult(MessageId::WrappedDriverError));
    EXPECT_EQ(Sent("kvxhw_set_lan_eventlog_overflowmode"), std::vector<std::string>{"7"}) << "passed unchanged";
}

TEST_F(LxiTest, EventLogAndTimeSimulated) {
    OpenSimulated();
    auto log = Get<IIviLxiSyncEventLog>();
    // Starts with a text so that the null result proves the call replaced it.
    BStr entry = Text("x");
    ASSERT_EQ(log->GetNextEntry(entry.Out()), S_OK);
    EXPECT_TRUE(entry.IsNull());
    // In simulation the put succeeds without effect: the log still reads as disabled. The overflow
    // mode below, by contrast, is remembered.
    ASSERT_EQ(log->put_Enabled(T), S_OK);
    VARIANT_BOOL on = T;
    ASSERT_EQ(log->get_Enabled(&on), S_OK);
    EXPECT_EQ(on, F);
    LONG offset = 5, mode = 5;
    ASSERT_EQ(Get<IKelvixTime>()->get_UTCOffset(&offset), S_OK);
    EXPECT_EQ(offset, 0);
    ASSERT_EQ(Get<IKelvixTrigger2>()->put_LanEventlogOverflowMode(1), S_OK);
    ASSERT_EQ(Get<IKelvixTrigger2>()->get_LanEventlogOverflowMode(&mode), S_OK);
    EXPECT_EQ(mode, 1);
    VARIANT_BOOL master = F;
    ASSERT_EQ(Get<IIviLxiSyncTime>()->get_IsMaster(&master), S_OK);
    EXPECT_EQ(master, T);
    // Sources follow the simulated records.
    ASSERT_EQ(Get<IIviLxiSyncTrigger>()->put_TriggerSource(Text("DIO7").Get()), S_OK);
    BStr got;
    ASSERT_EQ(Get<IIviLxiSyncTrigger>()->get_TriggerSource(got.Out()), S_OK);
    EXPECT_EQ(got.ToUtf8(), "DIO7");
}

}  // namespace
}  // namespace kvx::test
