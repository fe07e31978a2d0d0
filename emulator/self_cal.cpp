/*
 * Simulates self calibration and self test as timed operations that advance only when polled.
 * Start records an interval, Percent reports progress through it, and Update completes the run
 * once its end time has passed. Calibration data exists as factory, current and stored sets; Load
 * and Store copy between the last two. Changes to the calibrated channels go through
 * SetCalibrated, whose version number tells the reading synthesis to discard its cached tangents.
 */
#include "self_cal.h"

#include <cmath>
#include <cstdio>

namespace kvx::emu {
namespace {

// Small, seed-fixed corrections: the "true" errors a calibration measures.
CalData MakeCalData(uint64_t seed, uint64_t run, Nanos t) {
  CalData d;
  for (int ch = 0; ch < KVXHW_CHANNEL_COUNT; ++ch) {
    // Seed, run and channel all enter the hash, so repeating a run number reproduces its
    // corrections and another run gives different ones.
    uint64_t h = seed * 0x9E3779B97F4A7C15ULL ^ (run << 32) ^ static_cast<uint64_t>(ch + 1) * 0xBF58476D1CE4E5B9ULL;
    h ^= h >> 29;
    h *= 0x94D049BB133111EBULL;
    h ^= h >> 32;
    // h % 801 lies in 0 to 800, so the result spans -40.0 to +40.0 in steps of 0.1. The cast to
    // int comes before the subtraction because unsigned arithmetic would wrap below 400.
    d.gain_ppm[ch] = static_cast<double>(static_cast<int>(h % 801) - 400) / 10.0;            // +-40 ppm
    d.offset_uv[ch] = static_cast<double>(static_cast<int>((h >> 16) % 401) - 200) / 100.0;  // +-2 uV
  }
  d.time = t;
  return d;
}

}  // namespace

int PercentBetween(Nanos start, Nanos end, Nanos now) {
  // Testing for an empty interval first avoids a division by zero. Otherwise the result is
  // truncated: 1 s into a 3 s run gives 33.
  if (now >= end || end <= start) return 100;
  if (now <= start) return 0;
  return static_cast<int>(static_cast<double>(now - start) * 100.0 / static_cast<double>(end - start));
}

void SelfCal::PowerOn(uint64_t seed, Nanos now) {
  factory_ = MakeCalData(seed, 0, now - 86400LL * 365 * kNanosPerSecond);
  stored_ = MakeCalData(seed, 1, now - 86400LL * 30 * kNanosPerSecond);
  stored_present_ = true;
  // Runs 0 and 1 are used up by the factory and stored sets, so the first completed calibration
  // becomes run 2.
  runs_ = 1;
  Restart(seed);
}

// Abandons a calibration in progress and falls back to the stored set, or to the factory set if
// none is stored. The stored set and the run counter survive.
void SelfCal::Restart(uint64_t) {
  running_ = false;
  current_ = stored_present_ ? stored_ : factory_;
  current_present_ = true;
  failed_.reset();
  SetCalibrated(std::bitset<KVXHW_CHANNEL_COUNT>().set());
}

void SelfCal::SetCalibrated(const std::bitset<KVXHW_CHANNEL_COUNT>& bits) {
  view_.calibrated = bits;
  ++view_.version;
}

void SelfCal::Update(Nanos now, const std::bitset<KVXHW_CHANNEL_COUNT>& fail, uint64_t seed) {
  // Until the run completes, the previous data and calibrated channels stay in force.
  if (!running_ || now < end_) return;
  running_ = false;
  // Stamped with the planned end rather than now, so a late poll does not shift the calibration's
  // time.
  current_ = MakeCalData(seed, ++runs_, end_);
  current_present_ = true;
  failed_ = fail;
  SetCalibrated(~fail);
}

ViStatus SelfCal::Start(Nanos now, Nanos duration) {
  // running_ stays set past the end time until Update is called, so callers should poll Update
  // before starting again.
  if (running_) return KVXHW_ERROR_SELFCAL_RUNNING;
  running_ = true;
  start_ = now;
  end_ = now + duration;
  return KVXHW_SUCCESS;
}

int SelfCal::Percent(Nanos now) const { return running_ ? PercentBetween(start_, end_, now) : 100; }

ViStatus SelfCal::ClearCurrent() {
  if (running_) return KVXHW_ERROR_SELFCAL_RUNNING;
  current_present_ = false;
  // With no channel calibrated, MakeScan adds the uncalibrated EMF offset to every channel it
  // converts.
  SetCalibrated({});
  return KVXHW_SUCCESS;
}

ViStatus SelfCal::ClearStored() {
  if (running_) return KVXHW_ERROR_SELFCAL_RUNNING;
  if (!stored_present_) return KVXHW_ERROR_NO_STORED_CAL;
  stored_present_ = false;
  return KVXHW_SUCCESS;
}

ViStatus SelfCal::Load() {
  if (running_) return KVXHW_ERROR_SELFCAL_RUNNING;
  if (!stored_present_) return KVXHW_ERROR_NO_STORED_CAL;
  current_ = stored_;
  current_present_ = true;
  failed_.reset();
  SetCalibrated(std::bitset<KVXHW_CHANNEL_COUNT>().set());
  return KVXHW_SUCCESS;
}

ViStatus SelfCal::Store() {
  if (running_) return KVXHW_ERROR_SELFCAL_RUNNING;
  if (!current_present_) return KVXHW_ERROR_NO_CAL_DATA;
  stored_ = current_;
  stored_present_ = true;
  return KVXHW_SUCCESS;
}

ViStatus SelfCal::File(int type, const std::string& model, const std::string& serial, std::string* text) const {
  static const char* kNames[] = {"factory", "self", "stored"};
  if (type < 0 || type > 2) return KVXHW_ERROR_INVALID_CAL_FILE;
  // Both presence checks precede the first write to *text, so a failed call leaves it unchanged.
  if (type == 1 && !current_present_) return KVXHW_ERROR_NO_CAL_DATA;
  if (type == 2 && !stored_present_) return KVXHW_ERROR_NO_STORED_CAL;
  const CalData& d = type == 0 ? factory_ : type == 1 ? current_ : stored_;
  char line[96];
  std::snprintf(line, sizeof line, "KELVIX CAL %s %s %s %lld\nch gain_ppm offset_uV\n", kNames[type], model.c_str(),
                serial.c_str(), static_cast<long long>(d.time / kNanosPerSecond));
  *text = line;
  for (int ch = 0; ch < KVXHW_CHANNEL_COUNT; ++ch) {
    // Failures are tracked for the current set only; factory and stored files list numbers for
    // each channel.
    bool bad = type == 1 && failed_[ch];
    if (bad) {
      std::snprintf(line, sizeof line, "%02d FAIL\n", ch);
    } else {
      // Channel 3 with a gain of 12.5 and an offset of -0.75 is written as "03 +12.5 -0.75".
      std::snprintf(line, sizeof line, "%02d %+.1f %+.2f\n", ch, d.gain_ppm[ch], d.offset_uv[ch]);
    }
    *text += line;
  }
  return KVXHW_SUCCESS;
}

void SelfTest::Outcome(bool fail, ViInt16* result, std::string* message) {
  *result = fail ? 1 : 0;
  *message = fail ? "Self test failed: analog reference out of tolerance." : "Self test passed.";
}

// fail is sampled when the finished run is first polled, not when it starts. The previous result
// and message remain until then.
void SelfTest::Update(Nanos now, bool fail) {
  if (!running_ || now < end_) return;
  running_ = false;
  Outcome(fail, &result_, &message_);
}

ViStatus SelfTest::Start(Nanos now, Nanos duration) {
  if (running_) return KVXHW_ERROR_SELF_TEST_RUNNING;
  running_ = true;
  start_ = now;
  end_ = now + duration;
  return KVXHW_SUCCESS;
}

int SelfTest::Percent(Nanos now) const { return running_ ? PercentBetween(start_, end_, now) : 100; }

}  // namespace kvx::emu
