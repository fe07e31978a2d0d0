// The system and platform members. Nearly each is one library call; the
// text results are read into 1024-byte buffers. The entry frame serves the
// simulated answers of the stored and fixed properties (LXIDomain,
// FanRunning, SerialNumber, Model, ShieldGndConfig, ConnectionTimout) and
// makes the LXIDomain range check, so those operations run only live.
#include "driver/system_area.h"

#include "driver/arm_trigger_area.h"
#include "driver/channels_settings.h"

namespace kvx {
namespace {

constexpr int kTextSize = 1024;

}  // namespace

// ---- IKelvixSystem ---------------------------------------------------------------------

// Only the two source caches are invalidated, and only when the instrument
// did reset its trigger configuration: the next source read asks it anew.
HRESULT CSystemArea::IKelvixSystem_ResetTriggerArm() {
    HRESULT hr = S_OK;
    if (!Options().simulate) hr = ConvertStatus(kvxhw_reset_trigger_arm(SessionHandle()));
    if (SUCCEEDED(hr)) Host().ArmTrigger().InvalidateSourcesCaches();
    return hr;
}

HRESULT CSystemArea::LockCall(ViStatus (*lib)(ViSession), bool simulated) noexcept {
    if (Options().simulate) {
        simulatedLock_ = simulated;
        return S_OK;
    }
    return ConvertStatus(lib(SessionHandle()));
}

HRESULT CSystemArea::IKelvixSystem_HostLock() { return LockCall(kvxhw_lock, true); }
HRESULT CSystemArea::IKelvixSystem_HostUnlock() { return LockCall(kvxhw_unlock, false); }
HRESULT CSystemArea::IKelvixSystem_BreakHostLock() { return LockCall(kvxhw_break_lock, false); }

// While simulating the one simulated session always owns the lock it holds.
HRESULT CSystemArea::IKelvixSystem_CheckHostLock(VARIANT_BOOL* Locked, VARIANT_BOOL* Mine) {
    if (Options().simulate) {
        *Locked = simulatedLock_ ? VARIANT_TRUE : VARIANT_FALSE;
        *Mine = VARIANT_TRUE;
        return S_OK;
    }
    ViBoolean locked = VI_FALSE, mine = VI_FALSE;
    HRESULT hr = ConvertStatus(kvxhw_check_lock(SessionHandle(), &locked, &mine));
    if (FAILED(hr)) return hr;
    *Locked = ClientFlag(locked);
    *Mine = ClientFlag(mine);
    return hr;
}

HRESULT CSystemArea::IKelvixSystem_get_LXIDomain(LONG* val) {
    ViInt32 domain = 0;
    HRESULT hr = ConvertStatus(kvxhw_get_lan_event_domain(SessionHandle(), &domain));
    if (SUCCEEDED(hr)) *val = domain;
    return hr;
}

// The frame has checked the range when range checking is on; otherwise the
// library judges the value.
HRESULT CSystemArea::IKelvixSystem_put_LXIDomain(LONG val) {
    return ConvertStatus(kvxhw_set_lan_event_domain(SessionHandle(), val));
}

HRESULT CSystemArea::IKelvixSystem_get_FanRunning(VARIANT_BOOL* val) {
    ViBoolean running = VI_FALSE;
    HRESULT hr = ConvertStatus(kvxhw_get_fan_running(SessionHandle(), &running));
    if (SUCCEEDED(hr)) *val = ClientFlag(running);
    return hr;
}

HRESULT CSystemArea::IKelvixSystem_get_SerialNumber(BSTR* val) {
    char text[kTextSize] = {};
    HRESULT hr = ConvertStatus(kvxhw_get_serialNumber(SessionHandle(), text));
    if (FAILED(hr)) return hr;
    HRESULT made = MakeBstr(text, val);
    return FAILED(made) ? Reporter().OutOfMemory() : hr;
}

// ---- IKelvix2Platform --------------------------------------------------------------------

// The self-test members have no simulated path: the library answers them
// in either case (the instrument's model decides whether there is a test).
HRESULT CSystemArea::IKelvix2Platform_InitiateSelfTest() {
    return ConvertStatus(kvxhw_self_test_init(SessionHandle()));
}

// The outputs change only on a status of exactly 0; IsRunning reads false
// after any other.
HRESULT CSystemArea::IKelvix2Platform_GetSelfTestStatus(VARIANT_BOOL* IsRunning, LONG* PercentComplete) {
    *IsRunning = VARIANT_FALSE;
    ViBoolean running = VI_FALSE;
    ViInt32 percent = 100;
    HRESULT hr = ConvertStatus(kvxhw_get_self_test_running(SessionHandle(), &running, &percent));
    if (hr != S_OK) return hr;
    *IsRunning = ClientFlag(running);
    *PercentComplete = percent;
    return hr;
}

HRESULT CSystemArea::IKelvix2Platform_GetSelfTestResult(LONG* TestResult, BSTR* TestMessage) {
    ViInt16 result = 0;
    char text[kTextSize] = {};
    HRESULT hr = ConvertStatus(kvxhw_get_self_test_result(SessionHandle(), &result, text));
    if (hr != S_OK) return hr;
    BSTR message = nullptr;
    if (FAILED(MakeBstr(text, &message))) return Reporter().OutOfMemory();
    SysFreeString(*TestMessage);
    *TestMessage = message;
    *TestResult = result;
    return hr;
}

HRESULT CSystemArea::IKelvix2Platform_get_Model(BSTR* val) {
    char text[kTextSize] = {};
    HRESULT hr = ConvertStatus(kvxhw_get_model(SessionHandle(), kTextSize, text));
    if (FAILED(hr)) return hr;
    HRESULT made = MakeBstr(text, val);
    return FAILED(made) ? Reporter().OutOfMemory() : hr;
}

HRESULT CSystemArea::IKelvix2Platform_put_ConnectionTimout(LONG val) {
    return ConvertStatus(kvxhw_set_communication_timeout(SessionHandle(), val));
}

HRESULT CSystemArea::IKelvix2Platform_get_ShieldGndConfig(KelvixShieldGndEnum* val) {
    ViInt32 config = 0;
    HRESULT hr = ConvertStatus(kvxhw_get_shield_gnd_config(SessionHandle(), &config));
    if (SUCCEEDED(hr)) *val = static_cast<KelvixShieldGndEnum>(config);
    return hr;
}

HRESULT CSystemArea::IKelvix2Platform_put_ShieldGndConfig(KelvixShieldGndEnum val) {
    return ConvertStatus(kvxhw_set_shield_gnd_config(SessionHandle(), static_cast<ViInt32>(val)));
}

}  // namespace kvx
