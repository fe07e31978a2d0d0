/* Automation data types: BSTR, SAFEARRAY and VARIANT with the functions that
 * create, copy, convert and free them. Layouts match Windows x64: a BSTR is
 * preceded by its byte length, a SAFEARRAY descriptor and a VARIANT (24
 * bytes) have the Windows member names and offsets. */
#ifndef KVXCOM_OLEAUTO_H
#define KVXCOM_OLEAUTO_H

#include <kvxcom/unknwn.h>

/* Declares the value types that automation calls exchange and the functions that manage their
   storage. A VARIANT names the type of its one value in vt; the value may be a BSTR, an interface
   pointer or a SAFEARRAY, whose elements can be VARIANTs in turn. Storage goes back through the
   matching call: SysFreeString, SafeArrayDestroy, or VariantClear, which picks the release from
   vt. Changing vt without its payload therefore makes a later clear treat the bits as the wrong
   type. */
KVX_EXTERN_C_BEGIN

typedef struct IDispatch IDispatch;
typedef struct IRecordInfo IRecordInfo;

/* ---- BSTR ---------------------------------------------------------- */
KVXCOM_API BSTR SysAllocString(const OLECHAR* psz);
/* Takes an explicit count of characters, so embedded nulls survive; SysAllocString stops at the
   first null. */
KVXCOM_API BSTR SysAllocStringLen(const OLECHAR* pch, UINT cch);
KVXCOM_API BSTR SysAllocStringByteLen(LPCSTR psz, UINT len);
KVXCOM_API INT SysReAllocString(BSTR* pbstr, const OLECHAR* psz);
KVXCOM_API INT SysReAllocStringLen(BSTR* pbstr, const OLECHAR* psz, UINT cch);
KVXCOM_API void SysFreeString(BSTR bstr);
KVXCOM_API UINT SysStringLen(BSTR bstr);
/* Counts bytes where SysStringLen counts 16-bit units: for u"abc" this gives 6 and SysStringLen
   gives 3. */
KVXCOM_API UINT SysStringByteLen(BSTR bstr);

/* ---- VARTYPE ------------------------------------------------------- */
enum VARENUM {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_CY = 6,
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_UNKNOWN = 13,
    VT_DECIMAL = 14,
    VT_I1 = 16,
    VT_UI1 = 17,
    VT_UI2 = 18,
    VT_UI4 = 19,
    VT_I8 = 20,
    VT_UI8 = 21,
    VT_INT = 22,
    VT_UINT = 23,
    VT_VOID = 24,
    VT_HRESULT = 25,
    VT_PTR = 26,
    VT_SAFEARRAY = 27,
    VT_CARRAY = 28,
    VT_USERDEFINED = 29,
    VT_LPSTR = 30,
    VT_LPWSTR = 31,
    VT_RECORD = 36,
    /* The high bits combine with a base type: an array of LONG is 0x2003, and masking with
       VT_TYPEMASK gives back 3, VT_I4. */
    VT_ARRAY = 0x2000,
    VT_BYREF = 0x4000,
    VT_RESERVED = 0x8000,
    VT_TYPEMASK = 0x0FFF
};

/* ---- SAFEARRAY ----------------------------------------------------- */
typedef struct tagSAFEARRAYBOUND {
    ULONG cElements;
    /* The last valid index is lLbound + cElements - 1: 5 elements from 1 end at 5, and with no
       elements the upper bound lies one below the lower. */
    LONG lLbound;
} SAFEARRAYBOUND, *LPSAFEARRAYBOUND;

typedef struct tagSAFEARRAY {
    USHORT cDims;
    USHORT fFeatures;
    ULONG cbElements;
    ULONG cLocks;
    PVOID pvData;
    /* Stands for cDims entries, with room for the extra ones allocated behind the struct. The
       declared struct is 32 bytes on x64, so three dimensions need 48; copying a SAFEARRAY by
       value would lose every bound after the first. */
    SAFEARRAYBOUND rgsabound[1];
} SAFEARRAY, *LPSAFEARRAY;

#define FADF_AUTO 0x0001
#define FADF_STATIC 0x0002
#define FADF_EMBEDDED 0x0004
#define FADF_FIXEDSIZE 0x0010
#define FADF_RECORD 0x0020
#define FADF_HAVEIID 0x0040
#define FADF_HAVEVARTYPE 0x0080
#define FADF_BSTR 0x0100
#define FADF_UNKNOWN 0x0200
#define FADF_DISPATCH 0x0400
#define FADF_VARIANT 0x0800
#define FADF_RESERVED 0xF008

KVXCOM_API SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT cDims, SAFEARRAYBOUND* rgsabound);
KVXCOM_API SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lLbound, ULONG cElements);
/* Allocates the descriptor alone; the caller fills in the element size and bounds before
   SafeArrayAllocData, which sizes the data from them. */
