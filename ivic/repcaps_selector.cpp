#include "ivic/repcaps_selector.h"

#include <ivi/ivisession.h>

#include <new>
#include <string>

#include "framework/repcap/selector.h"
#include "ivic/status.h"

namespace kvx {

ViStatus ExpandSessionSelector(ViSession vi, ViConstString selector, bool allowRanges,
                               std::vector<std::string>& names) noexcept {
    names.clear();
    std::vector<SelectorPath> paths;
    ViStatus status = ExpandSelector(selector == nullptr ? std::string_view() : std::string_view(selector),
                                     allowRanges, paths);
    if (status == 0) {
        try {
            names.reserve(paths.size());
            for (SelectorPath& p : paths) names.push_back(std::move(p.front()));  // every path has a level
            return 0;
        } catch (const std::bad_alloc&) {
            names.clear();
            status = kSelectorTooLarge;
        }
    }
    // A handle that names no session leaves the text in the thread's record.
    return ivic::SessionError(vi, status, SelectorErrorText(status));
}

}  // namespace kvx
