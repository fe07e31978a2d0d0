// The source configuration of the arm and trigger layers: reading and
// writing a layer's record, its cache, ConfigureSources and QuerySources, and
// the Immediate and TimerEnabled flags, which live in the same record.
#include <kvxcom/comptr.hpp>
#include <string>

#include "driver/arm_trigger_area.h"
#include "driver/array_slots.h"

namespace kvx {
namespace {

using com::SafeArrayHolder;

VARIANT_BOOL Bool(bool b) noexcept { return b ? VARIANT_TRUE : VARIANT_FALSE; }

// The library's get and set call for one layer. Both take the bus, digital I/O and LAN masks, then
// a reserved flag, immediate and timer, in that order. The masks share one type and so do the
// flags, so the compiler does not notice two swapped arguments.
struct LayerCalls {
    ViStatus (*get)(ViSession, ViUInt16[4], ViUInt16[4], ViUInt16[4], ViBoolean*, ViBoolean*, ViBoolean*);
    ViStatus (*set)(ViSession, const ViUInt16[4], const ViUInt16[4], const ViUInt16[4], ViBoolean, ViBoolean,
                    ViBoolean);
};

LayerCalls CallsOf(SourceLayer layer) noexcept {
    if (layer == SourceLayer::Arm) return {&kvxhw_get_arm_sourceEx, &kvxhw_set_arm_sourceEx};
    return {&kvxhw_get_trigger_sourceEx, &kvxhw_set_trigger_sourceEx};
}

// Clamps a client's detection into Rise..Low.
std::int32_t ClampDetection(LONG v) noexcept { return v < 0 ? 0 : v > 3 ? 3 : v; }

// A client's detections or enableds for one bus: one-dimensional, of the
// expected element type, read by index 0..min(count, 8)-1. The index is not
// shifted by the array's lower bound, so an array whose bounds do not hold
// those indexes is refused.
class BusArgument {
public:
    // arg must point to a SAFEARRAY pointer, which may itself be null: Usable reports that as
    // unusable. Only the pointers are kept, so the object is meant to live no longer than the call
    // whose arguments it wraps.
    BusArgument(SAFEARRAY** arg, VARTYPE expected, const char* name) : arg_(arg), expected_(expected), name_(name) {}

