#pragma once
// The trace listeners: classes registered in the component category
// CATID_KelvixTraceListener, created when tracing starts and called through
// IDispatch "OnTraceEvent"(process id, trace base name, event kind 1, record
// text) for each finished record. A listener that cannot be created, has no
// IDispatch or no OnTraceEvent is passed over; its failures are ignored.

#include <kvxcom/comptr.hpp>
#include <kvxcom/kvxcom.h>

#include <cstdint>
#include <string_view>
#include <vector>

namespace kvx {

// {6B0E4C1A-3F59-4E8B-9A2D-71C3E5F0B8D4}
extern const CATID CATID_KelvixTraceListener;

class CTraceListeners {
public:
    // Drops the current listeners and creates those registered now.
    void Collect() noexcept;
    void Clear() noexcept { listeners_.clear(); }
    bool Empty() const noexcept { return listeners_.empty(); }
    void Notify(std::uint32_t processId, std::string_view baseName, std::string_view record) noexcept;

private:
    std::vector<com::ComPtr<IDispatch>> listeners_;
};

}  // namespace kvx
