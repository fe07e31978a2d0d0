#pragma once
// Sets the instrument up for the options' scan and runs it. The instrument's
// timer paces the scans (the trigger layer takes a timer tick every interval,
// the first at once) and its trigger count ends the acquisition, so every
// scan starts on the instrument's own time grid; kvxscan reads the scans as
// they arrive.

#include <atomic>
#include <functional>

#include "options.h"
#include "scan_data.h"
#include "session.h"

namespace kvxscan {

class Acquisition {
public:
    Acquisition(const Session& session, const ScanOptions& options) : session_(session), options_(options) {}

    // Scan list, conversion, filter, FIFO format, an immediate arm layer and
    // a timer-triggered trigger layer of the options' count (or infinite).
    void Configure();
    // Starts the acquisition and takes the scans into `data`, calling
    // `progress` after each read that brought some. Stops early when `stop`
    // turns true (the acquisition is aborted); answers whether it did.
    bool Run(ScanData& data, const std::atomic<bool>& stop, const std::function<void(size_t scans)>& progress);

private:
    const Session& session_;
    const ScanOptions& options_;
};

}  // namespace kvxscan
