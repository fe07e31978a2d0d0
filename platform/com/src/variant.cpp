// VARIANT life cycle: init, clear, copy and copy through a reference.
#include "variant_types.hpp"

#include <kvxcom/kvxcom.h>

#include <cstring>

namespace kvx::com {

// A type is valid only if its base and modifier bits pass together. VT_EMPTY and VT_NULL have no
// payload, so they are accepted only bare: VT_NULL passes, VT_NULL | VT_BYREF does not.
bool IsValidVariantType(VARTYPE vt) {
    if (vt & VT_RESERVED) return false;
    const VARTYPE base = vt & VT_TYPEMASK;
    const VARTYPE modifiers = vt & ~VT_TYPEMASK;
    if (modifiers & ~(VT_ARRAY | VT_BYREF)) return false;
    switch (base) {
        case VT_EMPTY:
        case VT_NULL: return modifiers == 0;
        case VT_VARIANT: return (modifiers & VT_BYREF) != 0;
        case VT_I2:
        case VT_I4:
        case VT_R4:
        case VT_R8:
        case VT_CY:
        case VT_DATE:
        case VT_BSTR:
        case VT_DISPATCH:
        case VT_ERROR:
        case VT_BOOL:
        case VT_UNKNOWN:
        case VT_DECIMAL:
        case VT_I1:
        case VT_UI1:
        case VT_UI2:
        case VT_UI4:
        case VT_I8:
        case VT_UI8:
        case VT_INT:
        case VT_UINT: return true;
        default: return false;
    }
}

}  // namespace kvx::com

using kvx::com::IsValidVariantType;

extern "C" {

KVXCOM_API void VariantInit(VARIANTARG* pvarg) {
    if (pvarg == nullptr) return;
    pvarg->vt = VT_EMPTY;
    pvarg->wReserved1 = pvarg->wReserved2 = pvarg->wReserved3 = 0;
}

KVXCOM_API HRESULT VariantClear(VARIANTARG* pvarg) {
    if (pvarg == nullptr) return E_INVALIDARG;
    const VARTYPE vt = pvarg->vt;
    // The tag is checked before the union is touched, so an unknown vt fails here instead of
    // having its payload bits treated as a pointer to release.
    if (!IsValidVariantType(vt)) return DISP_E_BADVARTYPE;
    // A by-reference variant does not own what it points at, so only its tag is reset.
    if (!(vt & VT_BYREF)) {
        if (vt & VT_ARRAY) {
            const HRESULT hr = SafeArrayDestroy(pvarg->parray);
            // On failure vt is left as it was, so the variant still owns its array.
            if (FAILED(hr)) return hr;
        } else if (vt == VT_BSTR) {
            SysFreeString(pvarg->bstrVal);
        } else if (vt == VT_UNKNOWN || vt == VT_DISPATCH) {
            if (pvarg->punkVal != nullptr) pvarg->punkVal->Release();
        }
    }
    pvarg->vt = VT_EMPTY;
    return S_OK;
}

KVXCOM_API HRESULT VariantCopy(VARIANTARG* pvargDest, const VARIANTARG* pvargSrc) {
    if (pvargDest == nullptr || pvargSrc == nullptr) return E_INVALIDARG;
    if (pvargDest == pvargSrc) return S_OK;
    const VARTYPE vt = pvargSrc->vt;
    if (!IsValidVariantType(vt)) return DISP_E_BADVARTYPE;
    // The bitwise copy carries scalars and by-reference pointers; owned payloads are then replaced
    // by duplicates. The destination stays untouched until every step that can fail for lack of
    // memory is over.
    VARIANT copy = *pvargSrc;
    if (!(vt & VT_BYREF)) {
        if (vt & VT_ARRAY) {
            const HRESULT hr = SafeArrayCopy(pvargSrc->parray, &copy.parray);
            if (FAILED(hr)) return hr;
        } else if (vt == VT_BSTR) {
            BSTR s = pvargSrc->bstrVal;
            if (s != nullptr) {
                // Copying by byte length keeps embedded zeros and odd lengths: a 3-byte BSTR stays
                // 3 bytes long.
                copy.bstrVal = SysAllocStringByteLen(reinterpret_cast<LPCSTR>(s), SysStringByteLen(s));
                if (copy.bstrVal == nullptr) return E_OUTOFMEMORY;
            }
        } else if (vt == VT_UNKNOWN || vt == VT_DISPATCH) {
            if (copy.punkVal != nullptr) copy.punkVal->AddRef();
        }
    }
    // The old value goes only after the source's reference was added. If both variants hold the
    // same object, releasing first could drop its last reference.
    const HRESULT hr = VariantClear(pvargDest);
    if (FAILED(hr)) {
        VariantClear(&copy);
        return hr;
    }
    *pvargDest = copy;
    return S_OK;
}

KVXCOM_API HRESULT VariantCopyInd(VARIANT* pvarDest, const VARIANTARG* pvargSrc) {
    if (pvarDest == nullptr || pvargSrc == nullptr) return E_INVALIDARG;
    if (!(pvargSrc->vt & VT_BYREF)) return VariantCopy(pvarDest, pvargSrc);
    if (!IsValidVariantType(pvargSrc->vt)) return DISP_E_BADVARTYPE;
    if (pvargSrc->byref == nullptr) return E_INVALIDARG;
    const VARTYPE vt = pvargSrc->vt & ~VT_BYREF;
    VARIANT value;
    VariantInit(&value);
    if (vt == VT_VARIANT) {
        const VARIANT* inner = pvargSrc->pvarVal;
        // A reference to another VT_VARIANT reference is refused, so there is no chain to follow.
        if (inner->vt == (VT_VARIANT | VT_BYREF)) return E_INVALIDARG;
        value = *inner;
    } else {
        value.vt = vt;
        if (vt & VT_ARRAY) {
            value.parray = *pvargSrc->pparray;
        } else if (vt == VT_DECIMAL) {
            DECIMAL d = *pvargSrc->pdecVal;
            value.decVal = d;
            // A DECIMAL overlays the whole VARIANT, vt included, so the assignment above overwrote
            // the tag and it has to be set again.
            value.vt = VT_DECIMAL;
        } else {
            const size_t size = kvx::com::ValueSize(vt);
            std::memcpy(&value.llVal, pvargSrc->byref, size);
        }
    }
    // value borrows what the reference points at; VariantCopy duplicates it.
    VARIANT result;
    VariantInit(&result);
    HRESULT hr = VariantCopy(&result, &value);
    if (FAILED(hr)) return hr;
    // The duplicate is complete before the destination is cleared, so the source may point at data
    // the destination owns.
    hr = VariantClear(pvarDest);
    if (FAILED(hr)) {
        VariantClear(&result);
        return hr;
    }
    *pvarDest = result;
    return S_OK;
}

}  // extern "C"
