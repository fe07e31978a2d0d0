// Self-calibration as the driver watches it: under either clock, what a
// failed channel measures afterwards, the calibration files of each kind,
// the long operations that exclude each other, and known-bad channels
// leaving the acquisitions.
#include <chrono>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "emu_fixture.h"

namespace kvx::emu::test {
namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string CalFile(ViSession vi, ViInt32 type) {
  char text[KVXHW_TEXT_BUFFER_SIZE] = "";
  EXPECT_EQ(0, kvxhw_get_calibration_file(vi, type, sizeof text, text)) << type;
  return text;
}

class SelfCalTest : public EmuTest {
 protected:
  void SetUp() override {
    EmuTest::SetUp();
    Set("uptime_s", "7200");  // warmed up
    Set("cjc_temperature", "25");
  }
  // Starts a self-calibration and lets it complete.
  void Calibrate() {
    ViInt32 seconds = 0;
    ASSERT_EQ(0, kvxhw_self_cal_init(vi_, &seconds));
    ASSERT_EQ(0, kvxhw_emu_advance(rsrc(), seconds));
  }
};

// Under the host's clock a calibration also takes its time: it runs right
// after the start and completes by itself once its duration has passed.
TEST(SelfCalRealClock, RunsForItsDurationAndCompletesOnItsOwn) {
  kvxhw_emu_reset();
  const char* r = "TCPIP::selfcal-real::INSTR";
  ASSERT_EQ(0, kvxhw_emu_set(r, "uptime_s", "7200"));
  ASSERT_EQ(0, kvxhw_emu_set(r, "selfcal_duration_s", "3600"));
  ViSession vi = 0;
  ASSERT_EQ(0, kvxhw_init(r, 0, 0, &vi));
  ViInt32 seconds = 0, percent = -1;
  ViBoolean running = 0;
  ASSERT_EQ(0, kvxhw_self_cal_init(vi, &seconds));
  EXPECT_EQ(3600, seconds);
  ASSERT_EQ(0, kvxhw_get_calibration_running(vi, &running));
  EXPECT_EQ(1, running);
  ASSERT_EQ(0, kvxhw_self_cal_get_status(vi, &percent));
  EXPECT_LT(percent, 100);
  EXPECT_EQ(KVXHW_ERROR_SELFCAL_RUNNING, kvxhw_emu_set(r, "clock", "virtual"));
  ASSERT_EQ(0, kvxhw_reset(vi));  // ends it
  ASSERT_EQ(0, kvxhw_get_calibration_running(vi, &running));
  EXPECT_EQ(0, running);

  ASSERT_EQ(0, kvxhw_emu_set(r, "selfcal_duration_s", "0.001"));
  ASSERT_EQ(0, kvxhw_self_cal_init(vi, &seconds));
  // Wait on the condition itself; the bound only keeps a broken clock from
  // hanging the test.
  auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  do {
    ASSERT_EQ(0, kvxhw_get_calibration_running(vi, &running));
  } while (running != 0 && std::chrono::steady_clock::now() < give_up);
  EXPECT_EQ(0, running);
  ASSERT_EQ(0, kvxhw_self_cal_get_status(vi, &percent));
  EXPECT_EQ(100, percent);
  kvxhw_emu_reset();
}

TEST_F(SelfCalTest, FailedChannelsMeasureUncalibratedUntilStoredDataIsLoaded) {
  Set("selfcal_fail.5", "1");
  Set("temperature.5", "100");
  Set("temperature.6", "100");
  Calibrate();
  ViInt32 failed[51], count = -1;
  ASSERT_EQ(0, kvxhw_get_selfcal_failed_channels(vi_, failed, &count));
  ASSERT_EQ(1, count);
  EXPECT_EQ(5, failed[0]);
  double bad = Measure(5);
  EXPECT_GT(std::fabs(bad - 100.0), 0.1);
  EXPECT_LT(std::fabs(bad - 100.0), 1.0);
  EXPECT_NEAR(100.0, Measure(6), 1e-3);
  // Only the current data carries the failure; the stored copy is whole.
  EXPECT_NE(std::string::npos, CalFile(vi_, 1).find("\n05 FAIL\n"));
  EXPECT_EQ(std::string::npos, CalFile(vi_, 2).find("FAIL"));

  ASSERT_EQ(0, kvxhw_self_cal_load(vi_));
  ASSERT_EQ(0, kvxhw_get_selfcal_failed_channels(vi_, failed, &count));
  EXPECT_EQ(0, count);
  EXPECT_NEAR(100.0, Measure(5), 1e-3);
}

TEST_F(SelfCalTest, CalibrationFilesNameTheirKindAndHoldOneLinePerChannel) {
  Set("model", "QN-1");
  Set("serial", "SN-7");
  const char* kinds[] = {"factory", "self", "stored"};
  for (ViInt32 type : {0, 1, 2}) {
    std::vector<std::string> lines = Lines(CalFile(vi_, type));
    ASSERT_EQ(2u + KVXHW_CHANNEL_COUNT, lines.size()) << type;
    EXPECT_EQ(0u, lines[0].rfind(std::string("KELVIX CAL ") + kinds[type] + " QN-1 SN-7 ", 0)) << lines[0];
    EXPECT_EQ(0u, lines[2].rfind("00 ", 0));
    EXPECT_EQ(0u, lines.back().rfind("47 ", 0));
  }
  // Power-on loads the stored data; the factory data is another set.
  std::vector<std::string> factory = Lines(CalFile(vi_, 0)), stored = Lines(CalFile(vi_, 2));
  std::vector<std::string> loaded = Lines(CalFile(vi_, 1));
  EXPECT_EQ(std::vector<std::string>(stored.begin() + 1, stored.end()),
            std::vector<std::string>(loaded.begin() + 1, loaded.end()));
  EXPECT_NE(std::vector<std::string>(factory.begin() + 2, factory.end()),
            std::vector<std::string>(stored.begin() + 2, stored.end()));

  // A calibration makes new current data, dated when it completed; storing
  // copies it.
  double start = Now();
  Calibrate();
  std::vector<std::string> current = Lines(CalFile(vi_, 1));
  EXPECT_EQ(std::to_string(static_cast<long long>(start) + 30), current[0].substr(current[0].rfind(' ') + 1));
  EXPECT_NE(std::vector<std::string>(current.begin() + 2, current.end()),
            std::vector<std::string>(stored.begin() + 2, stored.end()));
  ASSERT_EQ(0, kvxhw_self_cal_store(vi_));
  stored = Lines(CalFile(vi_, 2));
  EXPECT_EQ(std::vector<std::string>(current.begin() + 1, current.end()),
            std::vector<std::string>(stored.begin() + 1, stored.end()));
}

TEST_F(SelfCalTest, LongOperationsExcludeEachOther) {
  Set("model", "QN-1");  // has a self test
  ViInt32 seconds = 0, force = 0, uptime = 0, bad = 3;
  ViInt16 result = 0;
  char message[KVXHW_TEXT_BUFFER_SIZE];
  struct Attempt {
    const char* name;
    std::function<ViStatus()> call;
  };
  std::vector<Attempt> attempts = {
      {"self_cal_init", [&] { return kvxhw_self_cal_init(vi_, &seconds); }},
      {"self_cal_init_ex", [&] { return kvxhw_self_cal_init_ex(vi_, &force, &uptime); }},
      {"self_test_init", [&] { return kvxhw_self_test_init(vi_); }},
      {"self_test", [&] { return kvxhw_self_test(vi_, &result, message); }},
      {"init_imm", [&] { return kvxhw_init_imm(vi_); }},
  };
  struct Busy {
    const char* what;
    std::function<ViStatus()> start;
    ViStatus refusal;
  } busy[] = {
      {"self-calibration", [&] { return kvxhw_self_cal_init(vi_, &seconds); }, KVXHW_ERROR_SELFCAL_RUNNING},
      {"self test", [&] { return kvxhw_self_test_init(vi_); }, KVXHW_ERROR_SELF_TEST_RUNNING},
      {"acquisition", [&] { return kvxhw_init_imm(vi_); }, KVXHW_ERROR_ACQUISITION_ACTIVE},
  };
  ASSERT_EQ(0, kvxhw_set_trigger_infinite(vi_, 1));
  ASSERT_EQ(0, kvxhw_set_trig_source_timer(vi_, 1.0));
  for (const Busy& b : busy) {
    ASSERT_EQ(0, b.start()) << b.what;
    for (const Attempt& a : attempts) EXPECT_EQ(b.refusal, a.call()) << a.name << " during " << b.what;
    if (b.refusal == KVXHW_ERROR_SELFCAL_RUNNING) {
      for (auto data_call : {kvxhw_self_cal_clear, kvxhw_self_cal_store, kvxhw_self_cal_load}) {
        EXPECT_EQ(b.refusal, data_call(vi_));
      }
    }
    if (b.refusal == KVXHW_ERROR_ACQUISITION_ACTIVE) {
      EXPECT_EQ(b.refusal, kvxhw_mark_channels_as_known_bad(vi_, &bad, 1));
    }
    ASSERT_EQ(0, kvxhw_abort(vi_));
    ASSERT_EQ(0, kvxhw_emu_advance(rsrc(), 60));  // the timed ones complete
  }
  ViInt32 list[51], count = -1;
  ASSERT_EQ(0, kvxhw_get_known_bad_channels(vi_, list, &count));
  EXPECT_EQ(0, count);
}

TEST_F(SelfCalTest, KnownBadChannelsLeaveTheAcquisitionsForGood) {
  Set("temperature.1", "10");
  Set("temperature.3", "30");
  ScanList({1, 2, 3});
  ViInt32 two = 2;
  ASSERT_EQ(0, kvxhw_mark_channels_as_known_bad(vi_, &two, 1));
  ASSERT_EQ(0, kvxhw_init_imm(vi_));
  Scans s = Read(1, 1);
  ASSERT_EQ(1, s.count);
  ASSERT_EQ(2u, s.readings.size());
  EXPECT_NEAR(10.0, s.readings[0], 1e-3);
  EXPECT_NEAR(30.0, s.readings[1], 1e-3);
  ASSERT_EQ(0, kvxhw_emu_advance(rsrc(), 1));

  // With every member marked the list is empty and nothing can start.
  ViInt32 rest[] = {3, 1};
  ASSERT_EQ(0, kvxhw_mark_channels_as_known_bad(vi_, rest, 2));
  ViInt32 list[51], count = -1;
  ASSERT_EQ(0, kvxhw_get_scanlist(vi_, list, &count));
  EXPECT_EQ(0, count);
  EXPECT_EQ(KVXHW_ERROR_SCANLIST_EMPTY, kvxhw_init_imm(vi_));

  // A reset keeps the marks: the power-on list leaves the channels out.
  ASSERT_EQ(0, kvxhw_reset(vi_));
  ASSERT_EQ(0, kvxhw_get_scanlist(vi_, list, &count));
  ASSERT_EQ(45, count);
  EXPECT_EQ((std::vector<ViInt32>{0, 4, 5}), std::vector<ViInt32>(list, list + 3));
}

}  // namespace
}  // namespace kvx::emu::test
