#include "core/node.h"

#include <mutex>
#include <new>

namespace kvx {

CNode::CNode() {
    // Nested calls rarely go deeper than a handful of frames; reserving keeps
    // the push of every call free of allocation.
    contexts_.reserve(16);
}

HRESULT CNode::GetCurrentCallContext(const CMethodDescriptor** out) {
    if (out == nullptr) return E_POINTER;
    if (contexts_.empty()) {
        *out = nullptr;
        return E_FAIL;
    }
    *out = contexts_.back();
    return S_OK;
}

bool CNode::PushCallContext(const CMethodDescriptor* d) noexcept {
    try {
        contexts_.push_back(d);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void CNode::PopCallContext() noexcept {
    if (!contexts_.empty()) contexts_.pop_back();
}

void CNode::InvalidateAll() noexcept {
    store_.InvalidateAll();
    ForEachChild([](CNode& child, void*) noexcept { child.InvalidateAll(); }, nullptr);
}

std::size_t CNode::CallDepth() const noexcept {
    std::lock_guard<CObjectLock> guard(const_cast<CObjectLock&>(lock_));
    return contexts_.size();
}

}  // namespace kvx
