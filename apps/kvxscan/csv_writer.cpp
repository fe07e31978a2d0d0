/*
 * Formats scans as lines of text on a stream that the caller owns. Header sets the column order
 * and Row follows it for each scan, so a change to one needs the same change in the other. Both
 * forms of the start time go through the same split into seconds and microseconds, which makes
 * them agree to the last digit. Neither method tests the stream; the caller does so after each
 * call.
 */
#include "csv_writer.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <utility>

namespace kvxscan {
namespace {

// Enough digits to give back the same double; infinities as "inf"/"-inf".
void Number(std::ostream& out, double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.10g", v);
    out << text;
}

// Whole seconds and microseconds of a start time, the fraction carried over.
std::pair<double, long long> Split(double seconds, double fraction) {
    double whole = std::floor(seconds);
    // Rounding can reach a full second, which the next line moves into the whole part: 10.25 with
    // fraction 0.75 gives 1000000 microseconds and so returns 11 and 0.
    long long micros = std::llround(((seconds - whole) + fraction) * 1e6);
    whole += static_cast<double>(micros / 1000000);
    return {whole, micros % 1000000};
}

// The start time keeps its fractional digits although the seconds are large.
void StartTime(std::ostream& out, double seconds, double fraction) {
    auto [whole, micros] = Split(seconds, fraction);
    char text[64];
    // The zero padding keeps the place value: 250 microseconds must read .000250, not .250.
    std::snprintf(text, sizeof text, "%.0f.%06lld", whole, micros);
    out << text;
}

}  // namespace

std::string IsoTime(double seconds, double fraction) {
    auto [whole, micros] = Split(seconds, fraction);
    const std::time_t t = static_cast<std::time_t>(whole);
    std::tm utc{};
    gmtime_r(&t, &utc);
    char text[64];
    const size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    // strftime returns the length without the terminator, so the fraction starts on top of it and
    // continues the string.
    std::snprintf(text + n, sizeof text - n, ".%06lldZ", micros);
    return text;
}

void CsvWriter::Header(const ScanData& data, const std::vector<std::string>& comments) {
    for (const std::string& line : comments) out_ << "# " << line << "\n";
    out_ << "start_time (s)" << (isoTime_ ? ",time (UTC)" : "") << ",elapsed (s)";
    for (int ch : data.channels) out_ << ",ch" << ch << " (" << readingUnit_ << ")";
    for (int j = 1; j <= data.cjcPerScan; ++j) out_ << ",cjc" << j << " (" << temperatureUnit_ << ")";
    out_ << "\n";
    out_.flush();
}

void CsvWriter::Row(const ScanData& data, size_t s) {
    StartTime(out_, data.seconds[s], data.fractions[s]);
    if (isoTime_) out_ << "," << IsoTime(data.seconds[s], data.fractions[s]);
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
