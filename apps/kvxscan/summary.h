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
    double last = 0;  // the last reading, whatever it was
};

// Statistics kept while scans arrive, so that a run of any length needs
// memory only per channel.
class RunningSummary {
public:
    // Takes scans `from` to the last of `data` into the statistics.
    void Add(const ScanData& data, size_t from);
    std::vector<ChannelSummary> Rows() const;

private:
    std::vector<ChannelSummary> rows_;
    std::vector<double> sums_;
};

std::vector<ChannelSummary> Summarize(const ScanData& data);

// A fixed-width table: channel, minimum, mean, maximum, last, unit. Volts
// keep six significant digits (thermocouple signals are millivolts),
// temperatures three decimals.
void PrintSummary(std::FILE* out, const std::vector<ChannelSummary>& rows, const std::string& unit);

}  // namespace kvxscan
