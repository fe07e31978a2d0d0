// Late-binding helpers: DispGetParam, calling a member by name, and the
// table-driven GetIDsOfNames/Invoke behind kvx::com::TableDispatch.
#include "boundary.hpp"

#include <kvxcom/comptr.hpp>

#include <vector>

namespace {

using namespace kvx::com;

// Calls IDispatch members by name, and serves GetIDsOfNames and Invoke from a table of entries.
// The calling side resolves the name to an id, puts the arguments in DISPPARAMS order and turns a
// raised exception into thread error information. The table side looks up an entry by id and
// flags, checks the argument count and passes the arguments back in call order. Names are compared
// without case, for ASCII letters only.
bool SameNameNoCase(const OLECHAR* a, const OLECHAR* b) {
    auto fold = [](OLECHAR c) { return (c >= u'a' && c <= u'z') ? static_cast<OLECHAR>(c - u'a' + u'A') : c; };
    for (; *a != 0 && *b != 0; ++a, ++b)
        if (fold(*a) != fold(*b)) return false;
    // One string has ended here, so they are equal only if both have: "Get" against "GetAll"
    // compares 0 with 'A' and fails.
    return *a == *b;
}

// Call-order arguments as DISPPARAMS wants them: last argument first. The
// copies are shallow; the caller keeps ownership.
std::vector<VARIANT> Reversed(const VARIANT* args, UINT count) {
    std::vector<VARIANT> out(count);
    // With three arguments, args[0] goes to out[2] and args[2] to out[0]. Reversing twice restores
    // the order, which is how KvxDispTableInvoke gets call order back.
    for (UINT i = 0; i < count; ++i) out[count - 1 - i] = args[i];
    return out;
}

// A member that raised an exception: its description becomes the thread's
// error information and its code the result.
HRESULT FromException(EXCEPINFO& ei) {
    // A server may postpone filling in the strings, so this must run before any of them is read.
    if (ei.pfnDeferredFillIn != nullptr) ei.pfnDeferredFillIn(&ei);
    ComPtr<ICreateErrorInfo> create;
    if (SUCCEEDED(CreateErrorInfo(create.GetAddressOf()))) {
        create->SetSource(ei.bstrSource);
        create->SetDescription(ei.bstrDescription);
        create->SetHelpFile(ei.bstrHelpFile);
        create->SetHelpContext(ei.dwHelpContext);
        ComPtr<IErrorInfo> info;
        if (SUCCEEDED(create.As(&info))) SetErrorInfo(0, info.Get());
    }
    // The caller of Invoke owns these strings, so they are freed even when no error object could
    // be created.
    SysFreeString(ei.bstrSource);
    SysFreeString(ei.bstrDescription);
    SysFreeString(ei.bstrHelpFile);
    // A server may report through wCode and leave scode at 0; the result must still be a failure.
    return FAILED(ei.scode) ? ei.scode : DISP_E_EXCEPTION;
}

HRESULT InvokeByName(IDispatch* disp, LPCOLESTR name, WORD flags, DISPPARAMS* params, VARIANT* result) {
    if (disp == nullptr || name == nullptr) return E_INVALIDARG;
    DISPID id = DISPID_UNKNOWN;
    auto* names = const_cast<LPOLESTR>(name);
    HRESULT hr = disp->GetIDsOfNames(IID_NULL, &names, 1, LOCALE_USER_DEFAULT, &id);
    if (FAILED(hr)) return hr;
    // Reached only once the name is resolved: after an unknown name the result is untouched.
    // VariantInit does not free an earlier value, so the caller must have cleared it.
    if (result != nullptr) VariantInit(result);
    EXCEPINFO ei{};
    UINT argErr = 0;
    hr = disp->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, params, result, &ei, &argErr);
    return hr == DISP_E_EXCEPTION ? FromException(ei) : hr;
}

}  // namespace

