// BSTR allocation, the UTF-8/UTF-16 conversions and the RAII holders.
#include "test_support.hpp"

#include <cstring>
#include <string>

using kvx::com::BStr;
using kvx::com::Utf16ToUtf8;
using kvx::com::Utf8ToUtf16;

// The length is the count passed in, not a scan for a null: with a null in the middle, three
// characters still give a length of 3 and 6 bytes.
TEST(Bstr, KeepsLengthEmbeddedNullsAndTerminator) {
    const char16_t text[] = {u'a', 0, u'b'};
    BSTR s = SysAllocStringLen(text, 3);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(SysStringLen(s), 3u);
    EXPECT_EQ(SysStringByteLen(s), 6u);
    EXPECT_EQ(s[1], 0);
    EXPECT_EQ(s[3], 0);  // terminated beyond the counted length
    // A BSTR points at its first character, just past the length prefix, so the allocation must
    // keep that inner address aligned for OLECHAR.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(s) % alignof(OLECHAR), 0u);
    SysFreeString(s);
}

TEST(Bstr, NullInputsFollowTheAutomationRules) {
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    SysFreeString(nullptr);
    BSTR uninit = SysAllocStringLen(nullptr, 4);  // space for 4 characters, terminated
    ASSERT_NE(uninit, nullptr);
    // With a null source the characters have no defined content, so the test looks at the length
    // and the terminator and leaves s[0] to s[3] alone.
    EXPECT_EQ(SysStringLen(uninit), 4u);
    EXPECT_EQ(uninit[4], 0);
    SysFreeString(uninit);
}

TEST(Bstr, ByteLengthStringsKeepOddSizes) {
    BSTR s = SysAllocStringByteLen("abc", 3);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(SysStringByteLen(s), 3u);
    // The character length is the byte length divided by two and rounded down: 3 / 2 = 1, so the
    // odd last byte isn't counted here.
    EXPECT_EQ(SysStringLen(s), 1u);
    // Compares the three payload bytes plus the zero byte that follows them.
    EXPECT_EQ(std::memcmp(s, "abc\0", 4), 0);
    SysFreeString(s);
}

TEST(Bstr, ReallocationMayUseTheOldTextAsSource) {
    BSTR s = SysAllocString(u"hello world");
    // s + 6 points at "world" inside the string being replaced, so the five characters must be
    // copied before the old block is freed. The call writes the new pointer through &s; the old
    // one is dead afterwards.
    ASSERT_TRUE(SysReAllocStringLen(&s, s + 6, 5));
    EXPECT_EQ(std::u16string(s, SysStringLen(s)), u"world");
    ASSERT_TRUE(SysReAllocString(&s, u"x"));
    EXPECT_EQ(std::u16string(s), u"x");
    EXPECT_FALSE(SysReAllocString(nullptr, u"x"));
    SysFreeString(s);
}

// One decoding case. The name becomes part of the test name, so it must be unique and use letters,
// digits and underscores. The texts are counted strings, which lets a case hold a null character.
struct Utf8Case {
    const char* name;
    std::string utf8;
    std::u16string utf16;
};

class Utf8Decoding : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Decoding, ReplacesEachBadUnitWithOneReplacementCharacter) {
    EXPECT_EQ(Utf8ToUtf16(GetParam().utf8), GetParam().utf16);
}

