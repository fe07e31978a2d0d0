// GUID text and ProgID lookups.
#include "test_support.hpp"

#include <cstring>

namespace {

// The first three fields print as numbers and Data4 as bytes in order, its first two forming the
// fourth group, "0123".
const GUID kGuid = {0x01234567, 0x89AB, 0xCDEF, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};

// Writes the default value of a key, which a null value name selects, creating the key if needed.
// A failed ASSERT leaves only this helper; the calling test goes on.
void SetDefault(const char* path, const char* value) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                             static_cast<DWORD>(strlen(value) + 1)),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

}  // namespace

TEST(GuidText, FormatsUppercaseInBraces) {
    // 32 hex digits, 4 hyphens and 2 braces make 38 characters, and the terminator makes 39.
    OLECHAR buf[39];
    EXPECT_EQ(StringFromGUID2(kGuid, buf, 39), 39);
    EXPECT_EQ(kvxtest::Utf8(buf), "{01234567-89AB-CDEF-0123-456789ABCDEF}");
    EXPECT_EQ(StringFromGUID2(kGuid, buf, 38), 0);  // no room for the terminator
    LPOLESTR text = nullptr;
    // The callee allocates this text, and the caller must free it with CoTaskMemFree.
    ASSERT_EQ(StringFromCLSID(kGuid, &text), S_OK);
    EXPECT_EQ(kvxtest::Utf8(text), "{01234567-89AB-CDEF-0123-456789ABCDEF}");
    CoTaskMemFree(text);
}

TEST(GuidText, ParsesOnlyTheBracedForm) {
    GUID g{};
    ASSERT_EQ(IIDFromString(u"{01234567-89ab-cdef-0123-456789abcdef}", &g), S_OK);
    EXPECT_EQ(g, kGuid);
    // The fourth text has the right length of 38 but its hyphens in the wrong places, so checking
    // length and digits alone would not refuse it.
    for (const char16_t* bad :
         {u"01234567-89AB-CDEF-0123-456789ABCDEF", u"{01234567-89AB-CDEF-0123-456789ABCDEF",
          u"{01234567-89AB-CDEF-0123-456789ABCDEG}", u"{0123456789AB-CDEF-0123-456789ABCDEF-}", u""}) {
        EXPECT_EQ(IIDFromString(bad, &g), E_INVALIDARG) << kvxtest::Utf8(bad);
        // `g` enters the loop holding kGuid, so the first pass shows that a failed parse clears
        // the output.
        EXPECT_EQ(g, IID_NULL);
    }
    EXPECT_EQ(CLSIDFromString(u"{01234567-89AB-CDEF-0123-456789ABCDEX}", &g), CO_E_CLASSSTRING);
}

class ProgId : public kvxtest::RegistryTest {};

TEST_F(ProgId, RoundTripsThroughTheClassesRoot) {
    // Each direction of the lookup has its own key: name to class here, class to name in the next
    // line.
    SetDefault("Kelvix.Test.1\\CLSID", "{01234567-89AB-CDEF-0123-456789ABCDEF}");
    SetDefault("CLSID\\{01234567-89AB-CDEF-0123-456789ABCDEF}\\ProgID", "Kelvix.Test.1");
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(u"kelvix.test.1", &clsid), S_OK);  // names are not case sensitive
    EXPECT_EQ(clsid, kGuid);
    // Text that is not a braced GUID is looked up as a ProgID.
    ASSERT_EQ(CLSIDFromString(u"Kelvix.Test.1", &clsid), S_OK);
    EXPECT_EQ(clsid, kGuid);
    LPOLESTR progId = nullptr;
    ASSERT_EQ(ProgIDFromCLSID(kGuid, &progId), S_OK);
    EXPECT_EQ(kvxtest::Utf8(progId), "Kelvix.Test.1");
    CoTaskMemFree(progId);
}

TEST_F(ProgId, UnknownNamesAndClassesAreReported) {
    CLSID clsid = kGuid;
    EXPECT_EQ(CLSIDFromProgID(u"No.Such.1", &clsid), CO_E_CLASSSTRING);
    EXPECT_EQ(clsid, CLSID_NULL);
    EXPECT_EQ(CLSIDFromString(u"No.Such.1", &clsid), CO_E_CLASSSTRING);
    LPOLESTR progId = nullptr;
    EXPECT_EQ(ProgIDFromCLSID(kGuid, &progId), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(progId, nullptr);
    SetDefault("Bad.Class.1\\CLSID", "not a guid");
    EXPECT_EQ(CLSIDFromProgID(u"Bad.Class.1", &clsid), CO_E_CLASSSTRING);
}

TEST(CoCreateGuid, MakesDistinctVersion4Guids) {
    GUID a{}, b{};
    ASSERT_EQ(CoCreateGuid(&a), S_OK);
    ASSERT_EQ(CoCreateGuid(&b), S_OK);
    EXPECT_NE(a, b);
    // The top four bits of Data3 hold the version, and the top two bits of Data4[0] must be binary
    // 10: 0xA7 & 0xC0, for example, gives 0x80.
    EXPECT_EQ(a.Data3 >> 12, 4);
    EXPECT_EQ(a.Data4[0] & 0xC0, 0x80);
}
