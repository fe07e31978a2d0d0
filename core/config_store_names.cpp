// Virtual names of a driver session and the physical names a software
// module publishes, read into the repeated-capability name tables.
#include <string>

#include "core/config_store_calls.h"

namespace kvx::config {
namespace {

// One virtual name: the name itself without ranges, else name + i for every
// index i of every range, mapped to mapTo + (starting index + i - min).
HRESULT AddVirtualName(IIviVirtualName* virtualName, CRepCapNameTables& names) {
    BStr name, mapTo;
    HRESULT hr = virtualName->get_Name(name.Out());
    if (FAILED(hr)) return hr;
    if (FAILED(hr = virtualName->get_MapTo(mapTo.Out()))) return hr;
    const std::string from = name.ToUtf8(), to = mapTo.ToUtf8();
    ComPtr<IIviVirtualRanges> ranges;
    if (FAILED(hr = virtualName->get_VirtualRanges(ranges.GetAddressOf()))) return hr;
    LONG count = 0;
    if (ranges && FAILED(hr = ranges->get_Count(&count))) return hr;
    if (count == 0) {
        names.AddVirtualName(from, to);
        return S_OK;
    }
    return ForEachItem<IIviVirtualRange>(ranges.Get(), [&](IIviVirtualRange* range) {
        LONG min = 0, max = 0, start = 0;
        HRESULT step = range->get_Min(&min);
        if (FAILED(step) || FAILED(step = range->get_Max(&max)) ||
            FAILED(step = range->get_StartingPhysicalIndex(&start)))
            return step;
        // 64-bit arithmetic: the store bounds these, the driver does not rely on it.
        for (std::int64_t i = min; i <= max; ++i)
            names.AddVirtualName(from + std::to_string(i), to + std::to_string(std::int64_t{start} + i - min));
        return S_OK;
    });
}

HRESULT AddPhysicalName(IIviPhysicalName* physical, CRepCapNameTables& names) {
    BStr name, repCap;
    HRESULT hr = physical->get_Name(name.Out());
    if (FAILED(hr) || FAILED(hr = physical->get_RCName(repCap.Out()))) return hr;
    names.physicalNames.insert_or_assign(name.ToUtf8(), repCap.ToUtf8());
    return S_OK;
}

}  // namespace

HRESULT LoadVirtualNames(IIviDriverSession* session, CRepCapNameTables& names) {
    ComPtr<IIviVirtualNames> list;
    HRESULT hr = session->get_VirtualNames(list.GetAddressOf());
    if (FAILED(hr) || !list) return hr;
    return ForEachItem<IIviVirtualName>(list.Get(), [&](IIviVirtualName* v) { return AddVirtualName(v, names); });
}

HRESULT LoadPhysicalNames(IIviSoftwareModule* module, CRepCapNameTables& names) {
    ComPtr<IIviPhysicalNames> list;
    HRESULT hr = module->get_PhysicalNames(list.GetAddressOf());
    if (FAILED(hr) || !list) return hr;
    return ForEachItem<IIviPhysicalName>(list.Get(), [&](IIviPhysicalName* p) { return AddPhysicalName(p, names); });
}

}  // namespace kvx::config
