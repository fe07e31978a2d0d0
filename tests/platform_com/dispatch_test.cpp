// Late binding: a table-driven IDispatch and the by-name helpers.
#include "test_support.hpp"

#include <kvxcom/dispatch_table.hpp>

using kvx::com::BStr;
using kvx::com::ComPtr;
using kvx::com::VariantHolder;

namespace {

// A small scriptable object: a Scale(x) method and a read/write Offset.
class Calibrator final : public kvx::com::TableDispatch<IDispatch> {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (ppv == nullptr) return E_POINTER;
        *ppv = nullptr;
        if (riid != IID_IUnknown && riid != IID_IDispatch) return E_NOINTERFACE;
        AddRef();
        *ppv = static_cast<IDispatch*>(this);
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
    STDMETHODIMP_(ULONG) Release() override {
        // The new count is copied because refs_ no longer exists once the object has deleted
        // itself.
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }

    double offset = 0.5;

protected:
    const KVXDISPENTRY* DispatchTable(UINT* count) const override {
        // The fields of a row are the name, the dispatch ID, the kind of call, the number of
        // arguments and the handler. The two Offset rows share ID 2 and are told apart by get or
        // put. The table is static, so all objects share it, and *count must match its number of
        // rows.
        static const KVXDISPENTRY table[] = {
            {u"Scale", 1, DISPATCH_METHOD, 1, &Scale},
            {u"Offset", 2, DISPATCH_PROPERTYGET, 0, &GetOffset},
            {u"Offset", 2, DISPATCH_PROPERTYPUT, 1, &PutOffset},
        };
        *count = 3;
        return table;
    }

private:
    // Goes back through TableDispatch because a void pointer must be cast to the type it was made
    // from; the second cast then moves down to the derived class.
    static Calibrator* Self(void* self) { return static_cast<Calibrator*>(static_cast<TableDispatch*>(self)); }
    static HRESULT Scale(void* self, WORD, VARIANT* args, UINT, VARIANT* result) {
        VariantHolder x;
        // Converts into a local holder, so the caller's argument keeps its type. Text such as
        // "abc" fails here, before the result is touched.
        const HRESULT hr = VariantChangeType(x.Get(), &args[0], 0, VT_R8);
        if (FAILED(hr)) return hr;
        result->vt = VT_R8;
        result->dblVal = x->dblVal * 2 + Self(self)->offset;
        return S_OK;
    }
    static HRESULT GetOffset(void* self, WORD, VARIANT*, UINT, VARIANT* result) {
        result->vt = VT_R8;
        result->dblVal = Self(self)->offset;
        return S_OK;
    }
    static HRESULT PutOffset(void* self, WORD, VARIANT* args, UINT, VARIANT*) {
        VariantHolder x;
        const HRESULT hr = VariantChangeType(x.Get(), &args[0], 0, VT_R8);
        // A failed conversion leaves the old offset in place.
        if (SUCCEEDED(hr)) Self(self)->offset = x->dblVal;
        return hr;
    }

    std::atomic<ULONG> refs_{1};
};

ComPtr<IDispatch> MakeCalibrator() {
    ComPtr<IDispatch> d;
    // The object starts with a count of 1, which Attach takes over; adding another reference would
    // keep it from ever being deleted.
    d.Attach(new Calibrator());
    return d;
}

}  // namespace

TEST(Dispatch, CallsMethodsAndPropertiesByName) {
    ComPtr<IDispatch> d = MakeCalibrator();
    VARIANT arg;
    VariantInit(&arg);
    arg.vt = VT_I4;
    arg.lVal = 3;
    VariantHolder result;
    // The lower-case name shows that the lookup ignores case.
    ASSERT_EQ(DispatchByName(d.Get(), u"scale", &arg, 1, result.Get()), S_OK);
    ASSERT_EQ(result->vt, VT_R8);
    // 3 * 2 + 0.5 = 6.5, with the integer argument converted to a double by the handler.
    EXPECT_EQ(result->dblVal, 6.5);

    VARIANT value;
    VariantInit(&value);
    value.vt = VT_BSTR;
    value.bstrVal = SysAllocString(u"1.25");
    // The value is passed as text and PutOffset converts it to 1.25, which the read below returns
    // as a double.
    ASSERT_EQ(DispatchPutByName(d.Get(), u"Offset", &value), S_OK);
    // The string still belongs to the caller after the call.
    VariantClear(&value);
    ASSERT_EQ(DispatchByName(d.Get(), u"Offset", nullptr, 0, result.Out()), S_OK);
    EXPECT_EQ(result->dblVal, 1.25);
}

