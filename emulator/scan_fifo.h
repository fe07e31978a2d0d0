// The instrument's scan FIFO: a ring of completed scans, each with its start
// time, one reading per scan-list channel and optionally 12 CJC values.
// Readings, CJC values and the two parts of the start times live in separate
// contiguous rings, in the form a read delivers them, so that a large read
// is a few memcpy calls. Storage grows on demand up to the
// fixed capacity and is then reused.
#pragma once

#include <cstdint>
#include <memory>

#include "clock.h"

namespace kvx::emu {

class ScanFifo {
 public:
  static constexpr int kCapacity = 65536;

  // Empties the FIFO and fixes the layout of the scans that follow.
  void Reset(int channels, int cjc_values);
  void Clear() { head_ = count_ = 0; }

  int count() const { return count_; }
  bool full() const { return count_ == kCapacity; }
  int channels() const { return channels_; }
  int cjc_values() const { return cjc_; }

  struct Slot {
    double* readings;      // channels() values
    double* cjc;           // cjc_values() values
    uint64_t* open_mask;   // bit p: scan-list position p found open by OTD
  };
  // A new scan at the back; when full the oldest scan is dropped first.
  Slot Push(Nanos start);

  // Moves up to n scans from the front into the caller's arrays (seconds
  // and fractions of the start time, readings, CJC values when `cjc` is not
  // null). With `otd`, readings of channels found open become +Infinity.
  int Pop(int n, double* seconds, double* fractions, double* readings, double* cjc, bool otd);

 private:
  void Grow();

  int channels_ = 0, cjc_ = 0;
  int cap_ = 0, head_ = 0, count_ = 0;
  std::unique_ptr<double[]> readings_, cjc_values_, seconds_, fractions_;
  std::unique_ptr<uint64_t[]> open_;
};

}  // namespace kvx::emu
