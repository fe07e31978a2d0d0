/* Type-library metadata: ITypeLib and ITypeInfo (the part needed to name a
 * library, its interfaces and coclasses and a coclass's interfaces),
 * IProvideClassInfo(2), libraries built in memory from a static descriptor,
 * and their registration. */
#ifndef KVXCOM_TYPELIB_H
#define KVXCOM_TYPELIB_H

#include <kvxcom/dispatch.h>
#include <kvxcom/oleauto.h>

KVX_EXTERN_C_BEGIN

typedef struct ITypeLib ITypeLib;
typedef struct IProvideClassInfo IProvideClassInfo;
typedef struct IProvideClassInfo2 IProvideClassInfo2;

extern KVXCOM_API const IID IID_ITypeInfo;
extern KVXCOM_API const IID IID_ITypeLib;
extern KVXCOM_API const IID IID_IProvideClassInfo;
extern KVXCOM_API const IID IID_IProvideClassInfo2;
/* The automation marshaller that registration names for every interface. */
extern KVXCOM_API const CLSID CLSID_PSOAInterface;

typedef enum tagTYPEKIND {
    TKIND_ENUM = 0,
    TKIND_RECORD,
    TKIND_MODULE,
    TKIND_INTERFACE,
    TKIND_DISPATCH,
    TKIND_COCLASS,
    TKIND_ALIAS,
    TKIND_UNION,
    TKIND_MAX
} TYPEKIND;

typedef enum tagSYSKIND { SYS_WIN16 = 0, SYS_WIN32, SYS_MAC, SYS_WIN64 } SYSKIND;

typedef enum tagREGKIND { REGKIND_DEFAULT = 0, REGKIND_REGISTER, REGKIND_NONE } REGKIND;

#define TYPEFLAG_FAPPOBJECT 0x1
#define TYPEFLAG_FCANCREATE 0x2
#define TYPEFLAG_FLICENSED 0x4
#define TYPEFLAG_FPREDECLID 0x8
#define TYPEFLAG_FHIDDEN 0x10
#define TYPEFLAG_FCONTROL 0x20
#define TYPEFLAG_FDUAL 0x40
#define TYPEFLAG_FNONEXTENSIBLE 0x80
#define TYPEFLAG_FOLEAUTOMATION 0x100
#define TYPEFLAG_FRESTRICTED 0x200
#define TYPEFLAG_FAGGREGATABLE 0x400
#define TYPEFLAG_FDISPATCHABLE 0x1000

#define IMPLTYPEFLAG_FDEFAULT 0x1
#define IMPLTYPEFLAG_FSOURCE 0x2
#define IMPLTYPEFLAG_FRESTRICTED 0x4
#define IMPLTYPEFLAG_FDEFAULTVTABLE 0x8

#define LIBFLAG_FRESTRICTED 0x1
#define LIBFLAG_FCONTROL 0x2
#define LIBFLAG_FHIDDEN 0x4
#define LIBFLAG_FHASDISKIMAGE 0x8

#define GUIDKIND_DEFAULT_SOURCE_DISP_IID 1

typedef struct tagTYPEDESC {
    union {
        struct tagTYPEDESC* lptdesc;
        void* lpadesc;
        HREFTYPE hreftype;
    };
    VARTYPE vt;
} TYPEDESC;

typedef struct tagIDLDESC {
    ULONG_PTR dwReserved;
    USHORT wIDLFlags;
} IDLDESC;

typedef struct tagTYPEATTR {
    GUID guid;
    LCID lcid;
    DWORD dwReserved;
    MEMBERID memidConstructor;
    MEMBERID memidDestructor;
    LPOLESTR lpstrSchema;
    ULONG cbSizeInstance;
    TYPEKIND typekind;
    WORD cFuncs;
    WORD cVars;
    WORD cImplTypes;
    WORD cbSizeVft;
    WORD cbAlignment;
    WORD wTypeFlags;
    WORD wMajorVerNum;
    WORD wMinorVerNum;
    TYPEDESC tdescAlias;
    IDLDESC idldescType;
} TYPEATTR;

typedef struct tagTLIBATTR {
    GUID guid;
    LCID lcid;
    SYSKIND syskind;
    WORD wMajorVerNum;
    WORD wMinorVerNum;
    WORD wLibFlags;
} TLIBATTR;

/* ---- static descriptor of an in-memory type library ------------------ */
/* Texts are UTF-8; GUIDs are referenced, so the descriptor can be a
 * constant initialised at compile time. Member names are unique within an
 * interface (a property's get and put share one name); the i-th member has
 * the member id KVX_FIRST_MEMBERID + i. */
#define KVX_FIRST_MEMBERID ((MEMBERID)0x60020000)

typedef struct tagKVXINTERFACEDESC {
    const IID* iid;
    const char* name;
    const char* helpString; /* may be null */
    const IID* baseIid;     /* IID_IUnknown, IID_IDispatch or an interface of the library */
    BOOL automation;        /* [oleautomation]: registered, marshalled by the automation marshaller */
    const char* const* memberNames;
    UINT memberCount;
} KVXINTERFACEDESC;

typedef struct tagKVXCOCLASSIMPLDESC {
    const IID* iid; /* an interface of the library */
    BOOL isDefault;
} KVXCOCLASSIMPLDESC;

