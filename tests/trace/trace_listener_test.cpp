// Trace listeners: classes registered in the listener category receive each
// finished record through IDispatch; one without OnTraceEvent is passed over.
#include <unistd.h>

#include <atomic>
#include <mutex>

#include "framework/trace/trace_listeners.h"
#include "trace/trace_fixture.h"

namespace kvx::test {
namespace {

// One OnTraceEvent call as received. The argument types are kept in declared order beside the
// values, so a test can check both.
struct Event {
    VARTYPE types[4];
    ULONG processId;
    std::string baseName;
    LONG kind;
    std::string record;
};

// A listener class; `withMethod` false makes one that lacks OnTraceEvent.
class Listener final : public IDispatch {
public:
    // The events belong to the fixture and must outlive the listener. The count starts at 1, the
    // creator's reference.
    Listener(std::vector<Event>* events, bool withMethod) : events_(events), withMethod_(withMethod) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        if (IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, IID_IDispatch)) {
            *ppv = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        // The count is copied first because refs_ is gone once the object deletes itself.
        ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override {
        *n = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
        // Without the method every name is unknown, which is how a class lacking OnTraceEvent
        // looks to the tracer. The comparison is case-sensitive.
        if (!withMethod_ || count != 1 || std::u16string_view(names[0]) != u"OnTraceEvent") return DISP_E_UNKNOWNNAME;
        // The number means something only between here and Invoke, which accepts no other.
        ids[0] = 7;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                                     UINT*) override {
        if (id != 7 || flags != DISPATCH_METHOD || params->cArgs != 4) return DISP_E_MEMBERNOTFOUND;
        const VARIANT* a = params->rgvarg;  // right to left
        // The last argument comes first in rgvarg: a[3] is the process id, a[2] the base name,
        // a[1] the kind and a[0] the record. The strings are read only if they are BSTRs;
        // otherwise they stay empty and the types tell why.
        Event e{{a[3].vt, a[2].vt, a[1].vt, a[0].vt}, a[3].ulVal, {}, a[1].lVal, {}};
        if (a[2].vt == VT_BSTR) e.baseName = com::Utf16ToUtf8(a[2].bstrVal);
        if (a[0].vt == VT_BSTR) e.record = com::Utf16ToUtf8(a[0].bstrVal);
        events_->push_back(std::move(e));
        // The event is stored before the failure is returned, so the three events expected below
        // also show that a failing listener keeps being called.
        return E_FAIL;  // ignored by the tracer
    }

private:
    std::atomic<ULONG> refs_{1};
    std::vector<Event>* events_;
    bool withMethod_;
};

// Makes listeners that all write to the fixture's events. The factory is a member of the fixture,
// so its reference counts are constants, Release never deletes it and QueryInterface need not
// count. It must stay alive until its registration is revoked.
class Factory : public IClassFactory {
public:
    Factory(std::vector<Event>* events, bool withMethod) : events_(events), withMethod_(withMethod) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        if (IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, IID_IClassFactory)) {
            *ppv = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
        if (outer != nullptr) return CLASS_E_NOAGGREGATION;
        // The count goes from 1 to 2 in QueryInterface and back to 1 on Release, leaving the
        // caller's reference. For a refused interface it goes from 1 to 0, which deletes the
        // listener.
        auto* l = new Listener(events_, withMethod_);
        HRESULT hr = l->QueryInterface(riid, ppv);
        l->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

private:
    std::vector<Event>* events_;
    bool withMethod_;
};

const CLSID kListener = {0x1D3C5A77, 0x0B2E, 0x4F61, {0x8C, 0x44, 0x5E, 0x19, 0xA0, 0x7B, 0x33, 0x01}};
const CLSID kMute = {0x1D3C5A77, 0x0B2E, 0x4F61, {0x8C, 0x44, 0x5E, 0x19, 0xA0, 0x7B, 0x33, 0x02}};
// Put in the category like the others but given no class object, so the tracer meets a listener it
// cannot create and must carry on.
const CLSID kUnregistered = {0x1D3C5A77, 0x0B2E, 0x4F61, {0x8C, 0x44, 0x5E, 0x19, 0xA0, 0x7B, 0x33, 0x03}};

class TraceListenerTest : public TraceTest {
protected:
    void SetUp() override {
        // Goes first because the calls below need COM initialised.
        TraceTest::SetUp();
        ComPtr<ICatRegister> reg;
        ASSERT_EQ(CoCreateInstance(CLSID_StdComponentCategoriesMgr, nullptr, CLSCTX_INPROC_SERVER, IID_ICatRegister,
                                   reinterpret_cast<void**>(reg.GetAddressOf())),
                  S_OK);
        CATID category[] = {CATID_KelvixTraceListener};
        for (const CLSID& c : {kListener, kMute, kUnregistered})
            ASSERT_EQ(reg->RegisterClassImplCategories(c, 1, category), S_OK);
        // Registered before a test opens its session. Multiple use lets one registration serve
        // every request for the class.
        ASSERT_EQ(CoRegisterClassObject(kListener, &listener_, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookies_[0]),
                  S_OK);
        ASSERT_EQ(CoRegisterClassObject(kMute, &mute_, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookies_[1]), S_OK);
    }
    void TearDown() override {
        TraceTest::TearDown();  // closes the session, releasing the listeners first
        for (DWORD c : cookies_) CoRevokeClassObject(c);
    }