    // Must have returned true before Count or Element is called. Count reads rgsabound directly,
    // which needs an existing array, and Element copies into a variable whose size must match the
    // element type.
    bool Usable() const noexcept {
        SAFEARRAY* psa = *arg_;
        VARTYPE vt = VT_EMPTY;
        return psa != nullptr && SafeArrayGetDim(psa) == 1 && SUCCEEDED(SafeArrayGetVartype(psa, &vt)) &&
               vt == expected_;
    }
    // An array of 3 elements gives 3 and one of 12 gives 8, so elements past the eighth are
    // ignored. An empty array gives 0 and leaves the bus as it was.
    LONG Count() const noexcept {
        LONG n = static_cast<LONG>((*arg_)->rgsabound[0].cElements);
        return n < CBusSourceState::kLines ? n : CBusSourceState::kLines;
    }
    template <class T>
    bool Element(LONG k, T* out) const noexcept {
        // SafeArrayGetElement takes an index within the array's own bounds. Three elements with
        // lower bound 1 have the indexes 1 to 3, so asking for index 0 fails and the caller
        // refuses the array.
        return SUCCEEDED(SafeArrayGetElement(*arg_, &k, out));
    }
    const char* Name() const noexcept { return name_; }

private:
    SAFEARRAY** arg_;
    VARTYPE expected_;
    const char* name_;
};

HRESULT RefuseBusArgument(IErrorReporter& reporter, const char* name, const char* problem) noexcept {
    std::string text;
    // Building the text can throw when memory runs out, and this function is noexcept. The caller
    // then still gets E_INVALIDARG, only without the text.
    try {
        // Only the layers' ConfigureSources members fill a record from arrays.
        text = std::string("Kelvix: The array passed for parameter '") + name + "' of method '" +
               std::string(reporter.CurrentMethodName()) + "' " + problem + ".";
    } catch (...) {
        return E_INVALIDARG;
    }
    return reporter.ReportRawText(text, E_INVALIDARG);
}

constexpr const char* kMissingIndex = "does not hold the indexes 0 to min(size, 8) - 1";

// Reads the detections first, then the enableds, and stops at the first problem. Lines read up to
// then are already in bus, so a caller must drop the record on failure. The two arrays may differ
// in length, as each one fills only its own lines.
HRESULT FillBus(IErrorReporter& reporter, const BusArgument& detections, const BusArgument& enableds,
                CBusSourceState& bus) noexcept {
    if (!detections.Usable())
        return RefuseBusArgument(reporter, detections.Name(), "is missing or is not a one-dimensional VT_I4 array");
    for (LONG k = 0; k < detections.Count(); ++k) {
        LONG v = 0;
        if (!detections.Element(k, &v)) return RefuseBusArgument(reporter, detections.Name(), kMissingIndex);
        // Out-of-range detections are not refused: -1 is stored as 0 and 7 as 3.
        bus.SetDetection(static_cast<int>(k), ClampDetection(v));
    }
    if (!enableds.Usable())
        return RefuseBusArgument(reporter, enableds.Name(), "is missing or is not a one-dimensional VT_BOOL array");
    for (LONG k = 0; k < enableds.Count(); ++k) {
        VARIANT_BOOL v = VARIANT_FALSE;
        if (!enableds.Element(k, &v)) return RefuseBusArgument(reporter, enableds.Name(), kMissingIndex);
        // Only VARIANT_TRUE, which is -1, enables the line; an element holding 1 leaves it
        // disabled.
        bus.SetEnabled(static_cast<int>(k), v == VARIANT_TRUE);
    }
    return S_OK;
}

// Eight-element detection and enabled arrays of one bus, lower bound 0.
bool MakeBusArrays(const CBusSourceState& bus, SafeArrayHolder& detections, SafeArrayHolder& enableds) noexcept {
    detections.Reset(SafeArrayCreateVector(VT_I4, 0, CBusSourceState::kLines));
    enableds.Reset(SafeArrayCreateVector(VT_BOOL, 0, CBusSourceState::kLines));
    // SafeArrayCreateVector returns null when it cannot allocate, so both arrays are tested before
    // their data pointers are read.
    if (!detections || !enableds) return false;
    // Writing through pvData without locking works here because nobody else has seen the new
    // arrays yet. The pointer types must match the element types given above: LONG for VT_I4,
    // VARIANT_BOOL for VT_BOOL.
    auto* d = static_cast<LONG*>(detections.Get()->pvData);
    auto* e = static_cast<VARIANT_BOOL*>(enableds.Get()->pvData);
    for (int i = 0; i < CBusSourceState::kLines; ++i) {
        d[i] = bus.Detection(i);
        e[i] = Bool(bus.Enabled(i));
    }
    return true;
}

}  // namespace

// ---- the record of a layer ----------------------------------------------------------

HRESULT CArmTriggerArea::ReadSources(SourceLayer layer, CSourcesState& out) noexcept {
    // Clears whatever the caller's record held, so that a simulated or failed read leaves defaults
    // and not a mix of old and new fields.
    out = CSourcesState();
    if (Options().simulate) return S_OK;
    DetectionMasks bus{}, dio{}, lan{};
    ViBoolean reserved = 0, immediate = 0, timer = 0, alarm = 0;
    ViStatus status =
        CallsOf(layer).get(SessionHandle(), bus.data(), dio.data(), lan.data(), &reserved, &immediate, &timer);
    // The alarm enable has its own library call, made only if the first one succeeded. Nothing is
    // unpacked until both have, so out is never half filled.
    if (status == KVXHW_SUCCESS) status = kvxhw_get_alarm_enable(SessionHandle(), &alarm);
    HRESULT hr = ConvertStatus(status);
    if (FAILED(hr)) return hr;
    out.triggerBus.Unpack(bus);
    out.digitalIO.Unpack(dio);
    out.lanEvents.Unpack(lan);
    out.timerSource = timer != 0;
    out.alarmEnabled = alarm != 0;
    out.immediate = immediate != 0;
    return hr;
}

HRESULT CArmTriggerArea::CurrentSources(SourceLayer layer, CSourcesState& out) noexcept {
    CSourcesStateCache& cache = SourcesCache(layer);
    if (cache.Load(out)) return S_OK;
    HRESULT hr = ReadSources(layer, out);
    // A failed read is not merged, so the next use asks the instrument again.
    if (FAILED(hr)) return hr;
    cache.Merge(out);
    return hr;
}

HRESULT CArmTriggerArea::WriteSources(SourceLayer layer, const CSourcesState& state) noexcept {
    // While simulating, success is returned with nothing sent. The caller's cache update
    // afterwards is then what keeps the new setting for later reads.
    if (Options().simulate) return S_OK;
    DetectionMasks bus = state.triggerBus.Pack(), dio = state.digitalIO.Pack(), lan = state.lanEvents.Pack();
    // The sources go first. If this call fails, the alarm enable is not attempted and neither
    // layer's cache is touched. The 0 fills the reserved flag.
    ViStatus status = CallsOf(layer).set(SessionHandle(), bus.data(), dio.data(), lan.data(), 0,
                                         state.immediate ? 1 : 0, state.timerSource ? 1 : 0);
    if (status == KVXHW_SUCCESS) {
        status = kvxhw_set_alarm_enable(SessionHandle(), state.alarmEnabled ? 1 : 0);
        if (status != KVXHW_SUCCESS) {
            // The instrument already waits on the new sources but keeps its old
            // alarm enable: neither record is what it holds, so the next use reads it.
            SourcesCache(layer).Invalidate();
        } else {
            // The alarm enable is one setting of both layers: the other layer's
            // record now holds the value just written.
            const SourceLayer other = layer == SourceLayer::Arm ? SourceLayer::Trigger : SourceLayer::Arm;
            // For example, switching the arm timer on writes alarm enable 1. Without this line a
            // valid trigger record would go on reporting the timer as off, and the next trigger
            // write would send the old 0 back.
            SourcesCache(other).SetAlarmEnabled(state.alarmEnabled);
        }
    }
    return ConvertStatus(status);
}

// ---- ConfigureSources, QuerySources ---------------------------------------------------

HRESULT CArmTriggerArea::ConfigureLayerSources(SourceLayer layer, SAFEARRAY** busDetections, SAFEARRAY** busEnableds,
                                               SAFEARRAY** dioDetections, SAFEARRAY** dioEnableds,
                                               SAFEARRAY** lanDetections, SAFEARRAY** lanEnableds,
                                               VARIANT_BOOL timerEnabled, VARIANT_BOOL immediate) noexcept {
    CSourcesState state;
    HRESULT hr = FillBus(Reporter(), BusArgument(busDetections, VT_I4, "TriggerBusDetections"),
                         BusArgument(busEnableds, VT_BOOL, "TriggerBusEnableds"), state.triggerBus);
    if (SUCCEEDED(hr))
        hr = FillBus(Reporter(), BusArgument(dioDetections, VT_I4, "DigitalIODetections"),
                     BusArgument(dioEnableds, VT_BOOL, "DigitalIOEnableds"), state.digitalIO);
    if (SUCCEEDED(hr))
        hr = FillBus(Reporter(), BusArgument(lanDetections, VT_I4, "LANEventDetections"),
                     BusArgument(lanEnableds, VT_BOOL, "LANEventEnableds"), state.lanEvents);
    // All six arrays have been read by now, so a bad one is refused before anything reaches the
    // instrument.
    if (FAILED(hr)) return hr;
    // One argument drives two settings: the timer as a source of this layer, and the alarm enable
    // common to both layers.
    state.alarmEnabled = state.timerSource = timerEnabled == VARIANT_TRUE;
    state.immediate = immediate == VARIANT_TRUE;
    hr = WriteSources(layer, state);
    // The record was built completely from the arguments, so it replaces the cached one without a
    // read.
    if (SUCCEEDED(hr)) SourcesCache(layer).Store(state);
    return hr;
}

HRESULT CArmTriggerArea::QueryLayerSources(SourceLayer layer, SAFEARRAY** busDetections, SAFEARRAY** busEnableds,
                                           SAFEARRAY** dioDetections, SAFEARRAY** dioEnableds,
                                           SAFEARRAY** lanDetections, SAFEARRAY** lanEnableds,
                                           VARIANT_BOOL* timerEnabled, VARIANT_BOOL* immediate) noexcept {
    CSourcesState state;
    HRESULT hr = CurrentSources(layer, state);
    if (FAILED(hr)) return hr;
    SafeArrayHolder arrays[6];
    // All six arrays are made before any of the caller's is replaced, so running out of memory
    // leaves the caller's arguments as they were.
    if (!MakeBusArrays(state.triggerBus, arrays[0], arrays[1]) ||
        !MakeBusArrays(state.digitalIO, arrays[2], arrays[3]) || !MakeBusArrays(state.lanEvents, arrays[4], arrays[5]))
        return E_OUTOFMEMORY;
    // The order must match that of arrays above: detections before enableds, for the bus, digital
    // I/O and LAN in turn.
    SAFEARRAY** slots[6] = {busDetections, busEnableds, dioDetections, dioEnableds, lanDetections, lanEnableds};
    ReplaceArrays(slots, arrays);
    *timerEnabled = Bool(state.alarmEnabled);
    *immediate = Bool(state.immediate);
    return hr;
}

// ---- Immediate and TimerEnabled --------------------------------------------------------

HRESULT CArmTriggerArea::GetLayerImmediate(SourceLayer layer, VARIANT_BOOL* val) noexcept {
    // May talk to the instrument when the cache is unknown. val is written only on success.
    CSourcesState state;
    HRESULT hr = CurrentSources(layer, state);
    if (SUCCEEDED(hr)) *val = Bool(state.immediate);
    return hr;
}

HRESULT CArmTriggerArea::PutLayerImmediate(SourceLayer layer, VARIANT_BOOL val) noexcept {
    const bool on = val == VARIANT_TRUE;
    CSourcesStateCache& cache = SourcesCache(layer);
    // A valid cache that already holds the value saves the instrument calls. With an unknown cache
    // the record is read and written even if the value turns out to be the same.
    if (cache.Valid() && cache.State().immediate == on) return S_OK;
    CSourcesState state;
    // The library sets sources and flags in one call, so changing one flag needs the layer's whole
    // record; writing a fresh one would switch its sources off.
    HRESULT hr = CurrentSources(layer, state);
    if (FAILED(hr)) return hr;
    state.immediate = on;
    hr = WriteSources(layer, state);
    // Only this field changed, and CurrentSources has already brought the others into the cache.
    if (SUCCEEDED(hr)) cache.SetImmediate(on);
    return hr;
}

HRESULT CArmTriggerArea::GetLayerTimerEnabled(SourceLayer layer, VARIANT_BOOL* val) noexcept {
    CSourcesState state;
    HRESULT hr = CurrentSources(layer, state);
    // The answer is the alarm enable, not timerSource. Since both layers share that setting,
    // switching the timer on for one layer makes the other report it on too.
    if (SUCCEEDED(hr)) *val = Bool(state.alarmEnabled);
    return hr;
}

// Switching the timer off must not leave the layer waiting for an event that
// can never come, so a layer without any other source falls back to immediate.
HRESULT CArmTriggerArea::PutLayerTimerEnabled(SourceLayer layer, VARIANT_BOOL val) noexcept {
    const bool on = val == VARIANT_TRUE;
    CSourcesStateCache& cache = SourcesCache(layer);
    if (cache.Valid() && cache.State().alarmEnabled == on) return S_OK;
    CSourcesState state;
    HRESULT hr = CurrentSources(layer, state);
    if (FAILED(hr)) return hr;
    state.alarmEnabled = on;
    state.timerSource = on;
    // Runs before the write, so that the fallback reaches the instrument in the same call. If the
    // timer was the only source and is switched off, the record goes out with immediate set.
    state.ImmediateAfterSwitch(on);
    hr = WriteSources(layer, state);
    // Stores the whole record, where PutLayerImmediate sets one field, because the immediate flag
    // may have changed along with the two timer fields.
    if (SUCCEEDED(hr)) cache.Store(state);
    return hr;
}

// ---- the COM members ----------------------------------------------------------------------

HRESULT CArmTriggerArea::IKelvixArm_ConfigureSources(SAFEARRAY** a, SAFEARRAY** b, SAFEARRAY** c, SAFEARRAY** d,
                                                     SAFEARRAY** e, SAFEARRAY** f, VARIANT_BOOL timer,
                                                     VARIANT_BOOL imm) {
    // The letters follow the order in the class declaration: a and b are the trigger bus
    // detections and enableds, c and d those of digital I/O, e and f those of the LAN events.
    return ConfigureLayerSources(SourceLayer::Arm, a, b, c, d, e, f, timer, imm);
}
HRESULT CArmTriggerArea::IKelvixArm_QuerySources(SAFEARRAY** a, SAFEARRAY** b, SAFEARRAY** c, SAFEARRAY** d,
                                                 SAFEARRAY** e, SAFEARRAY** f, VARIANT_BOOL* timer, VARIANT_BOOL* imm) {
    return QueryLayerSources(SourceLayer::Arm, a, b, c, d, e, f, timer, imm);
}
HRESULT CArmTriggerArea::IKelvixArm_get_Immediate(VARIANT_BOOL* val) {
    return GetLayerImmediate(SourceLayer::Arm, val);
}
HRESULT CArmTriggerArea::IKelvixArm_put_Immediate(VARIANT_BOOL val) { return PutLayerImmediate(SourceLayer::Arm, val); }
HRESULT CArmTriggerArea::IKelvixArm_get_TimerEnabled(VARIANT_BOOL* val) {
    return GetLayerTimerEnabled(SourceLayer::Arm, val);
}
HRESULT CArmTriggerArea::IKelvixArm_put_TimerEnabled(VARIANT_BOOL val) {
    // Also changes the alarm enable in the trigger layer's cached record, through WriteSources.
    return PutLayerTimerEnabled(SourceLayer::Arm, val);
}

HRESULT CArmTriggerArea::IKelvixTrigger_ConfigureSources(SAFEARRAY** a, SAFEARRAY** b, SAFEARRAY** c, SAFEARRAY** d,
                                                         SAFEARRAY** e, SAFEARRAY** f, VARIANT_BOOL timer,
                                                         VARIANT_BOOL imm) {
    // Same path as the arm member; the layer argument alone selects the library calls and the
    // cache.
    return ConfigureLayerSources(SourceLayer::Trigger, a, b, c, d, e, f, timer, imm);
}
HRESULT CArmTriggerArea::IKelvixTrigger_QuerySources(SAFEARRAY** a, SAFEARRAY** b, SAFEARRAY** c, SAFEARRAY** d,
                                                     SAFEARRAY** e, SAFEARRAY** f, VARIANT_BOOL* timer,
                                                     VARIANT_BOOL* imm) {
    return QueryLayerSources(SourceLayer::Trigger, a, b, c, d, e, f, timer, imm);
}
HRESULT CArmTriggerArea::IKelvixTrigger_get_Immediate(VARIANT_BOOL* val) {
    return GetLayerImmediate(SourceLayer::Trigger, val);
}
HRESULT CArmTriggerArea::IKelvixTrigger_put_Immediate(VARIANT_BOOL val) {
    return PutLayerImmediate(SourceLayer::Trigger, val);
}
HRESULT CArmTriggerArea::IKelvixTrigger_get_TimerEnabled(VARIANT_BOOL* val) {
    return GetLayerTimerEnabled(SourceLayer::Trigger, val);
}
HRESULT CArmTriggerArea::IKelvixTrigger_put_TimerEnabled(VARIANT_BOOL val) {
    // The fallback to immediate looks at the trigger layer's record only; the arm layer's sources
    // stay untouched.
    return PutLayerTimerEnabled(SourceLayer::Trigger, val);
}

}  // namespace kvx
