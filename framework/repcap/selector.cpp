/*
 * Expands a repeated-capability selector into the list of paths it selects. ExpandSelector runs
 * one Expansion per call: Run cuts the text at ':' into levels, Level cuts a level at ',' into
 * items, and AddItem adds each item's names as alternatives of the current group's last level.
 * CloseGroup then combines the levels into paths, at a comma outside brackets and once more at the
 * end. The first nonzero status stops the work, and ExpandSelector empties the output.
 */
#include "framework/repcap/selector.h"

#include <cstdint>
#include <new>
#include <optional>
#include <unordered_set>

#include "framework/text_util.h"

namespace kvx {
namespace {

bool IsItemBlank(char c) noexcept { return c == ' ' || c == '\t'; }
bool IsLetter(char c) noexcept {
    // Counting '!' as a letter lets a qualified name such as "RepCap!!Name" pass as one token.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '!';
}
bool IsDigit(char c) noexcept { return c >= '0' && c <= '9'; }
bool IsNameChar(char c) noexcept { return IsLetter(c) || IsDigit(c); }

// A name of a range end: letters, then digits, nothing else.
struct RangeEnd {
    std::string_view prefix;
    std::string_view digits;
};

std::optional<RangeEnd> SplitRangeEnd(std::string_view token) noexcept {
    std::size_t i = 0;
    while (i < token.size() && IsLetter(token[i])) ++i;
    // Both parts must be present: "CH12" splits into "CH" and "12", while "CH", "12" and "CH1A2"
    // are no range ends.
    if (i == 0 || i == token.size()) return std::nullopt;
    for (std::size_t j = i; j < token.size(); ++j)
        if (!IsDigit(token[j])) return std::nullopt;
    return RangeEnd{token.substr(0, i), token.substr(i)};
}

// Decimal value of a digit run, or nothing beyond 31 bits (leading zeros allowed).
std::optional<std::int64_t> RangeNumber(std::string_view digits) noexcept {
    std::int64_t value = 0;
    for (char c : digits) {
        value = value * 10 + (c - '0');
        // Testing after every digit keeps the 64-bit value from overflowing on long digit runs.
        if (value > INT32_MAX) return std::nullopt;
    }
    return value;
}

struct Item {
    bool range = false;
    std::string_view name;  // single name
    RangeEnd first, last;   // range
};

// Matches one item against the item language as a whole. Since a name token
// is a maximal run of name characters, the only freedom left is where the
// letters of a range end stop, and digits never count as letters there.
std::optional<Item> MatchItem(std::string_view s) noexcept {
    std::size_t i = 0;
    auto skipBlanks = [&] {
        while (i < s.size() && IsItemBlank(s[i])) ++i;
    };
    auto token = [&] {
        std::size_t b = i;
        while (i < s.size() && IsNameChar(s[i])) ++i;
        return s.substr(b, i - b);
    };
    skipBlanks();
    std::string_view first = token();
    if (first.empty()) return std::nullopt;
    skipBlanks();
    // A lone token is accepted as it stands, so a single name may mix letters and digits freely,
    // as in "2A"; only range ends have to split.
    if (i == s.size()) return Item{false, first, {}, {}};
    if (s[i] != '-') return std::nullopt;
    ++i;
    skipBlanks();
    std::string_view last = token();
    skipBlanks();
    // Text left over after the second token rejects the item, as in "a1-a3-a5".
    if (i != s.size()) return std::nullopt;
    auto a = SplitRangeEnd(first), b = SplitRangeEnd(last);
    if (!a || !b) return std::nullopt;
    return Item{true, {}, *a, *b};
}

// Pieces of `s` between separators, empty ones skipped.
template <class F>
void ForEachPiece(std::string_view s, char separator, F&& f) {
    std::size_t begin = 0;
    // `begin` may equal the size after a trailing separator; find then returns npos, the piece is
    // empty and the loop ends. The callback returns false to stop early.
    while (begin <= s.size()) {
        std::size_t end = s.find(separator, begin);
        if (end == std::string_view::npos) end = s.size();
        if (end > begin) {
            if (!f(s.substr(begin, end - begin))) return;
        }
        begin = end + 1;
    }
}

class Expansion {
public:
    Expansion(bool allowRanges, std::vector<SelectorPath>& paths) : allowRanges_(allowRanges), paths_(paths) {}

    ViStatus Run(std::string_view selector) {
        ViStatus status = 0;
        ForEachPiece(selector, ':', [&](std::string_view piece) {
            status = Level(TrimBlanks(piece));
            return status == 0;
        });
        // No comma follows the last group, so it is closed here.
        if (status == 0) status = CloseGroup();
        if (status == 0) {
            // A selector such as ":" has no levels, and CloseGroup makes one path without names
            // from the empty group. That path is turned into an error here, unlike the empty
            // selector, which ExpandSelector answers itself.
            for (const SelectorPath& p : paths_)
                if (p.empty()) return kSelectorLevelsInvalid;
        }
        return status;
    }

private:
    ViStatus Level(std::string_view level) {
        if (level.empty()) return 0;
        const bool bracketed = level.front() == '[';
        if (bracketed) {
            // Run has already split at ':', so brackets cannot span levels: "[a:b]" arrives as
            // "[a" and "b]" and fails.
            if (level.size() < 2 || level.back() != ']') return kSelectorBadlyFormed;
            level = level.substr(1, level.size() - 2);
        }
        group_.emplace_back();
        std::size_t items = 0;
        ViStatus status = 0;
        ForEachPiece(level, ',', [&](std::string_view text) {
            status = AddItem(text, bracketed, items++ > 0);
            return status == 0;
        });
        if (status == 0 && items == 0) return kSelectorBadlyFormed;  // "[]" names nothing
        return status;
    }

