#pragma once
// The shape of one fetch: R requested scans, each of C readings (the scan
// list) followed by J CJC values. It decides whether a request can be held
// at all, checks what the instrument delivered against it, and lays the
// delivered data out scan by scan.

#include <cstdint>

namespace kvx {

// CJC values per scan when CJC reporting is on: one per terminal-block
// sensor, whatever the number of channels.
inline constexpr std::int32_t kCjcValuesPerScan = 12;

struct FetchLayout {
    std::int32_t scans = 0;
    std::int32_t channels = 0;
    std::int32_t cjc = 0;

    // Fills `out` (also on failure, for the message) and answers whether
    // every array size of the request fits a signed 32-bit count.
    static bool Make(std::int64_t scans, std::int64_t channels, std::int32_t cjc, FetchLayout* out) noexcept;

    std::int64_t ScanWidth() const noexcept { return std::int64_t{channels} + cjc; }
    std::int64_t RequestedSamples() const noexcept { return std::int64_t{scans} * ScanWidth(); }
    std::int32_t SampleCount() const noexcept { return static_cast<std::int32_t>(RequestedSamples()); }
    // Values of one fetch: R start-time seconds, R fractions and R x (C + J)
    // samples, as many in the library's buffers as in the three outputs.
    std::int64_t Values() const noexcept { return 2 * std::int64_t{scans} + RequestedSamples(); }
    // Whether counts the library reported fit this shape: at most the
    // requested scans, C readings per scan, and J CJC values per scan or
    // none at all (an instrument that does not report them).
    bool Delivered(std::int32_t scansRead, std::int32_t readingsRead, std::int32_t cjcRead) const noexcept;
};

// The simulated data of a full fetch: scan i starts at i + 10 s plus i/100 s,
// the k-th reading is k and the k-th CJC value is k, packed as the library
// delivers them (C readings per scan in `readings`, J CJC values per scan in
// `cjc`).
void FillSimulatedScans(const FetchLayout& layout, double* seconds, double* fractions, double* readings,
                        double* cjc) noexcept;

// What the library delivered, packed: `delivered` scans with their start
// times, C readings per scan, and `cjcDelivered` CJC values in all (J per
// scan, or fewer when the instrument gave fewer).
struct PackedScans {
    std::int32_t delivered;
    std::int32_t cjcDelivered;
    const double* seconds;
    const double* fractions;
    const double* readings;
    const double* cjc;
};

// One output array, or the first `count` elements of it.
struct OutputSpan {
    double* data;
    std::int64_t count;
};

// Writes the first elements of the three result arrays in one pass each:
// start times, and scan by scan the readings followed by the scan's CJC
// values. Elements past the delivered data are 0; CJC values the instrument
// did not give are 0. Each span's count is at most its array's length.
void LayOutScans(const FetchLayout& layout, const PackedScans& in, OutputSpan seconds, OutputSpan fractions,
                 OutputSpan samples) noexcept;

// The same layout made in place, for outputs of the whole requested shape
// that the library wrote into directly: `seconds` and `fractions` hold the
// `delivered` start times at their start, `samples` the delivered readings
// packed at its start (C per scan), `cjc` the `cjcDelivered` CJC values
// packed. Afterwards the three hold exactly what LayOutScans writes.
void LayOutScansInPlace(const FetchLayout& layout, std::int32_t delivered, std::int32_t cjcDelivered, double* seconds,
                        double* fractions, double* samples, const double* cjc) noexcept;

}  // namespace kvx
