/*
 * Joins the parts of one instrument and moves them through time together. Sync brings
 * self-calibration, self-test and the trigger model up to a given moment; EmitScan puts a scan
 * into the FIFO, and Read takes scans out. A full blocking FIFO makes EmitScan refuse, and
 * FifoFreed resumes the stalled model once there is room. After a change, Settle must run so that
 * its consequences are worked out and waiting readers wake. These methods share state without
 * locking it themselves, so the caller holds the mutex.
 */
#include "instrument.h"

#include <algorithm>
#include <cstdio>

namespace kvx::emu {
namespace {

// The same resource gets the same serial, but two resources may share one, as only the hash modulo
// one million is kept. A remainder of 42 gives KX000042.
std::string SerialFor(const std::string& resource) {
  uint64_t h = 1469598103934665603ULL;  // FNV-1a: stable from run to run
  for (unsigned char c : resource) h = (h ^ c) * 1099511628211ULL;
  char buf[16];
  std::snprintf(buf, sizeof buf, "KX%06u", static_cast<unsigned>(h % 1000000));
  return buf;
}

}  // namespace

Instrument::Instrument(std::string canonical_resource) : resource(std::move(canonical_resource)) {
  props.serial = SerialFor(resource);
  props.power_on = clock.Now();
  selfcal.PowerOn(env.seed, props.power_on);
  PowerOn();
}

// Restores the settings but leaves props, env, the call log and the injected faults alone, so a
// model change keeps them.
void Instrument::PowerOn() {
  traits = TraitsOf(props.model);
  bank.PowerOn(traits);
  scanlist.clear();
  for (int ch = 0; ch < KVXHW_CHANNEL_COUNT; ++ch) {
    // Channels marked bad are left out of the default scan list, so it can be shorter than 48.
    if (!known_bad[ch]) scanlist.push_back(ch);
  }
  fifo_cfg = FifoConfig{};
  model.Abort();
  model.cfg = TriggerConfig{};
  lxi.PowerOn();
  lines.PowerOn();
  selfcal.Restart(env.seed);
  selftest.PowerOn();
  accumulated = {};
  errors.clear();
  shield_gnd = 0;
  // Comes last because the FIFO is sized from the scan list and the FIFO settings restored above.
  LayoutChanged();
}

void Instrument::ResetTriggerArm() {
  model.Abort();
  model.cfg = TriggerConfig{};
}

void Instrument::Sync(Nanos now) {
  // Runs before the model advances, since EmitScan builds readings from selfcal.view().
  selfcal.Update(now, props.selfcal_fail, env.seed);
  selftest.Update(now, props.self_test_fail);
  model.AdvanceTo(now, *this);
}

void Instrument::Settle(Nanos now) {
  Sync(now);
  model.Rebase(now);
  model.AdvanceTo(now, *this);
  cv.notify_all();
}

// Starts with an empty FIFO and cleared limit results, so a new run does not mix with the one
// before.
void Instrument::Initiate(Nanos now) {
  LayoutChanged();
  accumulated = {};
  lines.limit_active = 0;
  model.Initiate(now);
}

void Instrument::LayoutChanged() {
  fifo.Reset(static_cast<int>(scanlist.size()), fifo_cfg.cjc ? KVXHW_CJC_SENSOR_COUNT : 0);
}

void Instrument::FifoFreed(Nanos now) {
  if (model.phase() == TriggerModel::Phase::kStalled && !fifo.full()) model.Resume(now, *this);
}

void Instrument::LinesChanged(uint8_t vtb_before, uint8_t dio_before, Nanos now) {
  uint8_t vtb = lines.VtbLevel(), dio = lines.DioLevel();
  // Going from 0x05 to 0x06, bit 1 rises (0x02), bit 0 falls (0x01), and bit 2 appears in neither
  // mask.
  auto rise = [](uint8_t before, uint8_t after) { return static_cast<uint8_t>(~before & after); };
  auto fall = [](uint8_t before, uint8_t after) { return static_cast<uint8_t>(before & ~after); };
  if (vtb != vtb_before) model.Edges(0, rise(vtb_before, vtb), fall(vtb_before, vtb), 0, 0, now);
  if (dio != dio_before) model.Edges(1, rise(dio_before, dio), fall(dio_before, dio), 0, 0, now);
}

void Instrument::Pulse(int bus, uint8_t mask, Nanos now) {
  if (mask == 0) return;
  uint8_t level = bus == 0 ? lines.VtbLevel() : lines.DioLevel();
  // A pulse goes there and back, so each line has both edges. The last two masks split the lines
  // by resting level: with mask 0x03 and level 0x01 they are 0x02 and 0x01.
  model.Edges(bus, mask, mask, static_cast<uint8_t>(mask & ~level), static_cast<uint8_t>(mask & level), now);
}

bool Instrument::EmitScan(Nanos t) {
  // Refuses before a slot is taken, so neither the FIFO nor the limit results change.
  if (fifo.full() && fifo_cfg.blocking) return false;
  ScanFifo::Slot slot = fifo.Push(t);
  int n = static_cast<int>(scanlist.size());
  synth.MakeScan(t, scanlist.data(), n, bank, env, selfcal.view(), fifo_cfg.celsius, slot.readings,
                 fifo.cjc_values() > 0 ? slot.cjc : nullptr, slot.open_mask, LimitSink{&accumulated, &crossed});
  if (lines.limit_driven) lines.ApplyScan(scanlist.data(), n, crossed);
  return true;
}

void Instrument::Levels(uint8_t* vtb, uint8_t* dio) {
  *vtb = lines.VtbLevel();
  *dio = lines.DioLevel();
}

void Instrument::PushError(ViStatus status) {
  // When the queue is full the new error is dropped and the older ones stay.
  if (errors.size() < kErrorQueueSize) errors.push_back(status);
}

// Waits until the requested scans have arrived or the time is up, and succeeds in both cases, so
// callers must look at scans_read. A maximum time of 0 makes one pass without waiting. The lock
// must be held on entry.
ViStatus Instrument::Read(std::unique_lock<std::mutex>& lk, const ReadRequest& r) {
  if (r.scans_read == nullptr || r.readings_read == nullptr || (r.with_cjc && r.cjc_read == nullptr)) {
    return KVXHW_ERROR_NULL_POINTER;
  }
  *r.scans_read = 0;
  *r.readings_read = 0;
  if (r.with_cjc) *r.cjc_read = 0;
  if (r.scans < 0 || r.readings_size < 0 || (r.with_cjc && r.cjc_size < 0)) return KVXHW_ERROR_INVALID_COUNT;
  if (r.max_time_seconds < 0) return KVXHW_ERROR_INVALID_VALUE;
  const int channels = fifo.channels();
  const int cjc = fifo.cjc_values();
  const bool deliver_cjc = r.with_cjc && cjc > 0;
  if (r.scans > 0 && (r.seconds == nullptr || r.fractions == nullptr || (channels > 0 && r.readings == nullptr) ||
                      (deliver_cjc && r.cjc == nullptr))) {
    return KVXHW_ERROR_NULL_POINTER;
  }
  // Room is required for the full request, however few scans arrive: 10 scans of 48 channels need
  // 480 readings. The 64-bit product cannot overflow.
  if (static_cast<long long>(r.scans) * channels > r.readings_size) return KVXHW_ERROR_BUFFER_TOO_SMALL;
  if (deliver_cjc && static_cast<long long>(r.scans) * cjc > r.cjc_size) return KVXHW_ERROR_BUFFER_TOO_SMALL;

  Nanos now = Now();
  const Nanos deadline = now + static_cast<Nanos>(r.max_time_seconds) * kNanosPerSecond;
  int got = 0;
  while (true) {
    Sync(now);
    // Another session may have changed the layout while this read waited.
    if (fifo.channels() != channels || fifo.cjc_values() != cjc) break;
    int n = fifo.Pop(r.scans - got, r.seconds + got, r.fractions + got, r.readings + static_cast<size_t>(got) * channels,
                     deliver_cjc ? r.cjc + static_cast<size_t>(got) * cjc : nullptr, r.otd);
    if (n > 0) {
      got += n;
      FifoFreed(now);
      Settle(now);
    }
    if (got == r.scans || now >= deadline) break;
    Nanos wake = std::min(deadline, model.NextWake(*this));
    // Time must move by at least 1 ns per pass, or a wake time that is not in the future would
    // loop forever.
    if (clock.IsVirtual()) {
      // Nothing sleeps under the virtual clock: time jumps to the moment the
      // next scan (or the deadline) comes.
      clock.AdvanceTo(std::max(wake, now + 1));
      cv.notify_all();
    } else {
      // The wait releases the lock so that other sessions can work. Waking early is harmless, as
      // the loop checks everything again.
      cv.wait_until(lk, clock.HostTimeAt(wake));
    }
    now = Now();
  }
  *r.scans_read = got;
  *r.readings_read = got * channels;
  if (r.with_cjc) *r.cjc_read = deliver_cjc ? got * cjc : 0;
  return KVXHW_SUCCESS;
}

}  // namespace kvx::emu
