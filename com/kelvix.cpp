#include "com/kelvix.h"

namespace kvx {

// Initialize resets the instrument through the object's own COM entry, so
// the reset runs in a nested frame like a client's call would.
HRESULT Kelvix::CallOwnReset() noexcept { return static_cast<IIviDriverUtility*>(this)->Reset(); }

HRESULT CreateKelvix(IUnknown* outer, REFIID riid, void** ppv) noexcept {
    return com::CreateComObject<Kelvix>(outer, riid, ppv);
}

}  // namespace kvx
