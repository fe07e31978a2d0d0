#include "summary.h"

#include <algorithm>

namespace kvxscan {

std::vector<ChannelSummary> Summarize(const ScanData& data) {
    std::vector<ChannelSummary> rows(data.channels.size());
    for (size_t c = 0; c < rows.size(); ++c) rows[c].channel = data.channels[c];
    std::vector<double> sums(rows.size(), 0.0);
    for (size_t s = 0; s < data.Scans(); ++s) {
        const double* scan = data.Scan(s);
        for (size_t c = 0; c < rows.size(); ++c) {
            double v = scan[c];
            ChannelSummary& r = rows[c];
            r.last = v;
            ++r.scans;
            if (!IsMeasurement(v)) continue;
            r.min = r.count == 0 ? v : std::min(r.min, v);
            r.max = r.count == 0 ? v : std::max(r.max, v);
            sums[c] += v;
            ++r.count;
        }
    }
    for (size_t c = 0; c < rows.size(); ++c)
        if (rows[c].count > 0) rows[c].mean = sums[c] / static_cast<double>(rows[c].count);
    return rows;
}

namespace {

// A reading as the table shows it: overloads and open inputs by name.
std::string Cell(double v, bool have) {
    if (!have) return "-";
    if (!IsMeasurement(v)) return v > 0 ? "over" : "under";
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", v);
    return text;
}

}  // namespace

void PrintSummary(std::FILE* out, const std::vector<ChannelSummary>& rows, const std::string& unit) {
    std::fprintf(out, "%7s %12s %12s %12s %12s  %s\n", "channel", "minimum", "mean", "maximum", "last", "unit");
    for (const ChannelSummary& r : rows) {
        bool have = r.count > 0;
        std::fprintf(out, "%7d %12s %12s %12s %12s  %s\n", r.channel, Cell(r.min, have).c_str(),
                     Cell(r.mean, have).c_str(), Cell(r.max, have).c_str(), Cell(r.last, r.scans > 0).c_str(),
                     unit.c_str());
    }
}

}  // namespace kvxscan
