/* Per-thread error information: IErrorInfo, ICreateErrorInfo,
 * ISupportErrorInfo and the functions that create, publish and take it. */
#ifndef KVXCOM_ERRORINFO_H
#define KVXCOM_ERRORINFO_H

#include <kvxcom/unknwn.h>

KVX_EXTERN_C_BEGIN

typedef struct IErrorInfo IErrorInfo;
typedef struct ICreateErrorInfo ICreateErrorInfo;
typedef struct ISupportErrorInfo ISupportErrorInfo;

extern KVXCOM_API const IID IID_IErrorInfo;
extern KVXCOM_API const IID IID_ICreateErrorInfo;
extern KVXCOM_API const IID IID_ISupportErrorInfo;

/* The object also answers IErrorInfo. */
KVXCOM_API HRESULT CreateErrorInfo(ICreateErrorInfo** pperrinfo);
/* Replaces the calling thread's error information (null clears it). */
KVXCOM_API HRESULT SetErrorInfo(ULONG dwReserved, IErrorInfo* perrinfo);
/* Hands the thread's error information to the caller and clears the slot;
 * S_FALSE with a null result when there is none. */
KVXCOM_API HRESULT GetErrorInfo(ULONG dwReserved, IErrorInfo** pperrinfo);

KVX_EXTERN_C_END

#ifdef __cplusplus
struct IErrorInfo : public IUnknown {
    STDMETHOD(GetGUID)(GUID* pGUID) PURE;
    STDMETHOD(GetSource)(BSTR* pBstrSource) PURE;
    STDMETHOD(GetDescription)(BSTR* pBstrDescription) PURE;
    STDMETHOD(GetHelpFile)(BSTR* pBstrHelpFile) PURE;
    STDMETHOD(GetHelpContext)(DWORD* pdwHelpContext) PURE;
};

struct ICreateErrorInfo : public IUnknown {
    STDMETHOD(SetGUID)(REFGUID rguid) PURE;
    STDMETHOD(SetSource)(LPOLESTR szSource) PURE;
    STDMETHOD(SetDescription)(LPOLESTR szDescription) PURE;
    STDMETHOD(SetHelpFile)(LPOLESTR szHelpFile) PURE;
    STDMETHOD(SetHelpContext)(DWORD dwHelpContext) PURE;
};

struct ISupportErrorInfo : public IUnknown {
    STDMETHOD(InterfaceSupportsErrorInfo)(REFIID riid) PURE;
};
#endif

#endif
