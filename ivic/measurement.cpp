// The C functions of acquisition control, the FIFO configuration and fetch.
#include <kvx.h>

#include "ivic/frame.h"

using namespace kvx::ivic;

namespace {

// One caller buffer of a fetch, never null. The driver lays its array out
// straight into it; what the caller sees is what the bounded copy of that
// array would give: the first min(size, length) elements.
class OutFetchBuffer {
public:
    // Stores the pointers without reading through them, so one can be built over a null argument,
    // as FetchInto does after a failed check. The written count starts at 0, which is what CopyOut
    // reports if the driver leaves it alone.
    OutFetchBuffer(ViInt32 size, ViReal64* buffer, ViInt32* actual) noexcept : b_{buffer, size, 0}, actual_(actual) {}
    // The driver fills in this very object through the pointer, so it has to stay in place until
    // CopyOut has read the count.
    KvxFetchBuffer* Addr() noexcept { return &b_; }
    // Only the count is left to hand over, since the elements are already in the caller's buffer.
    // `actual_` is read through without a test, relying on the Require calls in FetchInto. The
    // status is success whatever the size, so a buffer shorter than the driver's array draws no
    // warning from here.
    ViStatus CopyOut() noexcept {
        *actual_ = b_.written;
        return VI_SUCCESS;
    }

private:
    KvxFetchBuffer b_;
    ViInt32* actual_;
};

// The outputs every fetch function shares, in C parameter order.
struct FetchOutputs {
    // FetchInto initialises these by position and the three share one type, so swapping two of
    // them here would still compile and send one array's values to another's buffer.
    OutFetchBuffer seconds, fractions, samples;
    OutValue<LONG, ViInt32> actualSamples;
    OutValue<LONG, ViInt32> val;
};

// The three fetch functions; `member` says which one the driver runs.
// The scans a fetch reads leave the instrument's FIFO for good, so whatever
// would keep the caller from taking them is refused before the driver is
// contacted: a missing buffer (whatever its size: the copy into it could
// only fail) and, for kvx_Fetch, which hands the caller's buffers to the
// member as its starting arrays, a size that describes no array.
ViStatus FetchInto(KvxFetchMember member, ViSession vi, ViInt32 maxTimeSeconds, ViInt32 requestedScans,
                   ViInt32 secondsSize, ViReal64 seconds[], ViInt32* secondsActual, ViInt32 fractionsSize,
                   ViReal64 fractions[], ViInt32* fractionsActual, ViInt32 samplesSize, ViReal64 samples[],
                   ViInt32* samplesActual, ViInt32* actualSamples, ViInt32* val) noexcept {
    // One frame carries the outcome of the checks on to the call: a failed check does not return
    // at once, and the outputs below are still constructed.
    Frame f(vi);
    // The texts are the parameter names of the C functions, not the shorter ones used here, so a
    // missing `seconds` goes by the name its caller knows, StartTimesSeconds.
    f.Require(seconds, "StartTimesSeconds")
        .Require(secondsActual, "StartTimesSecondsActualSize")
        .Require(fractions, "StartTimesFractions")
        .Require(fractionsActual, "StartTimesFractionsActualSize")
        .Require(samples, "Samples")
        .Require(samplesActual, "SamplesActualSize")
        .Require(actualSamples, "ActualSamples")
        .Require(val, "Val");
    if (member == KvxFetchMemberFetch) {
        const struct {
            const char* name;
            ViInt32 size;
        } starts[] = {{"StartTimesSecondsBufferSize", secondsSize},
                      {"StartTimesFractionsBufferSize", fractionsSize},
                      {"SamplesBufferSize", samplesSize}};
        // Only the first negative size is reported, and none if a pointer was already missing.
        // With sizes 10, -1 and -5, the second pass reports StartTimesFractionsBufferSize with -1
        // and the third does nothing. A size of 0 passes.
        for (const auto& s : starts)
            if (!f.failed() && s.size < 0) NegativeCount(f, s.name, s.size);
    }
    FetchOutputs o{{secondsSize, seconds, secondsActual},
                   {fractionsSize, fractions, fractionsActual},
                   {samplesSize, samples, samplesActual},
                   OutValue<LONG, ViInt32>(actualSamples),
                   OutValue<LONG, ViInt32>(val, kZero)};
    // Each output is named twice: in the lambda its address goes to the driver, and after the
    // lambda the object itself goes to `Call`, because nothing in this function invokes CopyOut. A
    // new output needs both places.
    return f.Call<IKelvixFetchInto>(
        [&](IKelvixFetchInto* d) {
            return d->FetchInto(member, maxTimeSeconds, requestedScans, o.seconds.Addr(), o.fractions.Addr(),
                                o.samples.Addr(), o.actualSamples.Addr(), o.val.Addr());
        },
        o.seconds, o.fractions, o.samples, o.actualSamples, o.val);
}

}  // namespace

