// The registry functions and their file.
#include "test_support.hpp"

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

class Registry : public kvxtest::RegistryTest {
protected:
    // Opens the key or creates it with any missing parents. A failure is recorded but does not
    // stop the test, and the caller must close the returned handle.
    HKEY Create(HKEY root, const char* path, REGSAM sam = KEY_ALL_ACCESS, DWORD* disposition = nullptr) {
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyExA(root, path, 0, nullptr, 0, sam, nullptr, &key, disposition), ERROR_SUCCESS) << path;
        return key;
    }
    // The size includes the terminator, so it is stored with the text. A null name means the key's
    // default value.
    static LONG SetText(HKEY key, const char* name, const char* text) {
        return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                              static_cast<DWORD>(strlen(text) + 1));
    }
    // Reads through a handle of its own, so it sees the registry's present state and not that of a
    // handle the test holds. The two marker texts tell a missing key from a missing value.
    static std::string GetText(HKEY root, const char* path, const char* name = nullptr) {
        HKEY key = nullptr;
        if (RegOpenKeyExA(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return "<no key>";
        // Text that does not fit in 256 bytes with its terminator fails the query and comes back
        // as "<no value>".
        char buf[256] = {};
        DWORD size = sizeof buf, type = 0;
        const LONG rc = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
        RegCloseKey(key);
        return rc == ERROR_SUCCESS ? std::string(buf) : "<no value>";
    }
};

}  // namespace

TEST_F(Registry, MissingFileIsAnEmptyRegistry) {
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\IVI", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key, nullptr);
    char name[64];
    DWORD size = sizeof name;
    // A predefined root can be enumerated without being opened. Index 0 is already past the end of
    // an empty one.
    EXPECT_EQ(RegEnumKeyExA(HKEY_CLASSES_ROOT, 0, name, &size, nullptr, nullptr, nullptr, nullptr),
              ERROR_NO_MORE_ITEMS);
}

