// Facts about VARTYPEs shared by the VARIANT functions.
#pragma once

#include <kvxcom/kvxcom.h>

#include <cstddef>

namespace kvx::com {

// True for the types a VARIANT may carry (with VT_ARRAY / VT_BYREF).
bool IsValidVariantType(VARTYPE vt);

// Bytes of the value of a scalar type in the VARIANT's union (and behind a
// VT_BYREF pointer to it).
constexpr size_t ScalarSize(VARTYPE vt) {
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
        case VT_DECIMAL: return sizeof(DECIMAL);
        default: return 8;
    }
}

}  // namespace kvx::com
