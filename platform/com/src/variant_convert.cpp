// VariantChangeType: conversions between the numeric types, VT_BOOL and
// VT_BSTR, and between VT_UNKNOWN and VT_DISPATCH. Text uses the invariant
// format ("." decimal point, 15 significant digits for R8, 7 for R4);
// rounding to integers is round-half-to-even and out-of-range values give
// DISP_E_OVERFLOW, as OLE Automation does.
#include "boundary.hpp"
#include "variant_types.hpp"

#include <kvxcom/comptr.hpp>

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using kvx::com::BStr;

// Only the member that matches kind is meaningful. Keeping Unsigned apart from Signed lets VT_UI8
// values above INT64_MAX through without loss, and keeping integers apart from Real preserves all
// 64 bits, which a double cannot.
struct Number {
    enum Kind { Signed, Unsigned, Real } kind = Signed;
    int64_t i = 0;
    uint64_t u = 0;
    double d = 0;
};

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Only a is folded to lower case, so b must already be lower case. Both strings have to end
// together: "tru" and "truex" do not match "true".
bool EqualsNoCase(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i] != 0; ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (x != y) return false;
    }
    return i == a.size() && b[i] == 0;
}

// Parses a number in invariant format; booleans only when allowBoolWords.
HRESULT ParseNumber(BSTR text, bool allowBoolWords, Number* out) {
    // SysStringLen gives 0 for a null BSTR, so null is handled as empty text.
    std::string s = kvx::com::Utf16ToUtf8({text == nullptr ? u"" : text, SysStringLen(text)});
    size_t b = 0, e = s.size();
    while (b < e && IsSpace(s[b])) ++b;
    while (e > b && IsSpace(s[e - 1])) --e;
    s = s.substr(b, e - b);
    // Blank text is a type mismatch, not zero, unlike VT_EMPTY in ToNumber. From here on s has at
    // least one character, so s[0] can be read.
    if (s.empty() || s.find('\0') != std::string::npos) return DISP_E_TYPEMISMATCH;
    if (allowBoolWords) {
        if (EqualsNoCase(s, "true")) {
            out->kind = Number::Signed;
            out->i = -1;
            return S_OK;
        }
        if (EqualsNoCase(s, "false")) {
            out->kind = Number::Signed;
            out->i = 0;
            return S_OK;
        }
    }
    // Only a plain decimal literal is accepted: no hex, inf or nan spellings.
    size_t i = 0;
    if (s[i] == '+' || s[i] == '-') ++i;
    // Digits on both sides of the point count together, so "5." and ".5" pass while "." and "+"
    // are refused.
    size_t digits = 0;
    bool integral = true;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        integral = false;
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
    }
    if (digits == 0) return DISP_E_TYPEMISMATCH;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        integral = false;
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        size_t expDigits = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++expDigits;
        if (expDigits == 0) return DISP_E_TYPEMISMATCH;
    }
    // Anything left over after the literal, as in "12abc" or "1 2", makes the whole text a
    // mismatch.
    if (i != s.size()) return DISP_E_TYPEMISMATCH;
    // The strto functions set errno on failure but do not reset it on success, so an old value
    // would look like an error.
    errno = 0;
    // Integers are parsed as integers to stay exact: "18446744073709551615" fits uint64_t, whereas
    // a double would round it to 2^64. Literals too large for 64 bits fall through to strtod and
    // become Real.
    if (integral) {
        char* end = nullptr;
        if (s[0] == '-') {
            const long long v = std::strtoll(s.c_str(), &end, 10);
            if (errno == 0) {
                out->kind = Number::Signed;
                out->i = v;
                return S_OK;
            }
        } else {
            const unsigned long long v = std::strtoull(s.c_str(), &end, 10);
            if (errno == 0) {
                out->kind = Number::Unsigned;
                out->u = v;
                return S_OK;
            }
        }
        errno = 0;
    }
    out->kind = Number::Real;
    out->d = std::strtod(s.c_str(), nullptr);
    // Only overflow is an error. "1e999" fails, but "1e-400" is accepted as zero or a tiny value
    // even when strtod reports ERANGE for it.
    if (errno == ERANGE && std::isinf(out->d)) return DISP_E_OVERFLOW;
    return S_OK;
}

