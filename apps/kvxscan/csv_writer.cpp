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

void CsvWriter::Header(const ScanData& data) {
    out_ << "start_time (s),elapsed (s)";
    for (int ch : data.channels) out_ << ",ch" << ch << " (" << readingUnit_ << ")";
    for (int j = 1; j <= data.cjcPerScan; ++j) out_ << ",cjc" << j << " (" << temperatureUnit_ << ")";
    out_ << "\n";
    out_.flush();
}

void CsvWriter::Row(const ScanData& data, size_t s) {
    StartTime(out_, data.seconds[s], data.fractions[s]);
    out_ << ",";
    Number(out_, data.Elapsed(s));
    const double* scan = data.Scan(s);
    for (size_t k = 0; k < data.Width(); ++k) {
        out_ << ",";
        Number(out_, scan[k]);
    }
    out_ << "\n";
    out_.flush();
}

}  // namespace kvxscan
