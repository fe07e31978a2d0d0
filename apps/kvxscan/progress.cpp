/*
 * Redraws one status line in place by returning to its start and erasing it, or does nothing when
 * the constructor found the terminals unsuitable. Update takes the running total of scans, not an
 * increment, and Finish wipes the line before other output follows.
 */
#include "progress.h"

#include <unistd.h>

#include <cstdio>

namespace kvxscan {

ProgressLine::ProgressLine(std::size_t total, double interval, bool csvOnStdout)
    : enabled_(isatty(STDERR_FILENO) == 1 && !(csvOnStdout && isatty(STDOUT_FILENO) == 1)),
      total_(total),
      interval_(interval),
      start_(std::chrono::steady_clock::now()) {}

void ProgressLine::Update(std::size_t scans) {
    if (!enabled_) return;
    auto now = std::chrono::steady_clock::now();
    // One read may bring several scans; the rate counts from the first read.
    if (firstScans_ == 0) {
        first_ = now;
        firstScans_ = scans;
    }
    // A few redraws a second are enough to read, whatever the scan rate.
    if (scans != total_ && scans > firstScans_ && now - drawn_ < std::chrono::milliseconds(100)) return;
    drawn_ = now;
    double elapsed = std::chrono::duration<double>(now - start_).count();
    double span = std::chrono::duration<double>(now - first_).count();
    // The first read's scans are left out of the count as its time is out of the span: 5 scans at
    // first and 25 two seconds later give 10 scans/s.
    double rate = scans > firstScans_ && span > 0 ? static_cast<double>(scans - firstScans_) / span : 0.0;
    if (total_ == 0) {
        std::fprintf(stderr, "\r\033[Kscans %zu  %.2f scans/s  %.1f s  (Ctrl-C stops)", scans, rate, elapsed);
    } else {
        double left = static_cast<double>(total_ - scans) * interval_;
        std::fprintf(stderr, "\r\033[Kscans %zu/%zu  %.2f scans/s  %.1f s left", scans, total_, rate, left);
    }
    std::fflush(stderr);
}

void ProgressLine::Finish() {
    if (!enabled_) return;
    std::fprintf(stderr, "\r\033[K");
    std::fflush(stderr);
}

}  // namespace kvxscan
