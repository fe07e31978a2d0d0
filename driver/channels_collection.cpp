// Count and Item2 of the channel collection (Name and Item are the generic
// members), and the lookup of a
// channel instance by its library index.
#include "core/repcap.h"
#include "driver/channels_area.h"

namespace kvx {

// A live session asks the instrument how many channels it has; in
// simulation the answer is the collection's size.
HRESULT CChannelsArea::IKelvixChannels_get_Count(LONG* val) {
    if (Options().simulate) return RepCapCount(Host(), RepCapKind::Channel, val);
    ViInt32 count = 0;
    HRESULT hr = ConvertStatus(kvxhw_get_channel_count(SessionHandle(), &count));
    if (SUCCEEDED(hr)) *val = count;
    return hr;
}

HRESULT CChannelsArea::IKelvixChannels2_get_Item2(BSTR name, IKelvixChannel2** val) {
    return RepCapItem(Host(), RepCapKind::Channel, name, IID_IKelvixChannel2, reinterpret_cast<void**>(val));
}

IKelvixChannel* CChannelsArea::ChannelInstance(int index) const noexcept {
    const std::vector<CRepCapEntry>* channels = RepCapInstances(Host(), RepCapKind::Channel);
    if (channels == nullptr || index < 0 || static_cast<std::size_t>(index) >= channels->size()) return nullptr;
    return dynamic_cast<IKelvixChannel*>((*channels)[static_cast<std::size_t>(index)].node);
}

}  // namespace kvx
