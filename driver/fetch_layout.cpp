#include "driver/fetch_layout.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace kvx {

bool FetchLayout::Make(std::int64_t scans, std::int64_t channels, std::int32_t cjc, FetchLayout* out) noexcept {
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    out->scans = static_cast<std::int32_t>(std::clamp<std::int64_t>(scans, 0, kMax));
    out->channels = static_cast<std::int32_t>(std::clamp<std::int64_t>(channels, 0, kMax));
    out->cjc = cjc;
    return scans >= 0 && scans <= kMax && channels >= 0 && channels <= kMax && cjc >= 0 &&
           out->RequestedSamples() <= kMax;
}

std::uint64_t FetchLayout::Bytes() const noexcept {
    std::uint64_t values = 2 * std::uint64_t(scans) + std::uint64_t(RequestedSamples()) +
                           std::uint64_t(scans) * std::uint64_t(cjc);
    return values * sizeof(double);
}

bool FetchLayout::Delivered(std::int32_t scansRead, std::int32_t readingsRead, std::int32_t cjcRead) const noexcept {
    if (scansRead < 0 || scansRead > scans) return false;
    if (std::int64_t{readingsRead} != std::int64_t{scansRead} * channels) return false;
    return cjcRead == 0 || std::int64_t{cjcRead} == std::int64_t{scansRead} * cjc;
}

void FillSimulatedScans(const FetchLayout& layout, double* seconds, double* fractions, double* samples,
                        double* cjc) noexcept {
    for (std::int32_t i = 0; i < layout.scans; ++i) {
        seconds[i] = i + 10.0;
        fractions[i] = i / 100.0;
    }
    const std::int64_t readings = std::int64_t{layout.scans} * layout.channels;
    for (std::int64_t k = 0; k < readings; ++k) samples[k] = static_cast<double>(k);
    const std::int64_t cjcValues = std::int64_t{layout.scans} * layout.cjc;
    for (std::int64_t k = 0; k < cjcValues; ++k) cjc[k] = static_cast<double>(k);
}

namespace {

// Copies n values between ranges that do not overlap. A scan holds a few
// dozen values, too few for a call of memcpy to pay off 20000 times per
// fetch, so the copies are fixed-size blocks the compiler emits in place.
void CopyValues(double* __restrict to, const double* __restrict from, std::int64_t n) noexcept {
    std::int64_t k = 0;
    for (; k + 8 <= n; k += 8) std::memcpy(to + k, from + k, 8 * sizeof(double));
    if (n - k >= 4) {
        std::memcpy(to + k, from + k, 4 * sizeof(double));
        k += 4;
    }
    if (n - k >= 2) {
        std::memcpy(to + k, from + k, 2 * sizeof(double));
        k += 2;
    }
    if (n - k >= 1) to[k] = from[k];
}

}  // namespace

void InterleaveScans(const FetchLayout& layout, std::int32_t delivered, std::int32_t cjcDelivered, double* samples,
                     const double* cjc) noexcept {
    const std::int64_t c = layout.channels, j = layout.cjc, width = c + j;
    if (j == 0) return;
    // Back to front: scan s moves to s x width >= s x c, past every scan
    // before it that still waits at its packed place. Only the first few
    // scans (s x j < c) overlap their own new place.
    for (std::int64_t s = std::int64_t{delivered} - 1; s >= 0; --s) {
        double* scan = samples + s * width;
        const double* packed = samples + s * c;
        if (s * j >= c) {
            CopyValues(scan, packed, c);
        } else if (s > 0) {
            std::memmove(scan, packed, static_cast<std::size_t>(c) * sizeof(double));
        }
        const std::int64_t have = std::clamp<std::int64_t>(std::int64_t{cjcDelivered} - s * j, 0, j);
        CopyValues(scan + c, cjc + s * j, have);
        if (have < j) std::fill(scan + c + have, scan + width, 0.0);
    }
}

}  // namespace kvx
