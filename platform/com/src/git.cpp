// The global interface table: one per process. Without apartments to
// marshal between, an entry simply holds a reference to the registered
// interface; GetInterfaceFromGlobal answers QueryInterface on it.
//
// Every C call of the driver asks the table for an interface of its driver
// object, so an entry keeps the answer of the first QueryInterface for each
// interface asked for, and a later request for it only adds a reference
// under the table's lock. Interfaces of an object do not change while it
// lives, so the answer is the same one QueryInterface would give (or one
// equally valid for a tear-off). The answers are released with the entry.
// No code of the object but AddRef runs under the table's lock: the object's
// QueryInterface and Release may call back into the table.
#include "boundary.hpp"
#include "class_sources.hpp"
#include "com_object.hpp"

#include <kvxcom/comptr.hpp>

#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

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
        return Guarded([&]() -> HRESULT {
            if (pdwCookie == nullptr) return E_INVALIDARG;
            *pdwCookie = 0;
            if (pUnk == nullptr) return E_INVALIDARG;
            std::lock_guard lock(mutex_);
            DWORD cookie = next_;
            while (cookie == 0 || entries_.count(cookie) != 0) ++cookie;
            entries_.emplace(cookie, Entry{ComPtr<IUnknown>(pUnk), riid, {}});
            next_ = cookie + 1;
            *pdwCookie = cookie;
            return S_OK;
        });
    }

    STDMETHODIMP RevokeInterfaceFromGlobal(DWORD dwCookie) override {
        Entry released;  // released after the lock: the object's Release may re-enter
        {
            std::lock_guard lock(mutex_);
            auto it = entries_.find(dwCookie);
            if (it == entries_.end()) return E_INVALIDARG;
            released = std::move(it->second);
            entries_.erase(it);
        }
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
            for (const Answer& a : it->second.answers)
                if (a.iid == riid) return HandOut(a.itf.Get(), ppv);
            object = it->second.object;
        }
        ComPtr<IUnknown> answer;
        const HRESULT hr = object->QueryInterface(riid, reinterpret_cast<void**>(answer.GetAddressOf()));
        if (FAILED(hr)) return hr;
        if (answer) Keep(dwCookie, object.Get(), riid, answer.Get());
        *ppv = answer.Detach();
        return hr;
    }

private:
    struct Answer {
        IID iid;
        ComPtr<IUnknown> itf;
    };
    struct Entry {
        ComPtr<IUnknown> object;
        IID iid;
        std::vector<Answer> answers;  // QueryInterface results, in the order first asked for
    };

    // Files an answer of `object` for later requests, unless its entry was
    // revoked meanwhile (its cookie may even name another object by now) or
    // another thread filed one first. Without memory for it the answer is
    // simply asked for again next time.
    void Keep(DWORD cookie, IUnknown* object, REFIID riid, IUnknown* itf) noexcept {
        std::lock_guard lock(mutex_);
        auto it = entries_.find(cookie);
        if (it == entries_.end() || it->second.object.Get() != object) return;
        for (const Answer& a : it->second.answers)
            if (a.iid == riid) return;
        try {
            it->second.answers.push_back(Answer{riid, ComPtr<IUnknown>(itf)});
        } catch (const std::bad_alloc&) {
        }
    }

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
