// The C functions that configure and query the sources of the arm and
// trigger layers, each as one record.
#include <kvx.h>

#include "ivic/frame.h"

using namespace kvx::ivic;

namespace {

// Shared body of the arm and trigger configure functions. Layer is the COM interface and the one
// thing that differs between them, so it has to offer a ConfigureSources member taking six arrays
// and two flags in the order used below. It appears in no parameter, so each caller must name it
// explicitly.
template <class Layer>
ViStatus ConfigureSources(ViSession vi, ViInt32 busDetSize, const ViInt32 busDet[], ViInt32 busEnSize,
                          const ViBoolean busEn[], ViInt32 dioDetSize, const ViInt32 dioDet[], ViInt32 dioEnSize,
                          const ViBoolean dioEn[], ViInt32 lanDetSize, const ViInt32 lanDet[], ViInt32 lanEnSize,
                          const ViBoolean lanEn[], ViBoolean timerEnabled, ViBoolean immediate) noexcept {
    // The frame comes first because the six arrays below are built on it. Locals are destroyed in
    // reverse order, so it also outlives them.
    Frame f(vi);
    // Three pairs follow, for bus, digital I/O and LAN, each with ViInt32 detections and ViBoolean
    // enableds. Every array has its own size, so 2 detections beside 8 enableds stay two separate
    // lengths. The text labels are the names of the size parameters in the exported functions and
    // must follow them if those are renamed.
    InArray<ViInt32> bd(f, "TriggerBusDetectionsBufferSize", busDetSize, busDet);
    InArray<ViBoolean> be(f, "TriggerBusEnabledsBufferSize", busEnSize, busEn);
    InArray<ViInt32> dd(f, "DigitalIODetectionsBufferSize", dioDetSize, dioDet);
    InArray<ViBoolean> de(f, "DigitalIOEnabledsBufferSize", dioEnSize, dioEn);
    InArray<ViInt32> ld(f, "LANEventDetectionsBufferSize", lanDetSize, lanDet);
    InArray<ViBoolean> le(f, "LANEventEnabledsBufferSize", lanEnSize, lanEn);
    // The lambda captures by reference, which holds because Call returns the final status while
    // the arrays are still in scope. No holders follow the lambda, since nothing has to be copied
    // back.
    return f.Call<Layer>([&](Layer* layer) {
        // Addr yields the same type for all six arrays, so the compiler would accept two of them
        // swapped, and bus settings would then land in a digital I/O argument. The flags go
        // through Bool because a true ViBoolean is 1 while COM's VARIANT_TRUE is -1.
        return layer->ConfigureSources(bd.Addr(), be.Addr(), dd.Addr(), de.Addr(), ld.Addr(), le.Addr(),
                                       Bool(timerEnabled), Bool(immediate));
    });
}

// The arrays and both flags start from the caller's values.
template <class Layer>
ViStatus QuerySources(ViSession vi, ViInt32 busDetSize, ViInt32 busDet[], ViInt32* busDetActual, ViInt32 busEnSize,
                      ViBoolean busEn[], ViInt32* busEnActual, ViInt32 dioDetSize, ViInt32 dioDet[],
                      ViInt32* dioDetActual, ViInt32 dioEnSize, ViBoolean dioEn[], ViInt32* dioEnActual,
                      ViInt32 lanDetSize, ViInt32 lanDet[], ViInt32* lanDetActual, ViInt32 lanEnSize,
                      ViBoolean lanEn[], ViInt32* lanEnActual, ViBoolean* timerEnabled,
                      ViBoolean* immediate) noexcept {
    Frame f(vi);
    // These are the eight pointers the query cannot do without: six actual sizes and two flags.
    // They are named before the holders below are built from the same pointers. The array buffers
    // are not in the chain, so this step does not refuse a null one.
    f.Require(busDetActual, "TriggerBusDetectionsActualSize")
        .Require(busEnActual, "TriggerBusEnabledsActualSize")
        .Require(dioDetActual, "DigitalIODetectionsActualSize")
        .Require(dioEnActual, "DigitalIOEnabledsActualSize")
        .Require(lanDetActual, "LANEventDetectionsActualSize")
        .Require(lanEnActual, "LANEventEnabledsActualSize")
        .Require(timerEnabled, "TimerEnabled")
        .Require(immediate, "Immediate");
    // Each holder takes the buffer's capacity by value and a separate pointer for the actual size.
    // As the array starts from the caller's buffer, the caller should set its elements before the
    // call.
    OutArray<ViInt32> bd(f, "TriggerBusDetectionsBufferSize", busDetSize, busDet, busDetActual);
    OutArray<ViBoolean> be(f, "TriggerBusEnabledsBufferSize", busEnSize, busEn, busEnActual);
    OutArray<ViInt32> dd(f, "DigitalIODetectionsBufferSize", dioDetSize, dioDet, dioDetActual);
    OutArray<ViBoolean> de(f, "DigitalIOEnabledsBufferSize", dioEnSize, dioEn, dioEnActual);
    OutArray<ViInt32> ld(f, "LANEventDetectionsBufferSize", lanDetSize, lanDet, lanDetActual);
    OutArray<ViBoolean> le(f, "LANEventEnabledsBufferSize", lanEnSize, lanEn, lanEnActual);
    // VARIANT_BOOL is the form COM writes and ViBoolean the form the caller receives. ReadInto
    // passes kZero to the same class to begin at zero; leaving it out here keeps the caller's flag
    // as the starting value.
    OutValue<VARIANT_BOOL, ViBoolean> timer(timerEnabled), imm(immediate);
    // The holders after the lambda are the ones copied back to the caller. One left out of that
    // list would still compile, but its results would not reach the caller.
    return f.Call<Layer>(
        [&](Layer* layer) {
            return layer->QuerySources(bd.Addr(), be.Addr(), dd.Addr(), de.Addr(), ld.Addr(), le.Addr(),
                                       timer.Addr(), imm.Addr());
        },
        bd, be, dd, de, ld, le, timer, imm);
}

}  // namespace

