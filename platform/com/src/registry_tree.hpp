// In-memory form of the registry: a tree of keys with case-insensitive
// names (ASCII case folding), each holding named, typed values. Value data
// is kept as the W functions see it (strings in UTF-16LE).
#pragma once

#include <kvxcom/kvxcom.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kvx::com::reg {

struct NoCaseLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const noexcept;
};
bool EqualNoCase(std::string_view a, std::string_view b) noexcept;

struct Value {
    std::string name;  // "" is the key's default value
    DWORD type = REG_NONE;
    std::vector<uint8_t> data;
};

struct Key {
    std::string name;
    std::vector<Value> values;  // in the order they were first set
    std::map<std::string, std::unique_ptr<Key>, NoCaseLess> subkeys;

    const Value* FindValue(std::string_view valueName) const noexcept;
    Key* FindChild(std::string_view child) const noexcept;
    Key& Child(std::string_view child);  // finds or creates
    void SetValue(std::string_view valueName, DWORD type, std::vector<uint8_t> data);
    bool RemoveValue(std::string_view valueName);
};

using Path = std::vector<std::string>;

inline constexpr std::string_view kLocalMachine = "HKEY_LOCAL_MACHINE";
inline constexpr std::string_view kCurrentUser = "HKEY_CURRENT_USER";
inline constexpr std::string_view kUsers = "HKEY_USERS";

// Limits of key and value names, in UTF-16 units (as on Windows), and of
// the depth of a path.
inline constexpr size_t kMaxKeyNameUnits = 255;
inline constexpr size_t kMaxValueNameUnits = 16383;
inline constexpr size_t kMaxDepth = 512;

// The whole registry; the three hives always exist.
class Tree {
public:
    Tree();
    const Key* Find(const Path& path) const noexcept;
    Key* Find(const Path& path) noexcept;
    // Creates what is missing; `created` tells whether the last key was new.
    Key& FindOrCreate(const Path& path, bool* created);
    // Removes the key at path with everything below it; a hive cannot be removed.
    bool Remove(const Path& path);
    const Key& Root() const noexcept { return root_; }
    Key& Root() noexcept { return root_; }

private:
    Key root_;
};

bool IsHiveName(std::string_view name) noexcept;

}  // namespace kvx::com::reg