typedef struct tagKVXCOCLASSDESC {
    const CLSID* clsid;
    const char* name;
    const char* helpString; /* may be null */
    BOOL creatable;         /* false for [noncreatable] */
    const KVXCOCLASSIMPLDESC* interfaces;
    UINT interfaceCount;
} KVXCOCLASSDESC;

typedef struct tagKVXTYPELIBDESC {
    const GUID* libid;
    const char* name;
    const char* helpString; /* may be null */
    WORD majorVersion;
    WORD minorVersion;
    LCID lcid;
    const KVXINTERFACEDESC* interfaces;
    UINT interfaceCount;
    const KVXCOCLASSDESC* coclasses;
    UINT coclassCount;
} KVXTYPELIBDESC;

/* Type infos are numbered interfaces first, then coclasses, in descriptor
 * order. The descriptor is copied and need not outlive the library. E_INVALIDARG
 * for a descriptor with null or duplicate GUIDs, a missing name, or a
 * coclass naming an interface the library does not describe. */
KVXCOM_API HRESULT KvxCreateTypeLib(const KVXTYPELIBDESC* desc, ITypeLib** pptlib);

/* A module that carries a type library exports this function; LoadTypeLib
 * of the module's path builds the library from what it returns. */
typedef const KVXTYPELIBDESC* (*KVXGETTYPELIBDESCFN)(void);
#define KVX_TYPELIB_DESC_EXPORT "KvxTypeLibDescriptor"

KVXCOM_API HRESULT LoadTypeLib(LPCOLESTR szFile, ITypeLib** pptlib);
KVXCOM_API HRESULT LoadTypeLibEx(LPCOLESTR szFile, REGKIND regkind, ITypeLib** pptlib);
KVXCOM_API HRESULT LoadRegTypeLib(REFGUID rguid, WORD wVerMajor, WORD wVerMinor, LCID lcid, ITypeLib** pptlib);
KVXCOM_API HRESULT QueryPathOfRegTypeLib(REFGUID guid, USHORT wMaj, USHORT wMin, LCID lcid, BSTR* lpbstrPathName);

/* Writes TypeLib\{LIBID}\<maj>.<min> and Interface\{IID} for every
 * automation interface under the machine's classes root (ForUser: the
 * current user's). */
KVXCOM_API HRESULT RegisterTypeLib(ITypeLib* ptlib, LPCOLESTR szFullPath, LPCOLESTR szHelpDir);
KVXCOM_API HRESULT RegisterTypeLibForUser(ITypeLib* ptlib, LPCOLESTR szFullPath, LPCOLESTR szHelpDir);
KVXCOM_API HRESULT UnRegisterTypeLib(REFGUID libID, WORD wVerMajor, WORD wVerMinor, LCID lcid, SYSKIND syskind);
KVXCOM_API HRESULT UnRegisterTypeLibForUser(REFGUID libID, WORD wVerMajor, WORD wVerMinor, LCID lcid,
                                            SYSKIND syskind);

KVX_EXTERN_C_END

#ifdef __cplusplus
struct ITypeInfo : public IUnknown {
    STDMETHOD(GetTypeAttr)(TYPEATTR** ppTypeAttr) PURE;
    STDMETHOD(GetNames)(MEMBERID memid, BSTR* rgBstrNames, UINT cMaxNames, UINT* pcNames) PURE;
    STDMETHOD(GetRefTypeOfImplType)(UINT index, HREFTYPE* pRefType) PURE;
    STDMETHOD(GetImplTypeFlags)(UINT index, INT* pImplTypeFlags) PURE;
    STDMETHOD(GetIDsOfNames)(LPOLESTR* rgszNames, UINT cNames, MEMBERID* pMemId) PURE;
    STDMETHOD(GetDocumentation)(MEMBERID memid, BSTR* pBstrName, BSTR* pBstrDocString, DWORD* pdwHelpContext,
                                BSTR* pBstrHelpFile) PURE;
    STDMETHOD(GetRefTypeInfo)(HREFTYPE hRefType, ITypeInfo** ppTInfo) PURE;
    STDMETHOD(GetContainingTypeLib)(ITypeLib** ppTLib, UINT* pIndex) PURE;
    STDMETHOD_(void, ReleaseTypeAttr)(TYPEATTR* pTypeAttr) PURE;
};

struct ITypeLib : public IUnknown {
    STDMETHOD_(UINT, GetTypeInfoCount)() PURE;
    STDMETHOD(GetTypeInfo)(UINT index, ITypeInfo** ppTInfo) PURE;
    STDMETHOD(GetTypeInfoType)(UINT index, TYPEKIND* pTKind) PURE;
    STDMETHOD(GetTypeInfoOfGuid)(REFGUID guid, ITypeInfo** ppTinfo) PURE;
    STDMETHOD(GetLibAttr)(TLIBATTR** ppTLibAttr) PURE;
    STDMETHOD(GetDocumentation)(INT index, BSTR* pBstrName, BSTR* pBstrDocString, DWORD* pdwHelpContext,
                                BSTR* pBstrHelpFile) PURE;
    STDMETHOD_(void, ReleaseTLibAttr)(TLIBATTR* pTLibAttr) PURE;
};

struct IProvideClassInfo : public IUnknown {
    STDMETHOD(GetClassInfo)(ITypeInfo** ppTI) PURE;
};

struct IProvideClassInfo2 : public IProvideClassInfo {
    STDMETHOD(GetGUID)(DWORD dwGuidKind, GUID* pGUID) PURE;
};
#endif

#endif
