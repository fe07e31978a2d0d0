#include "csv_writer.h"

#include <cmath>
#include <cstdio>

namespace kvxscan {
namespace {

// Enough digits to give back the same double; infinities as "inf"/"-inf".
void Number(std::ostream& out, double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.10g", v);
    out << text;
}

// The start time keeps its fractional digits although the seconds are large.
void StartTime(std::ostream& out, double seconds, double fraction) {
    double whole = std::floor(seconds);
    long long micros = std::llround(((seconds - whole) + fraction) * 1e6);
    whole += static_cast<double>(micros / 1000000);
    micros %= 1000000;
    char text[64];
    std::snprintf(text, sizeof text, "%.0f.%06lld", whole, micros);
    out << text;
}

}  // namespace

void WriteCsv(std::ostream& out, const ScanData& data, const std::string& readingUnit,
              const std::string& temperatureUnit) {
    out << "start_time (s),elapsed (s)";
    for (int ch : data.channels) out << ",ch" << ch << " (" << readingUnit << ")";
    for (int j = 1; j <= data.cjcPerScan; ++j) out << ",cjc" << j << " (" << temperatureUnit << ")";
    out << "\n";
    for (size_t s = 0; s < data.Scans(); ++s) {
        StartTime(out, data.seconds[s], data.fractions[s]);
        out << ",";
        Number(out, data.Elapsed(s));
        const double* scan = data.Scan(s);
        for (size_t k = 0; k < data.Width(); ++k) {
            out << ",";
            Number(out, scan[k]);
        }
        out << "\n";
    }
}

}  // namespace kvxscan
