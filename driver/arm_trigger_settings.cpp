// Counts, delays, infinite flags and the timer of the arm and trigger layers:
// straight calls of the instrument library. The driver applies no range of
// its own; a value the library refuses as out of range is reported as an
// invalid value of the property. While simulating, the entry frame answers
// these properties from the simulated value store and they never get here.
#include "driver/arm_trigger_area.h"

namespace kvx {
namespace {

VARIANT_BOOL Bool(ViBoolean b) noexcept { return b != 0 ? VARIANT_TRUE : VARIANT_FALSE; }
ViBoolean Flag(VARIANT_BOOL b) noexcept { return b != VARIANT_FALSE ? 1 : 0; }

template <class Lib, class Out>
HRESULT LibraryGet(CArmTriggerArea& k, ViStatus (*get)(ViSession, Lib*), Out* val) noexcept {
    Lib v{};
    HRESULT hr = k.ConvertStatus(get(k.SessionHandle(), &v));
    if (SUCCEEDED(hr)) *val = static_cast<Out>(v);
    return hr;
}

// A 16-bit library flag as a VARIANT_BOOL: any non-zero value is true.
HRESULT LibraryGetFlag(CArmTriggerArea& k, ViStatus (*get)(ViSession, ViBoolean*), VARIANT_BOOL* val) noexcept {
    ViBoolean v = 0;
    HRESULT hr = LibraryGet(k, get, &v);
    if (SUCCEEDED(hr)) *val = Bool(v);
    return hr;
}

}  // namespace

HRESULT CArmTriggerArea::RangedPut(ViStatus status, ViStatus outOfRange, const char* method, double value) noexcept {
    if (status == outOfRange) return Reporter().InvalidValueReal(method, "val", value);
    return ConvertStatus(status);
}

HRESULT CArmTriggerArea::RangedPut(ViStatus status, ViStatus outOfRange, const char* method, LONG value) noexcept {
    if (status == outOfRange) return Reporter().InvalidValueInt(method, "val", value);
    return ConvertStatus(status);
}

// ---- IKelvixArm ----------------------------------------------------------------------

HRESULT CArmTriggerArea::IKelvixArm_get_Delay(DOUBLE* val) { return LibraryGet(*this, &kvxhw_get_arm_delay, val); }
HRESULT CArmTriggerArea::IKelvixArm_put_Delay(DOUBLE val) {
    return RangedPut(kvxhw_set_arm_delay(SessionHandle(), val), KVXHW_ERROR_ARM_DELAY,
                     com::MethodName(gen::members::IKelvixArm_put_Delay), val);
}
HRESULT CArmTriggerArea::IKelvixArm_get_Infinite(VARIANT_BOOL* val) {
    return LibraryGetFlag(*this, &kvxhw_get_arm_infinite, val);
}
HRESULT CArmTriggerArea::IKelvixArm_put_Infinite(VARIANT_BOOL val) {
    return ConvertStatus(kvxhw_set_arm_infinite(SessionHandle(), Flag(val)));
}
HRESULT CArmTriggerArea::IKelvixArm_get_TimerInterval(DOUBLE* val) {
    return LibraryGet(*this, &kvxhw_get_trigger_timer, val);
}
HRESULT CArmTriggerArea::IKelvixArm_put_TimerInterval(DOUBLE val) {
    return RangedPut(kvxhw_set_trigger_timer(SessionHandle(), val), KVXHW_ERROR_TIMER_INTERVAL,
                     com::MethodName(gen::members::IKelvixArm_put_TimerInterval), val);
}
HRESULT CArmTriggerArea::IKelvixArm_get_ArmCount(LONG* val) { return LibraryGet(*this, &kvxhw_get_arm_count, val); }
HRESULT CArmTriggerArea::IKelvixArm_put_ArmCount(LONG val) {
    return ConvertStatus(kvxhw_set_arm_count(SessionHandle(), val));
}

// ---- IKelvixTrigger, IKelvixTrigger2 -------------------------------------------------------

HRESULT CArmTriggerArea::IKelvixTrigger_get_Delay(DOUBLE* val) {
    return LibraryGet(*this, &kvxhw_get_trigger_delay, val);
}
HRESULT CArmTriggerArea::IKelvixTrigger_put_Delay(DOUBLE val) {
    return RangedPut(kvxhw_set_trigger_delay(SessionHandle(), val), KVXHW_ERROR_TRIGGER_DELAY,
                     com::MethodName(gen::members::IKelvixTrigger_put_Delay), val);
}
HRESULT CArmTriggerArea::IKelvixTrigger_get_Infinite(VARIANT_BOOL* val) {
    return LibraryGetFlag(*this, &kvxhw_get_trigger_infinite, val);
}
HRESULT CArmTriggerArea::IKelvixTrigger_put_Infinite(VARIANT_BOOL val) {
    return ConvertStatus(kvxhw_set_trigger_infinite(SessionHandle(), Flag(val)));
}
HRESULT CArmTriggerArea::IKelvixTrigger_get_TimerInterval(DOUBLE* val) {
    return LibraryGet(*this, &kvxhw_get_trigger_timer, val);
}
HRESULT CArmTriggerArea::IKelvixTrigger_put_TimerInterval(DOUBLE val) {
    return RangedPut(kvxhw_set_trigger_timer(SessionHandle(), val), KVXHW_ERROR_TIMER_INTERVAL,
                     com::MethodName(gen::members::IKelvixTrigger_put_TimerInterval), val);
}
HRESULT CArmTriggerArea::IKelvixTrigger_get_TriggerCount(LONG* val) {
    return LibraryGet(*this, &kvxhw_get_trigger_count, val);
}
HRESULT CArmTriggerArea::IKelvixTrigger_put_TriggerCount(LONG val) {
    return RangedPut(kvxhw_set_trigger_count(SessionHandle(), val), KVXHW_ERROR_TRIGGER_COUNT,
                     com::MethodName(gen::members::IKelvixTrigger_put_TriggerCount), val);
}
// The library makes the timer the only trigger source, so a cached trigger
// record no longer tells the truth: the next read asks the instrument, and
// no later single-field put writes the old sources back.
HRESULT CArmTriggerArea::IKelvixTrigger2_put_TriggerSourceTimer(DOUBLE val) {
    HRESULT hr = RangedPut(kvxhw_set_trig_source_timer(SessionHandle(), val), KVXHW_ERROR_TIMER_INTERVAL,
                           com::MethodName(gen::members::IKelvixTrigger2_put_TriggerSourceTimer), val);
    if (SUCCEEDED(hr)) SourcesCache(SourceLayer::Trigger).Invalidate();
    return hr;
}

// ---- IIviLxiSyncArm, IIviLxiSyncTrigger --------------------------------------------------
// Each passes through the instrument-specific member's own entry, so that
// member's simulation and checks apply unchanged.

HRESULT CArmTriggerArea::IIviLxiSyncArm_get_ArmCount(LONG* val) {
    return static_cast<IKelvixArm*>(this)->get_ArmCount(val);
}
HRESULT CArmTriggerArea::IIviLxiSyncArm_put_ArmCount(LONG val) {
    return static_cast<IKelvixArm*>(this)->put_ArmCount(val);
}
HRESULT CArmTriggerArea::IIviLxiSyncArm_get_Delay(DOUBLE* val) {
    return static_cast<IKelvixArm*>(this)->get_Delay(val);
}
HRESULT CArmTriggerArea::IIviLxiSyncArm_put_Delay(DOUBLE val) { return static_cast<IKelvixArm*>(this)->put_Delay(val); }
HRESULT CArmTriggerArea::IIviLxiSyncTrigger_get_TriggerCount(LONG* val) {
    return static_cast<IKelvixTrigger*>(this)->get_TriggerCount(val);
}
HRESULT CArmTriggerArea::IIviLxiSyncTrigger_put_TriggerCount(LONG val) {
    return static_cast<IKelvixTrigger*>(this)->put_TriggerCount(val);
}

}  // namespace kvx
