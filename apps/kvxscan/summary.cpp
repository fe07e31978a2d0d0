/*
 * Reduces scans to one row per channel and prints the rows as a table. RunningSummary keeps sums
 * while scans arrive and works out the means only when Rows is called, so Rows can be called
 * repeatedly during a run. Summarize does the same in one pass over stored data.
 */
#include "summary.h"

#include <algorithm>

namespace kvxscan {

void RunningSummary::Add(const ScanData& data, size_t from) {
    // The first call fixes the channel list; later calls must bring data with the same channels in
    // the same order. `from` indexes the scans now held in `data`, so it must allow for dropped
    // ones.
    if (rows_.empty()) {
        rows_.resize(data.channels.size());
        sums_.assign(rows_.size(), 0.0);
        for (size_t c = 0; c < rows_.size(); ++c) rows_[c].channel = data.channels[c];
    }
    for (size_t s = from; s < data.Scans(); ++s) {
        const double* scan = data.Scan(s);
        // Only the channel readings are visited; CJC values lie behind them in the scan.
        for (size_t c = 0; c < rows_.size(); ++c) {
            double v = scan[c];
            ChannelSummary& r = rows_[c];
            r.last = v;
            ++r.scans;
            if (!IsMeasurement(v)) continue;
            // The first measurement replaces the initial 0, which would otherwise win as the
            // minimum of positive readings.
            r.min = r.count == 0 ? v : std::min(r.min, v);
            r.max = r.count == 0 ? v : std::max(r.max, v);
            sums_[c] += v;
            ++r.count;
        }
    }
}

std::vector<ChannelSummary> RunningSummary::Rows() const {
    std::vector<ChannelSummary> rows = rows_;
    for (size_t c = 0; c < rows.size(); ++c)
        if (rows[c].count > 0) rows[c].mean = sums_[c] / static_cast<double>(rows[c].count);
    return rows;
}

std::vector<ChannelSummary> Summarize(const ScanData& data) {
    RunningSummary summary;
    summary.Add(data, 0);
    if (data.Scans() == 0) {  // still one row per channel
        std::vector<ChannelSummary> rows(data.channels.size());
        for (size_t c = 0; c < rows.size(); ++c) rows[c].channel = data.channels[c];
        return rows;
    }
    return summary.Rows();
}

namespace {

// A reading as the table shows it: overloads and open inputs by name.
std::string Cell(double v, bool have, bool volts) {
    if (!have) return "-";
    if (!IsMeasurement(v)) return v > 0 ? "over" : "under";
    char text[32];
    std::snprintf(text, sizeof text, volts ? "%.6g" : "%.3f", v);
    return text;
}

}  // namespace

void PrintSummary(std::FILE* out, const std::vector<ChannelSummary>& rows, const std::string& unit) {
    std::fprintf(out, "%7s %12s %12s %12s %12s  %s\n", "channel", "minimum", "mean", "maximum", "last", "unit");
    const bool volts = unit == "V";
    for (const ChannelSummary& r : rows) {
        // Minimum, mean and maximum need a measurement, but the last reading needs only a scan: a
        // channel that was always overloaded shows "-" three times and then "over".
        bool have = r.count > 0;
        std::fprintf(out, "%7d %12s %12s %12s %12s  %s\n", r.channel, Cell(r.min, have, volts).c_str(),
                     Cell(r.mean, have, volts).c_str(), Cell(r.max, have, volts).c_str(),
                     Cell(r.last, r.scans > 0, volts).c_str(), unit.c_str());
    }
}

}  // namespace kvxscan
