// Facts about VARTYPEs shared by the VARIANT and SAFEARRAY functions.
#pragma once

#include <kvxcom/kvxcom.h>

#include <cstddef>

namespace kvx::com {

// True for the types a VARIANT may carry (with VT_ARRAY / VT_BYREF).
bool IsValidVariantType(VARTYPE vt);

// Bytes one value of the type takes: an array element, the value behind a
// VT_BYREF pointer. 0 for a type that has no stored form here.
constexpr ULONG ValueSize(VARTYPE vt) {
    switch (vt) {
        case VT_I1:
        case VT_UI1: return 1;
        case VT_I2:
        case VT_UI2:
        case VT_BOOL: return 2;
        case VT_I4:
        case VT_UI4:
        case VT_INT:
        case VT_UINT:
        case VT_R4:
        case VT_ERROR: return 4;
        case VT_I8:
        case VT_UI8:
        case VT_R8:
        case VT_DATE:
        case VT_CY: return 8;
        case VT_BSTR:
        case VT_UNKNOWN:
        case VT_DISPATCH: return sizeof(void*);
        case VT_VARIANT: return sizeof(VARIANT);
        case VT_DECIMAL: return sizeof(DECIMAL);
        default: return 0;
    }
}

}  // namespace kvx::com