    // Declared before the factories, which keep its address, so it is also destroyed after them.
    std::vector<Event> events_;
    Factory listener_{&events_, true};
    Factory mute_{&events_, false};
    DWORD cookies_[2] = {};
};

TEST_F(TraceListenerTest, EachFinishedRecordReachesTheListener) {
    ASSERT_EQ(Open(false, TraceSetup()), S_OK);
    ASSERT_EQ(As<IIviDriverUtility>(driver_.Get())->Reset(), S_OK);
    Query();
    XmlDocument file = CloseAndRead(TracePath());
    auto records = Records(file);
    // Close is traced as well, so its record is there only once the session has ended; opening the
    // session leaves none.
    ASSERT_EQ(Names(records), (std::vector<std::string>{"Reset", "Query", "Close"}));
    ASSERT_EQ(events_.size(), 3u);  // the listener without OnTraceEvent was passed over
    for (std::size_t k = 0; k < events_.size(); ++k) {
        const Event& e = events_[k];
        EXPECT_EQ(std::vector<VARTYPE>(e.types, e.types + 4), (std::vector<VARTYPE>{VT_UI4, VT_BSTR, VT_I4, VT_BSTR}));
        EXPECT_EQ(e.processId, static_cast<ULONG>(getpid()));
        EXPECT_EQ(e.baseName, "Kelvix");
        EXPECT_EQ(e.kind, 1);
        // A record is a bare element that parses as a document by itself.
        EXPECT_EQ(e.record.rfind("<Method ", 0), 0u) << e.record;
        XmlDocument one = ParseXml(e.record);
        ASSERT_TRUE(one.root) << one.error << "\n" << e.record;
        // Name and timestamp together tie event k to record k of the file, so the order is checked
        // too.
        EXPECT_EQ(one.root->Attr("Name"), records[k]->Attr("Name"));
        EXPECT_EQ(one.root->Attr("Timestamp"), records[k]->Attr("Timestamp"));
    }
}

TEST_F(TraceListenerTest, NoListenerIsCalledWithTraceOff) {
    ASSERT_EQ(Open(false, "Trace=false"), S_OK);
    Query();
    ASSERT_EQ(driver_->Close(), S_OK);
    // The listener is registered here too. The check follows Close because Close would send a
    // record of its own if tracing were on.
    EXPECT_TRUE(events_.empty());
}

}  // namespace
}  // namespace kvx::test
