#include "ivic/driver_lookup.h"

#include "ivic/com_thread.h"
#include "ivic/status.h"

namespace kvx::ivic {
namespace {

ViStatus LookUp(ViSession vi, com::ComPtr<IUnknown>* driver) noexcept {
    if (FAILED(EnsureComOnThread())) return SessionError(vi, IVI_ERROR_BASE, kNoComText);
    void* data = nullptr;
    if (const ViStatus st = IviSession_GetDataPtr(vi, &data); st != VI_SUCCESS) return st;
    com::ComPtr<IGlobalInterfaceTable> git;
    if (FAILED(GlobalInterfaceTable(&git))) return SessionError(vi, IVI_ERROR_BASE, kNoTableText);
    if (FAILED(git->GetInterfaceFromGlobal(DataToCookie(data), IID_IUnknown,
                                           reinterpret_cast<void**>(driver->ReleaseAndGetAddressOf()))))
        return SessionError(vi, IVI_ERROR_BASE, kNoDriverText);
    return VI_SUCCESS;
}

}  // namespace

HRESULT GlobalInterfaceTable(com::ComPtr<IGlobalInterfaceTable>* git) noexcept {
    return CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_INPROC_SERVER, IID_IGlobalInterfaceTable,
                            reinterpret_cast<void**>(git->ReleaseAndGetAddressOf()));
}

ViStatus FindDriver(ViSession vi, com::ComPtr<IUnknown>* driver) noexcept {
    const bool locked = vi != 0 && IviSession_Lock(vi, nullptr) == VI_SUCCESS;
    const ViStatus st = LookUp(vi, driver);
    if (locked) IviSession_Unlock(vi, nullptr);
    return st;
}

ViStatus FindInterface(ViSession vi, REFIID riid, void** ppv) noexcept {
    *ppv = nullptr;
    com::ComPtr<IUnknown> driver;
    if (const ViStatus st = FindDriver(vi, &driver); st != VI_SUCCESS) return st;
    return ConvertStatus(vi, driver->QueryInterface(riid, ppv));
}

}  // namespace kvx::ivic
