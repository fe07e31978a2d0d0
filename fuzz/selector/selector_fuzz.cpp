// Expands arbitrary selectors with the driver's hand-written parser and with
// a reference built differently: items are matched by std::regex against the
// selector pattern as written, levels and groups are collected first and
// combined afterwards. The first input byte's low bit allows ranges. Any
// difference in status or selected paths aborts.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "framework/repcap/selector.h"

namespace {

using Path = std::vector<std::string>;
using kvx::kMaxSelectorPaths;

// Paths are compared as vectors, so their order must match the parser's as well as their content.
struct Result {
    ViStatus status = 0;
    std::vector<Path> paths;
};

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Strips all six IsSpace characters, while the pattern in ItemNames allows only spaces and tabs
// around a name. A newline at the edge of an unbracketed level is dropped, but one right after a
// comma makes that item badly formed.
std::string Trim(std::string s) {
    while (!s.empty() && IsSpace(s.back())) s.pop_back();
    std::size_t b = 0;
    while (b < s.size() && IsSpace(s[b])) ++b;
    return s.substr(b);
}

// Empty pieces are dropped: "a,,b" gives a and b, and a string of separators alone gives nothing.
std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : s) {
        if (c == sep) {
            if (!cur.empty()) out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) out.push_back(cur);
    return out;
}

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Value of a digit run, or -1 when it does not fit in 31 bits.
long long Number(const std::string& digits) {
    std::size_t b = digits.find_first_not_of('0');
    if (b == std::string::npos) return 0;
    std::string d = digits.substr(b);
    // Leading zeros are already gone, so more than ten digits cannot fit, and std::stoll never
    // sees a value it would throw on.
    if (d.size() > 10) return -1;
    long long v = std::stoll(d);
    return v > 2147483647LL ? -1 : v;
}

// The item's names, or a status.
ViStatus ItemNames(const std::string& item, bool allowRanges, std::vector<std::string>& names) {
    // Groups 2 to 5 hold the prefix and number of each end of a range, group 7 a plain name. A
    // plain name cannot contain '-', so the two forms never overlap.
    static const std::regex pattern(
        "([ \\t]*([a-zA-Z_!]+?)([0-9]+)[ \\t]*-[ \\t]*([a-zA-Z_!]+?)([0-9]+)[ \\t]*)|([ \\t]*([a-zA-Z_!0-9]+)[ \\t]*)");
    std::smatch m;
    if (!std::regex_match(item, m, pattern)) return kvx::kSelectorBadlyFormed;
    if (m[7].matched) {
        names.push_back(m[7].str());
        return 0;
    }
    if (!allowRanges) return kvx::kSelectorBadlyFormed;
    std::string p1 = m[2].str(), p2 = m[4].str();
    // The second prefix may be a shortened form of the first, in either case: "Chan1-ch3" passes
    // and gives Chan1, Chan2, Chan3, spelled as in the first.
    if (p2.size() > p1.size() || Lower(p1.substr(0, p2.size())) != Lower(p2)) return kvx::kSelectorRangeInvalid;
    long long first = Number(m[3].str()), last = Number(m[5].str());
    // Bounding the count here keeps the loop below small. "ch3-ch1" is refused here too.
    if (first < 0 || last < 0 || last < first || last - first + 1 > static_cast<long long>(kMaxSelectorPaths))
        return kvx::kSelectorRangeInvalid;
    // Numbers are written afresh, so "ch01-ch02" gives ch1 and ch2, while a plain "ch01" keeps its
    // zero.
    for (long long n = first; n <= last; ++n) names.push_back(p1 + std::to_string(n));
    return 0;
}

struct Reference {
    bool allowRanges;
    Result result;
    // One entry per level of the group being collected, each listing that level's alternatives.
    std::vector<std::vector<std::string>> group;
    // Level count set by the first closed group, or -1 before that; later groups must match it.
    long long levels = -1;
    // Kept across groups, so a path repeated anywhere in the selector is refused.
    std::set<Path> seen;

    // Depth-first product of the levels, the last varying fastest: "[a,b]:[c,d]" gives a:c, a:d,
    // b:c, b:d.
    void Combine(std::size_t level, Path& prefix, ViStatus& status) {
        if (status != 0) return;
        if (level == group.size()) {
            if (!seen.insert(prefix).second) {
                status = kvx::kSelectorBadlyFormed;
                return;
            }
            result.paths.push_back(prefix);
            return;
        }
        for (const std::string& name : group[level]) {
            prefix.push_back(name);
            Combine(level + 1, prefix, status);
            prefix.pop_back();
            if (status != 0) return;
        }
    }

