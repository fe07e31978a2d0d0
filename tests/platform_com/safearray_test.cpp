// SAFEARRAY creation, bounds, element access, locking, copying and resizing.
#include "test_support.hpp"

#include <cstring>

using kvx::com::BStr;
using kvx::com::SafeArrayHolder;

TEST(SafeArray, VectorHasItsBoundsTypeAndZeroedElements) {
    // Arguments are the lower bound and the element count, so the upper bound is -2 + 5 - 1 = 2.
    SafeArrayHolder a(SafeArrayCreateVector(VT_I4, -2, 5));
    ASSERT_TRUE(a);
    EXPECT_EQ(SafeArrayGetDim(a.Get()), 1u);
    EXPECT_EQ(SafeArrayGetElemsize(a.Get()), 4u);
    LONG lb = 0, ub = 0;
    ASSERT_EQ(SafeArrayGetLBound(a.Get(), 1, &lb), S_OK);
    ASSERT_EQ(SafeArrayGetUBound(a.Get(), 1, &ub), S_OK);
    EXPECT_EQ(lb, -2);
    EXPECT_EQ(ub, 2);
    VARTYPE vt = VT_EMPTY;
    ASSERT_EQ(SafeArrayGetVartype(a.Get(), &vt), S_OK);
    EXPECT_EQ(vt, VT_I4);
    for (LONG i = -2; i <= 2; ++i) {
        // Starts at 99, so a zero afterwards must have come from the array.
        LONG v = 99;
        ASSERT_EQ(SafeArrayGetElement(a.Get(), &i, &v), S_OK);
        EXPECT_EQ(v, 0);
    }
    // Dimensions are numbered from 1, and a vector has just one.
    EXPECT_EQ(SafeArrayGetLBound(a.Get(), 2, &lb), DISP_E_BADINDEX);
}

TEST(SafeArray, EmptyVectorHasUpperBoundBelowLowerBound) {
    SafeArrayHolder a(SafeArrayCreateVector(VT_R8, 0, 0));
    ASSERT_TRUE(a);
    LONG ub = 0;
    ASSERT_EQ(SafeArrayGetUBound(a.Get(), 1, &ub), S_OK);
    // 0 + 0 - 1 = -1, so a loop from lower to upper bound runs no times.
    EXPECT_EQ(ub, -1);
}

TEST(SafeArray, RefusesUnsupportedTypesAndBoundsThatOverflow) {
    EXPECT_EQ(SafeArrayCreateVector(VT_EMPTY, 0, 1), nullptr);
    EXPECT_EQ(SafeArrayCreateVector(VT_I4 | VT_BYREF, 0, 1), nullptr);
    // The upper bound would be 0x7FFFFFFF + 2 - 1 = 0x80000000, one more than a LONG can hold.
    EXPECT_EQ(SafeArrayCreateVector(VT_I4, 0x7FFFFFFF, 2), nullptr);
    // Here the size in bytes is the limit: even at 16 bytes an element, this count needs almost 64
    // GiB, far beyond 32 bits.
    EXPECT_EQ(SafeArrayCreateVector(VT_VARIANT, 0, 0xFFFFFFFFu), nullptr);
    EXPECT_EQ(SafeArrayCreate(VT_I4, 0, nullptr), nullptr);
}

TEST(SafeArray, IndexesOutsideTheBoundsAreRefused) {
    SafeArrayHolder a(SafeArrayCreateVector(VT_I2, 1, 3));
    SHORT v = 7;
    // Valid indexes are 1 to 3. Zero and 4 lie just outside, and for the lowest LONG a plain
    // "index - lower bound" would overflow.
    for (LONG bad : {0L, 4L, -2147483647L - 1}) {
        LONG i = static_cast<LONG>(bad);
        EXPECT_EQ(SafeArrayPutElement(a.Get(), &i, &v), DISP_E_BADINDEX) << bad;
        EXPECT_EQ(SafeArrayGetElement(a.Get(), &i, &v), DISP_E_BADINDEX) << bad;
    }
}

