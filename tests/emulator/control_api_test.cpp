// The control API: properties, injected failures, the call log, the clock.
#include <string>

#include "emu_fixture.h"

namespace kvx::emu::test {
namespace {

// Exercises the calls that steer the emulated instrument and checks each against what the ordinary
// driver calls then report. The fixture tests set a property, arm a failure or make a call on one
// shared instrument, and read the effect back through getters, the error queue or the log text.
// ControlClock does without the fixture, because it has to begin on the default real clock. Order
// matters within a test: armed failures, call counts and log entries build up on the instrument
// until they are used up, cleared or reset.
TEST_F(EmuTest, PropertiesAreCheckedAndARefusalChangesNothing) {
  // Refusals come in two kinds: an unknown key, and a known key with an unusable value. Channel
  // suffixes run from 0 to 47 without leading zeros, so temperature.48 and temperature.07 are
  // unknown keys and not bad values.
  struct Case {
    const char* key;
    const char* value;
    ViStatus expected;
  } cases[] = {
      {"model", "QN-1", 0},
      {"model", "", KVXHW_ERROR_INVALID_PROPERTY_VALUE},
      {"firmware", "9.9\n", KVXHW_ERROR_INVALID_PROPERTY_VALUE},
      {"uptime_s", "-1", KVXHW_ERROR_INVALID_PROPERTY_VALUE},
      {"seed", "12x", KVXHW_ERROR_INVALID_PROPERTY_VALUE},
      {"clock", "fast", KVXHW_ERROR_INVALID_PROPERTY_VALUE},
      {"scan_rate_hz", "0", KVXHW_ERROR_INVALID_PROPERTY_VALUE},
      {"scan_rate_hz", "100000", 0},
      {"temperature.47", "auto", 0},
      {"temperature.48", "20", KVXHW_ERROR_UNKNOWN_PROPERTY},
      {"temperature.07", "20", KVXHW_ERROR_UNKNOWN_PROPERTY},
      {"temperature.3", "hot", KVXHW_ERROR_INVALID_PROPERTY_VALUE},
      {"wired.3", "Q", KVXHW_ERROR_INVALID_PROPERTY_VALUE},
      {"wired.3", "t", 0},
      {"cjc_temperature", "nan", KVXHW_ERROR_INVALID_PROPERTY_VALUE},
      {"open.2", "yes", KVXHW_ERROR_INVALID_PROPERTY_VALUE},
      {"selfcal_fail.2", "1", 0},
      {"vtb_input", "256", KVXHW_ERROR_INVALID_PROPERTY_VALUE},
      {"colour", "red", KVXHW_ERROR_UNKNOWN_PROPERTY},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, kvxhw_emu_set(rsrc(), c.key, c.value)) << c.key << "=" << c.value;
  }
  char model[64];
  // The table sets QN-1 first and then tries an empty model, so reading QN-1 here shows that the
  // refusal kept the earlier value.
  ASSERT_EQ(0, kvxhw_get_model(vi_, sizeof model, model));
  EXPECT_STREQ("QN-1", model);
  EXPECT_EQ(KVXHW_ERROR_RESOURCE_NOT_FOUND, kvxhw_emu_set("GPIB0::1::INSTR", "model", "QM-2"));
  // A null key counts as unknown and a null value as invalid; neither gives the null pointer
  // status.
  EXPECT_EQ(KVXHW_ERROR_UNKNOWN_PROPERTY, kvxhw_emu_set(rsrc(), nullptr, "1"));
  EXPECT_EQ(KVXHW_ERROR_INVALID_PROPERTY_VALUE, kvxhw_emu_set(rsrc(), "model", nullptr));
}

TEST_F(EmuTest, InjectedFailuresReturnTheStatusAndChangeNothing) {
  const ViStatus kBoom = static_cast<ViStatus>(0xBFFC0ABC);
  // The last argument is how many calls fail. With 2, the calls with 5 and 6 are refused and the
  // one with 7 goes through.
  ASSERT_EQ(0, kvxhw_emu_fail(rsrc(), "kvxhw_set_trigger_count", kBoom, 2));
  EXPECT_EQ(kBoom, kvxhw_set_trigger_count(vi_, 5));
  EXPECT_EQ(kBoom, kvxhw_set_trigger_count(vi_, 6));
  ViInt32 count = 0;
  ASSERT_EQ(0, kvxhw_get_trigger_count(vi_, &count));
  // Still the default of 1, so the failed calls stopped before storing 5 or 6.
  EXPECT_EQ(1, count);
  ASSERT_EQ(0, kvxhw_set_trigger_count(vi_, 7));
  // Failed calls are counted too: 5, 6 and 7 make three.
  EXPECT_EQ(3, kvxhw_emu_call_count(rsrc(), "kvxhw_set_trigger_count"));
  ViInt32 code = 0;
  char text[KVXHW_TEXT_BUFFER_SIZE];
  EXPECT_EQ(KVXHW_ERROR_QUEUE_EMPTY, kvxhw_error_query(vi_, &code, text));  // not the instrument's own errors

  // Warnings too, and until called off.
  ASSERT_EQ(0, kvxhw_emu_fail(rsrc(), "kvxhw_error_query", KVXHW_WARN_ERROR_QUERY_NOT_SUPPORTED, -1));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(KVXHW_WARN_ERROR_QUERY_NOT_SUPPORTED, kvxhw_error_query(vi_, &code, text));
  // A count of 0 removes the failure that -1 had armed without a limit.
  ASSERT_EQ(0, kvxhw_emu_fail(rsrc(), "kvxhw_error_query", 0, 0));
  EXPECT_EQ(KVXHW_ERROR_QUEUE_EMPTY, kvxhw_error_query(vi_, &code, text));

  // Opening can be made to fail too.
  ASSERT_EQ(0, kvxhw_emu_fail(rsrc(), "kvxhw_init", KVXHW_ERROR_ALLOC, 1));
  // Starts at 5, so that the 0 checked below must have been written by the failing call.
  ViSession other = 5;
  EXPECT_EQ(KVXHW_ERROR_ALLOC, kvxhw_init(rsrc(), 0, 0, &other));
  EXPECT_EQ(0u, other);

  // One call in the middle: the first two pass, the third fails, then all pass.
  ASSERT_EQ(0, kvxhw_emu_fail_after(rsrc(), "kvxhw_set_trigger_count", 2, kBoom, 1));
  EXPECT_EQ(0, kvxhw_set_trigger_count(vi_, 8));
  EXPECT_EQ(0, kvxhw_set_trigger_count(vi_, 9));
  EXPECT_EQ(kBoom, kvxhw_set_trigger_count(vi_, 10));
  EXPECT_EQ(0, kvxhw_set_trigger_count(vi_, 11));
  ASSERT_EQ(0, kvxhw_get_trigger_count(vi_, &count));
  EXPECT_EQ(11, count);

  EXPECT_EQ(KVXHW_ERROR_UNKNOWN_FUNCTION, kvxhw_emu_fail(rsrc(), "kvxhw_frobnicate", kBoom, 1));
  // Of the negative counts -1 has a meaning of its own, but -2 is refused, as is a negative number
  // of calls to skip.
  EXPECT_EQ(KVXHW_ERROR_INVALID_VALUE, kvxhw_emu_fail(rsrc(), "kvxhw_abort", kBoom, -2));
  EXPECT_EQ(KVXHW_ERROR_INVALID_VALUE, kvxhw_emu_fail_after(rsrc(), "kvxhw_abort", -1, kBoom, 1));
  EXPECT_EQ(KVXHW_ERROR_RESOURCE_NOT_FOUND, kvxhw_emu_fail("nowhere", "kvxhw_abort", kBoom, 1));
}

TEST_F(EmuTest, CallLogShowsInputArgumentsAndCountsEveryCall) {
  // The fixture's own kvxhw_init is in the log by now; without this the expected text would have
  // to start with it.
  kvxhw_emu_clear_log(rsrc());
  ViInt32 list[] = {3, 1};
  ASSERT_EQ(0, kvxhw_set_scanlist(vi_, list, 2));
  ASSERT_EQ(0, kvxhw_set_filt_freq(vi_, list, 2, 1000.0));
  // Refused by the instrument, yet it appears in the log and in the count of 2 below.
  EXPECT_EQ(KVXHW_ERROR_INVALID_FILTER, kvxhw_set_filt_freq(vi_, list, 1, 0.1));
  ASSERT_EQ(0, kvxhw_set_arm_lan_eventID(vi_, 2, "a\"b"));
  ViUInt16 masks[4] = {1, 2, 3, 4}, none[4] = {0, 0, 0, 0};
  ASSERT_EQ(0, kvxhw_set_trigger_sourceEx(vi_, masks, none, none, 0, 1, 0));
  char model[64];
  ASSERT_EQ(0, kvxhw_get_model(vi_, 64, model));
  ViInt32 count = 0;
  EXPECT_EQ(KVXHW_ERROR_INVALID_SESSION, kvxhw_get_fifo_count(0, &count));  // no instrument: not logged
  ViSession other = 0;
  // Other letter case reaches the same instrument, and the log keeps the caller's spelling.
  ASSERT_EQ(0, kvxhw_init("tcpip0::EMU-TEST::instr", 0, 1, &other));

  // Output pointers leave no trace in the text, and arrays are shown only up to the count passed,
  // hence [3] for the second filter call. Doubles are printed with up to 17 significant digits,
  // enough to read back the same value: 0.1 becomes 0.10000000000000001, while 1000 stays short.
  EXPECT_EQ(
      "kvxhw_set_scanlist [3,1] 2\n"
      "kvxhw_set_filt_freq [3,1] 2 1000\n"
      "kvxhw_set_filt_freq [3] 1 0.10000000000000001\n"
      "kvxhw_set_arm_lan_eventID 2 \"a\\\"b\"\n"
      "kvxhw_set_trigger_sourceEx [1,2,3,4] [0,0,0,0] [0,0,0,0] 0 1 0\n"
      "kvxhw_get_model 64\n"
      "kvxhw_init \"tcpip0::EMU-TEST::instr\" 0 1\n",
      CallLog(resource_));
  EXPECT_EQ(7, kvxhw_emu_call_count(rsrc(), "*"));
  EXPECT_EQ(2, kvxhw_emu_call_count(rsrc(), "kvxhw_set_filt_freq"));
  EXPECT_EQ(0, kvxhw_emu_call_count(rsrc(), "kvxhw_abort"));
  // Only a complete function name is known. -1 tells an unknown name from a known one that was not
  // called, which gives 0.
  EXPECT_EQ(-1, kvxhw_emu_call_count(rsrc(), "abort"));
  EXPECT_EQ(-1, kvxhw_emu_call_count("GPIB0::1::INSTR", "*"));

  // The size needed comes back; a short buffer is filled and terminated.
  int needed = kvxhw_emu_call_log(rsrc(), nullptr, 0);
  // The extra one is the terminating null.
  EXPECT_EQ(static_cast<int>(CallLog(resource_).size()) + 1, needed);
  char small[10];
  EXPECT_EQ(needed, kvxhw_emu_call_log(rsrc(), small, sizeof small));
  // Ten bytes hold nine characters and the terminator.
  EXPECT_STREQ("kvxhw_set", small);
  // A null buffer is accepted for the size query only, that is with size 0.
  EXPECT_EQ(-1, kvxhw_emu_call_log(rsrc(), nullptr, 5));

  kvxhw_emu_clear_log(rsrc());
  EXPECT_EQ(0, kvxhw_emu_call_count(rsrc(), "*"));
  EXPECT_EQ("", CallLog(resource_));
}

TEST(ControlClock, AdvanceNeedsTheVirtualClockAndItCannotJumpUnderAnAcquisition) {
  kvxhw_emu_reset();
  const char* r = "TCPIP0::clock-test::INSTR";
  ViSession vi = 0;
  ASSERT_EQ(0, kvxhw_init(r, 0, 0, &vi));
  EXPECT_EQ(KVXHW_ERROR_CLOCK_NOT_VIRTUAL, kvxhw_emu_advance(r, 1.0));
  // Endless triggering keeps the acquisition active until the abort, so the clock change below is
  // sure to meet a running one.
  ASSERT_EQ(0, kvxhw_set_trigger_infinite(vi, 1));
  ASSERT_EQ(0, kvxhw_init_imm(vi));
  EXPECT_EQ(KVXHW_ERROR_ACQUISITION_ACTIVE, kvxhw_emu_set(r, "clock", "virtual"));
  ASSERT_EQ(0, kvxhw_abort(vi));
  ASSERT_EQ(0, kvxhw_emu_set(r, "clock", "virtual"));
  EXPECT_EQ(KVXHW_ERROR_INVALID_VALUE, kvxhw_emu_advance(r, -1.0));
  // NaN compares false with everything, so a plain test for negative values would let it pass; it
  // needs refusing separately.
  EXPECT_EQ(KVXHW_ERROR_INVALID_VALUE, kvxhw_emu_advance(r, NAN));
  EXPECT_EQ(0, kvxhw_emu_advance(r, 0.5));
  EXPECT_EQ(KVXHW_ERROR_INVALID_LAN, kvxhw_emu_lan_event(r, 8, "x"));
  // The text has 17 characters, one more than an identifier may have.
  EXPECT_EQ(KVXHW_ERROR_EVENT_ID_TOO_LONG, kvxhw_emu_lan_event(r, 0, "seventeen-chars-x"));
  EXPECT_EQ(KVXHW_ERROR_NULL_POINTER, kvxhw_emu_lan_event(r, 0, nullptr));
  kvxhw_emu_reset();
  ViInt32 count = 0;
  EXPECT_EQ(KVXHW_ERROR_INVALID_SESSION, kvxhw_get_trigger_count(vi, &count));  // forgotten
}

}  // namespace
}  // namespace kvx::emu::test
