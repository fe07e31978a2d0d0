#pragma once
// The live progress line on standard error: scans so far, rate and time
// left, redrawn in place. Only when standard error is a terminal, and not
// when CSV rows go to the same terminal (the two would mix).

#include <chrono>
#include <cstddef>

namespace kvxscan {

class ProgressLine {
public:
    // total 0: no end known (continuous).
    ProgressLine(std::size_t total, double interval, bool csvOnStdout);
    void Update(std::size_t scans);
    // Clears the line so that what follows starts on a clean one.
    void Finish();

private:
    bool enabled_;
    std::size_t total_;
    double interval_;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point first_{};  // when the first read brought scans
    std::size_t firstScans_ = 0;                     // and how many it brought
    std::chrono::steady_clock::time_point drawn_{};
};

}  // namespace kvxscan
