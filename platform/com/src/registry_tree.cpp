// Key and value bookkeeping of the in-memory registry.
#include "registry_tree.hpp"

#include <algorithm>
#include <utility>

namespace kvx::com::reg {
namespace {

// Keeps the in-memory key tree, where names that differ only in ASCII case are the same name. One
// folding rule serves both the ordering of the subkey maps and the equality test for value names,
// so the two agree. Lookups walk a path segment by segment from a nameless root, and creation
// tries the same lookup first, so it never adds a second spelling of an existing key. Each key
// owns its subkeys, so erasing one frees everything below it.
char Fold(char c) noexcept { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

bool NoCaseLess::operator()(std::string_view a, std::string_view b) const noexcept {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // Compared as unsigned bytes, so non-ASCII UTF-8 names sort after ASCII ones whatever the
        // signedness of char.
        const auto x = static_cast<unsigned char>(Fold(a[i]));
        const auto y = static_cast<unsigned char>(Fold(b[i]));
        if (x != y) return x < y;
    }
    return a.size() < b.size();
}

bool EqualNoCase(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Fold(a[i]) != Fold(b[i])) return false;
    return true;
}

bool IsHiveName(std::string_view name) noexcept {
    return EqualNoCase(name, kLocalMachine) || EqualNoCase(name, kCurrentUser) || EqualNoCase(name, kUsers);
}

const Value* Key::FindValue(std::string_view valueName) const noexcept {
    for (const Value& v : values)
        if (EqualNoCase(v.name, valueName)) return &v;
    return nullptr;
}

Key* Key::FindChild(std::string_view child) const noexcept {
    auto it = subkeys.find(child);
    return it == subkeys.end() ? nullptr : it->second.get();
}

Key& Key::Child(std::string_view child) {
    if (Key* k = FindChild(child)) return *k;
    auto k = std::make_unique<Key>();
    k->name = std::string(child);
    // The reference is to the heap object, so it stays valid once ownership moves into the map.
    Key& ref = *k;
    subkeys.emplace(ref.name, std::move(k));
    return ref;
}

void Key::SetValue(std::string_view valueName, DWORD type, std::vector<uint8_t> data) {
    for (Value& v : values) {
        // A match keeps its position and the spelling it was first set with; only type and data
        // change.
        if (EqualNoCase(v.name, valueName)) {
            v.type = type;
            v.data = std::move(data);
            return;
        }
    }
    values.push_back(Value{std::string(valueName), type, std::move(data)});
}

bool Key::RemoveValue(std::string_view valueName) {
    auto it =
        std::find_if(values.begin(), values.end(), [&](const Value& v) { return EqualNoCase(v.name, valueName); });
    if (it == values.end()) return false;
    values.erase(it);
    return true;
}

Tree::Tree() {
    for (std::string_view hive : {kLocalMachine, kCurrentUser, kUsers}) root_.Child(hive);
}

const Key* Tree::Find(const Path& path) const noexcept {
    const Key* k = &root_;
    for (const std::string& seg : path) {
        k = k->FindChild(seg);
        if (k == nullptr) return nullptr;
    }
    return k;
}

Key* Tree::Find(const Path& path) noexcept { return const_cast<Key*>(std::as_const(*this).Find(path)); }

Key& Tree::FindOrCreate(const Path& path, bool* created) {
    Key* k = &root_;
    bool made = false;
    for (const std::string& seg : path) {
        Key* next = k->FindChild(seg);
        // Below a missing segment everything is missing too, so the flag left after the loop
        // describes the last key. An empty path gives the root and false.
        made = next == nullptr;
        k = made ? &k->Child(seg) : next;
    }
    if (created != nullptr) *created = made;
    return *k;
}

bool Tree::Remove(const Path& path) {
    // One segment names a hive and none names the root; refusing both keeps the hives made by the
    // constructor.
    if (path.size() < 2) return false;
    Path parentPath(path.begin(), path.end() - 1);
    Key* parent = Find(parentPath);
    if (parent == nullptr) return false;
    auto it = parent->subkeys.find(path.back());
    if (it == parent->subkeys.end()) return false;
    parent->subkeys.erase(it);
    return true;
}

}  // namespace kvx::com::reg
