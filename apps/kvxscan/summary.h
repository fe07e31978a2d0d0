#pragma once
// Per-channel statistics of the scans read, and the table kvxscan prints.

#include <cstdio>
#include <string>
#include <vector>

#include "scan_data.h"

namespace kvxscan {

struct ChannelSummary {
    int channel = 0;
    size_t scans = 0;  // scans read
    size_t count = 0;  // readings that are measurements (no overloads, no open inputs)
    double min = 0, mean = 0, max = 0;
    double last = 0;   // the last reading, whatever it was
};

std::vector<ChannelSummary> Summarize(const ScanData& data);

// A fixed-width table: channel, minimum, mean, maximum, last, unit.
void PrintSummary(std::FILE* out, const std::vector<ChannelSummary>& rows, const std::string& unit);

}  // namespace kvxscan
