// One emulated instrument: every piece of its state behind one mutex, and
// the glue that keeps acquisition, measurement and lines in step with the
// clock. Sessions opened on the same descriptor share one Instrument.
// Callers hold `mu` for everything except the construction.
#pragma once

#include <array>
#include <bitset>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "call_log.h"
#include "channel_bank.h"
#include "clock.h"
#include "kvxhw.h"
#include "lines.h"
#include "lxi_state.h"
#include "measurement.h"
#include "model_traits.h"
#include "scan_fifo.h"
#include "self_cal.h"
#include "trigger_model.h"

namespace kvx::emu {

class Instrument;

struct Session {
  ViSession handle = 0;
  std::shared_ptr<Instrument> instrument;
  bool closed = false;
  // A self-calibration refused for warm-up is carried out when the same
  // session asks again with its very next call.
  bool selfcal_confirm_pending = false;
  bool selfcal_confirmed = false;  // valid during one call
  ViInt32 timeout_ms = 25000;
};

// Facts about the emulated hardware that the control API sets.
struct Properties {
  std::string model = "QM-1";
  std::string firmware = "3.2.1";
  std::string serial;
  Nanos power_on = 0;
  double scan_rate_hz = 1000.0;
  Nanos selfcal_duration = 30 * kNanosPerSecond;
  Nanos self_test_duration = 10 * kNanosPerSecond;
  std::bitset<KVXHW_CHANNEL_COUNT> selfcal_fail;
  bool self_test_fail = false;
  bool fan_running = true;
  bool ptp_master = true, ptp_synchronized = true;
  // LXI text outputs fill the whole buffer with no terminating zero.
  bool unterminated_texts = false;
  ViInt32 utc_offset = 0;
};

struct FifoConfig {
  bool cjc = false, timestamp = false, celsius = true, blocking = true;
};

// Arguments of the four FIFO reads.
struct ReadRequest {
  ViInt32 scans = 0;
  ViReal64* seconds = nullptr;
  ViReal64* fractions = nullptr;
  ViInt32* scans_read = nullptr;
  ViInt32 readings_size = 0;
  ViReal64* readings = nullptr;
  ViInt32* readings_read = nullptr;
  bool with_cjc = false;  // the Ex variants
  ViInt32 cjc_size = 0;
  ViReal64* cjc = nullptr;
  ViInt32* cjc_read = nullptr;
  ViInt32 max_time_seconds = 0;
  bool otd = false;
};

class Instrument final : public TriggerModel::Host {
 public:
  static constexpr size_t kErrorQueueSize = 32;
  static constexpr Nanos kWarmUp = 3600 * kNanosPerSecond;

  explicit Instrument(std::string canonical_resource);

  std::mutex mu;
  std::condition_variable cv;
  const std::string resource;

  Clock clock;
  Properties props;
  Environment env;
  ModelTraits traits;
  ChannelBank bank;
  std::vector<int> scanlist;  // ascending channel indexes
  std::bitset<KVXHW_CHANNEL_COUNT> known_bad;
  FifoConfig fifo_cfg;
  ScanFifo fifo;
  TriggerModel model;
  Synthesizer synth;
  LxiState lxi;
  Lines lines;
  SelfCal selfcal;
  SelfTest selftest;
  std::array<std::array<ViBoolean, KVXHW_CHANNEL_TABLE_SIZE>, 4> accumulated{};
  std::array<uint8_t, KVXHW_CHANNEL_COUNT> crossed{};
  std::deque<ViStatus> errors;
  CallLog log;
  FaultTable faults;
  ViSession lock_owner = 0;
  ViInt32 shield_gnd = 0;

  Nanos Now() const { return clock.Now(); }
  bool Acquiring() const { return !model.idle(); }

  // Every setting back to its power-on value; the hardware facts
  // (properties, known-bad marks, stored calibration, host lock) stay.
  void PowerOn();
  // The arm/trigger configuration back to power-on; an acquisition ends.
  void ResetTriggerArm();
  // Brings calibration, self test and acquisition up to `now`.
  void Sync(Nanos now);
  // After a change made at `now`: waiting layers look at their sources
  // again, and anyone waiting on the instrument wakes up.
  void Settle(Nanos now);

  void Initiate(Nanos now);
  // The scan list or FIFO format changed: the FIFO is emptied into the new
  // layout.
  void LayoutChanged();
  // Scans left the FIFO at `now`: a stalled acquisition can go on.
  void FifoFreed(Nanos now);
  // Line outputs or outside levels are about to change: call before, then
  // LinesChanged after, to raise the edges in between.
  void LinesChanged(uint8_t vtb_before, uint8_t dio_before, Nanos now);
  void Pulse(int bus, uint8_t mask, Nanos now);

  // The FIFO read; may wait, releasing `lk` meanwhile.
  ViStatus Read(std::unique_lock<std::mutex>& lk, const ReadRequest& r);

  void PushError(ViStatus status);
  ViStatus SetProperty(const std::string& key, const std::string& value);

  bool EmitScan(Nanos t) override;
  void Levels(uint8_t* vtb, uint8_t* dio) override;
};

}  // namespace kvx::emu