    // Ends a group by turning it into paths. The checks run in a fixed order because the status
    // must equal the parser's when several errors apply.
    ViStatus Close() {
        if (levels >= 0 && static_cast<long long>(group.size()) != levels) return kvx::kSelectorLevelsInvalid;
        // Counted in floating point, since the product over many levels could overflow an integer,
        // and before Combine builds anything.
        double total = 1;
        for (const auto& alternatives : group) total *= static_cast<double>(alternatives.size());
        if (total + static_cast<double>(result.paths.size()) > static_cast<double>(kMaxSelectorPaths))
            return kvx::kSelectorTooLarge;
        ViStatus status = 0;
        Path prefix;
        Combine(0, prefix, status);
        if (status != 0) return status;
        if (levels < 0) levels = static_cast<long long>(group.size());
        group.clear();
        return 0;
    }

    ViStatus Run(const std::string& s) {
        if (s.empty()) {
            // One path with one empty name, unlike the path without names that a blank selector
            // such as " " yields.
            result.paths.push_back(Path{""});
            return 0;
        }
        for (const std::string& piece : Split(s, ':')) {
            std::string level = Trim(piece);
            if (level.empty()) continue;
            bool bracketed = level[0] == '[';
            if (bracketed) {
                if (level.size() < 2 || level.back() != ']') return kvx::kSelectorBadlyFormed;
                level = level.substr(1, level.size() - 2);
            }
            group.emplace_back();
            std::vector<std::string> items = Split(level, ',');
            if (items.empty()) return kvx::kSelectorBadlyFormed;
            for (std::size_t i = 0; i < items.size(); ++i) {
                std::vector<std::string> names;
                if (ViStatus st = ItemNames(items[i], allowRanges, names)) return st;
                // Outside brackets a comma starts a new group, inside it adds an alternative.
                // "a:b,c:d" closes a:b at the comma, then collects c:d; "a:[b,c]" gives a:b and
                // a:c. The item is parsed before Close, so its own error wins over one in the
                // group before it.
                if (!bracketed && i > 0) {
                    if (ViStatus st = Close()) return st;
                    group.assign(1, {});
                }
                if (group.back().size() + names.size() > kMaxSelectorPaths) return kvx::kSelectorTooLarge;
                group.back().insert(group.back().end(), names.begin(), names.end());
            }
        }
        if (ViStatus st = Close()) return st;
        // With only blanks and colons no level is collected, and Close adds a single path without
        // names, which is refused here.
        for (const Path& p : result.paths)
            if (p.empty()) return kvx::kSelectorLevelsInvalid;
        return 0;
    }
};

Result ReferenceExpand(const std::string& s, bool allowRanges) {
    Reference r{allowRanges, {}, {}, -1, {}};
    r.result.status = r.Run(s);
    // Paths from groups closed before the error are discarded, so a failing parser must leave its
    // output empty to match.
    if (r.result.status != 0) r.result.paths.clear();
    return r.result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // std::regex recurses per character; the parser has no such limit, but
    // the reference needs one.
    if (size == 0 || size > 256) return 0;
    const bool allowRanges = (data[0] & 1) != 0;
    const std::string selector(reinterpret_cast<const char*>(data) + 1, size - 1);

    Result expected = ReferenceExpand(selector, allowRanges);
    Result actual;
    actual.status = kvx::ExpandSelector(selector, allowRanges, actual.paths);
    if (actual.status != expected.status || actual.paths != expected.paths) {
        std::fprintf(stderr, "selector '%s' (ranges %s): status 0x%08X, reference 0x%08X; %zu paths, reference %zu\n",
                     selector.c_str(), allowRanges ? "allowed" : "refused", static_cast<unsigned>(actual.status),
                     static_cast<unsigned>(expected.status), actual.paths.size(), expected.paths.size());
        std::abort();
    }
    // Error text must be empty exactly when the status is 0.
    if ((actual.status == 0) != kvx::SelectorErrorText(actual.status).empty()) std::abort();
    return 0;
}
