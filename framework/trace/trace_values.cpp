/*
 * Turns automation values and their types into the text a trace shows. TraceValueText reduces a
 * VARIANT to a type and an address, whether the value lies inside it or is pointed at, and ValueAt
 * reads that address according to the type. Types without a text of their own give a placeholder
 * in parentheses instead of an error.
 */
#include "framework/trace/trace_values.h"

#include <kvxcom/comptr.hpp>

#include <cstdio>
#include <string_view>

namespace kvx {
namespace {

std::string Format(const char* format, auto value) {
    char text[64];
    // snprintf returns the length it needed, not what it stored, so any format used here must fit
    // in 64 bytes; the longest 64-bit integer takes 20 characters.
    int n = std::snprintf(text, sizeof text, format, value);
    return std::string(text, n > 0 ? static_cast<std::size_t>(n) : 0);
}

std::string Text(BSTR s) {
    if (s == nullptr) return {};
    // The length comes from the BSTR itself, so text after an embedded NUL is kept.
    return com::Utf16ToUtf8(std::u16string_view(s, SysStringLen(s)));
}

// `p` points at a value of type `vt` (no VT_BYREF).
std::string ValueAt(VARTYPE vt, const void* p) {
    switch (vt) {
        // The first two cases return without reading `p`, which need not point at a value then.
        case VT_EMPTY: return "(empty)";
        case VT_NULL: return "(null)";
        case VT_I1: return Format("%d", int{*static_cast<const signed char*>(p)});
        case VT_UI1: return Format("%u", unsigned{*static_cast<const unsigned char*>(p)});
        case VT_I2: return Format("%d", int{*static_cast<const SHORT*>(p)});
        case VT_UI2: return Format("%u", unsigned{*static_cast<const USHORT*>(p)});
        case VT_I4:
        case VT_INT: return Format("%d", int{*static_cast<const LONG*>(p)});
        case VT_UI4:
        case VT_UINT: return Format("%u", unsigned{*static_cast<const ULONG*>(p)});
        case VT_I8: return Format("%lld", static_cast<long long>(*static_cast<const LONGLONG*>(p)));
        case VT_UI8: return Format("%llu", static_cast<unsigned long long>(*static_cast<const ULONGLONG*>(p)));
        // Fifteen digits show a float as the double it converts to: 0.1f prints as
        // 0.100000001490116.
        case VT_R4: return Format("%.15g", double{*static_cast<const FLOAT*>(p)});
        case VT_R8: return Format("%.15g", *static_cast<const DOUBLE*>(p));
        case VT_BSTR: return Text(*static_cast<const BSTR*>(p));
        // Any nonzero value counts as true, not just VARIANT_TRUE (-1).
        case VT_BOOL: return *static_cast<const VARIANT_BOOL*>(p) != VARIANT_FALSE ? "true" : "false";
        case VT_DISPATCH:
        // The pointer is not followed, so tracing never calls into the object.
        case VT_UNKNOWN: return "(interface)";
        default: return "(unknown)";
    }
}

}  // namespace

std::string TraceValueText(const VARIANT& v) {
    if ((v.vt & VT_BYREF) != 0) {
        VARTYPE vt = static_cast<VARTYPE>(v.vt & ~VT_BYREF);
        if (vt == VT_VARIANT) return "(variant)";
        // A null reference is caught here because ValueAt dereferences its address unchecked. This
        // is also how a null pointer passed for a scalar parameter appears in the trace.
        if (v.byref == nullptr || (vt & VT_ARRAY) != 0) return "(unknown)";
        return ValueAt(vt, v.byref);
    }
    if (v.vt == VT_VARIANT || (v.vt & VT_ARRAY) != 0) return "(unknown)";
    // The value members of a VARIANT share one address, so that of llVal serves for any type
    // ValueAt reads.
    return ValueAt(v.vt, &v.llVal);
}

std::string TraceDataTypeName(VARTYPE vt, bool array) {
    std::string_view name;
    // The mask drops the array and by-reference flags, so VT_ARRAY | VT_R8 selects "Double" and
    // `array` alone decides on the "[]".
    switch (vt & VT_TYPEMASK) {
        case VT_I2: name = "Int16"; break;
        case VT_I4: name = "Int32"; break;
        case VT_R4: name = "Single"; break;
        case VT_R8: name = "Double"; break;
        case VT_BSTR: name = "String"; break;
        case VT_DISPATCH: name = "IDispatch"; break;
        case VT_BOOL: name = "Boolean"; break;
        case VT_VARIANT: name = "VARIANT"; break;
        case VT_UNKNOWN: name = "IUnknown"; break;
        case VT_I1: name = "Char"; break;
        case VT_UI1: name = "Byte"; break;
        case VT_UI2: name = "UInt16"; break;
        case VT_UI4: name = "UInt32"; break;
        case VT_I8: name = "Int64"; break;
        case VT_UI8: name = "UInt64"; break;
        default: return "(unknown)";
    }
    std::string out(name);
    if (array) out += "[]";
    return out;
}

}  // namespace kvx
