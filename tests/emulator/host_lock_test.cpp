// The host lock as two library sessions of one instrument see it: the
// holder changes what it likes, the other session only reads.
#include <functional>
#include <string>
#include <vector>

#include "emu_fixture.h"

namespace kvx::emu::test {
namespace {

// Plays two sessions of one instrument against each other to show what a host lock lets through.
// SetUp opens holder_ on the fixture's instrument and locks it, which makes vi_ the session
// without the lock. ChangingCalls supplies a table of lambdas that take a session, so the same
// changes can run first as vi_ and then as holder_. Snapshot gathers state through getters, which
// the lock leaves open, and comparing two of its texts shows whether a call left a mark. The
// emulator's own controls, such as kvxhw_emu_advance, work while the lock is held.
class HostLockTest : public EmuTest {
 protected:
  void SetUp() override {
    EmuTest::SetUp();
    Set("model", "QN-1");  // self test and shield ground exist
    Set("uptime_s", "7200");
    // Another spelling of the same descriptor reaches the same instrument.
    ASSERT_EQ(0, kvxhw_init("tcpip0::EMU-TEST::inst0::instr", 0, 0, &holder_));
    ASSERT_EQ(0, kvxhw_lock(holder_));
  }
  ViSession holder_ = 0;
};

// The name serves only the failure messages; the session is a parameter so that both sides can
// make the call.
struct Changing {
  const char* name;
  std::function<ViStatus(ViSession)> call;
};

// The rows run from top to bottom, and reset stands first: further down it could undo what earlier
// rows had set, while the holder's run has to end in a state unlike the first snapshot.
std::vector<Changing> ChangingCalls() {
  // Static storage lets the lambdas use these without a capture and keeps the addresses valid
  // after this function has returned.
  static ViInt32 three = 3;
  // The index is the channel, so the mask sits at channel 3, the entry that Snapshot reports as
  // table3.
  static ViInt16 table[51] = {0, 0, 0, 0x2};
  // An assignment is an lvalue in C++, so &(force = 1) sets the flag anew at each call and passes
  // its address.
  static ViInt32 seconds, force, uptime;
  return {
      {"reset", [](ViSession vi) { return kvxhw_reset(vi); }},
      {"self_cal_init", [](ViSession vi) { return kvxhw_self_cal_init(vi, &seconds); }},
      {"self_cal_init_ex", [](ViSession vi) { return kvxhw_self_cal_init_ex(vi, &(force = 1), &uptime); }},
      {"self_cal_clear", [](ViSession vi) { return kvxhw_self_cal_clear(vi); }},
      {"self_cal_clear_stored", [](ViSession vi) { return kvxhw_self_cal_clear_stored(vi); }},
      {"mark_known_bad", [](ViSession vi) { return kvxhw_mark_channels_as_known_bad(vi, &three, 1); }},
      {"set_user_conversion",
       [](ViSession vi) {
         double c[13] = {1.0};
         return kvxhw_set_user_conversion(vi, KVXHW_CONVERSION_USER0, c, 13, c, 13);
       }},
      {"set_vtb_output", [](ViSession vi) { return kvxhw_set_vtb_output(vi, 0x11); }},
      {"set_vtb_wiredor", [](ViSession vi) { return kvxhw_set_vtb_wiredor(vi, 0x11); }},
      {"set_vtb_pulse", [](ViSession vi) { return kvxhw_set_vtb_pulse(vi, 0x01); }},
      {"set_dio_output_enable", [](ViSession vi) { return kvxhw_set_dio_output_enable(vi, 0x08); }},
      {"set_dio_limit_event", [](ViSession vi) { return kvxhw_set_dio_limit_event(vi, 3, table); }},
      {"set_dio_limit_event_latch", [](ViSession vi) { return kvxhw_set_dio_limit_event_latch(vi, 3, 1); }},
      {"self_test_init", [](ViSession vi) { return kvxhw_self_test_init(vi); }},
      {"set_shield_gnd_config", [](ViSession vi) { return kvxhw_set_shield_gnd_config(vi, 2); }},
      {"set_lan_event_domain", [](ViSession vi) { return kvxhw_set_lan_event_domain(vi, 9); }},
      {"set_alarm", [](ViSession vi) { return kvxhw_set_alarm(vi, 1700000100.0, 0.25, 1.0, 2); }},
      {"set_trig_lan_eventID", [](ViSession vi) { return kvxhw_set_trig_lan_eventID(vi, 1, "GO"); }},
      {"set_lan_eventlog_enabled", [](ViSession vi) { return kvxhw_set_lan_eventlog_enabled(vi, 1); }},
      {"clear_lan_eventlog", [](ViSession vi) { return kvxhw_clear_lan_eventlog(vi); }},
      {"init_imm", [](ViSession vi) { return kvxhw_init_imm(vi); }},
  };
}

// Everything the changing calls touch, as one text, to see that a refused
// call changed nothing.
std::string Snapshot(ViSession vi) {
  std::string out;
  // The trailing space keeps one value from running into the next name.
  auto add = [&](const char* name, long long v) { out += std::string(name) + "=" + std::to_string(v) + " "; };
  ViInt32 v = 0, list[51], count = 0;
  ViBoolean flag = 0, flag2 = 0;
  ViInt16 table[51];
  double f[13], g[13], s = 0, frac = 0, period = 0;
  kvxhw_get_vtb_output(vi, &v); add("vtb_out", v);
  kvxhw_get_vtb_wiredor(vi, &v); add("wiredor", v);
  kvxhw_get_dio_output_enable(vi, &v); add("dio_en", v);
  kvxhw_get_dio_limit_event(vi, 3, table); add("table3", table[3]);
  kvxhw_get_dio_limit_event_latch(vi, 3, &flag); add("latch3", flag);
  kvxhw_get_known_bad_channels(vi, list, &count); add("known_bad", count);
  kvxhw_get_user_conversion(vi, KVXHW_CONVERSION_USER0, f, g); add("user0", static_cast<long long>(f[0]));
  kvxhw_self_cal_is_stored(vi, &flag); add("stored", flag);
  kvxhw_get_calibration_running(vi, &flag); add("cal_running", flag);
  kvxhw_get_self_test_running(vi, &flag, &v); add("test_running", flag);
  kvxhw_get_shield_gnd_config(vi, &v); add("shield", v);
  kvxhw_get_lan_event_domain(vi, &v); add("domain", v);
  // Only the alarm's whole seconds enter the text; its fraction, period and count do not.
  kvxhw_get_alarm(vi, &s, &frac, &period, &v); add("alarm", static_cast<long long>(s));
  kvxhw_get_lan_eventlog_enabled(vi, &flag); add("log", flag);
  kvxhw_get_lan_eventlog_count(vi, &v); add("log_count", v);
  kvxhw_get_fifo_count(vi, &v); add("fifo", v);
  kvxhw_check_lock(vi, &flag, &flag2); add("locked", flag);
  char id[32] = "";
  // LAN source 1 is the one that the set_trig_lan_eventID row writes, so id1 becomes GO once that
  // call is let through.
  kvxhw_get_trig_lan_eventID(vi, 1, sizeof id, id);
  return out + "id1=" + id;
}

TEST_F(HostLockTest, TheOtherSessionIsRefusedEveryChangeAndChangesNothing) {
  ASSERT_EQ(0, kvxhw_set_lan_eventlog_enabled(holder_, 1));
  ASSERT_EQ(0, kvxhw_emu_lan_event(rsrc(), 0, "X"));  // something to clear
  // The log holds one entry now, so a clear that got through would show as log_count=0 instead of
  // 1.
  const std::string before = Snapshot(vi_);
  for (const Changing& c : ChangingCalls()) {
    EXPECT_EQ(KVXHW_ERROR_LOCKED, c.call(vi_)) << c.name;
    // Comparing after each call, and not once at the end, makes the printed name that of the call
    // which left the mark.
    EXPECT_EQ(before, Snapshot(vi_)) << c.name;
  }
  ViInt32 code = 0;
  char text[KVXHW_TEXT_BUFFER_SIZE];
  // Unlike an injected failure, a refusal by the lock is also queued as an error, and the refused
  // session can read it.
  ASSERT_EQ(0, kvxhw_error_query(vi_, &code, text));
  EXPECT_EQ(KVXHW_ERROR_LOCKED, code);
  EXPECT_STREQ("Instrument locked by another session.", text);
  // Opening with a reset would change the instrument as well.
  ViSession third = 0;
  EXPECT_EQ(KVXHW_ERROR_LOCKED, kvxhw_init(rsrc(), 0, 1, &third));
  EXPECT_EQ(0u, third);

  // The holder makes the same calls.
  for (const Changing& c : ChangingCalls()) {
    ViStatus st = c.call(holder_);
    // A call may still fail for a reason of its own; only the two lock statuses count as wrong
    // here.
    EXPECT_TRUE(st != KVXHW_ERROR_LOCKED && st != KVXHW_ERROR_NOT_LOCK_OWNER) << c.name << " " << st;
    // Ends the acquisition that init_imm starts, so that the next row does not meet a running one.
    ASSERT_EQ(0, kvxhw_abort(holder_));
    ASSERT_EQ(0, kvxhw_emu_advance(rsrc(), 60));  // whatever started completes
  }
  // Gives the first loop its weight: had the calls no visible effect, equal snapshots would prove
  // nothing.
  EXPECT_NE(before, Snapshot(vi_));
}

TEST_F(HostLockTest, BothSessionsSeeTheLockAndOnlyTheHolderUnlocks) {
  struct View {
    ViSession vi;
    ViBoolean mine;
  };
  for (View v : {View{vi_, 0}, View{holder_, 1}}) {
    // 9 is neither flag value, so an output that was left unwritten fails the checks.
    ViBoolean locked = 9, mine = 9;
    ASSERT_EQ(0, kvxhw_check_lock(v.vi, &locked, &mine));
    EXPECT_EQ(1, locked);
    EXPECT_EQ(v.mine, mine);
  }
  EXPECT_EQ(KVXHW_ERROR_LOCKED, kvxhw_lock(vi_));
  EXPECT_EQ(KVXHW_ERROR_NOT_LOCK_OWNER, kvxhw_unlock(vi_));
  ASSERT_EQ(0, kvxhw_lock(holder_));  // again: still the holder's
  // One unlock undoes both locks: they are not counted, and vi_ gets the lock straight away.
  ASSERT_EQ(0, kvxhw_unlock(holder_));
  ASSERT_EQ(0, kvxhw_lock(vi_));
  // The roles are now swapped, and the former holder is refused like any other session.
  EXPECT_EQ(KVXHW_ERROR_LOCKED, kvxhw_set_vtb_output(holder_, 1));
  // A reset by the holder keeps the lock.
  ASSERT_EQ(0, kvxhw_reset(vi_));
  ViBoolean locked = 0, mine = 0;
  // Asked through holder_, which gave the lock up, so 1 means that the other session still has it.
  ASSERT_EQ(0, kvxhw_check_lock(holder_, &locked, &mine));
  EXPECT_EQ(1, locked);
}

}  // namespace
}  // namespace kvx::emu::test
