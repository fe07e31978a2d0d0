// Count, Name, Item and Item2 of the channel collection, and the lookup of a
// channel instance by its library index.
#include "driver/kelvix.h"
#include "driver/repcaps.h"

namespace kvx {

// A live session asks the instrument how many channels it has; in
// simulation the answer is the collection's size.
HRESULT Kelvix::IKelvixChannels_get_Count(LONG* val) {
    if (Options().simulate) return RepCapCount(*this, RepCapKind::Channel, val);
    ViInt32 count = 0;
    HRESULT hr = ConvertStatus(kvxhw_get_channel_count(SessionHandle(), &count));
    if (SUCCEEDED(hr)) *val = count;
    return hr;
}

HRESULT Kelvix::IKelvixChannels_get_Name(LONG index, BSTR* val) {
    return RepCapName(*this, RepCapKind::Channel, index, val);
}

HRESULT Kelvix::IKelvixChannels_get_Item(BSTR name, IKelvixChannel** val) {
    return RepCapItem(*this, RepCapKind::Channel, name, IID_IKelvixChannel, reinterpret_cast<void**>(val));
}

HRESULT Kelvix::IKelvixChannels2_get_Item2(BSTR name, IKelvixChannel2** val) {
    return RepCapItem(*this, RepCapKind::Channel, name, IID_IKelvixChannel2, reinterpret_cast<void**>(val));
}

IKelvixChannel* Kelvix::ChannelInstance(int index) const noexcept {
    const std::vector<CRepCapEntry>* channels = RepCapInstances(*this, RepCapKind::Channel);
    if (channels == nullptr || index < 0 || static_cast<std::size_t>(index) >= channels->size()) return nullptr;
    return static_cast<KelvixChannel*>((*channels)[static_cast<std::size_t>(index)].node);
}

}  // namespace kvx