extern "C" {

// Here and in the four functions that follow, the driver member is a template argument, fixed at
// compile time, and the helper's status is returned unchanged.
ViStatus kvx_MeasurementInitiate(ViSession vi) noexcept {
    return CallWithoutArguments<IKelvixMeasurement, &IKelvixMeasurement::Initiate>(vi);
}
ViStatus kvx_MeasurementAbort(ViSession vi) noexcept {
    return CallWithoutArguments<IKelvixMeasurement, &IKelvixMeasurement::Abort>(vi);
}
ViStatus kvx_MeasurementClear(ViSession vi) noexcept {
    return CallWithoutArguments<IKelvixMeasurement, &IKelvixMeasurement::Clear>(vi);
}
ViStatus kvx_SoftwareArm(ViSession vi) noexcept {
    return CallWithoutArguments<IKelvixMeasurement, &IKelvixMeasurement::SoftwareArm>(vi);
}
ViStatus kvx_SoftwareTrigger(ViSession vi) noexcept {
    return CallWithoutArguments<IKelvixMeasurement, &IKelvixMeasurement::SoftwareTrigger>(vi);
}

ViStatus kvx_ConfigureFIFOConfiguration(ViSession vi, ViBoolean ReportCJC, ViBoolean ReportTimestamp,
                                        ViInt32 TemperatureUnits, ViBoolean Blocking) noexcept {
    Frame f(vi);
    // The units are cast without a range check, so the driver receives the number the caller gave.
    return f.Call<IKelvixMeasurement>([&](IKelvixMeasurement* m) {
        return m->ConfigureFIFOConfiguration(Bool(ReportCJC), Bool(ReportTimestamp),
                                             static_cast<KelvixTemperatureUnitsEnum>(TemperatureUnits),
                                             Bool(Blocking));
    });
}

ViStatus kvx_QueryFIFOConfiguration(ViSession vi, ViBoolean* ReportCJC, ViBoolean* ReportTimestamp,
                                    ViInt32* TemperatureUnits, ViBoolean* Blocking) noexcept {
    Frame f(vi);
    // All four pointers are required, even from a caller interested in one setting, because the
    // driver reports them in a single call.
    f.Require(ReportCJC, "ReportCJC")
        .Require(ReportTimestamp, "ReportTimestamp")
        .Require(TemperatureUnits, "TemperatureUnits")
        .Require(Blocking, "Blocking");
    // The first type is the one the driver writes, the second the one the caller gets. They differ
    // in more than name: true is -1 as a VARIANT_BOOL but 1 as VI_TRUE.
    OutValue<VARIANT_BOOL, ViBoolean> cjc(ReportCJC), timestamp(ReportTimestamp), blocking(Blocking);
    OutValue<KelvixTemperatureUnitsEnum, ViInt32> units(TemperatureUnits);
    return f.Call<IKelvixMeasurement>(
        [&](IKelvixMeasurement* m) {
            return m->QueryFIFOConfiguration(cjc.Addr(), timestamp.Addr(), units.Addr(), blocking.Addr());
        },
        cjc, timestamp, units, blocking);
}

ViStatus kvx_Fetch(ViSession vi, ViInt32 RequestedScans, ViInt32 StartTimesSecondsBufferSize,
                   ViReal64 StartTimesSeconds[], ViInt32* StartTimesSecondsActualSize,
                   ViInt32 StartTimesFractionsBufferSize, ViReal64 StartTimesFractions[],
                   ViInt32* StartTimesFractionsActualSize, ViInt32 SamplesBufferSize, ViReal64 Samples[],
                   ViInt32* SamplesActualSize, ViInt32* ActualSamples, ViInt32 MaxTimeSeconds,
                   ViInt32* Val) noexcept {
    // This function takes the scans early and the time limit next to last, while FetchInto wants
    // the time first. Both are ViInt32, so the compiler would not notice a swap.
    return FetchInto(KvxFetchMemberFetch, vi, MaxTimeSeconds, RequestedScans, StartTimesSecondsBufferSize,
                     StartTimesSeconds, StartTimesSecondsActualSize, StartTimesFractionsBufferSize,
                     StartTimesFractions, StartTimesFractionsActualSize, SamplesBufferSize, Samples,
                     SamplesActualSize, ActualSamples, Val);
}

ViStatus kvx_FetchEx(ViSession vi, ViInt32 MaxTimeSeconds, ViInt32 RequestedScans, ViInt32 StartTimesSecondsBufferSize,
                     ViReal64 StartTimesSeconds[], ViInt32* StartTimesSecondsActualSize,
                     ViInt32 StartTimesFractionsBufferSize, ViReal64 StartTimesFractions[],
                     ViInt32* StartTimesFractionsActualSize, ViInt32 SamplesBufferSize, ViReal64 Samples[],
                     ViInt32* SamplesActualSize, ViInt32* ActualSamples, ViInt32* Val) noexcept {
    // The parameters already stand in FetchInto's order. Negative sizes are not refused on this
    // path; they travel to the driver inside the buffer descriptions.
    return FetchInto(KvxFetchMemberFetchEx, vi, MaxTimeSeconds, RequestedScans, StartTimesSecondsBufferSize,
                     StartTimesSeconds, StartTimesSecondsActualSize, StartTimesFractionsBufferSize,
                     StartTimesFractions, StartTimesFractionsActualSize, SamplesBufferSize, Samples,
                     SamplesActualSize, ActualSamples, Val);
}

ViStatus kvx_FetchOTDEx(ViSession vi, ViInt32 MaxTimeSeconds, ViInt32 RequestedScans,
                        ViInt32 StartTimesSecondsBufferSize, ViReal64 StartTimesSeconds[],
                        ViInt32* StartTimesSecondsActualSize, ViInt32 StartTimesFractionsBufferSize,
                        ViReal64 StartTimesFractions[], ViInt32* StartTimesFractionsActualSize,
                        ViInt32 SamplesBufferSize, ViReal64 Samples[], ViInt32* SamplesActualSize,
                        ViInt32* ActualSamples, ViInt32* Val) noexcept {
    // Differs from kvx_FetchEx only in the member it names, so the same checks apply.
    return FetchInto(KvxFetchMemberFetchOTDEx, vi, MaxTimeSeconds, RequestedScans, StartTimesSecondsBufferSize,
                     StartTimesSeconds, StartTimesSecondsActualSize, StartTimesFractionsBufferSize,
                     StartTimesFractions, StartTimesFractionsActualSize, SamplesBufferSize, Samples,
                     SamplesActualSize, ActualSamples, Val);
}

}  // extern "C"
