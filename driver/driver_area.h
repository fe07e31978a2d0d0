#pragma once
// The two kinds of area in this layer: CDriverArea, a part of the driver
// class, and CInstanceArea, a part of a repeated-capability class. Both run
// their members in their host's entry frame (core/area.h). A driver area
// reaches the session core and the other areas through Host().

#include <kvxcom/comptr.hpp>

#include "KelvixAreaLayers.h"
#include "core/area.h"
#include "core/repcap.h"
#include "driver/kelvix_driver.h"

namespace kvx {

class CDriverArea : public CArea<CKelvixDriver> {
public:
    // What almost every operation uses of the session core.
    const OperationOptions& Options() const noexcept { return Host().Options(); }
    ViSession SessionHandle() const noexcept { return Host().SessionHandle(); }
    HRESULT ConvertStatus(ViStatus status) noexcept { return Host().ConvertStatus(status); }
    IErrorReporter& Reporter() noexcept { return Host().Reporter(); }

protected:
    using CArea::CArea;
    ~CDriverArea() = default;
};

class CInstanceArea : public CArea<CRepCap> {
protected:
    using CArea::CArea;
    ~CInstanceArea() = default;
};

// The interface Itf of a driver or instance object. A call through it enters
// that member's own frame, nested in the running one on this thread, with the
// member's checks and simulation.
template <class Itf>
HRESULT OwnInterface(CNode& object, com::ComPtr<Itf>& out) noexcept {
    return object.QueryObjectInterface(com::IidOf<Itf>(), reinterpret_cast<void**>(out.ReleaseAndGetAddressOf()));
}

}  // namespace kvx
