#pragma once
// The two kinds of area in this layer: CDriverArea, a part of the driver
// class, and CInstanceArea, a part of a repeated-capability class. Both run
// their members in their host's entry frame (core/area.h). A driver area
// reaches the session core and the other areas through Host().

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

}  // namespace kvx
