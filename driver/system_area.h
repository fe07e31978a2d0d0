#pragma once
// The system and platform area of the driver class: host lock, LXI domain,
// fan and serial number, self-test and platform settings. Implemented in
// driver/system_area.cpp. Simulated properties with a plain stored or fixed
// answer are served by the entry frame; what is left here is the live path
// and the simulated host lock.
#include "driver/driver_area.h"

namespace kvx {

class CSystemArea : public CDriverArea, public gen::CSystemAreaLayers<CSystemArea> {
public:
    explicit CSystemArea(CKelvixDriver& host) noexcept : CDriverArea(host) {}

    // A new session starts unlocked (Initialize); Reset leaves the lock alone.
    void StartSession() noexcept { simulatedLock_ = false; }

    // ---- IKelvixSystem -----------------------------------------------------------
    HRESULT IKelvixSystem_ResetTriggerArm() override;
    HRESULT IKelvixSystem_HostLock() override;
    HRESULT IKelvixSystem_HostUnlock() override;
    HRESULT IKelvixSystem_BreakHostLock() override;
    HRESULT IKelvixSystem_CheckHostLock(VARIANT_BOOL* Locked, VARIANT_BOOL* Mine) override;
    HRESULT IKelvixSystem_get_LXIDomain(LONG* val) override;
    HRESULT IKelvixSystem_put_LXIDomain(LONG val) override;
    HRESULT IKelvixSystem_get_FanRunning(VARIANT_BOOL* val) override;
    HRESULT IKelvixSystem_get_SerialNumber(BSTR* val) override;

    // ---- IKelvix2Platform ----------------------------------------------------------
    HRESULT IKelvix2Platform_InitiateSelfTest() override;
    HRESULT IKelvix2Platform_GetSelfTestStatus(VARIANT_BOOL* IsRunning, LONG* PercentComplete) override;
    HRESULT IKelvix2Platform_GetSelfTestResult(LONG* TestResult, BSTR* TestMessage) override;
    HRESULT IKelvix2Platform_get_Model(BSTR* val) override;
    HRESULT IKelvix2Platform_put_ConnectionTimout(LONG val) override;
    HRESULT IKelvix2Platform_get_ShieldGndConfig(KelvixShieldGndEnum* val) override;
    HRESULT IKelvix2Platform_put_ShieldGndConfig(KelvixShieldGndEnum val) override;

private:
    // One of the three lock calls live; while simulating the lock becomes `simulated`.
    HRESULT LockCall(ViStatus (*lib)(ViSession), bool simulated) noexcept;

    bool simulatedLock_ = false;
};

}  // namespace kvx
