#include "scan_data.h"

#include <cmath>

namespace kvxscan {

double ScanData::Elapsed(size_t s) const {
    if (Scans() == 0) return 0.0;
    return (seconds[s] - seconds[0]) + (fractions[s] - fractions[0]);
}

void ScanData::Append(const double* sec, const double* frac, const double* samples, size_t count) {
    seconds.insert(seconds.end(), sec, sec + count);
    fractions.insert(fractions.end(), frac, frac + count);
    values.insert(values.end(), samples, samples + count * Width());
}

bool IsMeasurement(double v) { return std::isfinite(v) && std::fabs(v) < 9.0e37; }

}  // namespace kvxscan
