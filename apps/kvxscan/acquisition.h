#pragma once
// Sets the instrument up for the options' scan and runs it: kvxscan starts
// each scan at its time on the interval grid and reads it as it arrives.
//
// The instrument's own timer could pace the scans, but its interval and the
// trigger count are reached only through the driver's attributes, which the
// C interface does not offer yet; so the program paces them and every scan
// still carries the start time the instrument gave it.

#include <atomic>
#include <functional>

#include "options.h"
#include "scan_data.h"
#include "session.h"

namespace kvxscan {

class Acquisition {
public:
    Acquisition(const Session& session, const ScanOptions& options) : session_(session), options_(options) {}

    // Scan list, conversion, filter, FIFO format, and immediate arm and
    // trigger layers so that an initiate takes one scan at once.
    void Configure();
    // Takes the scans into `data`, calling `progress` after each. Stops early
    // when `stop` turns true (the acquisition is aborted); answers whether it did.
    bool Run(ScanData& data, const std::atomic<bool>& stop, const std::function<void(size_t scans)>& progress);

private:
    const Session& session_;
    const ScanOptions& options_;
};

}  // namespace kvxscan
