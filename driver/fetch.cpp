// Fetching scans from the FIFO into the three result arrays.
//
// For a COM client the library reads straight into the three new automation
// arrays (only the CJC values go beside them) and the scans are laid out in
// place; the arrays replace the client's only after a successful read. For
// a C caller's own buffers (IKelvixFetchInto), which may be smaller than the
// request, the library reads into one block of the driver, sized once from
// the request, and the delivered scans are laid out in one pass straight into
// the buffers. Either way a failing read leaves every output as it was. Both kinds of output are made ready before the instrument is read,
// so a request too large to hold is refused before the instrument hands out
// (and forgets) any scan.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <kvxcom/comptr.hpp>
#include <limits>
#include <memory>
#include <new>

#include "driver/array_slots.h"
#include "driver/channels_area.h"
#include "driver/fetch_layout.h"
#include "driver/measurement_area.h"

namespace kvx {
// Where the three outputs of one fetch go: start-time seconds, fractions,
// samples, in this order.
class CMeasurementArea::FetchSink {
public:
    virtual ~FetchSink() = default;
    // Makes the outputs ready for `layout`; false when memory runs out.
    virtual bool Reserve(const FetchLayout& layout) noexcept = 0;
    // The part of output `which` (of `length` elements) to fill.
    virtual OutputSpan Span(int which, std::int64_t length) noexcept = 0;
    // Hands the outputs over; called only after a successful read.
    virtual void Commit() noexcept = 0;
    // After Reserve: the three outputs when they have the whole requested
    // shape, so that the library may read straight into them; else false.
    virtual bool Whole(double** seconds, double** fractions, double** samples) noexcept {
        (void)seconds, (void)fractions, (void)samples;
        return false;
    }
};

namespace {

using com::SafeArrayHolder;

using ReadFn = ViStatus (*)(ViSession, ViInt32, ViReal64[], ViReal64[], ViInt32*, ViInt32, ViReal64[], ViInt32*,
                            ViInt32);
using ReadCjcFn = ViStatus (*)(ViSession, ViInt32, ViReal64[], ViReal64[], ViInt32*, ViInt32, ViReal64[], ViInt32*,
                               ViInt32, ViReal64[], ViInt32*, ViInt32);

// Three new automation arrays that replace what the client passed in the
// three array parameters.
class ArraySink final : public CMeasurementArea::FetchSink {
public:
    ArraySink(SAFEARRAY** seconds, SAFEARRAY** fractions, SAFEARRAY** samples) noexcept
        : slots_{seconds, fractions, samples} {}

    bool Reserve(const FetchLayout& layout) noexcept override {
        const ULONG lengths[3] = {static_cast<ULONG>(layout.scans), static_cast<ULONG>(layout.scans),
                                  static_cast<ULONG>(layout.SampleCount())};
        for (int i = 0; i < 3; ++i) {
            arrays_[i].Reset(SafeArrayCreateVector(VT_R8, 0, lengths[i]));
            if (!arrays_[i]) return false;
        }
        return true;
    }
    OutputSpan Span(int which, std::int64_t length) noexcept override {
        return {static_cast<double*>(arrays_[which].Get()->pvData), length};
    }
    void Commit() noexcept override { ReplaceArrays(slots_, arrays_); }
    bool Whole(double** seconds, double** fractions, double** samples) noexcept override {
        double** out[3] = {seconds, fractions, samples};
        for (int i = 0; i < 3; ++i) *out[i] = static_cast<double*>(arrays_[i].Get()->pvData);
        return true;
    }

private:
    SAFEARRAY** slots_[3];
    SafeArrayHolder arrays_[3];
};

// The C caller's buffers: each takes the first elements of its array, as
// many as it holds.
class BufferSink final : public CMeasurementArea::FetchSink {
public:
    BufferSink(KvxFetchBuffer* seconds, KvxFetchBuffer* fractions, KvxFetchBuffer* samples) noexcept
        : buffers_{seconds, fractions, samples} {}

