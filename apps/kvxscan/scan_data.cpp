/*
 * Keeps scans in parallel arrays that grow at the back and are trimmed at the front. Indexes count
 * from the oldest scan kept, so KeepLast shifts them, while elapsed times keep their origin.
 */
#include "scan_data.h"

#include <cmath>
#include <cstddef>

namespace kvxscan {

double ScanData::Elapsed(size_t s) const {
    if (Scans() == 0) return 0.0;
    return (seconds[s] - originSeconds) + (fractions[s] - originFraction);
}

void ScanData::KeepLast(size_t keep) {
    if (Scans() <= keep) return;
    const size_t drop = Scans() - keep;
    seconds.erase(seconds.begin(), seconds.begin() + static_cast<std::ptrdiff_t>(drop));
    fractions.erase(fractions.begin(), fractions.begin() + static_cast<std::ptrdiff_t>(drop));
    // Values go by whole scans: dropping 30 scans of width 49 erases 1470 values.
    values.erase(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(drop * Width()));
    dropped += drop;
}

void ScanData::Append(const double* sec, const double* frac, const double* samples, size_t count) {
    // With `dropped` above zero an emptied store is not a new run, so the origin stays.
    if (count > 0 && Scans() == 0 && dropped == 0) {
        originSeconds = sec[0];
        originFraction = frac[0];
    }
    seconds.insert(seconds.end(), sec, sec + count);
    fractions.insert(fractions.end(), frac, frac + count);
    values.insert(values.end(), samples, samples + count * Width());
}

bool IsMeasurement(double v) { return std::isfinite(v) && std::fabs(v) < 9.0e37; }

}  // namespace kvxscan
