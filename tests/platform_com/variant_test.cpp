// VARIANT life cycle and VariantChangeType.
#include "test_support.hpp"

#include <cmath>
#include <limits>

using kvx::com::BStr;
using kvx::com::VariantHolder;

namespace {

// Exercises how VARIANTs are cleared, copied, dereferenced and converted. Tests build raw VARIANTs
// with Make, I4 and Text when they need to control ownership, and use VariantHolder where the
// value should be freed at the end of the scope. The conversion tables hold Src rows, plain
// descriptions that Build turns into real variants inside each test, so no string is allocated
// while the tables are set up.
VARIANT Make(VARTYPE vt) {
    VARIANT v;
    VariantInit(&v);
    v.vt = vt;
    return v;
}
VARIANT I4(LONG x) {
    VARIANT v = Make(VT_I4);
    v.lVal = x;
    return v;
}
// Allocates a string that the returned variant owns, so the caller has to pass it to VariantClear.
VARIANT Text(const char16_t* s) {
    VARIANT v = Make(VT_BSTR);
    v.bstrVal = SysAllocString(s);
    return v;
}

// A source value of a table row; rows are static, so strings are made per test.
struct Src {
    VARTYPE vt;
    double number = 0;
    const char16_t* text = nullptr;

    // Types without a case of their own get only the tag, which is all VT_EMPTY and VT_NULL need.
    // Numbers travel as double, which holds every LONG exactly.
    VariantHolder Build() const {
        VariantHolder v;
        switch (vt) {
            case VT_BSTR: v->vt = VT_BSTR, v->bstrVal = SysAllocString(text); break;
            case VT_I4: v->vt = VT_I4, v->lVal = static_cast<LONG>(number); break;
            case VT_R8: v->vt = VT_R8, v->dblVal = number; break;
            // VARIANT_TRUE is -1, not 1, which is why the tables expect -1 for a true value.
            case VT_BOOL: v->vt = VT_BOOL, v->boolVal = number != 0 ? VARIANT_TRUE : VARIANT_FALSE; break;
            default: v->vt = vt;
        }
        return v;
    }
};
Src SI4(LONG x) { return {VT_I4, static_cast<double>(x)}; }
Src SR8(double x) { return {VT_R8, x}; }
Src SBool(bool x) { return {VT_BOOL, x ? 1.0 : 0.0}; }
Src SText(const char16_t* s) { return {VT_BSTR, 0, s}; }
Src SOf(VARTYPE vt) { return {vt}; }

}  // namespace

TEST(Variant, ClearReleasesWhatTheVariantOwns) {
    std::atomic<int> destroyed{0};
    VARIANT v = Make(VT_UNKNOWN);
    // The variant takes over the creation reference, so clearing it brings the count from 1 to 0
    // and the object bumps destroyed.
    v.punkVal = new kvxtest::Counted(&destroyed);
    ASSERT_EQ(VariantClear(&v), S_OK);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(v.vt, VT_EMPTY);
    VARIANT bad = Make(0x7F);
    EXPECT_EQ(VariantClear(&bad), DISP_E_BADVARTYPE);
    EXPECT_EQ(VariantClear(nullptr), E_INVALIDARG);
}

TEST(Variant, ClearOfALockedArrayFailsAndKeepsIt) {
    VARIANT v = Make(VT_ARRAY | VT_I4);
    v.parray = SafeArrayCreateVector(VT_I4, 0, 1);
    SafeArrayLock(v.parray);
    EXPECT_EQ(VariantClear(&v), DISP_E_ARRAYISLOCKED);
    // The type tag must survive the failure, or the second VariantClear would not know that there
    // is still an array to free.
    EXPECT_EQ(v.vt, VT_ARRAY | VT_I4);
    SafeArrayUnlock(v.parray);
    EXPECT_EQ(VariantClear(&v), S_OK);
}

