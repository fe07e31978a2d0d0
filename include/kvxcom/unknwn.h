/* IUnknown, IClassFactory and GUID comparison. Interfaces are C++ abstract
 * structs with the COM vtable layout; C sees them as opaque types. */
#ifndef KVXCOM_UNKNWN_H
#define KVXCOM_UNKNWN_H

#include <kvxcom/errors.h>
#include <kvxcom/types.h>
#include <string.h>

/* Declares the base contract of the interfaces: identity by GUID, lifetime by reference count, and
   creation through a class factory. QueryInterface compares the requested IID and hands out a
   counted pointer, which the caller gives back with Release. GUID comparison has a C function and,
   for C++, inline operators behind the same macro names. */
KVX_EXTERN_C_BEGIN

typedef struct IUnknown IUnknown;
typedef struct IClassFactory IClassFactory;
typedef IUnknown* LPUNKNOWN;

extern KVXCOM_API const GUID GUID_NULL;
extern KVXCOM_API const IID IID_NULL;
extern KVXCOM_API const CLSID CLSID_NULL;
extern KVXCOM_API const IID IID_IUnknown;
extern KVXCOM_API const IID IID_IClassFactory;

KVXCOM_API BOOL IsEqualGUID(REFGUID a, REFGUID b);

typedef HRESULT(STDAPICALLTYPE* LPFNGETCLASSOBJECT)(REFCLSID, REFIID, LPVOID*);
typedef HRESULT(STDAPICALLTYPE* LPFNCANUNLOADNOW)(void);

KVX_EXTERN_C_END

#ifdef __cplusplus
inline bool operator==(const GUID& a, const GUID& b) noexcept {
    /* A bytewise compare is exact because GUID has no padding: 4 + 2 + 2 + 8 = 16 bytes. */
    return memcmp(&a, &b, sizeof(GUID)) == 0;
}
inline bool operator!=(const GUID& a, const GUID& b) noexcept { return !(a == b); }
#define IsEqualIID(a, b) ((a) == (b))
#define IsEqualCLSID(a, b) ((a) == (b))
#define InlineIsEqualGUID(a, b) ((a) == (b))

struct IUnknown {
    /* Declaration order fixes the vtable slots, so inserting a method or virtual destructor would
       break separately built callers. */
    STDMETHOD(QueryInterface)(REFIID riid, void** ppv) PURE;
    STDMETHOD_(ULONG, AddRef)() PURE;
    STDMETHOD_(ULONG, Release)() PURE;
};

struct IClassFactory : public IUnknown {
    STDMETHOD(CreateInstance)(IUnknown* outer, REFIID riid, void** ppv) PURE;
    STDMETHOD(LockServer)(BOOL lock) PURE;
};
#else
#define IsEqualIID(a, b) IsEqualGUID(a, b)
#define IsEqualCLSID(a, b) IsEqualGUID(a, b)
#endif

#endif