extern "C" {

KVXCOM_API HRESULT DispGetParam(DISPPARAMS* pdispparams, UINT position, VARTYPE vtTarg, VARIANT* pvarResult,
                                UINT* puArgErr) {
    if (pdispparams == nullptr || pvarResult == nullptr) return E_INVALIDARG;
    VariantInit(pvarResult);
    const UINT positional = pdispparams->cArgs - pdispparams->cNamedArgs;
    // The first test also covers the subtraction above, which wraps when there are more named
    // arguments than arguments.
    if (pdispparams->cNamedArgs > pdispparams->cArgs || position >= positional) return DISP_E_PARAMNOTFOUND;
    if (pdispparams->rgvarg == nullptr) return E_INVALIDARG;
    const HRESULT hr =
        VariantChangeType(pvarResult, &pdispparams->rgvarg[pdispparams->cArgs - 1 - position], 0, vtTarg);
    if ((hr == DISP_E_TYPEMISMATCH || hr == DISP_E_OVERFLOW) && puArgErr != nullptr) *puArgErr = position;
    return hr;
}

KVXCOM_API HRESULT DispatchByName(IDispatch* disp, LPCOLESTR name, VARIANT* args, UINT count, VARIANT* result) {
    return Guarded([&]() -> HRESULT {
        if (count != 0 && args == nullptr) return E_INVALIDARG;
        std::vector<VARIANT> reversed = Reversed(args, count);
        DISPPARAMS params{reversed.data(), nullptr, count, 0};
        // Both flags are passed, so the caller need not know whether the name is a method or a
        // property.
        return InvokeByName(disp, name, DISPATCH_METHOD | DISPATCH_PROPERTYGET, &params, result);
    });
}

KVXCOM_API HRESULT DispatchPutByName(IDispatch* disp, LPCOLESTR name, VARIANT* value) {
    return Guarded([&]() -> HRESULT {
        if (value == nullptr) return E_INVALIDARG;
        // By the IDispatch convention the new value of a property travels as an argument named
        // DISPID_PROPERTYPUT. A single argument needs no reversing.
        DISPID named = DISPID_PROPERTYPUT;
        DISPPARAMS params{value, &named, 1, 1};
        return InvokeByName(disp, name, DISPATCH_PROPERTYPUT, &params, nullptr);
    });
}

KVXCOM_API HRESULT KvxDispTableGetIDsOfNames(const KVXDISPENTRY* table, UINT entries, LPOLESTR* names, UINT cNames,
                                             DISPID* rgDispId) {
    if (names == nullptr || rgDispId == nullptr || cNames == 0 || (entries != 0 && table == nullptr))
        return E_INVALIDARG;
    HRESULT hr = S_OK;
    rgDispId[0] = DISPID_UNKNOWN;
    if (names[0] != nullptr)
        for (UINT i = 0; i < entries; ++i)
            if (SameNameNoCase(table[i].name, names[0])) rgDispId[0] = table[i].id;
    if (rgDispId[0] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
    // Members take no named arguments, so no parameter name is known.
    for (UINT i = 1; i < cNames; ++i) {
        rgDispId[i] = DISPID_UNKNOWN;
        // One unknown parameter name fails the whole call, yet rgDispId[0] keeps the member's id
        // if that was found.
        hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
}

KVXCOM_API HRESULT KvxDispTableInvoke(const KVXDISPENTRY* table, UINT entries, void* self, DISPID id, WORD flags,
                                      DISPPARAMS* params, VARIANT* result, EXCEPINFO*, UINT*) {
    return Guarded([&]() -> HRESULT {
        if (params == nullptr || (entries != 0 && table == nullptr)) return E_INVALIDARG;
        // A property's get and put may be separate entries under one id.
        const KVXDISPENTRY* entry = nullptr;
        // One shared flag is enough and the first such entry wins: a call with method and
        // property-get (1 | 2) matches an entry that has only 2.
        for (UINT i = 0; i < entries && entry == nullptr; ++i)
            if (table[i].id == id && (table[i].flags & flags) != 0) entry = &table[i];
        if (entry == nullptr) return DISP_E_MEMBERNOTFOUND;
        const bool put = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
        // A put may carry one named argument, the new value, or none at all; other calls may carry
        // none.
        if (params->cNamedArgs > (put ? 1u : 0u) ||
            (params->cNamedArgs == 1 &&
             (params->rgdispidNamedArgs == nullptr || params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)))
            return DISP_E_NONAMEDARGS;
        // The count must match exactly, and for a put it includes the new value.
        if (params->cArgs != entry->argCount) return DISP_E_BADPARAMCOUNT;
        if (params->cArgs != 0 && params->rgvarg == nullptr) return E_INVALIDARG;
        std::vector<VARIANT> args = Reversed(params->rgvarg, params->cArgs);
        VARIANT scratch;
        VariantInit(&scratch);
        // The member function gets a valid place for its result even if the caller wants none; the
        // unwanted value is cleared afterwards. If the caller did pass a result, scratch stays
        // empty and clearing it does nothing.
        VARIANT* out = result != nullptr ? result : &scratch;
        VariantInit(out);
        const HRESULT hr = entry->fn(self, flags, args.data(), params->cArgs, out);
        VariantClear(&scratch);
        return hr;
    });
}

}  // extern "C"
