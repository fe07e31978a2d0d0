#pragma once
// Selector expansion for the IVI-C layer: the instance names a selector
// argument of a kvx_* function selects, with a failure published as the
// session's error (code and text) the way every IVI-C error is.

#include <ivi/ivitypes.h>

#include <string>
#include <vector>

namespace kvx {

// Expands `selector` (null reads as the empty selector) and fills `names`
// with the first-level name of each selected path, in order. On failure
// sets the error of session `vi` and returns 0xBFFA0063 (levels), 0xBFFA0064
// (range), 0xBFFA0066 (badly formed) or 0xBFFA0056 (too large); `names` is
// then empty. Ranges are refused (badly formed) unless `allowRanges`.
ViStatus ExpandSessionSelector(ViSession vi, ViConstString selector, bool allowRanges,
                               std::vector<std::string>& names) noexcept;

}  // namespace kvx
