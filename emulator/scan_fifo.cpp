/*
 * Stores scans in parallel rings that share one head and count, so index i in each ring belongs to
 * the same scan. Reset fixes the row widths and must precede the first Push; Push reserves a row
 * for the caller to fill, and Pop copies rows out in arrival order. The class takes no lock, so
 * its callers must serialize access.
 */
#include "scan_fifo.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace kvx::emu {

void ScanFifo::Reset(int channels, int cjc_values) {
  if (channels != channels_ || cjc_values != cjc_) {
    // Another layout: the old storage does not fit, start small again.
    readings_.reset();
    cjc_values_.reset();
    seconds_.reset();
    fractions_.reset();
    open_.reset();
    cap_ = 0;
  }
  channels_ = channels;
  cjc_ = cjc_values;
  head_ = count_ = 0;
}

void ScanFifo::Grow() {
  // Starts at 1024 scans and doubles up to 65536, which bounds the number of copies.
  int cap = std::min(kCapacity, std::max(1024, cap_ * 2));
  // Uninitialised on purpose: pages are touched only as scans arrive.
  std::unique_ptr<double[]> readings(new double[static_cast<size_t>(cap) * channels_]);
  std::unique_ptr<double[]> cjc(new double[static_cast<size_t>(cap) * cjc_]);
  std::unique_ptr<double[]> seconds(new double[cap]), fractions(new double[cap]);
  std::unique_ptr<uint64_t[]> open(new uint64_t[cap]);
  for (int i = 0; i < count_; ++i) {
    // Unrolls the ring so that the oldest scan lands at index 0, which is why head_ becomes 0
    // below.
    int from = (head_ + i) % cap_;
    std::memcpy(&readings[static_cast<size_t>(i) * channels_], &readings_[static_cast<size_t>(from) * channels_],
                sizeof(double) * channels_);
    std::memcpy(&cjc[static_cast<size_t>(i) * cjc_], &cjc_values_[static_cast<size_t>(from) * cjc_], sizeof(double) * cjc_);
    seconds[i] = seconds_[from];
    fractions[i] = fractions_[from];
    open[i] = open_[from];
  }
  readings_ = std::move(readings);
  cjc_values_ = std::move(cjc);
  seconds_ = std::move(seconds);
  fractions_ = std::move(fractions);
  open_ = std::move(open);
  cap_ = cap;
  head_ = 0;
}

ScanFifo::Slot ScanFifo::Push(Nanos start) {
  // Dropping the oldest scan first leaves count_ below cap_, so Grow is not called once the
  // storage has reached its full capacity.
  if (count_ == kCapacity) {
    head_ = (head_ + 1) % cap_;
    --count_;
  }
  if (count_ == cap_) Grow();
  // With cap_ 1024, head_ 1020 and count_ 10, the new scan goes to 1030 % 1024 = 6.
  int slot = (head_ + count_) % cap_;
  ++count_;
  Nanos whole = start / kNanosPerSecond;
  seconds_[slot] = static_cast<double>(whole);
  fractions_[slot] = static_cast<double>(start - whole * kNanosPerSecond) / 1e9;
  open_[slot] = 0;
  // Readings and CJC values are not initialised, so the caller must write them. The pointers stay
  // valid until storage is replaced by a later Push or Reset.
  return Slot{&readings_[static_cast<size_t>(slot) * channels_], &cjc_values_[static_cast<size_t>(slot) * cjc_], &open_[slot]};
}

int ScanFifo::Pop(int n, double* seconds, double* fractions, double* readings, double* cjc, bool otd) {
  n = std::min(n, count_);
  int done = 0;
  while (done < n) {
    // At most two contiguous runs: up to the end of the ring, then from 0.
    int run = std::min(n - done, cap_ - head_);
    std::memcpy(readings + static_cast<size_t>(done) * channels_, &readings_[static_cast<size_t>(head_) * channels_],
                sizeof(double) * channels_ * run);
    if (cjc != nullptr && cjc_ > 0) {
      std::memcpy(cjc + static_cast<size_t>(done) * cjc_, &cjc_values_[static_cast<size_t>(head_) * cjc_],
                  sizeof(double) * cjc_ * run);
    }
    std::memcpy(seconds + done, &seconds_[head_], sizeof(double) * run);
    std::memcpy(fractions + done, &fractions_[head_], sizeof(double) * run);
    // Only the caller's copy is changed. The mask is kept per scan, so otd can be chosen at read
    // time.
    for (int i = 0; otd && i < run; ++i) {
      uint64_t open = open_[head_ + i];
      if (open == 0) continue;
      double* scan = readings + static_cast<size_t>(done + i) * channels_;
      for (int p = 0; p < channels_; ++p) {
        if (open & (uint64_t{1} << p)) scan[p] = std::numeric_limits<double>::infinity();
      }
    }
    head_ = (head_ + run) % cap_;
    count_ -= run;
    done += run;
  }
  // Starting again at 0 lets the next read run longer before it has to wrap.
  if (count_ == 0) head_ = 0;
  return n;
}

}  // namespace kvx::emu
