#pragma once
// IVI-C repeated-capability selectors ("LAN0-LAN3", "[a,b]:x", "Channel5").
// A selector names a list of paths, one name per level. Expansion is a pure
// function here; the IVI-C layer publishes its failures as the session error.
//
// Language (levels split at ':', items of a level at ','; empty pieces are
// skipped; a level is trimmed of white space, and "[...]" makes its items
// alternatives of one level). An item, with blanks meaning space or tab, is
//   single:  blanks* [A-Za-z_!0-9]+ blanks*
//   range:   blanks* [A-Za-z_!]+ [0-9]+ blanks* '-' blanks* [A-Za-z_!]+ [0-9]+ blanks*
// Outside brackets every further item of a level starts a new group, so ','
// binds more loosely than ':' ("a:x,b:y" selects a:x and b:y).

#include <ivi/ivitypes.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kvx {

inline constexpr ViStatus kSelectorLevelsInvalid = static_cast<ViStatus>(0xBFFA0063);
inline constexpr ViStatus kSelectorRangeInvalid = static_cast<ViStatus>(0xBFFA0064);
inline constexpr ViStatus kSelectorBadlyFormed = static_cast<ViStatus>(0xBFFA0066);
// The selector would need more memory than the limits below allow.
inline constexpr ViStatus kSelectorTooLarge = static_cast<ViStatus>(0xBFFA0056);

// No kind has anywhere near this many instances. A range may name at most
// this many instances (more is an invalid range); a level may hold at most
// this many alternatives and a selector select at most this many paths (more
// is kSelectorTooLarge). Range numbers must fit in 31 bits.
inline constexpr std::size_t kMaxSelectorPaths = 65536;

using SelectorPath = std::vector<std::string>;

// Expands `selector` into `paths` (cleared first, left empty on failure).
// The empty selector is one path holding the empty name. Returns 0 or one
// of the statuses above; a range where ranges are not allowed is badly formed.
ViStatus ExpandSelector(std::string_view selector, bool allowRanges, std::vector<SelectorPath>& paths) noexcept;

// The session-error text of a status returned by ExpandSelector; empty for 0.
std::string_view SelectorErrorText(ViStatus status) noexcept;

}  // namespace kvx
