// Sessions, resources, statuses and texts, identity, reset.
#include <dlfcn.h>

#include <set>
#include <string>

#include "emu_fixture.h"

namespace kvx::emu::test {
namespace {

// Table-driven: each row is opened once, and an accepted one is closed at once, so no row depends
// on a session left by another. Together the rows allow any letter case, a missing or numeric
// board number and one optional device name.
TEST(Resources, DescriptorsNameInstrumentsOrAreRefused) {
  // These plain tests do not use the fixture, so they reset the emulator themselves at both ends.
  kvxhw_emu_reset();
  struct Case {
    const char* descriptor;
    bool accepted;
  } cases[] = {
      {"TCPIP0::192.168.1.5::INSTR", true},     {"tcpip::scanner-7.lab::instr", true},
      {"TCPIP3::host::inst1::INSTR", true},     {"TCPIP::host::hislip0::INSTR", true},
      {"GPIB0::12::INSTR", false},              {"TCPIP0::host::SOCKET", false},
      {"TCPIP0::::INSTR", false},               {"TCPIP0::ho st::INSTR", false},
      {"TCPIPx::host::INSTR", false},           {"TCPIP0::host::a::b::INSTR", false},
      {"", false},                              {"ASRL1::INSTR", false},
  };
  for (const Case& c : cases) {
    // 77 is a marker. A refused init has to overwrite it with 0, so an output left untouched fails
    // the check in the else branch.
    ViSession vi = 77;
    ViStatus st = kvxhw_init(c.descriptor, 0, 0, &vi);
    if (c.accepted) {
      EXPECT_EQ(0, st) << c.descriptor;
      EXPECT_NE(0u, vi);
      // Not being 0 would hold for the marker 77 as well; a close that succeeds shows that a real
      // handle was written.
      EXPECT_EQ(0, kvxhw_close(vi));
    } else {
      EXPECT_EQ(KVXHW_ERROR_RESOURCE_NOT_FOUND, st) << c.descriptor;
      EXPECT_EQ(0u, vi);
    }
  }
  // With both pointers null, the descriptor is the one reported, so it is checked before the
  // output pointer. A good descriptor with a null output gives KVXHW_ERROR_NULL_POINTER instead,
  // as the session test below expects.
  EXPECT_EQ(KVXHW_ERROR_RESOURCE_NOT_FOUND, kvxhw_init(nullptr, 0, 0, nullptr));
  kvxhw_emu_reset();
}

// The scan list serves as a tracer: it is changed through one handle and read through the others.
// The first two descriptors differ in letter case, board number and the explicit inst0, yet must
// lead to the same settings.
TEST(Resources, SpellingsOfOneDescriptorShareOneInstrument) {
  kvxhw_emu_reset();
  ViSession a = 0, b = 0, c = 0;
  ASSERT_EQ(0, kvxhw_init("TCPIP0::Bench-1::INSTR", 0, 0, &a));
  ASSERT_EQ(0, kvxhw_init("tcpip::bench-1::inst0::instr", 0, 0, &b));
  ASSERT_EQ(0, kvxhw_init("TCPIP0::bench-2::INSTR", 0, 0, &c));
  // Sharing an instrument does not mean sharing a handle: each init hands out its own.
  EXPECT_TRUE(a != b && b != c && a != c);
  ViInt32 one = 1;
  ASSERT_EQ(0, kvxhw_set_scanlist(a, &one, 1));
  ViInt32 list[51], count = 0;
  ASSERT_EQ(0, kvxhw_get_scanlist(b, list, &count));
  EXPECT_EQ(1, count);
  ASSERT_EQ(0, kvxhw_get_scanlist(c, list, &count));
  // The third descriptor names another host, so its list still has the 48 power-on entries and not
  // the single one set through a.
  EXPECT_EQ(48, count);
  kvxhw_emu_reset();
}

TEST_F(EmuTest, HandleZeroClosedOrUnknownIsAnInvalidSession) {
  ViInt32 count = 0;
  EXPECT_EQ(KVXHW_ERROR_INVALID_SESSION, kvxhw_get_channel_count(0, &count));
  // An offset this far from the fixture's handle stands for a handle that was not given out in
  // this test.
  EXPECT_EQ(KVXHW_ERROR_INVALID_SESSION, kvxhw_get_channel_count(vi_ + 1000, &count));
  ASSERT_EQ(0, kvxhw_close(vi_));
  // Of the three refused calls, this is the one the instrument's log counts. Handle 0 and the
  // unknown handle lead to no instrument, which is why the count expected below is 1 and not 3.
  EXPECT_EQ(KVXHW_ERROR_INVALID_SESSION, kvxhw_get_channel_count(vi_, &count));
  EXPECT_EQ(KVXHW_ERROR_INVALID_SESSION, kvxhw_close(vi_));
  // Calls with the closed handle are still logged on its instrument.
  EXPECT_EQ(1, kvxhw_emu_call_count(rsrc(), "kvxhw_get_channel_count"));
  ViSession again = 0;
  ASSERT_EQ(0, kvxhw_init(rsrc(), 0, 0, &again));
  EXPECT_NE(vi_, again);  // handles are not reused
  // The descriptor is valid here, so the null output pointer is the sole reason for the refusal.
  EXPECT_EQ(KVXHW_ERROR_NULL_POINTER, kvxhw_init(rsrc(), 0, 0, nullptr));
}

// Two sets find duplicates: insert().second is false when a code or a text was seen before. A new
// status code has to be added to this array by hand to be covered.
TEST(Statuses, EveryCodeHasItsOwnText) {
  ViStatus codes[] = {
      KVXHW_SUCCESS, KVXHW_WARN_ID_QUERY_NOT_SUPPORTED, KVXHW_WARN_RESET_NOT_SUPPORTED,
      KVXHW_WARN_SELF_TEST_NOT_SUPPORTED, KVXHW_WARN_ERROR_QUERY_NOT_SUPPORTED, KVXHW_WARN_REVISION_QUERY_NOT_SUPPORTED,
      KVXHW_ERROR_INVALID_SESSION, KVXHW_ERROR_RESOURCE_NOT_FOUND, KVXHW_ERROR_NULL_POINTER, KVXHW_ERROR_INVALID_CHANNEL,
      KVXHW_ERROR_INVALID_COUNT, KVXHW_ERROR_BUFFER_TOO_SMALL, KVXHW_ERROR_INVALID_CONVERSION,
      KVXHW_ERROR_CONVERSION_NOT_SUPPORTED, KVXHW_ERROR_INVALID_FILTER, KVXHW_ERROR_INVALID_LIMITS,
      KVXHW_ERROR_RANGE_NOT_SUPPORTED, KVXHW_ERROR_INVALID_RANGE, KVXHW_ERROR_INVALID_VALUE, KVXHW_ERROR_SCANLIST_EMPTY,
      KVXHW_ERROR_SCANLIST_DUPLICATE, KVXHW_ERROR_SCANLIST_KNOWN_BAD, KVXHW_ERROR_ACQUISITION_ACTIVE,
      KVXHW_ERROR_INVALID_POLYNOMIAL, KVXHW_ERROR_ARM_COUNT, KVXHW_ERROR_INVALID_MASK, KVXHW_ERROR_INVALID_LINE,
      KVXHW_ERROR_INVALID_LAN, KVXHW_ERROR_EVENT_ID_TOO_LONG, KVXHW_ERROR_FILTER_TOO_LONG, KVXHW_ERROR_INVALID_ALARM,
      KVXHW_ERROR_INVALID_OVERFLOW_MODE, KVXHW_ERROR_LOCKED, KVXHW_ERROR_NOT_LOCK_OWNER, KVXHW_ERROR_INVALID_DOMAIN,
      KVXHW_ERROR_NOT_SUPPORTED, KVXHW_ERROR_INVALID_SHIELD_GND, KVXHW_ERROR_INVALID_TIMEOUT,
      KVXHW_ERROR_SELFCAL_RUNNING, KVXHW_ERROR_NO_STORED_CAL, KVXHW_ERROR_NO_CAL_DATA, KVXHW_ERROR_INVALID_CAL_FILE,
      KVXHW_ERROR_SELF_TEST_RUNNING, KVXHW_ERROR_UNKNOWN_PROPERTY, KVXHW_ERROR_INVALID_PROPERTY_VALUE,
      KVXHW_ERROR_UNKNOWN_FUNCTION, KVXHW_ERROR_CLOCK_NOT_VIRTUAL, KVXHW_ERROR_INTERNAL, KVXHW_ERROR_ALLOC,
      KVXHW_ERROR_QUEUE_EMPTY, KVXHW_ERROR_TIMER_INTERVAL, KVXHW_ERROR_TRIGGER_COUNT, KVXHW_ERROR_TRIGGER_DELAY,
      KVXHW_ERROR_ARM_DELAY, KVXHW_ERROR_SELFCAL_WARMUP};
  std::set<ViStatus> seen_codes;
  std::set<std::string> seen_texts;
  for (ViStatus code : codes) {
    // If a call reported success without writing, the text would stay "x" and the second such code
    // would fail as a duplicate.
    char text[KVXHW_TEXT_BUFFER_SIZE] = "x";
    // Texts come with any handle, even 0: they are wanted after failures.
    ASSERT_EQ(0, kvxhw_error_message(0, code, text));
    EXPECT_TRUE(seen_codes.insert(code).second) << std::hex << code;
    EXPECT_TRUE(seen_texts.insert(text).second) << text;
    // The fallback text contains the code itself, so it differs from code to code and would pass
    // the uniqueness check. This search is what catches a code that has no text of its own.
    EXPECT_EQ(std::string::npos, std::string(text).find("Unknown status")) << std::hex << code;
  }
  char text[KVXHW_TEXT_BUFFER_SIZE];
  // The constant has its top bit set, hence the cast to the status type. The fallback must still
  // print it as eight upper-case hex digits without a sign.
  ASSERT_EQ(0, kvxhw_error_message(0, static_cast<ViStatus>(0xBFFC0ABC), text));
  EXPECT_STREQ("Unknown status code 0xBFFC0ABC.", text);
  EXPECT_EQ(KVXHW_ERROR_NULL_POINTER, kvxhw_error_message(0, 0, nullptr));
}

TEST_F(EmuTest, ErrorQueueReportsFailuresOldestFirst) {
  ViInt32 code = 1;
  char text[KVXHW_TEXT_BUFFER_SIZE];
  // An empty queue is reported by status alone. This failure must not be queued itself, or the
  // first query further down would return it in place of the channel error.
  EXPECT_EQ(KVXHW_ERROR_QUEUE_EMPTY, kvxhw_error_query(vi_, &code, text));
  ViInt32 bad = 99;
  // Two calls fail for different reasons, so the order in which their codes come back can be told
  // apart.
  EXPECT_EQ(KVXHW_ERROR_INVALID_CHANNEL, kvxhw_set_scanlist(vi_, &bad, 1));
  EXPECT_EQ(KVXHW_ERROR_TRIGGER_COUNT, kvxhw_set_trigger_count(vi_, 0));
  ASSERT_EQ(0, kvxhw_error_query(vi_, &code, text));
  EXPECT_EQ(KVXHW_ERROR_INVALID_CHANNEL, code);
  // The queue's text is compared with what kvxhw_error_message gives for the same code, so the
  // wording is not repeated here.
  char expected[KVXHW_TEXT_BUFFER_SIZE];
  kvxhw_error_message(vi_, code, expected);
  EXPECT_STREQ(expected, text);
  ASSERT_EQ(0, kvxhw_error_query(vi_, &code, text));
  EXPECT_EQ(KVXHW_ERROR_TRIGGER_COUNT, code);
  // Each successful query removed its entry: two failures, two reads, then empty again.
  EXPECT_EQ(KVXHW_ERROR_QUEUE_EMPTY, kvxhw_error_query(vi_, &code, text));
}

TEST_F(EmuTest, IdentityComesFromTheControlApi) {
  char a[KVXHW_TEXT_BUFFER_SIZE], b[KVXHW_TEXT_BUFFER_SIZE];
  // Until set, the serial number is the instrument's own: "KX" and six
  // digits, the same through every spelling of its descriptor.
  ViSession same = 0, other = 0;
  ASSERT_EQ(0, kvxhw_init("tcpip0::EMU-TEST::inst0::instr", 0, 0, &same));
  ASSERT_EQ(0, kvxhw_init("TCPIP::other-bench::INSTR", 0, 0, &other));
  ASSERT_EQ(0, kvxhw_get_serialNumber(vi_, a));
  std::string serial = a;
  // Eight characters are the two letters plus six digits. The digit search starts at index 2 and
  // returns npos when it finds nothing else, so "KX012345" would pass and "KX01234A" would not.
  EXPECT_TRUE(serial.size() == 8 && serial.rfind("KX", 0) == 0 &&
              serial.find_first_not_of("0123456789", 2) == std::string::npos)
      << serial;
  ASSERT_EQ(0, kvxhw_get_serialNumber(same, b));
  EXPECT_STREQ(a, b);
  ASSERT_EQ(0, kvxhw_get_serialNumber(other, b));
  EXPECT_STRNE(a, b);
  ASSERT_EQ(0, kvxhw_get_model(vi_, sizeof a, a));
  EXPECT_STREQ("QM-1", a);
  // Identity is changed while the session is open, and the reads that follow must show the new
  // values without a new init.
  Set("model", "QN-2");
  Set("firmware", "4.0.7");
  Set("serial", "SN-42");
  ASSERT_EQ(0, kvxhw_get_model(vi_, sizeof a, a));
  EXPECT_STREQ("QN-2", a);
  ASSERT_EQ(0, kvxhw_revision_query(vi_, a, b));
  // The first text is not set by this test, so it only has to be non-empty; the second is the
  // firmware set above.
  EXPECT_STRNE("", a);
  EXPECT_STREQ("4.0.7", b);
  ASSERT_EQ(0, kvxhw_get_serialNumber(vi_, a));
  EXPECT_STREQ("SN-42", a);
  // "QN-2" needs five bytes with its terminator, so four are too few. The old "abc" must then give
  // way to an empty string, neither kept nor replaced by a cut-off name.
  char small[4] = "abc";
  EXPECT_EQ(KVXHW_ERROR_BUFFER_TOO_SMALL, kvxhw_get_model(vi_, 4, small));
  EXPECT_STREQ("", small);
  // The smallest size that fits: four characters and the terminator.
  char exact[5];
  EXPECT_EQ(0, kvxhw_get_model(vi_, sizeof exact, exact));
  EXPECT_STREQ("QN-2", exact);
}

// Every setting is first moved away from its power-on value, since a reset that did nothing would
// otherwise pass. The four FIFO flags are set to 1, 1, 0, 0, the exact opposite of the 0, 0, 1, 1
// expected afterwards.
TEST_F(EmuTest, ResetRestoresPowerOnSettings) {
  ViInt32 two[] = {2, 3};
  ASSERT_EQ(0, kvxhw_set_scanlist(vi_, two, 2));
  ASSERT_EQ(0, kvxhw_set_trigger_count(vi_, 9));
  ASSERT_EQ(0, kvxhw_set_filt_freq(vi_, two, 2, 1000.0));
  ASSERT_EQ(0, kvxhw_set_fifo_config(vi_, 1, 1, 0, 0));
  ASSERT_EQ(0, kvxhw_reset(vi_));
  ViInt32 list[51], count = 0, trig = 0;
  double hz = 0;
  ViBoolean cjc, ts, celsius, blocking;
  ASSERT_EQ(0, kvxhw_get_scanlist(vi_, list, &count));
  EXPECT_EQ(48, count);
  ASSERT_EQ(0, kvxhw_get_trigger_count(vi_, &trig));
  EXPECT_EQ(1, trig);
  // Channel 2 is one of the two whose filter was set to 1000 Hz, so reading 4 shows that it was
  // restored.
  ASSERT_EQ(0, kvxhw_get_filt_freq(vi_, 2, &hz));
  EXPECT_EQ(4.0, hz);
  ASSERT_EQ(0, kvxhw_get_fifo_config(vi_, &cjc, &ts, &celsius, &blocking));
  EXPECT_EQ(0, cjc);
  EXPECT_EQ(0, ts);
  EXPECT_EQ(1, celsius);
  EXPECT_EQ(1, blocking);
  // init with reset does the same.
  ASSERT_EQ(0, kvxhw_set_trigger_count(vi_, 9));
  ViSession other = 0;
  // The reset is requested through a second session but checked through vi_, which shows that it
  // acts on the shared instrument and not just on the new handle.
  ASSERT_EQ(0, kvxhw_init(rsrc(), 1, 1, &other));
  ASSERT_EQ(0, kvxhw_get_trigger_count(vi_, &trig));
  EXPECT_EQ(1, trig);
}

TEST(Exports, EveryLibraryFunctionIsExported) {
  // The driver links them by name; a missing one would only show at load.
  // The library as it was loaded, whatever its file is named (a versioned
  // name, a build with other search paths).
  Dl_info info{};
  // dladdr returns 0 on failure; otherwise it fills in the path of the loaded object that contains
  // kvxhw_init.
  ASSERT_NE(0, dladdr(reinterpret_cast<void*>(&kvxhw_init), &info));
  // RTLD_NOLOAD gives a handle only if that object is already in the process, so no second copy
  // can be loaded and examined by mistake. The handle adds a reference, which dlclose gives back.
  void* lib = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(nullptr, lib) << info.dli_fname;
  // Each KVXHW_NAME(n) entry in the included list becomes the string "n" followed by a comma, so
  // the array follows that list.
  const char* names[] = {
#define KVXHW_NAME(n) #n,
#include "kvxhw_names.inc"
#undef KVXHW_NAME
  };
  // A name dropped from the list would simply go unchecked by the loop; the fixed total exposes
  // that. It has to be changed whenever the list grows or shrinks.
  EXPECT_EQ(142u, sizeof names / sizeof names[0]);
  for (const char* name : names) EXPECT_NE(nullptr, dlsym(lib, name)) << name;
  dlclose(lib);
}

}  // namespace
}  // namespace kvx::emu::test
