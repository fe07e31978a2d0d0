#include "core/repcap.h"

namespace kvx {

void CRepCap::Attach(CNode* parent, CNode* root, std::string name, long index) {
    Attach(parent, root, dynamic_cast<com::CComObjectRoot*>(root), std::move(name), index);
}

void CRepCap::Attach(CNode* parent, CNode* root, com::CComObjectRoot* rootRefs, std::string name, long index) {
    std::lock_guard<std::mutex> guard(attachLock_);
    parent_ = parent;
    root_ = root;
    rootRefs_ = rootRefs;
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

namespace {

// Every instance answers ISupportErrorInfo through its _RepCap base, so
// that pointer leads back to the instance object.
ISupportErrorInfo* ErrorInfoOf(IUnknown* instance) noexcept {
    if (instance == nullptr) return nullptr;
    ISupportErrorInfo* sei = nullptr;
    if (FAILED(instance->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(&sei)))) return nullptr;
    sei->Release();
    return sei;
}

}  // namespace

CRepCap* RepCapOf(IUnknown* instance) noexcept { return dynamic_cast<CRepCap*>(ErrorInfoOf(instance)); }

// Objects of one class have their bases at the same distances from each
// other, so the step measured on the first instance holds for the rest.
CRepCap* CRepCapFinder::Find(IUnknown* instance) noexcept {
    ISupportErrorInfo* sei = ErrorInfoOf(instance);
    if (sei == nullptr) return nullptr;
    if (known_) return reinterpret_cast<CRepCap*>(reinterpret_cast<char*>(sei) + offset_);
    CRepCap* node = dynamic_cast<CRepCap*>(sei);
    if (node != nullptr) {
        offset_ = reinterpret_cast<char*>(node) - reinterpret_cast<char*>(sei);
        known_ = true;
    }
    return node;
}

}  // namespace kvx