TEST(Variant, CopyDuplicatesStringsAndReferencesInterfaces) {
    VARIANT src = Text(u"copy me");
    VariantHolder dst;
    ASSERT_EQ(VariantCopy(dst.Get(), &src), S_OK);
    // Different pointers prove that the string was duplicated; a shared one would be freed twice.
    EXPECT_NE(dst->bstrVal, src.bstrVal);
    EXPECT_EQ(std::u16string(dst->bstrVal), u"copy me");
    VariantClear(&src);

    auto* obj = new kvxtest::Counted();
    VARIANT unk = Make(VT_UNKNOWN);
    unk.punkVal = obj;
    ASSERT_EQ(VariantCopy(dst.Get(), &unk), S_OK);  // also frees the string held before
    // One reference belongs to unk since creation, and the copy added the second.
    EXPECT_EQ(obj->refs(), 2u);
    VariantClear(&unk);
    // Reading obj is still valid here because dst holds the last reference until the end of the
    // test.
    EXPECT_EQ(obj->refs(), 1u);
}

TEST(Variant, CopyIndFollowsReferences) {
    LONG target = 17;
    VARIANT ref = Make(VT_I4 | VT_BYREF);
    ref.plVal = &target;
    VariantHolder out;
    ASSERT_EQ(VariantCopyInd(out.Get(), &ref), S_OK);
    EXPECT_EQ(out->vt, VT_I4);
    EXPECT_EQ(out->lVal, 17);

    BSTR text = SysAllocString(u"by ref");
    VARIANT sref = Make(VT_BSTR | VT_BYREF);
    sref.pbstrVal = &text;
    ASSERT_EQ(VariantCopyInd(out.Get(), &sref), S_OK);
    EXPECT_EQ(out->vt, VT_BSTR);
    EXPECT_NE(out->bstrVal, text);
    // A by-reference variant does not own its target, so the string is still the test's to free.
    SysFreeString(text);

    VARIANT inner = I4(3);
    VARIANT vref = Make(VT_VARIANT | VT_BYREF);
    vref.pvarVal = &inner;
    // Source and destination are the same variant, so pvarVal has to be read before the result
    // overwrites it.
    ASSERT_EQ(VariantCopyInd(&vref, &vref), S_OK);  // in place
    EXPECT_EQ(vref.vt, VT_I4);
    EXPECT_EQ(vref.lVal, 3);
}

struct NumericCase {
    const char* name;
    Src from;
    VARTYPE to;
    HRESULT hr;
    double expected;
};

class ChangeTypeNumeric : public ::testing::TestWithParam<NumericCase> {};

TEST_P(ChangeTypeNumeric, ConvertsRoundsAndChecksRange) {
    const NumericCase& c = GetParam();
    VariantHolder out;
    VariantHolder from = c.from.Build();
    ASSERT_EQ(VariantChangeType(out.Get(), from.Get(), 0, c.to), c.hr);
    // Rows that expect a failure carry a placeholder in expected, so there is no value to compare.
    if (FAILED(c.hr)) return;
    ASSERT_EQ(out->vt, c.to);
    VariantHolder asDouble;
    // Converting the result to VT_R8 lets one comparison serve every target type.
    ASSERT_EQ(VariantChangeType(asDouble.Get(), out.Get(), 0, VT_R8), S_OK);
    EXPECT_EQ(asDouble->dblVal, c.expected);
}

// Halves round to the even neighbour: 2.5 gives 2, 3.5 gives 4, and the text "7.5" gives 8. The
// overflow rows step outside the target range: 40000 is above the VT_I2 limit of 32767, and
// 4294967296 is one more than VT_UI4 can hold. "True" converts to a boolean but not to a number.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChangeTypeNumeric,
    ::testing::Values(NumericCase{"half_to_even_down", SR8(2.5), VT_I4, S_OK, 2},
                      NumericCase{"half_to_even_up", SR8(3.5), VT_I4, S_OK, 4},
                      NumericCase{"negative_half", SR8(-2.5), VT_I2, S_OK, -2},
                      NumericCase{"i2_overflow", SI4(40000), VT_I2, DISP_E_OVERFLOW, 0},
                      NumericCase{"ui1_negative", SI4(-1), VT_UI1, DISP_E_OVERFLOW, 0},
                      NumericCase{"nan_to_int", SR8(std::nan("")), VT_I4, DISP_E_OVERFLOW, 0},
                      NumericCase{"r4_overflow", SR8(1e300), VT_R4, DISP_E_OVERFLOW, 0},
                      NumericCase{"true_is_minus_one", SBool(true), VT_I4, S_OK, -1},
                      NumericCase{"nonzero_is_true", SR8(0.25), VT_BOOL, S_OK, -1},
                      NumericCase{"empty_is_zero", SOf(VT_EMPTY), VT_I4, S_OK, 0},
                      NumericCase{"text_to_r8", SText(u" -1.5e3 "), VT_R8, S_OK, -1500},
                      NumericCase{"text_to_i4_rounds", SText(u"7.5"), VT_I4, S_OK, 8},
                      NumericCase{"text_not_a_number", SText(u"12abc"), VT_I4, DISP_E_TYPEMISMATCH, 0},
                      NumericCase{"text_true_to_bool", SText(u"True"), VT_BOOL, S_OK, -1},
                      NumericCase{"text_true_to_i4", SText(u"True"), VT_I4, DISP_E_TYPEMISMATCH, 0},
                      NumericCase{"text_too_big", SText(u"4294967296"), VT_UI4, DISP_E_OVERFLOW, 0},
                      NumericCase{"null_mismatch", SOf(VT_NULL), VT_I4, DISP_E_TYPEMISMATCH, 0}),
    [](const auto& info) { return std::string(info.param.name); });

