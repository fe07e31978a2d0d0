/*
 * Keeps the set of COM objects that are told about finished trace records. Collect asks the
 * component category manager for the registered classes and creates one object of each, and Notify
 * then calls them in that order by late binding. Any failure just leaves the list shorter or
 * empty, so tracing itself goes on.
 */
#include "framework/trace/trace_listeners.h"

#include <new>

namespace kvx {

const CATID CATID_KelvixTraceListener = {0x6B0E4C1A, 0x3F59, 0x4E8B, {0x9A, 0x2D, 0x71, 0xC3, 0xE5, 0xF0, 0xB8, 0xD4}};

void CTraceListeners::Collect() noexcept {
    listeners_.clear();
    com::ComPtr<ICatInformation> categories;
    if (FAILED(CoCreateInstance(CLSID_StdComponentCategoriesMgr, nullptr, CLSCTX_INPROC_SERVER, IID_ICatInformation,
                                reinterpret_cast<void**>(categories.GetAddressOf()))))
        return;
    com::ComPtr<IEnumGUID> classes;
    if (FAILED(categories->EnumClassesOfCategories(1, &CATID_KelvixTraceListener, 0, nullptr, classes.GetAddressOf())))
        return;
    CLSID batch[64];
    ULONG fetched = 0;
    // Next also succeeds with S_FALSE when it returns fewer classes than asked for, so the count
    // decides. With 70 classes the first round gives 64 and the second 6, which ends the loop
    // below.
    while (SUCCEEDED(classes->Next(64, batch, &fetched)) && fetched > 0) {
        for (ULONG i = 0; i < fetched; ++i) {
            com::ComPtr<IDispatch> listener;
            if (FAILED(CoCreateInstance(batch[i], nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                        reinterpret_cast<void**>(listener.GetAddressOf()))) ||
                !listener)
                continue;
            try {
                listeners_.push_back(std::move(listener));
            } catch (const std::bad_alloc&) {
                // The listeners gathered so far are kept.
                return;
            }
        }
        if (fetched < 64) break;
    }
}

void CTraceListeners::Notify(std::uint32_t processId, std::string_view baseName, std::string_view record) noexcept {
    if (listeners_.empty()) return;
    com::BStr name = com::BStr::FromUtf8(baseName);
    com::BStr text = com::BStr::FromUtf8(record);
    // GetIDsOfNames takes pointers to non-const characters, so the name is a local array rather
    // than a literal.
    OLECHAR method[] = u"OnTraceEvent";
    LPOLESTR names[] = {method};
    for (const com::ComPtr<IDispatch>& listener : listeners_) {
        DISPID id = 0;
        // The id is asked for at every call, since each listener may number its methods
        // differently.
        if (FAILED(listener->GetIDsOfNames(IID_NULL, names, 1, 0, &id))) continue;
        // Arguments go right to left.
        VARIANT args[4];
        for (VARIANT& a : args) VariantInit(&a);
        args[3].vt = VT_UI4;
        args[3].ulVal = processId;
        args[2].vt = VT_BSTR;
        // The argument only borrows the string, which `name` owns and frees; calling VariantClear
        // on these arguments would free it twice.
        args[2].bstrVal = name.Get();
        args[1].vt = VT_I4;
        args[1].lVal = 1;
        args[0].vt = VT_BSTR;
        args[0].bstrVal = text.Get();
        DISPPARAMS params{args, nullptr, 4, 0};
        listener->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
    }
}

}  // namespace kvx
