#pragma once
// Kelvix: the driver class. It is composed of the areas of the driver
// (driver/areas.txt), each implementing some of its interfaces through the
// generated layers, bound to COM by _Driver (reference count, QueryInterface,
// ISupportErrorInfo, IProvideClassInfo2) over the session core. Members an
// area does not implement yet answer E_NOTIMPL.

#include <span>

#include "KelvixClasses.h"
#include "com/repcaps.h"
#include "core/driver_object.h"
#include "driver/kelvix_driver.h"

namespace kvx {

class Kelvix : public _Driver<Kelvix, CKelvixDriver>, public gen::KelvixAreas {
public:
    static std::span<const com::ComMapEntry<Kelvix>> ComMap() noexcept { return gen::KelvixComMap<Kelvix>(); }
    static const CLSID& ClassId() noexcept { return CLSID_Kelvix; }

    // The session core's answers, which the areas forward for their own use.
    using CKelvixDriver::ConvertStatus;
    using CKelvixDriver::Options;
    using CKelvixDriver::Reporter;
    using CKelvixDriver::SessionHandle;

protected:
    Kelvix() : KelvixAreas(static_cast<CKelvixDriver&>(*this)) { BindAreas(*this); }
    HRESULT CallOwnReset() noexcept override;
    RepCapFactory InstanceFactory() const noexcept override { return &CreateRepCapInstance; }
    std::string_view StyleSheetVendor() const noexcept override;
};

// Class factory entry for the driver class (plain or aggregated).
HRESULT CreateKelvix(IUnknown* outer, REFIID riid, void** ppv) noexcept;

}  // namespace kvx