TEST(Dispatch, ReportsUnknownNamesAndWrongCalls) {
    ComPtr<IDispatch> d = MakeCalibrator();
    VariantHolder result;
    EXPECT_EQ(DispatchByName(d.Get(), u"Missing", nullptr, 0, result.Get()), DISP_E_UNKNOWNNAME);
    // The row for Scale asks for one argument and none is passed.
    EXPECT_EQ(DispatchByName(d.Get(), u"Scale", nullptr, 0, result.Get()), DISP_E_BADPARAMCOUNT);
    VARIANT text;
    VariantInit(&text);
    text.vt = VT_BSTR;
    text.bstrVal = SysAllocString(u"abc");
    EXPECT_EQ(DispatchByName(d.Get(), u"Scale", &text, 1, result.Get()), DISP_E_TYPEMISMATCH);
    VariantClear(&text);

    DISPPARAMS none{nullptr, nullptr, 0, 0};
    EXPECT_EQ(d->Invoke(99, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr), DISP_E_MEMBERNOTFOUND);
    // ID 1 exists, but only as a method, so reading it as a property gives the same error as the
    // unknown ID 99.
    EXPECT_EQ(d->Invoke(1, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, nullptr, nullptr, nullptr), DISP_E_MEMBERNOTFOUND);
    // The interface ID parameter of Invoke is reserved and must be IID_NULL.
    EXPECT_EQ(d->Invoke(2, IID_IUnknown, 0, DISPATCH_PROPERTYGET, &none, nullptr, nullptr, nullptr),
              DISP_E_UNKNOWNINTERFACE);
    DISPID named = 7;
    VARIANT arg;
    VariantInit(&arg);
    // One argument in all, and it is named. Its count would suit Scale, so the name is what gets
    // the call refused.
    DISPPARAMS withName{&arg, &named, 1, 1};
    EXPECT_EQ(d->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &withName, nullptr, nullptr, nullptr), DISP_E_NONAMEDARGS);

    UINT count = 9;
    // The count starts at 9 so that the 0 below must have been written by the call.
    ASSERT_EQ(d->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 0u);
}

TEST(DispGetParam, ReadsPositionalArgumentsInCallOrder) {
    VARIANT args[2];  // reverse order: args[1] is the first argument
    VariantInit(&args[0]);
    VariantInit(&args[1]);
    args[1].vt = VT_I2;
    args[1].iVal = 4;
    args[0].vt = VT_BSTR;
    args[0].bstrVal = SysAllocString(u"x");
    DISPPARAMS params{args, nullptr, 2, 0};
    VariantHolder out;
    // Position 0 is the last array element, 2 - 1 - 0 = 1, so this reads the short 4 and converts
    // it to the text "4".
    ASSERT_EQ(DispGetParam(&params, 0, VT_BSTR, out.Get(), nullptr), S_OK);
    EXPECT_EQ(std::u16string(out->bstrVal), u"4");
    UINT argErr = 99;
    // Position 1 is args[0], whose text "x" isn't a number. The error index is the position asked
    // for, 1, and not the array index 0.
    EXPECT_EQ(DispGetParam(&params, 1, VT_I4, out.Out(), &argErr), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(argErr, 1u);
    // With two arguments the valid positions are 0 and 1.
    EXPECT_EQ(DispGetParam(&params, 2, VT_I4, out.Out(), &argErr), DISP_E_PARAMNOTFOUND);
    // args[1] holds a plain number, so only args[0] has something to free.
    VariantClear(&args[0]);
}