TEST_F(Registry, ValuesRoundTripInBothEncodings) {
    HKEY key = Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\IVI");
    DWORD disposition = 0;
    // The same path in another case must open the existing key; a second key would be reported as
    // newly created.
    RegCloseKey(Create(HKEY_LOCAL_MACHINE, "software\\ivi", KEY_READ, &disposition));
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));

    // The two escaped bytes are the UTF-8 form of U+00E9, so the A functions are expected to take
    // UTF-8 and the W view to show one UTF-16 unit for them.
    ASSERT_EQ(SetText(key, "IviStandardRootDir", "/opt/IVI Foundation/\xC3\xA9"), ERROR_SUCCESS);
    // The W view of the same value is UTF-16 with its terminator.
    DWORD type = 0, size = 0;
    // With no buffer the call only reports type and size in bytes. The lowercase name shows that
    // value names ignore case too.
    ASSERT_EQ(RegQueryValueExW(key, u"ivistandardrootdir", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    // The size is in bytes: 21 characters and the terminator are 22 units, or 44 bytes. `size`
    // keeps that 44 and serves as the capacity in the next call.
    std::u16string wide(size / 2, u'\0');
    ASSERT_EQ(
        RegQueryValueExW(key, u"IviStandardRootDir", nullptr, nullptr, reinterpret_cast<BYTE*>(wide.data()), &size),
        ERROR_SUCCESS);
    EXPECT_EQ(wide, std::u16string(u"/opt/IVI Foundation/\u00E9") + u'\0');

    const DWORD number = 0x01020304;
    // Numbers have no encoding, so what the W function writes the A function must return as the
    // same four bytes.
    ASSERT_EQ(RegSetValueExW(key, u"Count", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4), ERROR_SUCCESS);
    DWORD got = 0;
    size = sizeof got;
    ASSERT_EQ(RegQueryValueExA(key, "Count", nullptr, &type, reinterpret_cast<BYTE*>(&got), &size), ERROR_SUCCESS);
    EXPECT_EQ(got, number);
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    RegCloseKey(key);
}

TEST_F(Registry, ShortBuffersAskForMoreAndNamesAreChecked) {
    HKEY key = Create(HKEY_CURRENT_USER, "Software\\Kelvix");
    ASSERT_EQ(SetText(key, "Name", "0123456789"), ERROR_SUCCESS);
    char buf[4];
    DWORD size = sizeof buf;
    EXPECT_EQ(RegQueryValueExA(key, "Name", nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &size), ERROR_MORE_DATA);
    // Ten characters and the terminator. The failed call replaces the capacity of 4 with the size
    // needed, so a caller can allocate and retry.
    EXPECT_EQ(size, 11u);
    // A buffer without a size gives no capacity to check against, so the call is refused.
    EXPECT_EQ(RegQueryValueExA(key, "Name", nullptr, nullptr, reinterpret_cast<BYTE*>(buf), nullptr),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegQueryValueExA(key, "Missing", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);

    HKEY sub = nullptr;
    // Each of these paths contains an empty key name: at the start, in the middle or at the end.
    for (const char* bad : {"\\Leading", "Double\\\\Slash", "Trailing\\"})
        EXPECT_EQ(RegCreateKeyExA(key, bad, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr), ERROR_BAD_PATHNAME)
            << bad;
    // One character more than the 255 that Windows allows for a key name.
    const std::string tooLong(256, 'k');
    EXPECT_EQ(RegCreateKeyExA(key, tooLong.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr),
              ERROR_INVALID_PARAMETER);
    RegCloseKey(key);
}

TEST_F(Registry, EnumerationListsSubkeysInNameOrderAndValuesInCreationOrder) {
    HKEY key = Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Enum");
    // Subkeys and values are both created out of alphabetical order, so the lists below can tell
    // sorting from creation order.
    for (const char* name : {"beta", "Alpha", "gamma"}) RegCloseKey(Create(key, name));
    for (const char* name : {"z", "a"}) ASSERT_EQ(SetText(key, name, "v"), ERROR_SUCCESS);
    std::vector<std::string> keys, values;
    char name[32];
    for (DWORD i = 0;; ++i) {
        // Capacity on the way in, length without the terminator on the way out, so it is set anew
        // for each call.
        DWORD size = sizeof name;
        if (RegEnumKeyExA(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        keys.emplace_back(name, size);
    }
    for (DWORD i = 0;; ++i) {
        DWORD size = sizeof name;
        if (RegEnumValueA(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        values.emplace_back(name, size);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"Alpha", "beta", "gamma"}));
    EXPECT_EQ(values, (std::vector<std::string>{"z", "a"}));
    // "Alpha" needs six characters with its terminator, so three are too few.
    DWORD tiny = 3;
    EXPECT_EQ(RegEnumKeyExA(key, 0, name, &tiny, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
    RegCloseKey(key);
}

TEST_F(Registry, KeysWithSubkeysNeedDeleteTree) {
    HKEY key = Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tree\\Branch\\Leaf");
    RegCloseKey(key);
    // Refused because Tree still has Branch below it.
    EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tree"), ERROR_ACCESS_DENIED);
    // Removes the leaf alone and leaves its parents, so the repeated call below finds no such key.
    EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tree\\Branch\\Leaf"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tree\\Branch\\Leaf"), ERROR_FILE_NOT_FOUND);
    // Puts the leaf back so that the tree delete has more than one level to remove.
    RegCloseKey(Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tree\\Branch\\Leaf"));
    EXPECT_EQ(RegDeleteTreeA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tree"), ERROR_SUCCESS);
    EXPECT_EQ(GetText(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tree"), "<no key>");
    EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, ""), ERROR_ACCESS_DENIED);  // a hive stays
}

TEST_F(Registry, OperationsOnADeletedKeyFail) {
    // This handle stays open while its key is deleted by path.
    HKEY key = Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Gone");
    ASSERT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Gone"), ERROR_SUCCESS);
    EXPECT_EQ(SetText(key, "x", "y"), ERROR_KEY_DELETED);
    EXPECT_EQ(RegQueryValueExA(key, "x", nullptr, nullptr, nullptr, nullptr), ERROR_KEY_DELETED);
    // The handle outlives its key and still has to be closed. Only that first close is valid; the
    // second finds no such handle.
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
}

TEST_F(Registry, ReadOnlyHandlesCannotWrite) {
    RegCloseKey(Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\RO"));
    HKEY key = nullptr;
    // Rights belong to the handle and not to the key: the same key was created with full access a
    // moment ago.
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\RO", 0, KEY_READ, &key), ERROR_SUCCESS);
    EXPECT_EQ(SetText(key, "x", "y"), ERROR_ACCESS_DENIED);
    HKEY sub = nullptr;
    // The full access asked for concerns the new subkey. What counts here is the parent handle,
    // which may only read.
    EXPECT_EQ(RegCreateKeyExA(key, "Sub", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr), ERROR_ACCESS_DENIED);
    RegCloseKey(key);
}

TEST_F(Registry, ClassesRootMergesUserOverMachine) {
    RegCloseKey(Create(HKEY_LOCAL_MACHINE, "Software\\Classes\\Shared"));
    HKEY machine = Create(HKEY_LOCAL_MACHINE, "Software\\Classes\\Shared");
    ASSERT_EQ(SetText(machine, nullptr, "machine"), ERROR_SUCCESS);
    RegCloseKey(machine);
    // Only the machine's key exists so far, so the merged view falls back to it.
    EXPECT_EQ(GetText(HKEY_CLASSES_ROOT, "Shared"), "machine");

    // The same class name now exists in both places, and the user's value must hide the machine's.
    HKEY user = Create(HKEY_CURRENT_USER, "Software\\Classes\\Shared");
    ASSERT_EQ(SetText(user, nullptr, "user"), ERROR_SUCCESS);
    RegCloseKey(user);
    EXPECT_EQ(GetText(HKEY_CLASSES_ROOT, "Shared"), "user");

    // A new key written through the classes root lands in the machine's classes.
    HKEY fresh = Create(HKEY_CLASSES_ROOT, "Fresh");
    ASSERT_EQ(SetText(fresh, nullptr, "new"), ERROR_SUCCESS);
    RegCloseKey(fresh);
    EXPECT_EQ(GetText(HKEY_LOCAL_MACHINE, "Software\\Classes\\Fresh"), "new");
    EXPECT_EQ(GetText(HKEY_CURRENT_USER, "Software\\Classes\\Fresh"), "<no key>");

    // Subkeys of a per-user key stay per-user.
    HKEY nested = Create(HKEY_CLASSES_ROOT, "Shared\\Nested");
    RegCloseKey(nested);
    // "<no value>" is the success here: the key was found and merely has no default value. "<no
    // key>" would mean that it went elsewhere.
    EXPECT_EQ(GetText(HKEY_CURRENT_USER, "Software\\Classes\\Shared\\Nested"), "<no value>");

    std::vector<std::string> names;
    char name[32];
    for (DWORD i = 0;; ++i) {
        DWORD size = sizeof name;
        if (RegEnumKeyExA(HKEY_CLASSES_ROOT, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        names.emplace_back(name, size);
    }
    // Shared exists in both hives but is listed once, in name order with Fresh, which only the
    // machine has.
    EXPECT_EQ(names, (std::vector<std::string>{"Fresh", "Shared"}));
}

TEST_F(Registry, OverriddenClassesRootGoesToTheUser) {
    HKEY userClasses = Create(HKEY_CURRENT_USER, "Software\\Classes");
    ASSERT_EQ(RegOverridePredefKey(HKEY_CLASSES_ROOT, userClasses), ERROR_SUCCESS);
    // The override must keep working after the caller closes the handle it passed.
    RegCloseKey(userClasses);
    // Without the override this new key would go to the machine's classes, as any name unknown to
    // the user does.
    HKEY key = Create(HKEY_CLASSES_ROOT, "PerUser");
    ASSERT_EQ(SetText(key, nullptr, "mine"), ERROR_SUCCESS);
    RegCloseKey(key);
    // Null restores the usual mapping. The override applies to the whole process, so leaving it in
    // place would affect later tests.
    ASSERT_EQ(RegOverridePredefKey(HKEY_CLASSES_ROOT, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(GetText(HKEY_CURRENT_USER, "Software\\Classes\\PerUser"), "mine");
    EXPECT_EQ(GetText(HKEY_LOCAL_MACHINE, "Software\\Classes\\PerUser"), "<no key>");
    EXPECT_EQ(RegOverridePredefKey(reinterpret_cast<HKEY>(0x1234), nullptr), ERROR_INVALID_HANDLE);
}

TEST_F(Registry, ChangesPersistInTheFileAndSurviveAnotherReader) {
    HKEY key = Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Persist");
    // Newline, quote, backslash and tab would break a line of quoted text unless they are escaped
    // in the file and restored on reading.
    ASSERT_EQ(SetText(key, "Line", "a\nb \"quoted\" \\ tab\t"), ERROR_SUCCESS);
    // The leading zero would end a C string at once, and 0xFF is never valid UTF-8, so these bytes
    // survive only if they are not treated as text.
    const BYTE raw[] = {0, 1, 2, 0xFF};
    ASSERT_EQ(RegSetValueExA(key, "Raw", 0, REG_BINARY, raw, sizeof raw), ERROR_SUCCESS);
    RegCloseKey(key);
    const std::string before = registry_.Contents();
    // rfind with position 0 can match only at the start, so this checks that the file begins with
    // its header line.
    EXPECT_EQ(before.rfind("kvx-registry 1\n", 0), 0u);
    // What another process reads: the file itself, parsed afresh.
    registry_.Write(before + "# touched by hand\n");
    // The added line makes the file differ from what this process last wrote, and the values must
    // still come back with a "#" line present.
    EXPECT_EQ(GetText(HKEY_LOCAL_MACHINE, "SOFTWARE\\Persist", "Line"), "a\nb \"quoted\" \\ tab\t");
    HKEY again = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Persist", 0, KEY_READ, &again), ERROR_SUCCESS);
    BYTE got[8];
    DWORD size = sizeof got;
    ASSERT_EQ(RegQueryValueExA(again, "Raw", nullptr, nullptr, got, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, sizeof raw);
    EXPECT_EQ(std::memcmp(got, raw, sizeof raw), 0);
    RegCloseKey(again);
}

TEST_F(Registry, MalformedFileReadsAsEmptyAndIsNeverOverwritten) {
    // The header and the key line are well formed; only the value lacks its closing quote. One bad
    // line makes the whole file unreadable, so not even key "A" is found.
    const std::string damaged = "kvx-registry 1\nkey \"HKEY_LOCAL_MACHINE\" \"A\"\nvalue \"x\" 1 \"unterminated\n";
    registry_.Write(damaged);
    EXPECT_EQ(GetText(HKEY_LOCAL_MACHINE, "A"), "<no key>");
    HKEY key = nullptr;
    // Reading treats the damaged file as empty, but writing must fail: saving an empty registry
    // plus "B" would wipe out whatever could still be rescued by hand.
    EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "B", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_BADDB);
    EXPECT_EQ(registry_.Contents(), damaged);
}

TEST_F(Registry, GroupedUpdateWritesOnceOrNotAtAll) {
    // Changes made from here to the end call are held back and reach the file together, or not at
    // all.
    ASSERT_EQ(KvxRegistryBeginUpdate(), ERROR_SUCCESS);
    HKEY key = Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Batch");
    ASSERT_EQ(SetText(key, "v", "1"), ERROR_SUCCESS);
    EXPECT_EQ(GetText(HKEY_LOCAL_MACHINE, "SOFTWARE\\Batch", "v"), "1");  // visible inside the update
    EXPECT_EQ(registry_.Contents(), "");                                  // not yet in the file
    ASSERT_EQ(KvxRegistryEndUpdate(TRUE), ERROR_SUCCESS);
    EXPECT_NE(registry_.Contents().find("Batch"), std::string::npos);

    // `key` was opened during the first update and remains usable in the second.
    ASSERT_EQ(KvxRegistryBeginUpdate(), ERROR_SUCCESS);
    ASSERT_EQ(SetText(key, "v", "2"), ERROR_SUCCESS);
    // FALSE drops the group, so the value returns to the "1" committed before.
    ASSERT_EQ(KvxRegistryEndUpdate(FALSE), ERROR_SUCCESS);
    EXPECT_EQ(GetText(HKEY_LOCAL_MACHINE, "SOFTWARE\\Batch", "v"), "1");
    RegCloseKey(key);
    // No update is open any more, so there is nothing to end.
    EXPECT_EQ(KvxRegistryEndUpdate(TRUE), ERROR_INVALID_PARAMETER);
}

namespace {

// Sets or clears an environment variable for one scope.
class EnvScope {
public:
    // Only the pointer to the name is kept, so the name must outlive the scope; string literals
    // do.
    EnvScope(const char* name, const char* value) : name_(name) {
        // The old value is copied because setenv may invalidate the pointer getenv returned. An
        // empty optional records that the variable was not set, which differs from being set to an
        // empty text.
        if (const char* old = getenv(name)) saved_ = old;
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~EnvScope() {
        if (saved_)
            setenv(name_, saved_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> saved_;
};

std::string RegistryFileInUse() {
    char buf[512] = {};
    // The return value is the size the path needs, so more than 512 would mean that it did not
    // fit.
    EXPECT_LE(KvxGetRegistryFile(buf, sizeof buf), sizeof buf);
    return buf;
}

}  // namespace

TEST(RegistryLocation, FollowsTheOverrideThenTheEnvironment) {
    EnvScope env("KVX_REGISTRY_FILE", "/tmp/env-registry");
    EnvScope xdg("XDG_DATA_HOME", "/tmp/xdg");
    // Order of precedence: the path set here, then KVX_REGISTRY_FILE, then XDG_DATA_HOME, then
    // HOME. Each step below removes the leading one and expects the next.
    KvxSetRegistryFile("/tmp/explicit-registry");
    EXPECT_EQ(RegistryFileInUse(), "/tmp/explicit-registry");
    KvxSetRegistryFile(nullptr);
    EXPECT_EQ(RegistryFileInUse(), "/tmp/env-registry");
    {
        // Hides the outer setting for this block only. Scopes end in reverse order, so the outer
        // value is back when the block closes.
        EnvScope noEnv("KVX_REGISTRY_FILE", nullptr);
        EXPECT_EQ(RegistryFileInUse(), "/tmp/xdg/kelvix/registry");
        // A relative XDG_DATA_HOME is passed over, and the path falls back to .local/share under
        // HOME.
        EnvScope relativeXdg("XDG_DATA_HOME", "relative");
        EnvScope home("HOME", "/home/someone");
        EXPECT_EQ(RegistryFileInUse(), "/home/someone/.local/share/kelvix/registry");
    }
    char tiny[1];
    // The size is the same with a short buffer and with none, so a caller can ask first and
    // allocate afterwards.
    EXPECT_EQ(KvxGetRegistryFile(tiny, 1), KvxGetRegistryFile(nullptr, 0));
}
