// Fetching scans from the FIFO into the three result arrays.
//
// The arrays are created first, at their final sizes, so that a request too
// large to hold is refused before the instrument hands out (and forgets) any
// scan. The library then writes start times straight into the two time
// arrays and readings straight into the sample array; with CJC values the
// readings of each delivered scan are moved once to their place, back to
// front so that nothing is overwritten before it is moved, and the scan's CJC
// values are copied in behind them. The arrays come zeroed, so elements past
// the delivered scans read 0.
#include <kvxcom/comptr.hpp>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include "driver/fetch_layout.h"
#include "driver/kelvix.h"

namespace kvx {
namespace {

using com::SafeArrayHolder;

using ReadFn = ViStatus (*)(ViSession, ViInt32, ViReal64[], ViReal64[], ViInt32*, ViInt32, ViReal64[], ViInt32*,
                            ViInt32);
using ReadCjcFn = ViStatus (*)(ViSession, ViInt32, ViReal64[], ViReal64[], ViInt32*, ViInt32, ViReal64[], ViInt32*,
                               ViInt32, ViReal64[], ViInt32*, ViInt32);

double* DataOf(const SafeArrayHolder& a) noexcept { return static_cast<double*>(a.Get()->pvData); }

// Releases what the client passed in the three array parameters (each array
// once, should the client pass one array twice) and stores the new arrays.
void ReplaceArrays(SAFEARRAY** slots[3], SafeArrayHolder fresh[3]) noexcept {
    for (int i = 0; i < 3; ++i) {
        SAFEARRAY* old = *slots[i];
        bool seen = false;
        for (int j = 0; j < i; ++j) seen = seen || (old != nullptr && *slots[j] == old);
        if (old != nullptr && !seen) SafeArrayDestroy(old);
    }
    // Stored only after every old array is gone, so a repeated slot cannot
    // destroy a new array.
    for (int i = 0; i < 3; ++i) *slots[i] = fresh[i].Release();
}

}  // namespace

HRESULT Kelvix::FetchScans(const char* method, bool otd, LONG requestedScans, LONG maxTimeSeconds,
                           SAFEARRAY** startTimesSeconds, SAFEARRAY** startTimesFractions, SAFEARRAY** samples,
                           LONG* actualSamples, LONG* val) noexcept {
    if (requestedScans < 0) return Reporter().InvalidValueInt(method, "RequestedScans", requestedScans);
    if (maxTimeSeconds < 0) return Reporter().InvalidValueInt(method, "MaxTimeSeconds", maxTimeSeconds);
    LONG channels = 0;
    HRESULT hr = ScanListLength(&channels);
    if (FAILED(hr)) return hr;

    FetchLayout layout;
    if (!FetchLayout::Make(requestedScans, channels, cjcReportingOn_ ? kCjcValuesPerScan : 0, &layout)) {
        char extra[160];
        std::snprintf(extra, sizeof extra,
                      "%d scans of %d values need %" PRId64 " samples, more than one array can hold (%d).",
                      static_cast<int>(requestedScans), static_cast<int>(layout.ScanWidth()),
                      layout.RequestedSamples(), std::numeric_limits<std::int32_t>::max());
        return Reporter().InvalidValueInt(method, "RequestedScans", requestedScans, "%d", extra);
    }

    const ViInt32 r = layout.scans, c = layout.channels, j = layout.cjc;
    SafeArrayHolder arrays[3] = {
        SafeArrayHolder(SafeArrayCreateVector(VT_R8, 0, static_cast<ULONG>(r))),
        SafeArrayHolder(SafeArrayCreateVector(VT_R8, 0, static_cast<ULONG>(r))),
        SafeArrayHolder(SafeArrayCreateVector(VT_R8, 0, static_cast<ULONG>(layout.SampleCount()))),
    };
    std::unique_ptr<double[]> cjc;
    if (j > 0) cjc.reset(new (std::nothrow) double[static_cast<std::size_t>(r) * j]);
    if (!arrays[0] || !arrays[1] || !arrays[2] || (j > 0 && !cjc)) {
        char extra[160];
        std::snprintf(extra, sizeof extra, "%d scans of %d values need %" PRIu64 " bytes.",
                      static_cast<int>(requestedScans), static_cast<int>(layout.ScanWidth()), layout.Bytes());
        return Reporter().OutOfMemory(extra);
    }
    double* seconds = DataOf(arrays[0]);
    double* fractions = DataOf(arrays[1]);
    double* out = DataOf(arrays[2]);

    ViInt32 scansRead = 0, readingsRead = 0, cjcRead = 0;
    if (Options().simulate) {
        FillSimulatedScans(layout, seconds, fractions, out, cjc.get());
        scansRead = r;
        readingsRead = r * c;
        cjcRead = r * j;
    } else {
        ViStatus status;
        if (j > 0) {
            ReadCjcFn read = otd ? &kvxhw_read_fifo_otdEx : &kvxhw_read_fifoEx;
            status = read(SessionHandle(), r, seconds, fractions, &scansRead, r * c, out, &readingsRead, r * j,
                          cjc.get(), &cjcRead, maxTimeSeconds);
        } else {
            ReadFn read = otd ? &kvxhw_read_fifo_otd : &kvxhw_read_fifo;
            status = read(SessionHandle(), r, seconds, fractions, &scansRead, r * c, out, &readingsRead,
                          maxTimeSeconds);
        }
        hr = ConvertStatus(status);
        if (FAILED(hr)) return hr;
        // Scans of another width than the driver's scan list would be laid
        // out wrongly; the list changed behind the driver (known-bad
        // channels, another session), so its length is learnt afresh.
        if (!layout.Delivered(scansRead, readingsRead, cjcRead)) {
            ScanListCache().Clear();
            char extra[200];
            std::snprintf(extra, sizeof extra,
                          "The instrument delivered %d scans with %d readings and %d CJC values for a scan list of "
                          "%d channels; the scan list changed. Those scans are lost.",
                          static_cast<int>(scansRead), static_cast<int>(readingsRead), static_cast<int>(cjcRead),
                          static_cast<int>(c));
            return Reporter().UnexpectedResponse(extra);
        }
    }
    InterleaveScans(layout, scansRead, cjcRead, out, cjc.get());

    SAFEARRAY** slots[3] = {startTimesSeconds, startTimesFractions, samples};
    ReplaceArrays(slots, arrays);
    *actualSamples = readingsRead + cjcRead;
    *val = scansRead;
    return hr;
}

HRESULT Kelvix::IKelvixMeasurement_Fetch(LONG RequestedScans, SAFEARRAY** StartTimesSeconds,
                                         SAFEARRAY** StartTimesFractions, SAFEARRAY** Samples, LONG* ActualSamples,
                                         LONG MaxTimeSeconds, LONG* val) {
    return FetchScans("Fetch", false, RequestedScans, MaxTimeSeconds, StartTimesSeconds, StartTimesFractions, Samples,
                      ActualSamples, val);
}

HRESULT Kelvix::IKelvixMeasurement2_FetchEx(LONG MaxTimeSeconds, LONG RequestedScans, SAFEARRAY** StartTimesSeconds,
                                            SAFEARRAY** StartTimesFractions, SAFEARRAY** Samples, LONG* ActualSamples,
                                            LONG* val) {
    return FetchScans("FetchEx", false, RequestedScans, MaxTimeSeconds, StartTimesSeconds, StartTimesFractions,
                      Samples, ActualSamples, val);
}

HRESULT Kelvix::IKelvixMeasurement2_FetchOTDEx(LONG MaxTimeSeconds, LONG RequestedScans,
                                               SAFEARRAY** StartTimesSeconds, SAFEARRAY** StartTimesFractions,
                                               SAFEARRAY** Samples, LONG* ActualSamples, LONG* val) {
    return FetchScans("FetchOTDEx", true, RequestedScans, MaxTimeSeconds, StartTimesSeconds, StartTimesFractions,
                      Samples, ActualSamples, val);
}

}  // namespace kvx