// A cut-off sequence counts as one bad unit as long as its bytes were a valid start: E2 82 gives
// one U+FFFD. ED A0 can't begin any character, so ED, A0 and 80 are replaced one by one, giving
// three. C0 AF gives two and F4 90 80 80 gives four for the same reason.
INSTANTIATE_TEST_SUITE_P(Cases, Utf8Decoding,
                         ::testing::Values(Utf8Case{"ascii", "Kelvix", u"Kelvix"},
                                           Utf8Case{"two_three_four_bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
                                                    u"\u00E9\u20AC\U0001F600"},
                                           Utf8Case{"lone_continuation", "a\x80z", u"a\uFFFDz"},
                                           Utf8Case{"overlong_slash", "\xC0\xAF", u"\uFFFD\uFFFD"},
                                           Utf8Case{"encoded_surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
                                           Utf8Case{"above_max", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
                                           Utf8Case{"truncated_tail", "ok\xE2\x82", u"ok\uFFFD"},
                                           Utf8Case{"truncated_then_ascii", "\xE2\x82z", u"\uFFFDz"},
                                           Utf8Case{"embedded_nul", std::string("a\0b", 3),
                                                    std::u16string(u"a\0b", 3)}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Utf16Encoding, LoneSurrogatesBecomeReplacementCharacters) {
    EXPECT_EQ(Utf16ToUtf8(u"\U0001F600"), "\xF0\x9F\x98\x80");
    // The high surrogate D800 is followed by a letter and the low surrogate DC00 has no high one
    // before it, so both become EF BF BD. The array has no terminator, hence the explicit length
    // of 4 below.
    const char16_t lone[] = {u'a', 0xD800, u'b', 0xDC00};
    EXPECT_EQ(Utf16ToUtf8({lone, 4}),
              "a\xEF\xBF\xBD"
              "b\xEF\xBF\xBD");
    // The encoder must check the length before it looks for the low half, as the view ends right
    // after the high one.
    const char16_t highAtEnd[] = {u'x', 0xD83D};
    EXPECT_EQ(Utf16ToUtf8({highAtEnd, 2}), "x\xEF\xBF\xBD");
}

TEST(Utf8Decoding, NeverReadsPastTheView) {
    // The view ends inside a multi-byte sequence whose rest follows in memory.
    const std::string buffer = "\xE2\x82\xAC";
    // The third byte, AC, lies in memory just after the view. Reading it would give the euro sign
    // instead of U+FFFD.
    EXPECT_EQ(Utf8ToUtf16(std::string_view(buffer.data(), 2)), u"\uFFFD");
}

TEST(BStrHolder, ConvertsAndOwns) {
    // The literal is split because a hex escape takes in every hex digit after it: written
    // together, the C would become part of \xB0.
    BStr s = BStr::FromUtf8(
        "Temp \xC2\xB0"
        "C");
    ASSERT_FALSE(s.IsNull());
    // Counts UTF-16 units, not the 8 UTF-8 bytes: five for "Temp ", one for the degree sign and
    // one for C.
    EXPECT_EQ(s.Length(), 7u);
    EXPECT_EQ(s.ToUtf8(),
              "Temp \xC2\xB0"
              "C");
    // Release gives up ownership, so raw must be freed or, as here, attached to another holder.
    BSTR raw = s.Release();
    EXPECT_TRUE(s.IsNull());
    BStr again = BStr::Attach(raw);
    EXPECT_EQ(again.View(), u"Temp \u00B0C");
    BSTR* slot = again.Out();  // frees the old text
    EXPECT_EQ(*slot, nullptr);
    *slot = SysAllocString(u"new");
    EXPECT_EQ(again.ToUtf8(), "new");
    // A holder with a null BSTR converts to an empty string.
    EXPECT_EQ(BStr().ToUtf8(), "");
}

TEST(VariantHolder, ClearsWhatItOwns) {
    kvx::com::VariantHolder v;
    v->vt = VT_BSTR;
    v->bstrVal = SysAllocString(u"owned");
    // The move has to leave the source as VT_EMPTY; otherwise both destructors would free the same
    // string.
    kvx::com::VariantHolder moved(std::move(v));
    EXPECT_EQ(v->vt, VT_EMPTY);
    EXPECT_EQ(moved->vt, VT_BSTR);
    VARIANT out;
    VariantInit(&out);
    moved.Release(&out);
    EXPECT_EQ(moved->vt, VT_EMPTY);
    EXPECT_EQ(VariantClear(&out), S_OK);  // the only owner now; ASan reports a double free or leak
}

TEST(SafeArrayHolder, DestroysTheArrayAndItsElements) {
    kvx::com::SafeArrayHolder holder(SafeArrayCreateVector(VT_BSTR, 0, 2));
    ASSERT_TRUE(holder);
    LONG i = 1;
    BStr text = BStr::FromUtf8("freed with the array");
    // SafeArrayPutElement stores its own copy of the string, so text still frees the original
    // while the array frees the copy. Element 0 is never set and stays null.
    ASSERT_EQ(SafeArrayPutElement(holder.Get(), &i, text.Get()), S_OK);
    SAFEARRAY* released = holder.Release();
    EXPECT_FALSE(holder);
    holder.Reset(released);  // the leak checker of the sanitizer builds watches the element copy
}
