/* COM runtime services: task memory, per-thread initialisation, class
 * objects and instance creation, GUID/ProgID strings and the global
 * interface table. */
#ifndef KVXCOM_OBJBASE_H
#define KVXCOM_OBJBASE_H

#include <kvxcom/unknwn.h>

/* Declares the C functions through which a thread enters COM, publishes or finds class objects,
   creates instances and converts identifiers to and from text. A successful CoInitialize or
   CoInitializeEx precedes the object calls and is balanced by one CoUninitialize on the same
   thread. CoGetClassObject stops at the class object, while CoCreateInstance goes on to an
   instance. Strings handed out through an LPOLESTR* are task memory, so the caller releases them
   with CoTaskMemFree. */
KVX_EXTERN_C_BEGIN

typedef struct IGlobalInterfaceTable IGlobalInterfaceTable;
/* Only the tag is declared, so callers can pass a pointer, such as null, but cannot build one of
   these. */
typedef struct _COSERVERINFO COSERVERINFO;

/* ---- task memory --------------------------------------------------- */
KVXCOM_API LPVOID CoTaskMemAlloc(size_t cb);
KVXCOM_API LPVOID CoTaskMemRealloc(LPVOID pv, size_t cb);
KVXCOM_API void CoTaskMemFree(LPVOID pv);

/* ---- apartments ---------------------------------------------------- */
typedef enum tagCOINIT {
    COINIT_MULTITHREADED = 0x0,
    /* Test this bit to tell the models apart: COINIT_MULTITHREADED is zero, so masking with it
       gives 0 for any flags. */
    COINIT_APARTMENTTHREADED = 0x2,
    COINIT_DISABLE_OLE1DDE = 0x4,
    COINIT_SPEED_OVER_MEMORY = 0x8
} COINIT;

typedef enum _APTTYPE {
    APTTYPE_CURRENT = -1,
    APTTYPE_STA = 0,
    APTTYPE_MTA = 1,
    APTTYPE_NA = 2,
    APTTYPE_MAINSTA = 3
} APTTYPE;

typedef enum _APTTYPEQUALIFIER {
    APTTYPEQUALIFIER_NONE = 0,
    APTTYPEQUALIFIER_IMPLICIT_MTA = 1
} APTTYPEQUALIFIER;

KVXCOM_API HRESULT CoInitialize(LPVOID pvReserved);
KVXCOM_API HRESULT CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit);
KVXCOM_API void CoUninitialize(void);
KVXCOM_API HRESULT CoGetApartmentType(APTTYPE* pAptType, APTTYPEQUALIFIER* pAptQualifier);

/* ---- class objects and instances ------------------------------------ */
typedef enum tagCLSCTX {
    CLSCTX_INPROC_SERVER = 0x1,
    CLSCTX_INPROC_HANDLER = 0x2,
    CLSCTX_LOCAL_SERVER = 0x4,
    CLSCTX_REMOTE_SERVER = 0x10
} CLSCTX;
#define CLSCTX_INPROC (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER)
/* The remote bit is 0x10, not 0x8, so this is 0x15 and CLSCTX_ALL, which adds the handler bit 0x2,
   is 0x17. */
#define CLSCTX_SERVER (CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)
#define CLSCTX_ALL (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)

typedef enum tagREGCLS {
    REGCLS_SINGLEUSE = 0,
    REGCLS_MULTIPLEUSE = 1,
    REGCLS_MULTI_SEPARATE = 2,
    REGCLS_SUSPENDED = 4,
    REGCLS_SURROGATE = 8
} REGCLS;

/* The value stored through lpdwRegister is the only handle CoRevokeClassObject accepts, so keep it
   as long as the registration lasts. */
KVXCOM_API HRESULT CoRegisterClassObject(REFCLSID rclsid, IUnknown* pUnk, DWORD dwClsContext, DWORD flags,
                                         LPDWORD lpdwRegister);
KVXCOM_API HRESULT CoRevokeClassObject(DWORD dwRegister);
KVXCOM_API HRESULT CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, COSERVERINFO* pServerInfo, REFIID riid,
                                    LPVOID* ppv);
KVXCOM_API HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD dwClsContext, REFIID riid,
                                    LPVOID* ppv);
KVXCOM_API void CoFreeUnusedLibraries(void);
KVXCOM_API HRESULT CoCreateGuid(GUID* pguid);

/* ---- GUID and ProgID strings ---------------------------------------- */
/* Text form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", 38 characters. */
KVXCOM_API int StringFromGUID2(REFGUID rguid, LPOLESTR lpsz, int cchMax);
KVXCOM_API HRESULT StringFromCLSID(REFCLSID rclsid, LPOLESTR* lplpsz);
KVXCOM_API HRESULT StringFromIID(REFIID rclsid, LPOLESTR* lplpsz);
KVXCOM_API HRESULT CLSIDFromString(LPCOLESTR lpsz, LPCLSID pclsid);
KVXCOM_API HRESULT IIDFromString(LPCOLESTR lpsz, LPIID lpiid);
KVXCOM_API HRESULT CLSIDFromProgID(LPCOLESTR lpszProgID, LPCLSID lpclsid);
KVXCOM_API HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* lplpszProgID);

/* ---- global interface table ----------------------------------------- */
extern KVXCOM_API const CLSID CLSID_StdGlobalInterfaceTable;
extern KVXCOM_API const IID IID_IGlobalInterfaceTable;

KVX_EXTERN_C_END

#ifdef __cplusplus
struct IGlobalInterfaceTable : public IUnknown {
    /* The cookie is a plain DWORD that can be passed between threads in place of the pointer; each
       successful get returns a reference that its caller must release. */
    STDMETHOD(RegisterInterfaceInGlobal)(IUnknown* pUnk, REFIID riid, DWORD* pdwCookie) PURE;
    STDMETHOD(RevokeInterfaceFromGlobal)(DWORD dwCookie) PURE;
    STDMETHOD(GetInterfaceFromGlobal)(DWORD dwCookie, REFIID riid, void** ppv) PURE;
};
#endif

#endif
