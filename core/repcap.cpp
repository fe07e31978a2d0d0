#include "core/repcap.h"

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

// Every instance answers ISupportErrorInfo first, through the _RepCap base,
// so that pointer leads back to the instance object.
CRepCap* RepCapOf(IUnknown* instance) noexcept {
    if (instance == nullptr) return nullptr;
    ISupportErrorInfo* sei = nullptr;
    if (FAILED(instance->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(&sei)))) return nullptr;
    sei->Release();
    return dynamic_cast<CRepCap*>(sei);
}

}  // namespace kvx
