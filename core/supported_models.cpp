/*
 * Tells which family a model name belongs to, using a table split once from a comma-separated
 * list. Each listed model maps to "Default", and an unknown name gives null.
 */
#include <string>
#include <unordered_map>

#include "core/identity.h"

namespace kvx {
namespace {

// Together with std::equal_to<>, is_transparent lets find take a string_view without building a
// std::string.
struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};
using ModelTable = std::unordered_map<std::string, const char*, Hash, std::equal_to<>>;

const ModelTable& Models() {
    static const ModelTable table = [] {
        ModelTable t;
        std::string_view list = kSupportedInstrumentModels;
        while (!list.empty()) {
            std::size_t comma = list.find(',');
            // Names are stored exactly as they stand between commas, untrimmed; a trailing comma
            // adds no entry.
            t.emplace(std::string(list.substr(0, comma)), "Default");
            list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
        }
        return t;
    }();
    return table;
}

}  // namespace

const char* FindModelFamily(std::string_view model) noexcept {
    try {
        const ModelTable& t = Models();
        auto it = t.find(model);
        return it == t.end() ? nullptr : it->second;
    } catch (...) {
        return nullptr;  // the table could not be built: nothing is known
    }
}

}  // namespace kvx
