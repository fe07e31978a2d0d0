#pragma once
// CKelvixDriver: the session core of the Kelvix driver class as its areas see
// it. It adds to CDriver the way from one area to another (the areas that
// others use name their accessor here) and the caches the driver clears at
// every Initialize and Reset. The driver class binds the accessors to its
// own areas when it is made.

#include "core/driver.h"

namespace kvx {

class CArmTriggerArea;
class CChannelsArea;
class CMeasurementArea;
class CPortsArea;
class CSystemArea;

class CKelvixDriver : public CDriver {
public:
    CChannelsArea& Channels() noexcept { return *channels_; }
    CArmTriggerArea& ArmTrigger() noexcept { return *armTrigger_; }
    CMeasurementArea& Measurement() noexcept { return *measurement_; }
    CPortsArea& Ports() noexcept { return *ports_; }
    CSystemArea& System() noexcept { return *system_; }

protected:
    explicit CKelvixDriver(const CLSID& clsid) : CDriver(clsid) {}

    // `areas` is the driver class, which derives from every area.
    template <class Areas>
    void BindAreas(Areas& areas) noexcept {
        channels_ = &areas;
        armTrigger_ = &areas;
        measurement_ = &areas;
        ports_ = &areas;
        system_ = &areas;
    }

    // Every cache the areas keep of the instrument; the simulated values are not.
    void ClearDriverCaches() noexcept override;
    // The simulated state that lasts one session (host lock, limit-event table).
    HRESULT SessionStartHook() noexcept override;

private:
    CChannelsArea* channels_ = nullptr;
    CArmTriggerArea* armTrigger_ = nullptr;
    CMeasurementArea* measurement_ = nullptr;
    CPortsArea* ports_ = nullptr;
    CSystemArea* system_ = nullptr;
};

}  // namespace kvx