KVXCOM_API HRESULT SafeArrayAllocDescriptor(UINT cDims, SAFEARRAY** ppsaOut);
KVXCOM_API HRESULT SafeArrayAllocDescriptorEx(VARTYPE vt, UINT cDims, SAFEARRAY** ppsaOut);
KVXCOM_API HRESULT SafeArrayAllocData(SAFEARRAY* psa);
KVXCOM_API HRESULT SafeArrayDestroy(SAFEARRAY* psa);
KVXCOM_API HRESULT SafeArrayDestroyData(SAFEARRAY* psa);
KVXCOM_API HRESULT SafeArrayDestroyDescriptor(SAFEARRAY* psa);
KVXCOM_API UINT SafeArrayGetDim(SAFEARRAY* psa);
KVXCOM_API UINT SafeArrayGetElemsize(SAFEARRAY* psa);
/* nDim counts from 1, not 0. */
KVXCOM_API HRESULT SafeArrayGetUBound(SAFEARRAY* psa, UINT nDim, LONG* plUbound);
KVXCOM_API HRESULT SafeArrayGetLBound(SAFEARRAY* psa, UINT nDim, LONG* plLbound);
KVXCOM_API HRESULT SafeArrayGetVartype(SAFEARRAY* psa, VARTYPE* pvt);
KVXCOM_API HRESULT SafeArrayLock(SAFEARRAY* psa);
KVXCOM_API HRESULT SafeArrayUnlock(SAFEARRAY* psa);
/* Locks the array as well as returning its data, so each successful call needs one
   SafeArrayUnaccessData; a locked array cannot be destroyed or resized. */
KVXCOM_API HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** ppvData);
KVXCOM_API HRESULT SafeArrayUnaccessData(SAFEARRAY* psa);
KVXCOM_API HRESULT SafeArrayPtrOfIndex(SAFEARRAY* psa, LONG* rgIndices, void** ppvData);
KVXCOM_API HRESULT SafeArrayGetElement(SAFEARRAY* psa, LONG* rgIndices, void* pv);
/* For BSTR and interface elements pv is the pointer itself, whereas SafeArrayGetElement takes the
   address of a variable to receive it. */
KVXCOM_API HRESULT SafeArrayPutElement(SAFEARRAY* psa, LONG* rgIndices, void* pv);
KVXCOM_API HRESULT SafeArrayCopy(SAFEARRAY* psa, SAFEARRAY** ppsaOut);
KVXCOM_API HRESULT SafeArrayCopyData(SAFEARRAY* psaSource, SAFEARRAY* psaTarget);
KVXCOM_API HRESULT SafeArrayRedim(SAFEARRAY* psa, SAFEARRAYBOUND* psaboundNew);

/* ---- VARIANT ------------------------------------------------------- */
typedef struct tagVARIANT VARIANT;
typedef VARIANT VARIANTARG;
typedef VARIANT* LPVARIANT;

/* The 8 bytes of vt and reserved words put the payload at offset 8. The largest payload, brecVal,
   holds two pointers, which gives the 24 bytes on x64. */
struct tagVARIANT {
    union {
        struct {
            VARTYPE vt;
            WORD wReserved1;
            WORD wReserved2;
            WORD wReserved3;
            union {
                LONGLONG llVal;
                LONG lVal;
                BYTE bVal;
                SHORT iVal;
                FLOAT fltVal;
                DOUBLE dblVal;
                /* Holds VARIANT_TRUE, which is -1, or VARIANT_FALSE; storing 1 would fail a
                   comparison with VARIANT_TRUE. */
                VARIANT_BOOL boolVal;
                SCODE scode;
                CY cyVal;
                DATE date;
                BSTR bstrVal;
                IUnknown* punkVal;
                IDispatch* pdispVal;
                SAFEARRAY* parray;
                BYTE* pbVal;
                SHORT* piVal;
                LONG* plVal;
                LONGLONG* pllVal;
                FLOAT* pfltVal;
                DOUBLE* pdblVal;
                VARIANT_BOOL* pboolVal;
                SCODE* pscode;
                CY* pcyVal;
                DATE* pdate;
                BSTR* pbstrVal;
                IUnknown** ppunkVal;
                IDispatch** ppdispVal;
                SAFEARRAY** pparray;
                VARIANT* pvarVal;
                PVOID byref;
                CHAR cVal;
                USHORT uiVal;
                ULONG ulVal;
                ULONGLONG ullVal;
                INT intVal;
                UINT uintVal;
                DECIMAL* pdecVal;
                CHAR* pcVal;
                USHORT* puiVal;
                ULONG* pulVal;
                ULONGLONG* pullVal;
                INT* pintVal;
                UINT* puintVal;
                struct {
                    PVOID pvRecord;
                    IRecordInfo* pRecInfo;
                } brecVal;
            };
        };
        /* Overlays the whole header, with its wReserved on top of vt. Assigning decVal overwrites
           the type, so set vt to VT_DECIMAL afterwards. */
        DECIMAL decVal;
    };
};

/* Flags of VariantChangeType(Ex). */
#define VARIANT_NOVALUEPROP 0x01
#define VARIANT_ALPHABOOL 0x02
#define VARIANT_NOUSEROVERRIDE 0x04
#define VARIANT_LOCALBOOL 0x10

/* Needed before first use of raw storage, since VariantClear and VariantCopy read the
   destination's old vt to decide what to release. */
KVXCOM_API void VariantInit(VARIANTARG* pvarg);
KVXCOM_API HRESULT VariantClear(VARIANTARG* pvarg);
KVXCOM_API HRESULT VariantCopy(VARIANTARG* pvargDest, const VARIANTARG* pvargSrc);
/* Follows a VT_BYREF source and copies the value it points to, where VariantCopy would copy the
   pointer and leave the result dependent on the source's storage. */
KVXCOM_API HRESULT VariantCopyInd(VARIANT* pvarDest, const VARIANTARG* pvargSrc);
KVXCOM_API HRESULT VariantChangeType(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, USHORT wFlags,
                                     VARTYPE vt);
KVXCOM_API HRESULT VariantChangeTypeEx(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, LCID lcid,
                                       USHORT wFlags, VARTYPE vt);

KVX_EXTERN_C_END

#endif
