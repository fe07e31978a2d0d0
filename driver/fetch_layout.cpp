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

bool FetchLayout::Delivered(std::int32_t scansRead, std::int32_t readingsRead, std::int32_t cjcRead) const noexcept {
    if (scansRead < 0 || scansRead > scans) return false;
    if (std::int64_t{readingsRead} != std::int64_t{scansRead} * channels) return false;
    return cjcRead == 0 || std::int64_t{cjcRead} == std::int64_t{scansRead} * cjc;
}

void FillSimulatedScans(const FetchLayout& layout, double* seconds, double* fractions, double* readings,
                        double* cjc) noexcept {
    for (std::int32_t i = 0; i < layout.scans; ++i) {
        seconds[i] = i + 10.0;
        fractions[i] = i / 100.0;
    }
    const std::int64_t readingCount = std::int64_t{layout.scans} * layout.channels;
    for (std::int64_t k = 0; k < readingCount; ++k) readings[k] = static_cast<double>(k);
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

void Zero(double* to, std::int64_t n) noexcept {
    if (n > 0) std::memset(to, 0, static_cast<std::size_t>(n) * sizeof(double));
}

// The first `out.count` values: `have` of them from `from`, the rest 0.
void CopyThenZero(OutputSpan out, const double* from, std::int64_t have) noexcept {
    const std::int64_t n = std::clamp<std::int64_t>(have, 0, out.count);
    if (n > 0) std::memcpy(out.data, from, static_cast<std::size_t>(n) * sizeof(double));
    Zero(out.data + n, out.count - n);
}

// How many of scan s's j CJC values came, when `delivered` came in all.
std::int64_t CjcOfScan(std::int32_t delivered, std::int64_t s, std::int64_t j) noexcept {
    return std::clamp<std::int64_t>(std::int64_t{delivered} - s * j, 0, j);
}

// Scan s's j CJC places: the values that came, then zeros.
void PutScanCjc(double* to, const double* cjc, std::int32_t delivered, std::int64_t s, std::int64_t j) noexcept {
    const std::int64_t have = CjcOfScan(delivered, s, j);
    CopyValues(to, cjc + s * j, have);
    Zero(to + have, j - have);
}

}  // namespace

void LayOutScans(const FetchLayout& layout, const PackedScans& in, OutputSpan seconds, OutputSpan fractions,
                 OutputSpan samples) noexcept {
    CopyThenZero(seconds, in.seconds, in.delivered);
    CopyThenZero(fractions, in.fractions, in.delivered);

    const std::int64_t c = layout.channels, j = layout.cjc, width = c + j;
    if (width == 0) {
        Zero(samples.data, samples.count);
        return;
    }
    // Whole scans that fit, then the part of one more that the span still
    // takes (a caller's buffer may end inside a scan).
    const std::int64_t whole = std::min<std::int64_t>(in.delivered, samples.count / width);
    for (std::int64_t s = 0; s < whole; ++s) {
        double* scan = samples.data + s * width;
        CopyValues(scan, in.readings + s * c, c);
        PutScanCjc(scan + c, in.cjc, in.cjcDelivered, s, j);
    }
    std::int64_t done = whole * width;
    if (whole < in.delivered && done < samples.count) {
        const std::int64_t room = samples.count - done;
        double* scan = samples.data + done;
        const std::int64_t readings = std::min(c, room);
        CopyValues(scan, in.readings + whole * c, readings);
        const std::int64_t cjcRoom = room - readings;
        const std::int64_t have = std::min(cjcRoom, CjcOfScan(in.cjcDelivered, whole, j));
        CopyValues(scan + readings, in.cjc + whole * j, have);
        done += readings + have;
    }
    Zero(samples.data + done, samples.count - done);
}

// Scan by scan from the last: scan s moves from s x C to s x (C + J), never
// below where it was, so no scan still to be moved is overwritten.
void LayOutScansInPlace(const FetchLayout& layout, std::int32_t delivered, std::int32_t cjcDelivered, double* seconds,
                        double* fractions, double* samples, const double* cjc) noexcept {
    const std::int64_t r = layout.scans, n = std::clamp<std::int64_t>(delivered, 0, r);
    Zero(seconds + n, r - n);
    Zero(fractions + n, r - n);
    const std::int64_t c = layout.channels, j = layout.cjc, width = c + j;
    if (width == 0) return;
    if (j > 0) {
        for (std::int64_t s = n - 1; s >= 0; --s) {
            double* scan = samples + s * width;
            if (c > 0) std::memmove(scan, samples + s * c, static_cast<std::size_t>(c) * sizeof(double));
            PutScanCjc(scan + c, cjc, cjcDelivered, s, j);
        }
    }
    Zero(samples + n * width, (r - n) * width);
}

}  // namespace kvx
