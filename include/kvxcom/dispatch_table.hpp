// TableDispatch<Itf>: implements IDispatch's four members for an interface
// Itf deriving from IDispatch, from a static table of KVXDISPENTRY that the
// class supplies. No type information is offered (GetTypeInfoCount is 0).
#ifndef KVXCOM_DISPATCH_TABLE_HPP
#define KVXCOM_DISPATCH_TABLE_HPP

#include <kvxcom/comptr.hpp>

namespace kvx::com {

template <class Itf>
class TableDispatch : public Itf {
public:
    STDMETHODIMP GetTypeInfoCount(UINT* pctinfo) override {
        if (pctinfo == nullptr) return E_INVALIDARG;
        *pctinfo = 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo** ppTInfo) override {
        if (ppTInfo == nullptr) return E_INVALIDARG;
        *ppTInfo = nullptr;
        return DISP_E_BADINDEX;
    }
    STDMETHODIMP GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID,
                               DISPID* rgDispId) override {
        if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
        UINT count = 0;
        const KVXDISPENTRY* table = DispatchTable(&count);
        return KvxDispTableGetIDsOfNames(table, count, rgszNames, cNames, rgDispId);
    }
    STDMETHODIMP Invoke(DISPID dispIdMember, REFIID riid, LCID, WORD wFlags, DISPPARAMS* pDispParams,
                        VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) override {
        if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
        UINT count = 0;
        const KVXDISPENTRY* table = DispatchTable(&count);
        return KvxDispTableInvoke(table, count, this, dispIdMember, wFlags, pDispParams, pVarResult, pExcepInfo,
                                  puArgErr);
    }

protected:
    // The class's members; `self` in each entry's function is this object
    // as TableDispatch<Itf>* (static_cast it back to the class).
    virtual const KVXDISPENTRY* DispatchTable(UINT* count) const = 0;
};

}  // namespace kvx::com

#endif