extern "C" {

// The array parameters are not const in the C signature, but the shared template takes them as
// const and only reads the caller's buffers.
ViStatus kvx_ConfigureArmSources(ViSession vi, ViInt32 TriggerBusDetectionsBufferSize,
                                 ViInt32 TriggerBusDetections[], ViInt32 TriggerBusEnabledsBufferSize,
                                 ViBoolean TriggerBusEnableds[], ViInt32 DigitalIODetectionsBufferSize,
                                 ViInt32 DigitalIODetections[], ViInt32 DigitalIOEnabledsBufferSize,
                                 ViBoolean DigitalIOEnableds[], ViInt32 LANEventDetectionsBufferSize,
                                 ViInt32 LANEventDetections[], ViInt32 LANEventEnabledsBufferSize,
                                 ViBoolean LANEventEnableds[], ViBoolean TimerEnabled, ViBoolean Immediate) noexcept {
    return ConfigureSources<IKelvixArm>(vi, TriggerBusDetectionsBufferSize, TriggerBusDetections,
                                        TriggerBusEnabledsBufferSize, TriggerBusEnableds, DigitalIODetectionsBufferSize,
                                        DigitalIODetections, DigitalIOEnabledsBufferSize, DigitalIOEnableds,
                                        LANEventDetectionsBufferSize, LANEventDetections, LANEventEnabledsBufferSize,
                                        LANEventEnableds, TimerEnabled, Immediate);
}

// Takes the same parameters in the same order as the arm function; a change to one list has to be
// made in both and in ConfigureSources.
ViStatus kvx_ConfigureTriggerSources(ViSession vi, ViInt32 TriggerBusDetectionsBufferSize,
                                     ViInt32 TriggerBusDetections[], ViInt32 TriggerBusEnabledsBufferSize,
                                     ViBoolean TriggerBusEnableds[], ViInt32 DigitalIODetectionsBufferSize,
                                     ViInt32 DigitalIODetections[], ViInt32 DigitalIOEnabledsBufferSize,
                                     ViBoolean DigitalIOEnableds[], ViInt32 LANEventDetectionsBufferSize,
                                     ViInt32 LANEventDetections[], ViInt32 LANEventEnabledsBufferSize,
                                     ViBoolean LANEventEnableds[], ViBoolean TimerEnabled,
                                     ViBoolean Immediate) noexcept {
    return ConfigureSources<IKelvixTrigger>(
        vi, TriggerBusDetectionsBufferSize, TriggerBusDetections, TriggerBusEnabledsBufferSize, TriggerBusEnableds,
        DigitalIODetectionsBufferSize, DigitalIODetections, DigitalIOEnabledsBufferSize, DigitalIOEnableds,
        LANEventDetectionsBufferSize, LANEventDetections, LANEventEnabledsBufferSize, LANEventEnableds, TimerEnabled,
        Immediate);
}

// Each array takes three arguments here, capacity, buffer and actual size, against two in the
// configure functions.
ViStatus kvx_QueryArmSources(ViSession vi, ViInt32 TriggerBusDetectionsBufferSize, ViInt32 TriggerBusDetections[],
                             ViInt32* TriggerBusDetectionsActualSize, ViInt32 TriggerBusEnabledsBufferSize,
                             ViBoolean TriggerBusEnableds[], ViInt32* TriggerBusEnabledsActualSize,
                             ViInt32 DigitalIODetectionsBufferSize, ViInt32 DigitalIODetections[],
                             ViInt32* DigitalIODetectionsActualSize, ViInt32 DigitalIOEnabledsBufferSize,
                             ViBoolean DigitalIOEnableds[], ViInt32* DigitalIOEnabledsActualSize,
                             ViInt32 LANEventDetectionsBufferSize, ViInt32 LANEventDetections[],
                             ViInt32* LANEventDetectionsActualSize, ViInt32 LANEventEnabledsBufferSize,
                             ViBoolean LANEventEnableds[], ViInt32* LANEventEnabledsActualSize,
                             ViBoolean* TimerEnabled, ViBoolean* Immediate) noexcept {
    return QuerySources<IKelvixArm>(
        vi, TriggerBusDetectionsBufferSize, TriggerBusDetections, TriggerBusDetectionsActualSize,
        TriggerBusEnabledsBufferSize, TriggerBusEnableds, TriggerBusEnabledsActualSize, DigitalIODetectionsBufferSize,
        DigitalIODetections, DigitalIODetectionsActualSize, DigitalIOEnabledsBufferSize, DigitalIOEnableds,
        DigitalIOEnabledsActualSize, LANEventDetectionsBufferSize, LANEventDetections, LANEventDetectionsActualSize,
        LANEventEnabledsBufferSize, LANEventEnableds, LANEventEnabledsActualSize, TimerEnabled, Immediate);
}

// Differs from the arm query in the interface alone, so both share the null tests and starting
// values of QuerySources.
ViStatus kvx_QueryTriggerSources(ViSession vi, ViInt32 TriggerBusDetectionsBufferSize,
                                 ViInt32 TriggerBusDetections[], ViInt32* TriggerBusDetectionsActualSize,
                                 ViInt32 TriggerBusEnabledsBufferSize, ViBoolean TriggerBusEnableds[],
                                 ViInt32* TriggerBusEnabledsActualSize, ViInt32 DigitalIODetectionsBufferSize,
                                 ViInt32 DigitalIODetections[], ViInt32* DigitalIODetectionsActualSize,
                                 ViInt32 DigitalIOEnabledsBufferSize, ViBoolean DigitalIOEnableds[],
                                 ViInt32* DigitalIOEnabledsActualSize, ViInt32 LANEventDetectionsBufferSize,
                                 ViInt32 LANEventDetections[], ViInt32* LANEventDetectionsActualSize,
                                 ViInt32 LANEventEnabledsBufferSize, ViBoolean LANEventEnableds[],
                                 ViInt32* LANEventEnabledsActualSize, ViBoolean* TimerEnabled,
                                 ViBoolean* Immediate) noexcept {
    return QuerySources<IKelvixTrigger>(
        vi, TriggerBusDetectionsBufferSize, TriggerBusDetections, TriggerBusDetectionsActualSize,
        TriggerBusEnabledsBufferSize, TriggerBusEnableds, TriggerBusEnabledsActualSize, DigitalIODetectionsBufferSize,
        DigitalIODetections, DigitalIODetectionsActualSize, DigitalIOEnabledsBufferSize, DigitalIOEnableds,
        DigitalIOEnabledsActualSize, LANEventDetectionsBufferSize, LANEventDetections, LANEventDetectionsActualSize,
        LANEventEnabledsBufferSize, LANEventEnableds, LANEventEnabledsActualSize, TimerEnabled, Immediate);
}

}  // extern "C"
