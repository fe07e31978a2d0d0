#include "com/kelvix.h"

#include "com/registration_resources.h"

namespace kvx {

// Initialize resets the instrument through the object's own COM entry, so
// the reset runs in a nested frame like a client's call would.
HRESULT Kelvix::CallOwnReset() noexcept { return static_cast<IIviDriverUtility*>(this)->Reset(); }

std::string_view Kelvix::StyleSheetVendor() const noexcept { return com::ModuleVersionInfo().companyName; }

HRESULT CreateKelvix(IUnknown* outer, REFIID riid, void** ppv) noexcept {
    return com::CreateComObject<Kelvix>(outer, riid, ppv);
}

}  // namespace kvx