TEST(SafeArray, StringElementsAreCopiedInAndOut) {
    SafeArrayHolder a(SafeArrayCreateVector(VT_BSTR, 0, 2));
    BStr in = BStr::FromUtf8("channel");
    LONG i = 0;
    // For strings the BSTR itself is passed and not its address, unlike numbers. Reading an
    // element takes an address in both cases.
    ASSERT_EQ(SafeArrayPutElement(a.Get(), &i, in.Get()), S_OK);
    in.Reset();  // the array holds its own copy
    BStr out;
    ASSERT_EQ(SafeArrayGetElement(a.Get(), &i, out.Out()), S_OK);
    EXPECT_EQ(out.ToUtf8(), "channel");
    i = 1;
    BStr empty;
    // An element that was never set is a null BSTR and must come back as null.
    ASSERT_EQ(SafeArrayGetElement(a.Get(), &i, empty.Out()), S_OK);
    EXPECT_TRUE(empty.IsNull());
}

TEST(SafeArray, InterfaceElementsHoldReferences) {
    auto* obj = new kvxtest::Counted();
    {
        SafeArrayHolder a(SafeArrayCreateVector(VT_UNKNOWN, 0, 1));
        LONG i = 0;
        // Interface pointers are passed directly, like strings. The array takes its own reference,
        // raising the count from 1 to 2, and gives it back when the holder destroys it.
        ASSERT_EQ(SafeArrayPutElement(a.Get(), &i, obj), S_OK);
        EXPECT_EQ(obj->refs(), 2u);
        VARTYPE vt = VT_EMPTY;
        ASSERT_EQ(SafeArrayGetVartype(a.Get(), &vt), S_OK);
        EXPECT_EQ(vt, VT_UNKNOWN);
    }
    EXPECT_EQ(obj->refs(), 1u);
    obj->Release();
}

TEST(SafeArray, LockedArraysCannotBeDestroyedOrResized) {
    // Held by a raw pointer because the results of SafeArrayDestroy are under test, so the test
    // has to free the array itself.
    SAFEARRAY* a = SafeArrayCreateVector(VT_I4, 0, 3);
    void* data = nullptr;
    ASSERT_EQ(SafeArrayAccessData(a, &data), S_OK);
    EXPECT_EQ(data, a->pvData);
    // Access to the data holds a lock. The refused destroy must leave the array intact, since it
    // is used again below.
    EXPECT_EQ(SafeArrayDestroy(a), DISP_E_ARRAYISLOCKED);
    SAFEARRAYBOUND b{5, 0};
    EXPECT_EQ(SafeArrayRedim(a, &b), DISP_E_ARRAYISLOCKED);
    ASSERT_EQ(SafeArrayUnaccessData(a), S_OK);
    EXPECT_EQ(SafeArrayUnlock(a), E_UNEXPECTED);  // not locked any more
    EXPECT_EQ(SafeArrayDestroy(a), S_OK);
    EXPECT_EQ(SafeArrayDestroy(nullptr), S_OK);
}

TEST(SafeArray, CopyIsDeep) {
    SafeArrayHolder a(SafeArrayCreateVector(VT_VARIANT, 3, 1));
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(u"deep");
    LONG i = 3;
    ASSERT_EQ(SafeArrayPutElement(a.Get(), &i, &v), S_OK);
    // The array has copied the variant with its string, so the test must still free its own.
    VariantClear(&v);
    SafeArrayHolder copy;
    ASSERT_EQ(SafeArrayCopy(a.Get(), copy.Out()), S_OK);
    a.Reset();  // the copy must not share the string
    LONG lb = 0;
    ASSERT_EQ(SafeArrayGetLBound(copy.Get(), 1, &lb), S_OK);
    EXPECT_EQ(lb, 3);
    VARIANT got;
    ASSERT_EQ(SafeArrayGetElement(copy.Get(), &i, &got), S_OK);
    ASSERT_EQ(got.vt, VT_BSTR);
    EXPECT_EQ(std::u16string(got.bstrVal), u"deep");
    // The element came out as a copy, which the caller owns and must clear.
    VariantClear(&got);
}

