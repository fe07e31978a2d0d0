// The global interface table: one per process. Without apartments to
// marshal between, an entry simply holds a reference to the registered
// interface; GetInterfaceFromGlobal answers QueryInterface on it.
#include "boundary.hpp"
#include "class_sources.hpp"
#include "com_object.hpp"

#include <kvxcom/comptr.hpp>

#include <mutex>
#include <unordered_map>

namespace kvx::com {
namespace {

class GlobalInterfaceTable final : public IGlobalInterfaceTable {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (ppv == nullptr) return E_POINTER;
        *ppv = nullptr;
        if (riid == IID_IUnknown || riid == IID_IGlobalInterfaceTable) return HandOut(this, ppv);
        return E_NOINTERFACE;
    }
    // The table lives as long as the process.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }

    STDMETHODIMP RegisterInterfaceInGlobal(IUnknown* pUnk, REFIID riid, DWORD* pdwCookie) override {
        return GuardHr([&]() -> HRESULT {
            if (pdwCookie == nullptr) return E_INVALIDARG;
            *pdwCookie = 0;
            if (pUnk == nullptr) return E_INVALIDARG;
            std::lock_guard lock(mutex_);
            DWORD cookie = next_;
            while (cookie == 0 || entries_.count(cookie) != 0) ++cookie;
            entries_.emplace(cookie, Entry{ComPtr<IUnknown>(pUnk), riid});
            next_ = cookie + 1;
            *pdwCookie = cookie;
            return S_OK;
        });
    }

    STDMETHODIMP RevokeInterfaceFromGlobal(DWORD dwCookie) override {
        ComPtr<IUnknown> released;  // released after the lock: its destructor may re-enter
        std::lock_guard lock(mutex_);
        auto it = entries_.find(dwCookie);
        if (it == entries_.end()) return E_INVALIDARG;
        released = std::move(it->second.object);
        entries_.erase(it);
        return S_OK;
    }

    STDMETHODIMP GetInterfaceFromGlobal(DWORD dwCookie, REFIID riid, void** ppv) override {
        if (ppv == nullptr) return E_INVALIDARG;
        *ppv = nullptr;
        ComPtr<IUnknown> object;
        {
            std::lock_guard lock(mutex_);
            auto it = entries_.find(dwCookie);
            if (it == entries_.end()) return E_INVALIDARG;
            object = it->second.object;
        }
        return object->QueryInterface(riid, ppv);
    }

private:
    struct Entry {
        ComPtr<IUnknown> object;
        IID iid;
    };
    std::mutex mutex_;
    std::unordered_map<DWORD, Entry> entries_;
    DWORD next_ = 1;
};

}  // namespace

HRESULT CreateGlobalInterfaceTable(REFIID riid, void** ppv) {
    static GlobalInterfaceTable* const table = new GlobalInterfaceTable();
    return table->QueryInterface(riid, ppv);
}

}  // namespace kvx::com
