// Key handles and the registry operations on them. A handle names a path,
// not a node: the file may change between calls (other processes), so
// every operation looks its key up again, and a key deleted meanwhile
// gives ERROR_KEY_DELETED. HKEY_CLASSES_ROOT is the merged view of
// HKEY_CURRENT_USER\Software\Classes over HKEY_LOCAL_MACHINE\Software\Classes.
#include "registry_keys.hpp"

#include "registry_store.hpp"

#include <kvxcom/comptr.hpp>

#include <algorithm>
#include <map>
#include <mutex>
#include <unordered_map>

namespace kvx::com::reg {
namespace {

// Carries out key and value operations by turning a handle into a KeyRef and looking its path up
// in a tree. Resolve copies the KeyRef out under the handle mutex, the rights stored in it are
// tested where an operation asks for some, and the lookup then runs inside a Read or Modify
// callback, outside which a Key pointer from the tree must not be kept. Merged refs hold a path
// relative to the classes keys: FindForRead and FindForWrite try the current user's hive before
// the machine's, and WritePath picks the hive for new keys.
struct KeyRef {
    bool merged = false;  // a classes-root view; path is relative to the classes keys
    Path path;            // otherwise absolute, starting with the hive
    REGSAM sam = KEY_ALL_ACCESS;
};

// One mutex guards both maps and the counter. live holds opened handles by id; overrides is keyed
// by predefined id and consulted before the built-in meaning.
struct Handles {
    std::mutex mutex;
    std::unordered_map<uintptr_t, KeyRef> live;
    std::map<uintptr_t, KeyRef> overrides;
    uintptr_t next = 0x10000;
};
// Never destroyed: static destructors of other modules may still call in at exit.
Handles& TheHandles() {
    static Handles* const handles = new Handles();
    return *handles;
}

constexpr uintptr_t kFirstPredefined = 0x80000000u;
constexpr uintptr_t kLastPredefined = 0x80000003u;

uintptr_t Id(HKEY h) { return reinterpret_cast<uintptr_t>(h); }
bool IsPredefined(HKEY h) { return Id(h) >= kFirstPredefined && Id(h) <= kLastPredefined; }

LONG Resolve(HKEY h, KeyRef* out) {
    Handles& handles = TheHandles();
    std::lock_guard lock(handles.mutex);
    if (IsPredefined(h)) {
        if (auto it = handles.overrides.find(Id(h)); it != handles.overrides.end()) {
            *out = it->second;
            // A redirected predefined key grants full access, whatever rights the target handle
            // was opened with.
            out->sam = KEY_ALL_ACCESS;
            return ERROR_SUCCESS;
        }
        *out = KeyRef{};
        if (h == HKEY_CLASSES_ROOT)
            out->merged = true;
        else if (h == HKEY_CURRENT_USER)
            out->path = {std::string(kCurrentUser)};
        else if (h == HKEY_LOCAL_MACHINE)
            out->path = {std::string(kLocalMachine)};
        else
            out->path = {std::string(kUsers)};
        return ERROR_SUCCESS;
    }
    auto it = handles.live.find(Id(h));
    if (it == handles.live.end()) return ERROR_INVALID_HANDLE;
    *out = it->second;
    return ERROR_SUCCESS;
}

HKEY NewHandle(KeyRef ref) {
    Handles& handles = TheHandles();
    std::lock_guard lock(handles.mutex);
    uintptr_t id = handles.next;
    handles.next += 8;
    // Ids go up in steps of 8 and closing a handle does not free its id for reuse, so a stale
    // handle is reported as invalid. After 0x7FFFFFF8 the next would be 0x80000000, a predefined
    // key, so the counter jumps to 0x80000013.
    if (handles.next >= kFirstPredefined && handles.next <= kLastPredefined + 8) handles.next = kLastPredefined + 16;
    handles.live.emplace(id, std::move(ref));
    return reinterpret_cast<HKEY>(id);
}

// Splits "a\b\c"; an empty name anywhere (leading, doubled or trailing
// backslash) is refused as on Windows.
LONG SplitSubKey(const char* subKey, Path* out) {
    out->clear();
    if (subKey == nullptr || subKey[0] == '\0') return ERROR_SUCCESS;
    std::string_view rest(subKey);
    for (;;) {
        const size_t sep = rest.find('\\');
        std::string_view seg = rest.substr(0, sep);
        if (seg.empty()) return ERROR_BAD_PATHNAME;
        // The file parser has the same limit: a longer name, once saved, would make the whole file
        // fail to parse.
        if (Utf8ToUtf16(seg).size() > kMaxKeyNameUnits) return ERROR_INVALID_PARAMETER;
        out->emplace_back(seg);
        if (sep == std::string_view::npos) break;
        rest.remove_prefix(sep + 1);
    }
    return out->size() > kMaxDepth ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
}

Path Join(const Path& a, const Path& b) {
    Path p = a;
    p.insert(p.end(), b.begin(), b.end());
    return p;
}

Path ClassesPath(std::string_view hive, const Path& rel) {
    return Join({std::string(hive), "Software", "Classes"}, rel);
}

const Key* FindForRead(const Tree& tree, const KeyRef& ref) {
    if (!ref.merged) return tree.Find(ref.path);
    if (const Key* k = tree.Find(ClassesPath(kCurrentUser, ref.path))) return k;
    if (const Key* k = tree.Find(ClassesPath(kLocalMachine, ref.path))) return k;
    // The merged root has to be readable even when neither hive has a Classes key, so an empty Key
    // is returned for it alone.
    static const Key kEmptyClassesRoot;
    return ref.path.empty() ? &kEmptyClassesRoot : nullptr;
}

// Absolute path where a key created at ref.path + sub goes: under the
// classes root that holds its deepest existing ancestor (the current
// user's first), else the machine's classes.
Path WritePath(const Tree& tree, const KeyRef& ref, const Path& sub) {
    const Path rel = Join(ref.path, sub);
    if (!ref.merged) return rel;
    // From the longest prefix down: for .txt\shell with only .txt present, in the user's classes,
    // n = 2 finds nothing and n = 1 picks the user. Stopping before the empty prefix means that a
    // bare Classes key of the user does not draw new top-level keys away from the machine's.
    for (size_t n = rel.size(); n > 0; --n) {
        const Path prefix(rel.begin(), rel.begin() + static_cast<std::ptrdiff_t>(n));
        if (tree.Find(ClassesPath(kCurrentUser, prefix)) != nullptr) return ClassesPath(kCurrentUser, rel);
        if (tree.Find(ClassesPath(kLocalMachine, prefix)) != nullptr) break;
    }
    return ClassesPath(kLocalMachine, rel);
}

// The existing key that value changes of ref apply to, or null.
Key* FindForWrite(Tree& tree, const KeyRef& ref) {
    if (!ref.merged) return tree.Find(ref.path);
    if (Key* k = tree.Find(ClassesPath(kCurrentUser, ref.path))) return k;
    if (Key* k = tree.Find(ClassesPath(kLocalMachine, ref.path))) return k;
    // Values can be set on the merged root before any Classes key exists. Creating it does not
    // itself mark the tree as changed.
    if (ref.path.empty()) return &tree.FindOrCreate(ClassesPath(kLocalMachine, {}), nullptr);
    return nullptr;
}

bool Allowed(const KeyRef& ref, REGSAM needed) { return (ref.sam & needed) == needed; }

LONG CheckValueName(std::string_view name) {
    return Utf8ToUtf16(name).size() > kMaxValueNameUnits ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
}

// Runs read on the current tree with the key of ref; the key may be null.
template <class F>
LONG ReadKey(HKEY h, REGSAM needed, F&& read) {
    KeyRef ref;
    LONG rc = Resolve(h, &ref);
    if (rc != ERROR_SUCCESS) return rc;
    if (!Allowed(ref, needed)) return ERROR_ACCESS_DENIED;
    Read([&](const Tree& tree) { rc = read(tree, ref, FindForRead(tree, ref)); });
    return rc;
}

// Runs change on the key of h in a registry update; the key must exist.
template <class F>
LONG ModifyKey(HKEY h, REGSAM needed, F&& change) {
    KeyRef ref;
    const LONG rc = Resolve(h, &ref);
    if (rc != ERROR_SUCCESS) return rc;
    if (!Allowed(ref, needed)) return ERROR_ACCESS_DENIED;
    return Modify([&](Tree& tree, bool& changed) -> LONG {
        // Looked up inside Modify, so it is found in the tree read under the writer lock and not
        // in an older one.
        Key* key = FindForWrite(tree, ref);
        return key == nullptr ? ERROR_KEY_DELETED : change(*key, changed);
    });
}

LONG RemoveKey(HKEY h, const char* subKey, bool withSubkeys) {
    KeyRef ref;
    LONG rc = Resolve(h, &ref);
    if (rc != ERROR_SUCCESS) return rc;
    Path sub;
    if ((rc = SplitSubKey(subKey, &sub)) != ERROR_SUCCESS) return rc;
    return Modify([&](Tree& tree, bool& changed) -> LONG {
        KeyRef target{ref.merged, Join(ref.path, sub), ref.sam};
        if (target.merged && target.path.empty()) return ERROR_ACCESS_DENIED;
        const Key* key = FindForRead(tree, target);
        if (key == nullptr) return ERROR_FILE_NOT_FOUND;
        Path abs = target.path;
        if (target.merged) {
            // The same order as FindForRead, so abs names the node that key points to. Removing
            // the user's copy uncovers a machine key of the same name.
            abs = tree.Find(ClassesPath(kCurrentUser, target.path)) != nullptr
                      ? ClassesPath(kCurrentUser, target.path)
                      : ClassesPath(kLocalMachine, target.path);
        }
        if (abs.size() < 2) return ERROR_ACCESS_DENIED;
        if (!withSubkeys && !key->subkeys.empty()) return ERROR_ACCESS_DENIED;
        // After a successful removal key points to a node that is gone and must not be used.
        changed = tree.Remove(abs);
        return changed ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    });
}

}  // namespace

LONG OpenKey(HKEY hKey, const char* subKey, REGSAM sam, HKEY* result) {
    if (result == nullptr) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    KeyRef ref;
    LONG rc = Resolve(hKey, &ref);
    if (rc != ERROR_SUCCESS) return rc;
    Path sub;
    if ((rc = SplitSubKey(subKey, &sub)) != ERROR_SUCCESS) return rc;
    // The handle keeps the merged, relative form, so it may later resolve to the other hive. Its
    // rights are those asked for in this call, not those of hKey.
    KeyRef opened{ref.merged, Join(ref.path, sub), sam};
    bool exists = false;
    Read([&](const Tree& tree) { exists = FindForRead(tree, opened) != nullptr; });
    if (!exists) return ERROR_FILE_NOT_FOUND;
    *result = NewHandle(std::move(opened));
    return ERROR_SUCCESS;
}

LONG CreateKey(HKEY hKey, const char* subKey, REGSAM sam, HKEY* result, DWORD* disposition) {
    if (result == nullptr) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    KeyRef ref;
    LONG rc = Resolve(hKey, &ref);
    if (rc != ERROR_SUCCESS) return rc;
    Path sub;
    if ((rc = SplitSubKey(subKey, &sub)) != ERROR_SUCCESS) return rc;
    KeyRef opened{ref.merged, Join(ref.path, sub), sam};
    bool created = false;
    rc = Modify([&](Tree& tree, bool& changed) -> LONG {
        // An existing key is simply opened: no create right is needed and, with changed left
        // false, the file is not written.
        if (FindForRead(tree, opened) != nullptr) return ERROR_SUCCESS;
        if (FindForRead(tree, ref) == nullptr) return ERROR_KEY_DELETED;
        if (!Allowed(ref, KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
        const Path abs = WritePath(tree, ref, sub);
        // Checked before anything is created. For a merged key the hive, Software and Classes take
        // up three of the names, which SplitSubKey could not count.
        if (abs.size() > kMaxDepth + 1) return ERROR_INVALID_PARAMETER;
        tree.FindOrCreate(abs, &created);
        changed = true;
        return ERROR_SUCCESS;
    });
    // The handle is made only after the new key is saved, or held in an open update, so a failed
    // write leaves *result null.
    if (rc != ERROR_SUCCESS) return rc;
    if (disposition != nullptr) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *result = NewHandle(std::move(opened));
    return ERROR_SUCCESS;
}

LONG CloseKey(HKEY hKey) {
    if (IsPredefined(hKey)) return ERROR_SUCCESS;
    Handles& handles = TheHandles();
    std::lock_guard lock(handles.mutex);
    return handles.live.erase(Id(hKey)) == 1 ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

// type and data must not be null, and they are written only on success. A missing key and a
// missing value give different errors.
LONG QueryValue(HKEY hKey, std::string_view name, DWORD* type, std::vector<uint8_t>* data) {
    return ReadKey(hKey, KEY_QUERY_VALUE, [&](const Tree&, const KeyRef&, const Key* key) -> LONG {
        if (key == nullptr) return ERROR_KEY_DELETED;
        const Value* v = key->FindValue(name);
        if (v == nullptr) return ERROR_FILE_NOT_FOUND;
        *type = v->type;
        *data = v->data;
        return ERROR_SUCCESS;
    });
}

LONG SetValue(HKEY hKey, std::string_view name, DWORD type, std::vector<uint8_t> data) {
    const LONG rc = CheckValueName(name);
    if (rc != ERROR_SUCCESS) return rc;
    return ModifyKey(hKey, KEY_SET_VALUE, [&](Key& key, bool& changed) -> LONG {
        key.SetValue(name, type, std::move(data));
        // Set even when the new value equals the old, so setting the same value again still leads
        // to a write.
        changed = true;
        return ERROR_SUCCESS;
    });
}

LONG DeleteValue(HKEY hKey, std::string_view name) {
    return ModifyKey(hKey, KEY_SET_VALUE, [&](Key& key, bool& changed) -> LONG {
        changed = key.RemoveValue(name);
        return changed ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    });
}

LONG DeleteKey(HKEY hKey, const char* subKey) {
    if (subKey == nullptr) return ERROR_INVALID_PARAMETER;
    return RemoveKey(hKey, subKey, false);
}

LONG DeleteTree(HKEY hKey, const char* subKey) {
    if (subKey != nullptr && subKey[0] != '\0') return RemoveKey(hKey, subKey, true);
    // With no name the key stays and only its contents go, whereas a named key is removed itself.
    // An already empty key succeeds without a write.
    return ModifyKey(hKey, 0, [&](Key& key, bool& changed) -> LONG {
        changed = !key.subkeys.empty() || !key.values.empty();
        key.subkeys.clear();
        key.values.clear();
        return ERROR_SUCCESS;
    });
}

LONG EnumKey(HKEY hKey, DWORD index, std::string* name) {
    return ReadKey(hKey, KEY_ENUMERATE_SUB_KEYS, [&](const Tree& tree, const KeyRef& ref, const Key* key) -> LONG {
        if (key == nullptr) return ERROR_KEY_DELETED;
        if (!ref.merged) {
            // The index counts in map order from the start on each call, so deleting a key during
            // an enumeration shifts the ones after it.
            if (index >= key->subkeys.size()) return ERROR_NO_MORE_ITEMS;
            *name = std::next(key->subkeys.begin(), index)->second->name;
            return ERROR_SUCCESS;
        }
        // emplace keeps the first entry, so where both hives hold a name equal under NoCaseLess
        // the user's spelling wins. With .txt in the user's classes and .txt and .doc in the
        // machine's, two names are listed, not three.
        std::map<std::string, std::string, NoCaseLess> names;
        for (std::string_view hive : {kCurrentUser, kLocalMachine})
            if (const Key* k = tree.Find(ClassesPath(hive, ref.path)))
                for (const auto& [n, child] : k->subkeys) names.emplace(n, child->name);
        if (index >= names.size()) return ERROR_NO_MORE_ITEMS;
        *name = std::next(names.begin(), index)->second;
        return ERROR_SUCCESS;
    });
}

LONG EnumValue(HKEY hKey, DWORD index, Value* value) {
    return ReadKey(hKey, KEY_QUERY_VALUE, [&](const Tree&, const KeyRef&, const Key* key) -> LONG {
        if (key == nullptr) return ERROR_KEY_DELETED;
        if (index >= key->values.size()) return ERROR_NO_MORE_ITEMS;
        *value = key->values[index];
        return ERROR_SUCCESS;
    });
}

LONG OverridePredefinedKey(HKEY hKey, HKEY newKey) {
    if (!IsPredefined(hKey)) return ERROR_INVALID_HANDLE;
    KeyRef target;
    if (newKey != nullptr) {
        // Resolve takes the same non-recursive mutex, so it has to run before the lock below. It
        // also yields a copy of what newKey means now, so closing newKey later does not undo the
        // override.
        const LONG rc = Resolve(newKey, &target);
        if (rc != ERROR_SUCCESS) return rc;
    }
    Handles& handles = TheHandles();
    std::lock_guard lock(handles.mutex);
    if (newKey == nullptr)
        handles.overrides.erase(Id(hKey));
    else
        handles.overrides[Id(hKey)] = std::move(target);
    return ERROR_SUCCESS;
}

}  // namespace kvx::com::reg