struct TextCase {
    const char* name;
    Src from;
    USHORT flags;
    const char16_t* expected;
};

class ChangeTypeToText : public ::testing::TestWithParam<TextCase> {};

TEST_P(ChangeTypeToText, UsesTheInvariantFormat) {
    const TextCase& c = GetParam();
    VariantHolder out;
    VariantHolder from = c.from.Build();
    ASSERT_EQ(VariantChangeType(out.Get(), from.Get(), c.flags, VT_BSTR), S_OK);
    ASSERT_EQ(out->vt, VT_BSTR);
    // Takes the length from the BSTR itself, so stray characters after an embedded zero would show
    // up.
    EXPECT_EQ(std::u16string(out->bstrVal, SysStringLen(out->bstrVal)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ChangeTypeToText,
                         ::testing::Values(TextCase{"int", SI4(-42), 0, u"-42"}, TextCase{"real", SR8(0.1), 0, u"0.1"},
                                           TextCase{"real_15_digits", SR8(1.0 / 3), 0, u"0.333333333333333"},
                                           TextCase{"large_real", SR8(1e20), 0, u"1E+20"},
                                           TextCase{"bool_numeric", SBool(true), 0, u"-1"},
                                           TextCase{"bool_alpha", SBool(false), VARIANT_ALPHABOOL, u"False"},
                                           TextCase{"empty", SOf(VT_EMPTY), 0, u""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ChangeType, WorksInPlaceAndFromReferences) {
    VARIANT v = Text(u"12");
    // The string must be parsed before it is freed, because the result lands in the variant that
    // owns it.
    ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_I2), S_OK);
    EXPECT_EQ(v.vt, VT_I2);
    EXPECT_EQ(v.iVal, 12);

    double d = 2.75;
    VARIANT ref = Make(VT_R8 | VT_BYREF);
    ref.pdblVal = &d;
    VariantHolder out;
    ASSERT_EQ(VariantChangeType(out.Get(), &ref, 0, VT_BSTR), S_OK);
    EXPECT_EQ(std::u16string(out->bstrVal), u"2.75");
}

TEST(ChangeType, FailureLeavesTheDestinationAlone) {
    VARIANT keep = I4(5);
    VARIANT src = Text(u"x");
    EXPECT_EQ(VariantChangeType(&keep, &src, 0, VT_I4), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(keep.vt, VT_I4);
    EXPECT_EQ(keep.lVal, 5);
    // A conversion produces a value, so a by-reference target type is refused whatever the source
    // holds.
    EXPECT_EQ(VariantChangeType(&keep, &src, 0, VT_I4 | VT_BYREF), DISP_E_BADVARTYPE);
    VariantClear(&src);
}

TEST(ChangeType, InterfacesConvertThroughQueryInterface) {
    auto* obj = new kvxtest::Counted();
    VARIANT unk = Make(VT_UNKNOWN);
    unk.punkVal = obj;
    VariantHolder out;
    // Counted answers only IID_IUnknown, so the query for IDispatch fails and is reported as a
    // type mismatch.
    EXPECT_EQ(VariantChangeType(out.Get(), &unk, 0, VT_DISPATCH), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(VariantChangeType(out.Get(), &unk, 0, VT_I4), DISP_E_TYPEMISMATCH);
    // Neither failed conversion may leave an extra reference behind.
    EXPECT_EQ(obj->refs(), 1u);
    VariantClear(&unk);
}
