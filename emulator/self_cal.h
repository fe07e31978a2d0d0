// Self-calibration and self test of the instrument. Both take a while: a
// run is started, reports its progress from the clock, and completes the
// first time anyone looks after its end time.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <string>

#include "clock.h"
#include "kvxhw.h"
#include "measurement.h"

namespace kvx::emu {

// Per-channel corrections found by a calibration.
struct CalData {
  std::array<double, KVXHW_CHANNEL_COUNT> gain_ppm{}, offset_uv{};
  Nanos time = 0;
};

class SelfCal {
 public:
  // Factory data, a stored self-calibration and current data made from it.
  void PowerOn(uint64_t seed, Nanos now);
  // Current data back to what power-on gives, without touching stored data.
  void Restart(uint64_t seed);

  void Update(Nanos now, const std::bitset<KVXHW_CHANNEL_COUNT>& fail, uint64_t seed);
  bool running() const { return running_; }
  ViStatus Start(Nanos now, Nanos duration);
  void Abort() { running_ = false; }
  int Percent(Nanos now) const;

  ViStatus ClearCurrent();
  ViStatus ClearStored();
  ViStatus Load();
  ViStatus Store();
  bool stored() const { return stored_present_; }
  ViStatus File(int type, const std::string& model, const std::string& serial, std::string* text) const;

  const std::bitset<KVXHW_CHANNEL_COUNT>& failed() const { return failed_; }
  const CalibrationView& view() const { return view_; }

 private:
  void SetCalibrated(const std::bitset<KVXHW_CHANNEL_COUNT>& bits);

  bool running_ = false;
  Nanos start_ = 0, end_ = 0;
  bool current_present_ = true, stored_present_ = true;
  CalData factory_, current_, stored_;
  std::bitset<KVXHW_CHANNEL_COUNT> failed_;
  CalibrationView view_;
  uint64_t runs_ = 0;
};

class SelfTest {
 public:
  void Update(Nanos now, bool fail);
  ViStatus Start(Nanos now, Nanos duration);
  bool running() const { return running_; }
  int Percent(Nanos now) const;
  // The outcome of a complete test; the text of "no test run yet" before.
  static void Outcome(bool fail, ViInt16* result, std::string* message);
  ViInt16 result() const { return result_; }
  const std::string& message() const { return message_; }
  void PowerOn() { *this = SelfTest{}; }

 private:
  bool running_ = false;
  Nanos start_ = 0, end_ = 0;
  ViInt16 result_ = 0;
  std::string message_ = "No self test has been run.";
};

int PercentBetween(Nanos start, Nanos end, Nanos now);

}  // namespace kvx::emu
