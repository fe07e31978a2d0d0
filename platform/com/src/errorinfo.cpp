// Error information objects and the per-thread slot that publishes one.
#include "apartment.hpp"
#include "com_object.hpp"

#include <kvxcom/comptr.hpp>

#include <mutex>
#include <optional>
#include <string>

namespace kvx::com {
namespace {

// Holds the details of one error behind two interfaces: ICreateErrorInfo writes the fields and
// IErrorInfo reads them, all under one mutex. The functions below keep at most one object per
// thread: SetErrorInfo puts an IErrorInfo in the calling thread's slot and GetErrorInfo takes it
// out again. The slot owns one reference, which moves to the caller of GetErrorInfo or is released
// when the slot is overwritten or its thread ends.
class ErrorInfo final : public RefCounted<IErrorInfo, ICreateErrorInfo> {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (ppv == nullptr) return E_POINTER;
        *ppv = nullptr;
        // IUnknown is answered through the IErrorInfo base: the object derives from two
        // interfaces, and COM needs the same IUnknown pointer on every request.
        if (riid == IID_IUnknown || riid == IID_IErrorInfo) return HandOut(static_cast<IErrorInfo*>(this), ppv);
        if (riid == IID_ICreateErrorInfo) return HandOut(static_cast<ICreateErrorInfo*>(this), ppv);
        return E_NOINTERFACE;
    }

    STDMETHODIMP GetGUID(GUID* pGUID) override {
        if (pGUID == nullptr) return E_INVALIDARG;
        std::lock_guard lock(mutex_);
        *pGUID = guid_;
        return S_OK;
    }
    STDMETHODIMP GetSource(BSTR* out) override { return Get(source_, out); }
    STDMETHODIMP GetDescription(BSTR* out) override { return Get(description_, out); }
    STDMETHODIMP GetHelpFile(BSTR* out) override { return Get(helpFile_, out); }
    STDMETHODIMP GetHelpContext(DWORD* out) override {
        if (out == nullptr) return E_INVALIDARG;
        std::lock_guard lock(mutex_);
        *out = helpContext_;
        return S_OK;
    }

    STDMETHODIMP SetGUID(REFGUID rguid) override {
        std::lock_guard lock(mutex_);
        guid_ = rguid;
        return S_OK;
    }
    STDMETHODIMP SetSource(LPOLESTR text) override { return Set(source_, text); }
    STDMETHODIMP SetDescription(LPOLESTR text) override { return Set(description_, text); }
    STDMETHODIMP SetHelpFile(LPOLESTR text) override { return Set(helpFile_, text); }
    STDMETHODIMP SetHelpContext(DWORD context) override {
        std::lock_guard lock(mutex_);
        helpContext_ = context;
        return S_OK;
    }

private:
    // An unset text reads as a null BSTR; a null argument unsets it.
    HRESULT Get(const std::optional<std::u16string>& field, BSTR* out) {
        if (out == nullptr) return E_INVALIDARG;
        std::lock_guard lock(mutex_);
        *out = nullptr;
        // Text set to an empty string is not unset: it goes on to the allocation, so a null result
        // below means that no BSTR could be made.
        if (!field) return S_OK;
        *out = BStr::FromUtf16(*field).Release();
        return *out == nullptr ? E_OUTOFMEMORY : S_OK;
    }
    HRESULT Set(std::optional<std::u16string>& field, LPOLESTR text) {
        try {
            std::optional<std::u16string> value;
            if (text != nullptr) value.emplace(text);
            std::lock_guard lock(mutex_);
            // The copy is made before locking, so a failed allocation leaves the old text in
            // place. After the swap value holds the old text, which is freed once the lock,
            // declared later, is gone.
            field.swap(value);
        } catch (...) {
            return E_OUTOFMEMORY;
        }
        return S_OK;
    }

    std::mutex mutex_;
    GUID guid_ = GUID_NULL;
    std::optional<std::u16string> source_, description_, helpFile_;
    DWORD helpContext_ = 0;
};

struct ErrorSlot {
    IErrorInfo* info = nullptr;
    ~ErrorSlot() {
        if (IErrorInfo* old = std::exchange(info, nullptr)) old->Release();
    }
};

thread_local ErrorSlot t_slot;

}  // namespace

void ClearThreadErrorInfo() noexcept { SetErrorInfo(0, nullptr); }

}  // namespace kvx::com

extern "C" {

KVXCOM_API HRESULT CreateErrorInfo(ICreateErrorInfo** pperrinfo) {
    if (pperrinfo == nullptr) return E_INVALIDARG;
    auto* info = kvx::com::NewObject<kvx::com::ErrorInfo>();
    *pperrinfo = info;
    return info == nullptr ? E_OUTOFMEMORY : S_OK;
}

KVXCOM_API HRESULT SetErrorInfo(ULONG dwReserved, IErrorInfo* perrinfo) {
    if (dwReserved != 0) return E_INVALIDARG;
    // Taken before the old object is released, so publishing the object already in the slot keeps
    // it alive: a count of 1 goes to 2 and back to 1.
    if (perrinfo != nullptr) perrinfo->AddRef();
    // Released after the swap: the old object's release may run code that
    // publishes error information again.
    IErrorInfo* old = std::exchange(kvx::com::t_slot.info, perrinfo);
    if (old != nullptr) old->Release();
    return S_OK;
}

// The slot's reference passes to the caller without an AddRef, so a second call with nothing
// published in between returns S_FALSE and null.
KVXCOM_API HRESULT GetErrorInfo(ULONG dwReserved, IErrorInfo** pperrinfo) {
    if (pperrinfo == nullptr) return E_INVALIDARG;
    *pperrinfo = nullptr;
    if (dwReserved != 0) return E_INVALIDARG;
    *pperrinfo = std::exchange(kvx::com::t_slot.info, nullptr);
    return *pperrinfo != nullptr ? S_OK : S_FALSE;
}

}  // extern "C"
