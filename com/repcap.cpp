#include "com/repcap.h"

namespace kvx {

void CRepCap::Attach(CNode* parent, CNode* root, std::string name, long index) {
    std::lock_guard<std::mutex> guard(attachLock_);
    parent_ = parent;
    root_ = root;
    rootRefs_ = dynamic_cast<com::CComObjectRoot*>(root);
    name_ = std::move(name);
    index_ = index;
}

void CRepCap::Detach() noexcept {
    std::lock_guard<std::mutex> guard(attachLock_);
    parent_ = nullptr;
    root_ = nullptr;
    rootRefs_ = nullptr;
}

bool CRepCap::Attached() const noexcept {
    std::lock_guard<std::mutex> guard(attachLock_);
    return parent_ != nullptr;
}

// The root is retained under the attach lock, so it cannot be deleted between
// reading the pointer and taking the reference.
CNode* CRepCap::AcquireFrameRoot() noexcept {
    std::lock_guard<std::mutex> guard(attachLock_);
    if (root_ == nullptr) return nullptr;
    const bool retained = rootRefs_ != nullptr ? rootRefs_->InternalTryAddRef() : root_->TryRetain();
    return retained ? root_ : nullptr;
}

bool CRepCap::IsInitializedUnder(const CNode* root) const noexcept {
    std::lock_guard<std::mutex> guard(attachLock_);
    return root != nullptr && parent_ != nullptr && root_ == root;
}

}  // namespace kvx
