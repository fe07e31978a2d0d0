// The C functions of acquisition control, the FIFO configuration and fetch.
#include <kvx.h>

#include "ivic/frame.h"

using namespace kvx::ivic;

namespace {

template <HRESULT (STDMETHODCALLTYPE IKelvixMeasurement::*Method)()>
ViStatus Control(ViSession vi) noexcept {
    Frame f(vi);
    return f.Call<IKelvixMeasurement>([](IKelvixMeasurement* m) { return (m->*Method)(); });
}

// The outputs every fetch function shares, tested and copied in C parameter order.
struct FetchOutputs {
    OutArray<ViReal64> seconds, fractions, samples;
    OutValue<LONG, ViInt32> actualSamples;
    OutValue<LONG, ViInt32> val;
};

}  // namespace

extern "C" {

ViStatus kvx_MeasurementInitiate(ViSession vi) noexcept { return Control<&IKelvixMeasurement::Initiate>(vi); }
ViStatus kvx_MeasurementAbort(ViSession vi) noexcept { return Control<&IKelvixMeasurement::Abort>(vi); }
ViStatus kvx_MeasurementClear(ViSession vi) noexcept { return Control<&IKelvixMeasurement::Clear>(vi); }
ViStatus kvx_SoftwareArm(ViSession vi) noexcept { return Control<&IKelvixMeasurement::SoftwareArm>(vi); }
ViStatus kvx_SoftwareTrigger(ViSession vi) noexcept { return Control<&IKelvixMeasurement::SoftwareTrigger>(vi); }

ViStatus kvx_ConfigureFIFOConfiguration(ViSession vi, ViBoolean ReportCJC, ViBoolean ReportTimestamp,
                                        ViInt32 TemperatureUnits, ViBoolean Blocking) noexcept {
    Frame f(vi);
    return f.Call<IKelvixMeasurement>([&](IKelvixMeasurement* m) {
        return m->ConfigureFIFOConfiguration(Bool(ReportCJC), Bool(ReportTimestamp),
                                             static_cast<KelvixTemperatureUnitsEnum>(TemperatureUnits),
                                             Bool(Blocking));
    });
}

ViStatus kvx_QueryFIFOConfiguration(ViSession vi, ViBoolean* ReportCJC, ViBoolean* ReportTimestamp,
                                    ViInt32* TemperatureUnits, ViBoolean* Blocking) noexcept {
    Frame f(vi);
    f.Require(ReportCJC, "ReportCJC")
        .Require(ReportTimestamp, "ReportTimestamp")
        .Require(TemperatureUnits, "TemperatureUnits")
        .Require(Blocking, "Blocking");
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
    Frame f(vi);
    f.Require(StartTimesSecondsActualSize, "StartTimesSecondsActualSize")
        .Require(StartTimesFractionsActualSize, "StartTimesFractionsActualSize")
        .Require(SamplesActualSize, "SamplesActualSize")
        .Require(ActualSamples, "ActualSamples")
        .Require(Val, "Val");
    // This older form hands the caller's arrays and count to the driver.
    FetchOutputs o{
        {f, "StartTimesSecondsBufferSize", StartTimesSecondsBufferSize, StartTimesSeconds, StartTimesSecondsActualSize},
        {f, "StartTimesFractionsBufferSize", StartTimesFractionsBufferSize, StartTimesFractions,
         StartTimesFractionsActualSize},
        {f, "SamplesBufferSize", SamplesBufferSize, Samples, SamplesActualSize},
        OutValue<LONG, ViInt32>(ActualSamples),
        OutValue<LONG, ViInt32>(Val, kZero)};
    return f.Call<IKelvixMeasurement>(
        [&](IKelvixMeasurement* m) {
            return m->Fetch(RequestedScans, o.seconds.Addr(), o.fractions.Addr(), o.samples.Addr(),
                            o.actualSamples.Addr(), MaxTimeSeconds, o.val.Addr());
        },
        o.seconds, o.fractions, o.samples, o.actualSamples, o.val);
}

}  // extern "C"

namespace {

using FetchMember = HRESULT (STDMETHODCALLTYPE IKelvixMeasurement2::*)(LONG, LONG, SAFEARRAY**, SAFEARRAY**,
                                                                        SAFEARRAY**, LONG*, LONG*);

// FetchEx and FetchOTDEx: the three arrays start null, so nothing of the
// caller's buffers is copied in before the fetch.
ViStatus FetchInto(FetchMember member, ViSession vi, ViInt32 maxTimeSeconds, ViInt32 requestedScans,
                   ViInt32 secondsSize, ViReal64 seconds[], ViInt32* secondsActual, ViInt32 fractionsSize,
                   ViReal64 fractions[], ViInt32* fractionsActual, ViInt32 samplesSize, ViReal64 samples[],
                   ViInt32* samplesActual, ViInt32* actualSamples, ViInt32* val) noexcept {
    Frame f(vi);
    f.Require(secondsActual, "StartTimesSecondsActualSize")
        .Require(fractionsActual, "StartTimesFractionsActualSize")
        .Require(samplesActual, "SamplesActualSize")
        .Require(actualSamples, "ActualSamples")
        .Require(val, "Val");
    FetchOutputs o{{secondsSize, seconds, secondsActual},
                   {fractionsSize, fractions, fractionsActual},
                   {samplesSize, samples, samplesActual},
                   OutValue<LONG, ViInt32>(actualSamples),
                   OutValue<LONG, ViInt32>(val, kZero)};
    return f.Call<IKelvixMeasurement2>(
        [&](IKelvixMeasurement2* m) {
            return (m->*member)(maxTimeSeconds, requestedScans, o.seconds.Addr(), o.fractions.Addr(),
                                o.samples.Addr(), o.actualSamples.Addr(), o.val.Addr());
        },
        o.seconds, o.fractions, o.samples, o.actualSamples, o.val);
}

}  // namespace

extern "C" {

ViStatus kvx_FetchEx(ViSession vi, ViInt32 MaxTimeSeconds, ViInt32 RequestedScans, ViInt32 StartTimesSecondsBufferSize,
                     ViReal64 StartTimesSeconds[], ViInt32* StartTimesSecondsActualSize,
                     ViInt32 StartTimesFractionsBufferSize, ViReal64 StartTimesFractions[],
                     ViInt32* StartTimesFractionsActualSize, ViInt32 SamplesBufferSize, ViReal64 Samples[],
                     ViInt32* SamplesActualSize, ViInt32* ActualSamples, ViInt32* Val) noexcept {
    return FetchInto(&IKelvixMeasurement2::FetchEx, vi, MaxTimeSeconds, RequestedScans, StartTimesSecondsBufferSize,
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
    return FetchInto(&IKelvixMeasurement2::FetchOTDEx, vi, MaxTimeSeconds, RequestedScans,
                     StartTimesSecondsBufferSize, StartTimesSeconds, StartTimesSecondsActualSize,
                     StartTimesFractionsBufferSize, StartTimesFractions, StartTimesFractionsActualSize,
                     SamplesBufferSize, Samples, SamplesActualSize, ActualSamples, Val);
}

}  // extern "C"
