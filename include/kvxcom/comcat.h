/* Component categories: the standard categories manager (ICatRegister,
 * ICatInformation) over the registry's "Component Categories" and a
 * class's "Implemented Categories"/"Required Categories" keys. */
#ifndef KVXCOM_COMCAT_H
#define KVXCOM_COMCAT_H

#include <kvxcom/unknwn.h>

/* Callers write category data through ICatRegister and read it back through ICatInformation, whose
   listings come out as enumerators. CATEGORYINFO carries a category's text in both directions,
   while a class's links are passed as CATID arrays with a count. The typedefs and ids have C
   linkage, but the interfaces are defined for C++ only, so C code sees them as opaque types. */
KVX_EXTERN_C_BEGIN

typedef struct IEnumGUID IEnumGUID;
/* An alias, not a new type: a template specialisation for IEnumCLSID would collide with the one
   for IEnumGUID. The IID macros below follow the same sharing. */
typedef IEnumGUID IEnumCLSID;
typedef IEnumGUID IEnumCATID;
typedef struct ICatRegister ICatRegister;
typedef struct ICatInformation ICatInformation;
typedef struct IEnumCATEGORYINFO IEnumCATEGORYINFO;

extern KVXCOM_API const CLSID CLSID_StdComponentCategoriesMgr;
extern KVXCOM_API const IID IID_ICatRegister;
extern KVXCOM_API const IID IID_ICatInformation;
extern KVXCOM_API const IID IID_IEnumGUID;
extern KVXCOM_API const IID IID_IEnumCATEGORYINFO;
#define IID_IEnumCLSID IID_IEnumGUID
#define IID_IEnumCATID IID_IEnumGUID

typedef struct tagCATEGORYINFO {
    CATID catid;
    LCID lcid;
    /* Holds at most 127 code units plus the terminating null. */
    OLECHAR szDescription[128];
} CATEGORYINFO;

KVX_EXTERN_C_END

#ifdef __cplusplus
struct IEnumGUID : public IUnknown {
    /* Declaration order fixes the vtable layout, so reordering or inserting methods breaks callers
       already compiled. */
    STDMETHOD(Next)(ULONG celt, GUID* rgelt, ULONG* pceltFetched) PURE;
    STDMETHOD(Skip)(ULONG celt) PURE;
    STDMETHOD(Reset)() PURE;
    STDMETHOD(Clone)(IEnumGUID** ppenum) PURE;
};

struct IEnumCATEGORYINFO : public IUnknown {
    STDMETHOD(Next)(ULONG celt, CATEGORYINFO* rgelt, ULONG* pceltFetched) PURE;
    STDMETHOD(Skip)(ULONG celt) PURE;
    STDMETHOD(Reset)() PURE;
    STDMETHOD(Clone)(IEnumCATEGORYINFO** ppenum) PURE;
};

struct ICatRegister : public IUnknown {
    STDMETHOD(RegisterCategories)(ULONG cCategories, CATEGORYINFO rgCategoryInfo[]) PURE;
    STDMETHOD(UnRegisterCategories)(ULONG cCategories, CATID rgcatid[]) PURE;
    STDMETHOD(RegisterClassImplCategories)(REFCLSID rclsid, ULONG cCategories, CATID rgcatid[]) PURE;
    STDMETHOD(UnRegisterClassImplCategories)(REFCLSID rclsid, ULONG cCategories, CATID rgcatid[]) PURE;
    STDMETHOD(RegisterClassReqCategories)(REFCLSID rclsid, ULONG cCategories, CATID rgcatid[]) PURE;
    STDMETHOD(UnRegisterClassReqCategories)(REFCLSID rclsid, ULONG cCategories, CATID rgcatid[]) PURE;
};

struct ICatInformation : public IUnknown {
    STDMETHOD(EnumCategories)(LCID lcid, IEnumCATEGORYINFO** ppenumCategoryInfo) PURE;
    /* By COM convention the returned string belongs to the caller, who frees it with
       CoTaskMemFree. */
    STDMETHOD(GetCategoryDesc)(REFCATID rcatid, LCID lcid, LPOLESTR* pszDesc) PURE;
    STDMETHOD(EnumClassesOfCategories)(ULONG cImplemented, const CATID rgcatidImpl[], ULONG cRequired,
                                       const CATID rgcatidReq[], IEnumGUID** ppenumClsid) PURE;
    /* The answer is in the success code, S_OK for a match and S_FALSE for none, so SUCCEEDED
       cannot tell them apart. */
    STDMETHOD(IsClassOfCategories)(REFCLSID rclsid, ULONG cImplemented, const CATID rgcatidImpl[],
                                   ULONG cRequired, const CATID rgcatidReq[]) PURE;
    STDMETHOD(EnumImplCategoriesOfClass)(REFCLSID rclsid, IEnumGUID** ppenumCatid) PURE;
    STDMETHOD(EnumReqCategoriesOfClass)(REFCLSID rclsid, IEnumGUID** ppenumCatid) PURE;
};
#endif

#endif
