#include "ivic/driver_lookup.h"

#include <atomic>

#include "Kelvix.h"
#include "ivic/com_thread.h"
#include "ivic/status.h"

namespace kvx::ivic {
namespace {

// The process has one global interface table; the first successful creation
// is kept (with its reference) for every later call, which spares each C call
// a class lookup. A failed creation is not kept, so it is tried again.
std::atomic<IGlobalInterfaceTable*> g_table{nullptr};

IGlobalInterfaceTable* Table() noexcept {
    if (IGlobalInterfaceTable* t = g_table.load(std::memory_order_acquire)) return t;
    IGlobalInterfaceTable* made = nullptr;
    if (FAILED(CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_INPROC_SERVER, IID_IGlobalInterfaceTable,
                                reinterpret_cast<void**>(&made))) ||
        made == nullptr)
        return nullptr;
    IGlobalInterfaceTable* expected = nullptr;
    if (!g_table.compare_exchange_strong(expected, made, std::memory_order_acq_rel)) {
        made->Release();
        return expected;
    }
    return made;
}

// Under the session lock: the link, then the object's answer for riid, else
// the object from the table. When the caller names an interface the object
// is asked for it right away; a refusal falls back to the IUnknown look-up
// so that a missing interface and a missing object keep their different
// answers. With `held` the pointer comes without a reference of its own and
// is valid while the caller holds the lock.
ViStatus LookUp(ViSession vi, REFIID riid, void** ppv, HRESULT* queried, bool held) noexcept {
    if (FAILED(EnsureComOnThread())) return SessionError(vi, IVI_ERROR_BASE, kNoComText);
    void* data = nullptr;
    if (const ViStatus st = SessionData(vi, &data); st != VI_SUCCESS) return st;
    SessionLink* link = DataToLink(data);
    if (link == nullptr) return SessionError(vi, IVI_ERROR_BASE, kNoDriverText);
    if (IUnknown* known = link->Answer(riid)) {
        if (!held) known->AddRef();
        *ppv = known;
        *queried = S_OK;
        return VI_SUCCESS;
    }
    IGlobalInterfaceTable* git = Table();
    if (git == nullptr) return SessionError(vi, IVI_ERROR_BASE, kNoTableText);
    const DWORD cookie = link->Cookie();
    IUnknown* found = nullptr;
    if (riid != IID_IUnknown && SUCCEEDED(git->GetInterfaceFromGlobal(cookie, riid, reinterpret_cast<void**>(&found)))) {
        *queried = S_OK;
    } else {
        com::ComPtr<IUnknown> driver;
        if (FAILED(git->GetInterfaceFromGlobal(cookie, IID_IUnknown, reinterpret_cast<void**>(driver.GetAddressOf()))))
            return SessionError(vi, IVI_ERROR_BASE, kNoDriverText);
        *queried = driver->QueryInterface(riid, reinterpret_cast<void**>(&found));
        if (FAILED(*queried)) return VI_SUCCESS;
    }
    // The link keeps a reference of its own; a caller that wants one keeps
    // the one just got.
    const bool kept = link->Keep(riid, found);
    if (held && kept) found->Release();
    if (held && !kept) {
        // No room left: this can only happen with more interfaces than the
        // link has places, which the driver does not have.
        found->Release();
        return SessionError(vi, IVI_ERROR_BASE, kNoDriverText);
    }
    *ppv = found;
    return VI_SUCCESS;
}

// The look-up needs the session lock: the link and its answers live as long
// as the session, which cannot end while a thread holds the lock. A handle
// whose lock cannot be taken names no session (any more).
ViStatus LockedLookUp(ViSession vi, REFIID riid, void** ppv, HRESULT* queried) noexcept {
    if (const ViStatus st = IviSession_Lock(vi, nullptr); st != VI_SUCCESS) return StatusError(vi, st);
    const ViStatus st = LookUp(vi, riid, ppv, queried, false);
    IviSession_Unlock(vi, nullptr);
    return st;
}

}  // namespace

HRESULT GlobalInterfaceTable(com::ComPtr<IGlobalInterfaceTable>* git) noexcept {
    *git = Table();
    return *git ? S_OK : E_UNEXPECTED;
}

ViStatus SessionData(ViSession vi, void** data) noexcept { return StatusError(vi, IviSession_GetDataPtr(vi, data)); }

ViStatus FindDriver(ViSession vi, com::ComPtr<IUnknown>* driver) noexcept {
    HRESULT queried = S_OK;
    return LockedLookUp(vi, IID_IUnknown, reinterpret_cast<void**>(driver->ReleaseAndGetAddressOf()), &queried);
}

ViStatus NewDriver(REFIID riid, void** ppv) noexcept {
    *ppv = nullptr;
    if (FAILED(EnsureComOnThread())) return SessionError(0, kUnmappedStatus, kNoComText);
    com::ComPtr<IUnknown> unk;
    if (FAILED(CoCreateInstance(CLSID_Kelvix, nullptr, CLSCTX_ALL, IID_IUnknown,
                                reinterpret_cast<void**>(unk.GetAddressOf()))) ||
        FAILED(unk->QueryInterface(riid, ppv)))
        return SessionError(0, kUnmappedStatus, kNoNewDriverText);
    return VI_SUCCESS;
}

SessionLink::~SessionLink() {
    for (Entry& e : answers_)
        if (e.itf != nullptr) e.itf->Release();
}

bool SessionLink::Keep(REFIID riid, IUnknown* itf) noexcept {
    for (unsigned i = Home(riid), n = 0; n < kAnswers; i = (i + 1) % kAnswers, ++n) {
        if (answers_[i].itf != nullptr) continue;
        itf->AddRef();
        answers_[i] = {riid, itf};
        return true;
    }
    return false;
}

ViStatus FindInterfaceLocked(ViSession vi, REFIID riid, void** ppv) noexcept {
    *ppv = nullptr;
    HRESULT queried = S_OK;
    if (const ViStatus st = LookUp(vi, riid, ppv, &queried, true); st != VI_SUCCESS) return st;
    return ConvertStatus(vi, queried);
}

ViStatus FindInterface(ViSession vi, REFIID riid, void** ppv) noexcept {
    *ppv = nullptr;
    HRESULT queried = S_OK;
    if (const ViStatus st = LockedLookUp(vi, riid, ppv, &queried); st != VI_SUCCESS) return st;
    return ConvertStatus(vi, queried);
}

}  // namespace kvx::ivic
