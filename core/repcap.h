#pragma once
// Repeated-capability instances: CRepCap is the tree node (name, position,
// parent and root driver object), _RepCap<T> its COM binding. An instance
// is attached to a driver object while that object's session lasts and
// detached otherwise; a call on a detached instance is refused by the frame.
//
// T supplies:
//   static std::span<const ComMapEntry<T>> ComMap() noexcept;  (all but ISupportErrorInfo)
//   static const CLSID& ClassId() noexcept;

#include <kvxcom/kvxcom.h>

#include <cstddef>
#include <mutex>
#include <string>

#include "Kelvix.h"
#include "core/class_info.h"
#include "core/node.h"
#include "core/object.h"
#include "framework/kelvix_error_reporter.h"

namespace kvx {

class CRepCap : public CNode {
public:
    // Attaches to `parent` below the root driver object `root`. The driver
    // detaches its instances before it goes away.
    void Attach(CNode* parent, CNode* root, std::string name, long index);
    // The same with the root's reference count already found (the driver
    // attaches many instances to one root).
    void Attach(CNode* parent, CNode* root, com::CComObjectRoot* rootRefs, std::string name, long index);
    void Detach() noexcept;
    bool Attached() const noexcept;
    const std::string& Name() const noexcept { return name_; }
    long Index() const noexcept { return index_; }

    // ---- CNode -------------------------------------------------------------
    CNode* AcquireFrameRoot() noexcept override;
    void ReleaseFrameRoot(CNode* root) noexcept override { root->Unretain(); }
    bool IsInitializedUnder(const CNode* root) const noexcept override;
    // Used only while detached; attached calls report through the root.
    IErrorReporter& Reporter() noexcept override { return reporter_; }

protected:
    explicit CRepCap(const CLSID& driverClsid) : reporter_(driverClsid, this) {}

private:
    mutable std::mutex attachLock_;
    CNode* parent_ = nullptr;
    CNode* root_ = nullptr;
    // The root's reference count, taken without a virtual call: the root may
    // be in its destructor, detaching this instance, when a call arrives.
    com::CComObjectRoot* rootRefs_ = nullptr;
    std::string name_;
    long index_ = 0;
    CKelvixErrorReporter reporter_;
};

// The root driver object of an instance, held for one call made in the
// instance's frame: that frame holds the root's lock, so the instance cannot
// be detached meanwhile. Null when the instance has no root.
class CHeldRoot {
public:
    explicit CHeldRoot(CRepCap& instance) noexcept : instance_(instance), root_(instance.AcquireFrameRoot()) {}
    ~CHeldRoot() {
        if (root_ != nullptr) instance_.ReleaseFrameRoot(root_);
    }
    CHeldRoot(const CHeldRoot&) = delete;
    CHeldRoot& operator=(const CHeldRoot&) = delete;

    CNode* Get() const noexcept { return root_; }
    // The root as one of its parts (an area of the driver class), or null.
    template <class Part>
    Part* As() const noexcept {
        return dynamic_cast<Part*>(root_);
    }

private:
    CRepCap& instance_;
    CNode* root_;
};

// The instance object behind an interface of a repeated-capability class, or null.
CRepCap* RepCapOf(IUnknown* instance) noexcept;

// RepCapOf for many instances of one class: the way from an instance's
// ISupportErrorInfo to its node, found once with a type check and then
// taken for every further instance of the same class.
class CRepCapFinder {
public:
    CRepCap* Find(IUnknown* instance) noexcept;

private:
    bool known_ = false;
    std::ptrdiff_t offset_ = 0;
};

template <class T>
class _RepCap : public CRepCap, public com::CComObjectRoot, public ISupportErrorInfo {
public:
    // ISupportErrorInfo is also the object's IUnknown.
    HRESULT InternalQueryInterface(REFIID riid, void** ppv) noexcept {
        if (ppv == nullptr) return E_POINTER;
        if (riid != IID_IUnknown && riid != IID_ISupportErrorInfo)
            return com::MapQueryInterface<T>(static_cast<T*>(this), T::ComMap(), riid, ppv);
        static_cast<ISupportErrorInfo*>(this)->AddRef();
        *ppv = static_cast<ISupportErrorInfo*>(this);
        return S_OK;
    }
    STDMETHODIMP InterfaceSupportsErrorInfo(REFIID riid) override {
        for (const com::ComMapEntry<T>& e : T::ComMap()) {
            if (*e.iid == riid) return S_OK;
        }
        return S_FALSE;
    }
    HRESULT QueryObjectInterface(REFIID riid, void** ppv) noexcept override {
        return static_cast<ISupportErrorInfo*>(this)->QueryInterface(riid, ppv);
    }

protected:
    _RepCap() : CRepCap(CLSID_Kelvix) {}
};

}  // namespace kvx