// Widens any supported source to a Number, so NumberToVariant needs no knowledge of the source
// type. VT_EMPTY counts as 0. toBool matters only for VT_BSTR, where it admits the words "true"
// and "false".
HRESULT ToNumber(const VARIANT& v, bool toBool, Number* out) {
    switch (v.vt) {
        case VT_EMPTY: out->kind = Number::Signed, out->i = 0; return S_OK;
        case VT_I1: out->kind = Number::Signed, out->i = v.cVal; return S_OK;
        case VT_I2: out->kind = Number::Signed, out->i = v.iVal; return S_OK;
        // Any nonzero boolVal is normalised, so a stored 1 also becomes -1.
        case VT_BOOL: out->kind = Number::Signed, out->i = v.boolVal ? -1 : 0; return S_OK;
        case VT_I4: out->kind = Number::Signed, out->i = v.lVal; return S_OK;
        case VT_INT: out->kind = Number::Signed, out->i = v.intVal; return S_OK;
        case VT_I8: out->kind = Number::Signed, out->i = v.llVal; return S_OK;
        case VT_UI1: out->kind = Number::Unsigned, out->u = v.bVal; return S_OK;
        case VT_UI2: out->kind = Number::Unsigned, out->u = v.uiVal; return S_OK;
        case VT_UI4: out->kind = Number::Unsigned, out->u = v.ulVal; return S_OK;
        case VT_UINT: out->kind = Number::Unsigned, out->u = v.uintVal; return S_OK;
        case VT_UI8: out->kind = Number::Unsigned, out->u = v.ullVal; return S_OK;
        case VT_R4: out->kind = Number::Real, out->d = v.fltVal; return S_OK;
        case VT_R8:
        case VT_DATE: out->kind = Number::Real, out->d = v.dblVal; return S_OK;
        case VT_BSTR: return ParseNumber(v.bstrVal, toBool, out);
        case VT_CY:
        case VT_DECIMAL: return E_NOTIMPL;
        default: return DISP_E_TYPEMISMATCH;
    }
}

// Integer value of n within [lo, hi], rounding reals half to even.
HRESULT ToInteger(const Number& n, long double lo, long double hi, int64_t* si, uint64_t* ui) {
    // On success both *si and *ui are set, so the caller can take the one that matches its
    // target's signedness. On overflow neither is written.
    switch (n.kind) {
        case Number::Signed:
            if (n.i < lo || n.i > hi) return DISP_E_OVERFLOW;
            *si = n.i;
            *ui = static_cast<uint64_t>(n.i);
            return S_OK;
        case Number::Unsigned:
            // Only the upper bound is tested: every caller passes a lo of zero or below, which an
            // unsigned value cannot undercut.
            if (static_cast<long double>(n.u) > hi) return DISP_E_OVERFLOW;
            *si = static_cast<int64_t>(n.u);
            *ui = n.u;
            return S_OK;
        case Number::Real: {
            // NaN compares false with both bounds and would slip through the range test below, so
            // it is stopped here along with the infinities.
            if (!std::isfinite(n.d)) return DISP_E_OVERFLOW;
            // In the default rounding mode ties go to even: 2.5 gives 2 and 3.5 gives 4. The range
            // is tested after rounding, so for VT_I1 127.4 fits as 127 while 127.5 becomes 128 and
            // overflows.
            const long double r = std::nearbyintl(static_cast<long double>(n.d));
            if (r < lo || r > hi) return DISP_E_OVERFLOW;
            // The sign picks the conversion, because casting a negative real to unsigned, or one
            // above INT64_MAX to signed, is undefined.
            if (r < 0) {
                *si = static_cast<int64_t>(r);
                *ui = static_cast<uint64_t>(*si);
            } else {
                *ui = static_cast<uint64_t>(r);
                *si = static_cast<int64_t>(*ui);
            }
            return S_OK;
        }
    }
    return E_UNEXPECTED;
}

double ToDouble(const Number& n) {
    switch (n.kind) {
        case Number::Signed: return static_cast<double>(n.i);
        case Number::Unsigned: return static_cast<double>(n.u);
        case Number::Real: return n.d;
    }
    return 0;
}

