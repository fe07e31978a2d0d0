/* IDispatch with its parameter blocks, plus small helpers: call a member
 * by name, fetch a positional argument, and a table-driven implementation
 * of GetIDsOfNames/Invoke for classes that want late binding. */
#ifndef KVXCOM_DISPATCH_H
#define KVXCOM_DISPATCH_H

#include <kvxcom/oleauto.h>

KVX_EXTERN_C_BEGIN

typedef struct ITypeInfo ITypeInfo;

extern KVXCOM_API const IID IID_IDispatch;

#define DISPID_UNKNOWN ((DISPID)-1)
#define DISPID_VALUE ((DISPID)0)
#define DISPID_PROPERTYPUT ((DISPID)-3)
#define DISPID_NEWENUM ((DISPID)-4)
#define MEMBERID_NIL DISPID_UNKNOWN

#define DISPATCH_METHOD 0x1
#define DISPATCH_PROPERTYGET 0x2
#define DISPATCH_PROPERTYPUT 0x4
#define DISPATCH_PROPERTYPUTREF 0x8

#define LOCALE_USER_DEFAULT 0x0400
#define LOCALE_SYSTEM_DEFAULT 0x0800
#define LOCALE_NEUTRAL 0x0000

typedef struct tagDISPPARAMS {
    VARIANTARG* rgvarg; /* arguments in reverse order */
    DISPID* rgdispidNamedArgs;
    UINT cArgs;
    UINT cNamedArgs;
} DISPPARAMS;

typedef struct tagEXCEPINFO {
    WORD wCode;
    WORD wReserved;
    BSTR bstrSource;
    BSTR bstrDescription;
    BSTR bstrHelpFile;
    DWORD dwHelpContext;
    PVOID pvReserved;
    HRESULT(STDAPICALLTYPE* pfnDeferredFillIn)(struct tagEXCEPINFO*);
    SCODE scode;
} EXCEPINFO;

/* Reads the argument at position (0 = first in call order) converted to vt,
 * as the Windows function of this name does. */
KVXCOM_API HRESULT DispGetParam(DISPPARAMS* pdispparams, UINT position, VARTYPE vtTarg, VARIANT* pvarResult,
                                UINT* puArgErr);

/* Looks a member up by name and invokes it as a method or property get,
 * with args in call order (first argument first). result may be null. */
KVXCOM_API HRESULT DispatchByName(IDispatch* disp, LPCOLESTR name, VARIANT* args, UINT count, VARIANT* result);
/* Looks a property up by name and assigns value to it. */
KVXCOM_API HRESULT DispatchPutByName(IDispatch* disp, LPCOLESTR name, VARIANT* value);

/* One member of a table-driven IDispatch: its name (matched without regard
 * to ASCII case), id, the DISPATCH_* kinds it answers, the number of
 * arguments it takes, and the function that does the work with the
 * arguments in call order. */
typedef HRESULT (*KVXDISPFN)(void* self, WORD flags, VARIANT* args, UINT count, VARIANT* result);
typedef struct tagKVXDISPENTRY {
    const OLECHAR* name;
    DISPID id;
    WORD flags;
    UINT argCount;
    KVXDISPFN fn;
} KVXDISPENTRY;

KVXCOM_API HRESULT KvxDispTableGetIDsOfNames(const KVXDISPENTRY* table, UINT entries, LPOLESTR* names, UINT cNames,
                                             DISPID* rgDispId);
KVXCOM_API HRESULT KvxDispTableInvoke(const KVXDISPENTRY* table, UINT entries, void* self, DISPID id, WORD flags,
                                      DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr);

KVX_EXTERN_C_END

#ifdef __cplusplus
struct IDispatch : public IUnknown {
    STDMETHOD(GetTypeInfoCount)(UINT* pctinfo) PURE;
    STDMETHOD(GetTypeInfo)(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) PURE;
    STDMETHOD(GetIDsOfNames)(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid, DISPID* rgDispId) PURE;
    STDMETHOD(Invoke)(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags, DISPPARAMS* pDispParams,
                      VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) PURE;
};
#endif

#endif
