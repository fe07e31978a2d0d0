#pragma once
// The scans read so far: per scan its start time (instrument seconds and
// fractional part) and its values, the channel readings in channel order
// followed by the CJC values when they are reported.

#include <cstddef>
#include <vector>

namespace kvxscan {

struct ScanData {
    std::vector<int> channels;
    int cjcPerScan = 0;
    std::vector<double> seconds, fractions;
    std::vector<double> values;  // scans x Width()
    // The start of the first scan ever read, which elapsed times count from
    // also after older scans have been dropped.
    double originSeconds = 0, originFraction = 0;
    size_t dropped = 0;  // scans dropped from the front

    size_t Width() const { return channels.size() + static_cast<size_t>(cjcPerScan); }
    size_t Scans() const { return seconds.size(); }
    const double* Scan(size_t s) const { return values.data() + s * Width(); }
    // Seconds from the start of the first scan to the start of scan s,
    // without the rounding that adding the two parts first would bring.
    double Elapsed(size_t s) const;
    // Appends `count` scans laid out as the driver delivers them.
    void Append(const double* sec, const double* frac, const double* samples, size_t count);
    // Forgets the oldest scans so that at most `keep` remain.
    void KeepLast(size_t keep);
};

// Readings the instrument reports instead of a number: an overload (+-9.9e37)
// or an open input (+-Infinity). They take no part in statistics or plots.
bool IsMeasurement(double v);

}  // namespace kvxscan