// Sets vt only once the value has been accepted. On failure the payload may have been written, but
// the tag is still the caller's, so there is nothing to release.
HRESULT NumberToVariant(const Number& n, VARTYPE vt, VARIANT* out) {
    int64_t s = 0;
    uint64_t u = 0;
    HRESULT hr = S_OK;
    // Each case below runs this first and reads s or u after the comma, so the stored value is the
    // one just computed, or 0 if the range check failed.
    auto range = [&](long double lo, long double hi) { return ToInteger(n, lo, hi, &s, &u); };
    switch (vt) {
        case VT_I1: hr = range(-128, 127), out->cVal = static_cast<CHAR>(s); break;
        case VT_UI1: hr = range(0, 255), out->bVal = static_cast<BYTE>(u); break;
        case VT_I2: hr = range(-32768, 32767), out->iVal = static_cast<SHORT>(s); break;
        case VT_UI2: hr = range(0, 65535), out->uiVal = static_cast<USHORT>(u); break;
        case VT_I4:
        case VT_INT: hr = range(INT32_MIN, INT32_MAX), out->lVal = static_cast<LONG>(s); break;
        case VT_UI4:
        case VT_UINT: hr = range(0, UINT32_MAX), out->ulVal = static_cast<ULONG>(u); break;
        case VT_I8:
            hr = range(static_cast<long double>(INT64_MIN), static_cast<long double>(INT64_MAX)), out->llVal = s;
            break;
        case VT_UI8: hr = range(0, static_cast<long double>(UINT64_MAX)), out->ullVal = u; break;
        case VT_BOOL: {
            // The test is on the unrounded value, so 0.4 becomes VARIANT_TRUE although it converts
            // to 0 as an integer.
            const bool nonzero = n.kind == Number::Signed ? n.i != 0 : n.kind == Number::Unsigned ? n.u != 0 : n.d != 0;
            out->boolVal = nonzero ? VARIANT_TRUE : VARIANT_FALSE;
            break;
        }
        case VT_R4: {
            const double d = ToDouble(n);
            // Finite values beyond the float range, such as 1e39, overflow. Infinities and NaN
            // pass through unchanged.
            if (std::isfinite(d) && std::fabs(d) > FLT_MAX) return DISP_E_OVERFLOW;
            out->fltVal = static_cast<float>(d);
            break;
        }
        case VT_R8:
        case VT_DATE: out->dblVal = ToDouble(n); break;
        case VT_CY:
        case VT_DECIMAL: return E_NOTIMPL;
        default: return DISP_E_TYPEMISMATCH;
    }
    if (FAILED(hr)) return hr;
    out->vt = vt;
    return S_OK;
}

HRESULT ToText(const VARIANT& v, USHORT flags, VARIANT* out) {
    char buf[64] = {0};
    switch (v.vt) {
        // buf starts zeroed, so an empty variant becomes an empty string.
        case VT_EMPTY: break;
        case VT_BOOL:
            // Either flag selects the words; without them the text is the number, "-1" or "0".
            if (flags & (VARIANT_ALPHABOOL | VARIANT_LOCALBOOL))
                std::snprintf(buf, sizeof buf, "%s", v.boolVal ? "True" : "False");
            else
                std::snprintf(buf, sizeof buf, "%d", v.boolVal ? -1 : 0);
            break;
        // Limiting the digits hides binary noise: a float 0.1 prints as "0.1", and 1e10 as
        // "1E+10". At 15 digits the R8 sum 0.1 + 0.2 prints as "0.3".
        case VT_R4: std::snprintf(buf, sizeof buf, "%.7G", static_cast<double>(v.fltVal)); break;
        case VT_R8: std::snprintf(buf, sizeof buf, "%.15G", v.dblVal); break;
        case VT_DATE:
        case VT_CY:
        case VT_DECIMAL: return E_NOTIMPL;
        // Only integer kinds get this far: the real types have cases above, and Convert copies a
        // VT_BSTR source before it would call this function. That is why Real is not handled
        // below.
        default: {
            Number n;
            HRESULT hr = ToNumber(v, false, &n);
            if (FAILED(hr)) return hr;
            if (n.kind == Number::Signed)
                std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(n.i));
            else
                std::snprintf(buf, sizeof buf, "%llu", static_cast<unsigned long long>(n.u));
        }
    }
    BSTR s = BStr::FromUtf8(buf).Release();
    if (s == nullptr) return E_OUTOFMEMORY;
    out->vt = VT_BSTR;
    out->bstrVal = s;
    return S_OK;
}

