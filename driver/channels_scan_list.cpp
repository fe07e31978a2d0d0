// The scan list of the driver object: reading and writing it through the
// instrument library, the driver's cache of it, and the client members that
// configure, extend and query it.
#include <kvxcom/comptr.hpp>

#include "driver/channels_area.h"
#include "driver/scan_list_input.h"

namespace kvx {
namespace {

// A client's channel list is read no further than the list has channels,
// whatever the elements hold.
constexpr std::uint32_t kMaxElementsRead = CScanList::kSize;

}  // namespace

HRESULT CChannelsArea::ReadScanList(CScanList& list) noexcept {
    if (Options().simulate) {
        list.Clear();
        return S_OK;
    }
    ViInt32 members[CScanList::kSize] = {};
    ViInt32 count = 0;
    HRESULT hr = ConvertStatus(kvxhw_get_scanlist(SessionHandle(), members, &count));
    if (FAILED(hr)) return hr;
    list.Clear();
    const ViInt32 n = count < 0 ? 0 : (count > CScanList::kSize ? CScanList::kSize : count);
    for (ViInt32 k = 0; k < n; ++k) list.Add(members[k]);  // values outside 0..50 are ignored
    return hr;
}

HRESULT CChannelsArea::WriteScanList(const CScanList& list) noexcept {
    if (Options().simulate) return S_OK;
    ViInt32 members[CScanList::kSize] = {};
    const int n = list.MemberIndexes(members);
    return ConvertStatus(kvxhw_set_scanlist(SessionHandle(), members, n));
}

HRESULT CChannelsArea::CurrentScanList(CScanList& list, bool cacheWhenRead) noexcept {
    if (scanListCache_.Load(list)) return S_OK;
    HRESULT hr = ReadScanList(list);
    if (SUCCEEDED(hr) && cacheWhenRead) scanListCache_.Store(list);
    return hr;
}

HRESULT CChannelsArea::ScanListLength(LONG* count) noexcept {
    CScanList list;
    HRESULT hr = CurrentScanList(list, true);
    if (SUCCEEDED(hr)) *count = list.Count();
    return hr;
}

HRESULT CChannelsArea::ReadChannelSet(SAFEARRAY* channels, CScanList& set) noexcept {
    CChannelNumbers numbers;
    HRESULT hr = numbers.Open(channels);
    if (FAILED(hr)) return hr;
    set.Clear();
    const std::uint32_t n = numbers.Size() < kMaxElementsRead ? numbers.Size() : kMaxElementsRead;
    for (std::uint32_t k = 0; k < n; ++k) {
        const LONG v = numbers.At(k);
        if (v >= 1 && v <= CScanList::kSize) set.Add(static_cast<int>(v - 1));
    }
    return S_OK;
}

// Channel numbers outside 1..51 are skipped: the library judges the list
// that results, an empty one included.
HRESULT CChannelsArea::ConfigureScanList(SAFEARRAY** channels, bool append) noexcept {
    CScanList given;
    HRESULT hr = ReadChannelSet(*channels, given);
    if (FAILED(hr)) return hr;
    CScanList list;
    if (append) {
        hr = CurrentScanList(list, false);
        if (FAILED(hr)) return hr;
    }
    for (int index = 0; index < CScanList::kSize; ++index)
        if (given.IsMember(index)) list.Add(index);
    hr = WriteScanList(list);
    if (SUCCEEDED(hr)) scanListCache_.Store(list);
    return hr;
}

HRESULT CChannelsArea::IKelvixChannels_Configure(SAFEARRAY** channels) { return ConfigureScanList(channels, false); }

HRESULT CChannelsArea::IKelvixChannels2_ConfigureAppendScanList(SAFEARRAY** channels) {
    return ConfigureScanList(channels, true);
}

HRESULT CChannelsArea::IKelvixChannels_Query(SAFEARRAY** val) {
    CScanList list;
    HRESULT hr = CurrentScanList(list, true);
    if (FAILED(hr)) return hr;
    ViInt32 members[CScanList::kSize] = {};
    const int n = list.MemberIndexes(members);
    com::SafeArrayHolder result(SafeArrayCreateVector(VT_I4, 0, static_cast<ULONG>(n)));
    if (!result) return Reporter().OutOfMemory();
    for (LONG k = 0; k < n; ++k) {
        LONG number = members[k] + 1;
        SafeArrayPutElement(result.Get(), &k, &number);
    }
    *val = result.Release();
    return hr;
}

// ---- IKelvixChannel.Enabled -------------------------------------------------------

HRESULT CChannelsArea::ChannelEnabled(int index, VARIANT_BOOL* val) noexcept {
    CScanList list;
    HRESULT hr = CurrentScanList(list, true);
    if (SUCCEEDED(hr)) *val = list.IsMember(index) ? VARIANT_TRUE : VARIANT_FALSE;
    return hr;
}

// Only VARIANT_TRUE asks for membership. The list is written even when the
// instrument's copy already agrees, because then the cache was not valid.
HRESULT CChannelsArea::SetChannelEnabled(int index, VARIANT_BOOL val) noexcept {
    const bool member = val == VARIANT_TRUE;
    if (scanListCache_.Test(index, member)) return S_OK;
    CScanList list;
    HRESULT hr = CurrentScanList(list, true);
    if (FAILED(hr)) return hr;
    list.Set(index, member);
    hr = WriteScanList(list);
    if (SUCCEEDED(hr)) scanListCache_.Update(index, member);
    return hr;
}

}  // namespace kvx
