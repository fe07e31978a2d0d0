#pragma once
// CArea<H>: base of an area, the part of a class that implements some of its
// interfaces (see driver/README.md). The generated layers an area derives
// from run each member in the entry frame of the area's host object, the
// driver object or a repeated-capability instance, which owns the lock, the
// call context and the simulated values; the area owns only its own state.

#include <kvxcom/kvxcom.h>

#include "core/node.h"

namespace kvx {

template <class H>
class CArea {
public:
    CArea(const CArea&) = delete;
    CArea& operator=(const CArea&) = delete;

    // ---- what the generated layers ask -------------------------------------
    CNode& FrameNode() noexcept { return host_; }
    // Child-interface properties hand out the host object itself.
    HRESULT QueryChildInterface(REFIID riid, void** ppv) noexcept { return host_.QueryObjectInterface(riid, ppv); }
    H& Host() noexcept { return host_; }
    const H& Host() const noexcept { return host_; }

protected:
    explicit CArea(H& host) noexcept : host_(host) {}
    ~CArea() = default;

private:
    H& host_;
};

}  // namespace kvx