// QueryInterface returns its own reference, which out then owns, while the source keeps the one it
// had. A null pointer converts to a null pointer of the target type.
HRESULT ToInterface(const VARIANT& v, VARTYPE vt, VARIANT* out) {
    if (v.vt != VT_UNKNOWN && v.vt != VT_DISPATCH) return DISP_E_TYPEMISMATCH;
    IUnknown* result = nullptr;
    if (v.punkVal != nullptr) {
        const HRESULT hr = v.punkVal->QueryInterface(vt == VT_DISPATCH ? IID_IDispatch : IID_IUnknown,
                                                     reinterpret_cast<void**>(&result));
        // A missing interface means the value cannot be converted, so it is reported as a type
        // mismatch; other failures pass through unchanged.
        if (FAILED(hr)) return hr == E_NOINTERFACE ? DISP_E_TYPEMISMATCH : hr;
    }
    out->vt = vt;
    out->punkVal = result;
    return S_OK;
}

// out must come in initialised and empty, as it is overwritten without being cleared. Each failure
// path leaves it VT_EMPTY, so the caller has nothing to free after an error.
HRESULT Convert(const VARIANT& src, USHORT flags, VARTYPE vt, VARIANT* out) {
    // Equal types are copied before the refusals below, so arrays, VT_NULL, VT_ERROR, VT_CY and
    // VT_DECIMAL still convert to themselves.
    if (src.vt == vt) return VariantCopy(out, &src);
    if ((src.vt | vt) & VT_ARRAY) return DISP_E_TYPEMISMATCH;
    if (src.vt == VT_NULL || vt == VT_NULL) return DISP_E_TYPEMISMATCH;
    switch (vt) {
        case VT_EMPTY: out->vt = VT_EMPTY; return S_OK;
        case VT_BSTR: return ToText(src, flags, out);
        case VT_UNKNOWN:
        case VT_DISPATCH: return ToInterface(src, vt, out);
        case VT_ERROR: return DISP_E_TYPEMISMATCH;
        default: {
            Number n;
            // Boolean words count only for a VT_BOOL target: "true" converts to VT_BOOL but is a
            // mismatch for VT_I4.
            const HRESULT hr = ToNumber(src, vt == VT_BOOL, &n);
            if (FAILED(hr)) return hr;
            return NumberToVariant(n, vt, out);
        }
    }
}

}  // namespace

extern "C" {

KVXCOM_API HRESULT VariantChangeTypeEx(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, LCID, USHORT wFlags,
                                       VARTYPE vt) {
    return kvx::com::Guarded([&]() -> HRESULT {
        if (pvargDest == nullptr || pvarSrc == nullptr) return E_INVALIDARG;
        if ((vt & VT_BYREF) || (!kvx::com::IsValidVariantType(vt) && vt != VT_EMPTY && vt != VT_NULL))
            return DISP_E_BADVARTYPE;
        // Work on a dereferenced copy so that the destination may be the source.
        kvx::com::VariantHolder src;
        HRESULT hr = VariantCopyInd(src.Get(), pvarSrc);
        if (FAILED(hr)) return hr;
        VARIANT result;
        VariantInit(&result);
        hr = Convert(*src.Get(), wFlags, vt, &result);
        if (FAILED(hr)) return hr;
        // The destination is cleared only after the conversion succeeded, so a failed conversion
        // leaves its old value in place.
        hr = VariantClear(pvargDest);
        if (FAILED(hr)) {
            VariantClear(&result);
            return hr;
        }
        *pvargDest = result;
        return S_OK;
    });
}

KVXCOM_API HRESULT VariantChangeType(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, USHORT wFlags, VARTYPE vt) {
    // The locale makes no difference to the result, since VariantChangeTypeEx does not use its
    // LCID argument.
    return VariantChangeTypeEx(pvargDest, pvarSrc, LOCALE_USER_DEFAULT, wFlags, vt);
}

}  // extern "C"