    ViStatus AddItem(std::string_view text, bool bracketed, bool laterItem) {
        std::optional<Item> item = MatchItem(text);
        if (!item || (item->range && !allowRanges_)) return kSelectorBadlyFormed;
        std::int64_t from = 0, to = 0;
        if (item->range) {
            const RangeEnd& a = item->first;
            const RangeEnd& b = item->last;
            // The prefix of the last end may be a shortened form of the first, ignoring case.
            // "LAN0-L2" is valid and yields LAN0, LAN1 and LAN2, because the names are built from
            // the first prefix.
            if (b.prefix.size() > a.prefix.size() || !EqualsNoCase(a.prefix.substr(0, b.prefix.size()), b.prefix))
                return kSelectorRangeInvalid;
            auto first = RangeNumber(a.digits), last = RangeNumber(b.digits);
            // The difference is one less than the number of names, so "CH0-CH65535", with 65536
            // names, is the longest range starting at 0 that passes.
            if (!first || !last || *last < *first || *last - *first >= std::int64_t{kMaxSelectorPaths})
                return kSelectorRangeInvalid;
            from = *first;
            to = *last;
        }
        // For "a:x,b:y" the level "x,b" is added to the group that holds a. Reaching b closes that
        // group as a:x and starts a new one with a single empty level for b, to which the next
        // piece adds y.
        if (!bracketed && laterItem) {
            ViStatus status = CloseGroup();
            if (status != 0) return status;
            group_.assign(1, {});
        }
        std::vector<std::string>& alternatives = group_.back();
        const std::size_t adding = item->range ? static_cast<std::size_t>(to - from + 1) : 1;
        // Checked before anything is added, so an oversized level is refused without building its
        // names.
        if (alternatives.size() + adding > kMaxSelectorPaths) return kSelectorTooLarge;
        if (!item->range) {
            alternatives.emplace_back(item->name);
        } else {
            // Numbers are written without leading zeros: "CH08-CH10" gives CH8, CH9 and CH10.
            for (std::int64_t n = from; n <= to; ++n)
                alternatives.push_back(std::string(item->first.prefix) + std::to_string(n));
        }
        return 0;
    }

    // Emits every combination of one alternative per level, first level slowest.
    ViStatus CloseGroup() {
        // All groups must be equally deep: "a,b:x" fails, since its first group has one level and
        // its second has two.
        if (levels_ && group_.size() != *levels_) return kSelectorLevelsInvalid;
        std::size_t combinations = 1;
        for (const auto& alternatives : group_) {
            combinations *= alternatives.size();  // each at most kMaxSelectorPaths
            if (combinations > kMaxSelectorPaths) return kSelectorTooLarge;
        }
        if (paths_.size() + combinations > kMaxSelectorPaths) return kSelectorTooLarge;
        std::vector<std::size_t> at(group_.size(), 0);
        for (std::size_t c = 0; c < combinations; ++c) {
            SelectorPath path;
            std::string key;
            for (std::size_t l = 0; l < group_.size(); ++l) {
                path.push_back(group_[l][at[l]]);
                key += path.back();
                key += ':';  // never part of a name
            }
            // A path selected twice makes the whole selector invalid, even across groups, as in
            // "CH1-CH3,CH2". The comparison is case-sensitive, so "a,A" passes. The ':' after each
            // name keeps the levels "ab", "c" apart from "a", "bc".
            if (!seen_.insert(std::move(key)).second) return kSelectorBadlyFormed;
            paths_.push_back(std::move(path));
            // Counts up like an odometer: the last level advances first, and a level that runs out
            // returns to 0 and carries to the one before it. "[a,b]:[x,y]" gives a:x, a:y, b:x,
            // b:y.
            for (std::size_t l = group_.size(); l-- > 0;) {
                if (++at[l] < group_[l].size()) break;
                at[l] = 0;
            }
        }
        if (!levels_) levels_ = group_.size();
        group_.clear();
        return 0;
    }

    bool allowRanges_;
    // The caller's vector, filled as groups close, so it can hold paths of earlier groups when a
    // later one fails.
    std::vector<SelectorPath>& paths_;
    std::vector<std::vector<std::string>> group_;  // levels of the current group
    std::optional<std::size_t> levels_;            // levels of the first group closed
    std::unordered_set<std::string> seen_;
};

}  // namespace

ViStatus ExpandSelector(std::string_view selector, bool allowRanges, std::vector<SelectorPath>& paths) noexcept {
    paths.clear();
    try {
        if (selector.empty()) {
            paths.push_back(SelectorPath{std::string()});
            return 0;
        }
        ViStatus status = Expansion(allowRanges, paths).Run(selector);
        if (status != 0) paths.clear();
        return status;
    } catch (const std::bad_alloc&) {
        paths.clear();
        // Running out of memory shares the status of an exceeded limit, whose text in
        // SelectorErrorText speaks of memory.
        return kSelectorTooLarge;
    }
}

std::string_view SelectorErrorText(ViStatus status) noexcept {
    switch (status) {
        case kSelectorLevelsInvalid:
            return "Invalid or inconsistent number of levels specified in repeated capability selector.";
        case kSelectorRangeInvalid:
            return "Invalid range specified in repeated capability selector.";
        case kSelectorBadlyFormed:
            return "The repeated capability selector is badly-formed.";
        case kSelectorTooLarge:
            return "Could not allocate necessary memory.";
        default:
            return {};
    }
}

}  // namespace kvx