TEST(SafeArray, RedimKeepsLeadingElementsAndReleasesCutOnes) {
    SafeArrayHolder a(SafeArrayCreateVector(VT_BSTR, 0, 3));
    const char16_t* texts[] = {u"a", u"b", u"c"};
    for (LONG i = 0; i < 3; ++i) {
        BStr s = BStr::FromUtf16(texts[i]);
        ASSERT_EQ(SafeArrayPutElement(a.Get(), &i, s.Get()), S_OK);
    }
    // Two elements starting at index 1. Elements keep their position and not their index, so "a"
    // moves from 0 to 1 and "b" from 1 to 2.
    SAFEARRAYBOUND shorter{2, 1};
    ASSERT_EQ(SafeArrayRedim(a.Get(), &shorter), S_OK);  // "c" is freed here (sanitizer builds watch)
    // Growing to indexes 1 to 4 adds two null strings, which show up as "-" below.
    SAFEARRAYBOUND longer{4, 1};
    ASSERT_EQ(SafeArrayRedim(a.Get(), &longer), S_OK);
    LONG ub = 0;
    ASSERT_EQ(SafeArrayGetUBound(a.Get(), 1, &ub), S_OK);
    EXPECT_EQ(ub, 4);
    std::u16string seen;
    for (LONG i = 1; i <= 4; ++i) {
        BStr s;
        ASSERT_EQ(SafeArrayGetElement(a.Get(), &i, s.Out()), S_OK);
        seen += s.IsNull() ? u"-" : std::u16string(s.View());
    }
    EXPECT_EQ(seen, u"ab--");
}

TEST(SafeArray, MultiDimensionalIndexesRunFromTheLastDimension) {
    // A 2 x 3 array: rgIndices[0] is the last (fastest) dimension.
    SAFEARRAYBOUND bounds[2] = {{2, 0}, {3, 10}};
    SafeArrayHolder a(SafeArrayCreate(VT_I4, 2, bounds));
    ASSERT_TRUE(a);
    LONG lb1 = 0, lb2 = 0;
    ASSERT_EQ(SafeArrayGetLBound(a.Get(), 1, &lb1), S_OK);
    ASSERT_EQ(SafeArrayGetLBound(a.Get(), 2, &lb2), S_OK);
    EXPECT_EQ(lb1, 0);
    EXPECT_EQ(lb2, 10);
    // Column 12 comes first, then row 1, the reverse of the order in `bounds`.
    LONG idx[2] = {12, 1};
    LONG value = 42;
    ASSERT_EQ(SafeArrayPutElement(a.Get(), idx, &value), S_OK);
    const auto* data = static_cast<const LONG*>(a.Get()->pvData);
    // Row offset 1 times 3 columns, plus column offset 12 - 10 = 2, gives slot 5.
    EXPECT_EQ(data[1 * 3 + 2], 42);
}

TEST(SafeArray, CopyDataNeedsTheSameShape) {
    SafeArrayHolder a(SafeArrayCreateVector(VT_I4, 0, 2));
    SafeArrayHolder b(SafeArrayCreateVector(VT_I4, 0, 3));
    SafeArrayHolder c(SafeArrayCreateVector(VT_I4, 0, 2));
    // Two elements do not fit the shape of three. The copy goes into an existing array, which is
    // not resized to match.
    EXPECT_EQ(SafeArrayCopyData(a.Get(), b.Get()), E_INVALIDARG);
    LONG i = 1, v = 5;
    ASSERT_EQ(SafeArrayPutElement(a.Get(), &i, &v), S_OK);
    ASSERT_EQ(SafeArrayCopyData(a.Get(), c.Get()), S_OK);
    LONG got = 0;
    ASSERT_EQ(SafeArrayGetElement(c.Get(), &i, &got), S_OK);
    EXPECT_EQ(got, 5);
}

TEST(SafeArray, NullArgumentsAreRefused) {
    LONG i = 0, v = 0;
    EXPECT_EQ(SafeArrayGetElement(nullptr, &i, &v), E_INVALIDARG);
    EXPECT_EQ(SafeArrayGetUBound(nullptr, 1, &v), E_INVALIDARG);
    EXPECT_EQ(SafeArrayAccessData(nullptr, nullptr), E_INVALIDARG);
    // This function returns a plain count and has no way to report an error, so null counts as no
    // dimensions.
    EXPECT_EQ(SafeArrayGetDim(nullptr), 0u);
    // A valid array, so that only the null index or the null data can be the reason for the
    // refusals below.
    SafeArrayHolder a(SafeArrayCreateVector(VT_I4, 0, 1));
    EXPECT_EQ(SafeArrayGetElement(a.Get(), nullptr, &v), E_INVALIDARG);
    EXPECT_EQ(SafeArrayPutElement(a.Get(), &i, nullptr), E_INVALIDARG);
}