    bool Reserve(const FetchLayout&) noexcept override { return true; }
    OutputSpan Span(int which, std::int64_t length) noexcept override {
        const KvxFetchBuffer* b = buffers_[which];
        const std::int64_t room = b->data != nullptr ? std::max<std::int64_t>(b->capacity, 0) : 0;
        counts_[which] = std::min(room, length);
        return {b->data, counts_[which]};
    }
    void Commit() noexcept override {
        for (int i = 0; i < 3; ++i) buffers_[i]->written = static_cast<LONG>(counts_[i]);
    }

private:
    KvxFetchBuffer* buffers_[3];
    std::int64_t counts_[3] = {0, 0, 0};
};

}  // namespace

HRESULT CMeasurementArea::FetchScans(const char* method, bool otd, LONG requestedScans, LONG maxTimeSeconds,
                                     FetchSink& sink, LONG* actualSamples, LONG* val) noexcept {
    if (requestedScans < 0) return Reporter().InvalidValueInt(method, "RequestedScans", requestedScans);
    if (maxTimeSeconds < 0) return Reporter().InvalidValueInt(method, "MaxTimeSeconds", maxTimeSeconds);
    LONG channels = 0;
    HRESULT hr = Host().Channels().ScanListLength(&channels);
    if (FAILED(hr)) return hr;
    bool cjcOn = false;
    if (FAILED(hr = LearnCjcReporting(&cjcOn))) return hr;

    FetchLayout layout;
    if (!FetchLayout::Make(requestedScans, channels, cjcOn ? kCjcValuesPerScan : 0, &layout)) {
        char extra[160];
        std::snprintf(extra, sizeof extra,
                      "%d scans of %d values need %" PRId64 " samples, more than one array can hold (%d).",
                      static_cast<int>(requestedScans), static_cast<int>(layout.ScanWidth()), layout.RequestedSamples(),
                      std::numeric_limits<std::int32_t>::max());
        return Reporter().InvalidValueInt(method, "RequestedScans", requestedScans, "%d", extra);
    }

    // The library reads into the outputs themselves when they have the whole
    // requested shape (new automation arrays, handed over only after a
    // successful read), with only the R x J CJC values beside them; else into
    // one block of its four buffers: R start-time seconds, R fractions,
    // R x C readings, R x J CJC values. Not zeroed: the library writes what
    // it delivers and only that is read back.
    const ViInt32 r = layout.scans, c = layout.channels, j = layout.cjc;
    const auto outOfMemory = [&] {
        char extra[160];
        std::snprintf(extra, sizeof extra, "%d scans of %d values take %" PRIu64 " bytes.",
                      static_cast<int>(requestedScans), static_cast<int>(layout.ScanWidth()),
                      static_cast<std::uint64_t>(layout.Values()) * sizeof(double));
        return Reporter().OutOfMemory(extra);
    };
    if (!sink.Reserve(layout)) return outOfMemory();
    double *seconds = nullptr, *fractions = nullptr, *readings = nullptr;
    const bool direct = sink.Whole(&seconds, &fractions, &readings);
    const std::int64_t blockValues = direct ? std::int64_t{r} * j : layout.Values();
    std::unique_ptr<double[]> block(
        new (std::nothrow) double[static_cast<std::size_t>(std::max<std::int64_t>(blockValues, 1))]);
    if (!block) return outOfMemory();
    double* cjc = block.get();
    if (!direct) {
        seconds = block.get();
        fractions = seconds + r;
        readings = fractions + r;
        cjc = readings + std::int64_t{r} * c;
    }

    ViInt32 scansRead = 0, readingsRead = 0, cjcRead = 0;
    if (Options().simulate) {
        FillSimulatedScans(layout, seconds, fractions, readings, cjc);
        scansRead = r;
        readingsRead = r * c;
        cjcRead = r * j;
    } else {
        ViStatus status;
        if (j > 0) {
            ReadCjcFn read = otd ? &kvxhw_read_fifo_otdEx : &kvxhw_read_fifoEx;
            status = read(SessionHandle(), r, seconds, fractions, &scansRead, r * c, readings, &readingsRead, r * j,
                          cjc, &cjcRead, maxTimeSeconds);
        } else {
            ReadFn read = otd ? &kvxhw_read_fifo_otd : &kvxhw_read_fifo;
            status = read(SessionHandle(), r, seconds, fractions, &scansRead, r * c, readings, &readingsRead,
                          maxTimeSeconds);
        }
        hr = ConvertStatus(status);
        if (FAILED(hr)) return hr;
        // Scans of another width than the driver's scan list would be laid
        // out wrongly; the list changed behind the driver (known-bad
        // channels, another session), so its length is learnt afresh.
        if (!layout.Delivered(scansRead, readingsRead, cjcRead)) {
            Host().Channels().ScanListCache().Clear();
            char extra[200];
            std::snprintf(extra, sizeof extra,
                          "The instrument delivered %d scans with %d readings and %d CJC values for a scan list of "
                          "%d channels; the scan list changed. Those scans are lost.",
                          static_cast<int>(scansRead), static_cast<int>(readingsRead), static_cast<int>(cjcRead),
                          static_cast<int>(c));
            return Reporter().UnexpectedResponse(extra);
        }
    }
    if (direct) {
        LayOutScansInPlace(layout, scansRead, cjcRead, seconds, fractions, readings, cjc);
    } else {
        const PackedScans in{scansRead, cjcRead, seconds, fractions, readings, cjc};
        LayOutScans(layout, in, sink.Span(0, r), sink.Span(1, r), sink.Span(2, layout.SampleCount()));
    }
    sink.Commit();
    *actualSamples = readingsRead + cjcRead;
    *val = scansRead;
    return hr;
}

HRESULT CMeasurementArea::IKelvixMeasurement_Fetch(LONG RequestedScans, SAFEARRAY** StartTimesSeconds,
                                                   SAFEARRAY** StartTimesFractions, SAFEARRAY** Samples,
                                                   LONG* ActualSamples, LONG MaxTimeSeconds, LONG* val) {
    ArraySink sink(StartTimesSeconds, StartTimesFractions, Samples);
    return FetchScans(com::MethodName(gen::members::IKelvixMeasurement_Fetch), false, RequestedScans, MaxTimeSeconds,
                      sink, ActualSamples, val);
}

HRESULT CMeasurementArea::IKelvixMeasurement2_FetchEx(LONG MaxTimeSeconds, LONG RequestedScans,
                                                      SAFEARRAY** StartTimesSeconds, SAFEARRAY** StartTimesFractions,
                                                      SAFEARRAY** Samples, LONG* ActualSamples, LONG* val) {
    ArraySink sink(StartTimesSeconds, StartTimesFractions, Samples);
    return FetchScans(com::MethodName(gen::members::IKelvixMeasurement2_FetchEx), false, RequestedScans, MaxTimeSeconds,
                      sink, ActualSamples, val);
}

HRESULT CMeasurementArea::IKelvixMeasurement2_FetchOTDEx(LONG MaxTimeSeconds, LONG RequestedScans,
                                                         SAFEARRAY** StartTimesSeconds, SAFEARRAY** StartTimesFractions,
                                                         SAFEARRAY** Samples, LONG* ActualSamples, LONG* val) {
    ArraySink sink(StartTimesSeconds, StartTimesFractions, Samples);
    return FetchScans(com::MethodName(gen::members::IKelvixMeasurement2_FetchOTDEx), true, RequestedScans,
                      MaxTimeSeconds, sink, ActualSamples, val);
}

HRESULT CMeasurementArea::IKelvixFetchInto_FetchInto(KvxFetchMember member, LONG MaxTimeSeconds, LONG RequestedScans,
                                                     KvxFetchBuffer* StartTimesSeconds,
                                                     KvxFetchBuffer* StartTimesFractions, KvxFetchBuffer* Samples,
                                                     LONG* ActualSamples, LONG* val) {
    BufferSink sink(StartTimesSeconds, StartTimesFractions, Samples);
    // The frame entered as the member `member` names; the call context holds
    // that member's descriptor, whose name (a C string) messages give.
    const std::string_view name = Reporter().CurrentMethodName();
    const char* method = name.empty() ? "" : name.data();
    return FetchScans(method, member == KvxFetchMemberFetchOTDEx, RequestedScans, MaxTimeSeconds, sink, ActualSamples,
                      val);
}

}  // namespace kvx
