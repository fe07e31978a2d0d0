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
// No code of the object but AddRef runs under a lock of the table: the
// object's QueryInterface and Release may call back into the table.
//
// The entries are spread over shards by cookie, each with a lock of its own
// on a cache line of its own, so that calls on different objects (sessions
// on different threads) never wait for each other nor share a written line.
#include "boundary.hpp"
#include "class_sources.hpp"
#include "com_object.hpp"

#include <kvxcom/comptr.hpp>

#include <array>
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
            Entry entry{ComPtr<IUnknown>(pUnk), riid, {}};
            std::lock_guard numbering(cookieMutex_);
            for (DWORD cookie = next_;; ++cookie) {
                if (cookie == 0) continue;
                Shard& shard = ShardOf(cookie);
                std::lock_guard lock(shard.mutex);
                if (!shard.entries.try_emplace(cookie, std::move(entry)).second) continue;  // moves only when placed
                next_ = cookie + 1;
                *pdwCookie = cookie;
                return S_OK;
            }
        });
    }

    STDMETHODIMP RevokeInterfaceFromGlobal(DWORD dwCookie) override {
        Entry released;  // released after the lock: the object's Release may re-enter
        {
            Shard& shard = ShardOf(dwCookie);
            std::lock_guard lock(shard.mutex);
            auto it = shard.entries.find(dwCookie);
            if (it == shard.entries.end()) return E_INVALIDARG;
            released = std::move(it->second);
            shard.entries.erase(it);
        }
        return S_OK;
    }

    STDMETHODIMP GetInterfaceFromGlobal(DWORD dwCookie, REFIID riid, void** ppv) override {
        if (ppv == nullptr) return E_INVALIDARG;
        *ppv = nullptr;
        ComPtr<IUnknown> object;
        {
            Shard& shard = ShardOf(dwCookie);
            std::lock_guard lock(shard.mutex);
            auto it = shard.entries.find(dwCookie);
            if (it == shard.entries.end()) return E_INVALIDARG;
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
        Shard& shard = ShardOf(cookie);
        std::lock_guard lock(shard.mutex);
        auto it = shard.entries.find(cookie);
        if (it == shard.entries.end() || it->second.object.Get() != object) return;
        for (const Answer& a : it->second.answers)
            if (a.iid == riid) return;
        try {
            it->second.answers.push_back(Answer{riid, ComPtr<IUnknown>(itf)});
        } catch (const std::bad_alloc&) {
        }
    }

    static constexpr DWORD kShards = 64;
    struct alignas(64) Shard {
        std::mutex mutex;
        std::unordered_map<DWORD, Entry> entries;
    };
    Shard& ShardOf(DWORD cookie) noexcept { return shards_[cookie % kShards]; }

    std::array<Shard, kShards> shards_;
    std::mutex cookieMutex_;  // numbering of new entries
    DWORD next_ = 1;
};

}  // namespace

HRESULT CreateGlobalInterfaceTable(REFIID riid, void** ppv) {
    static GlobalInterfaceTable* const table = new GlobalInterfaceTable();
    return table->QueryInterface(riid, ppv);
}

}  // namespace kvx::com
