// The COM face of the driver and instance objects: QueryInterface, shared
// entry points, error-info support, class info, the module entry points and
// aggregation.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <vector>

#include "KelvixMeta.h"
#include "com/repcaps.h"
#include "support/com_session.h"

// Probes the driver object, its class factory and the repeated-capability instances for
// interfaces, and compares the answers with the table from gen::Interfaces. Raw is the common
// probe, and comparing its results shows which interfaces share an entry point. The module's entry
// points are called directly, and DllCanUnloadNow then reports whether the module still counts
// live objects or locks. Those checks hold only when nothing is left unreleased, so each test has
// to give back every reference it takes.
extern "C" HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv);
extern "C" HRESULT DllCanUnloadNow();

namespace kvx::test {
namespace {

class ComObjectTest : public ComTest {};

// Returns a borrowed pointer, or null when the interface is not answered. The reference is dropped
// at once, so the result is good for comparing addresses only while the caller keeps the object
// alive.
IUnknown* Raw(IUnknown* obj, const IID& iid) {
    void* p = nullptr;
    if (FAILED(obj->QueryInterface(iid, &p))) return nullptr;
    static_cast<IUnknown*>(p)->Release();
    return static_cast<IUnknown*>(p);
}

TEST_F(ComObjectTest, DriverAnswersItsInterfacesWithSharedEntryPoints) {
    ComPtr<IIviDriver> d = NewDriver();
    EXPECT_EQ(Raw(d.Get(), IID_IUnknown), Raw(d.Get(), IID_ISupportErrorInfo));
    // In each pair the second interface is reached through the same pointer as the first, so no
    // separate entry point exists for the older or more general one.
    const std::pair<const IID*, const IID*> shared[] = {
        {&IID_IKelvix2, &IID_IKelvix},       {&IID_IKelvix, &IID_IIviDriver},
        {&IID_IIviDriverIdentity, &IID_IIviComponentIdentity},
        {&IID_IKelvixChannels2, &IID_IKelvixChannels}, {&IID_IKelvixMeasurement2, &IID_IKelvixMeasurement},
        {&IID_IKelvixTrigger2, &IID_IKelvixTrigger},   {&IID_IKelvixTriggerBus2, &IID_IKelvixTriggerBus},
        {&IID_IKelvixSelfCalibration2, &IID_IKelvixSelfCalibration},
    };
    for (auto [a, b] : shared) EXPECT_EQ(Raw(d.Get(), *a), Raw(d.Get(), *b));
    EXPECT_EQ(Raw(d.Get(), IID_IDispatch), nullptr);
    EXPECT_EQ(Raw(d.Get(), IID_IKelvixChannel), nullptr) << "item interfaces live on the instances";

    // The 36 driver interfaces and the two class-info interfaces support error info.
    auto sei = As<ISupportErrorInfo>(d.Get());
    unsigned supported = 0;
    for (const auto& itf : gen::Interfaces()) {
        // Both answers must agree for each interface in the table: one the driver implements
        // reports S_OK, one it does not implement reports S_FALSE.
        HRESULT hr = sei->InterfaceSupportsErrorInfo(*itf.iid);
        if (Raw(d.Get(), *itf.iid) != nullptr) {
            EXPECT_EQ(hr, S_OK) << itf.name;
            ++supported;
        } else {
            EXPECT_EQ(hr, S_FALSE) << itf.name;
        }
    }
    // The loop alone would still pass if an interface vanished from both answers; the fixed total
    // catches that.
    EXPECT_EQ(supported, 36u);
    EXPECT_EQ(sei->InterfaceSupportsErrorInfo(IID_IProvideClassInfo2), S_OK);
    // The object answers ISupportErrorInfo but does not list it as an interface that sets error
    // info.
    EXPECT_EQ(sei->InterfaceSupportsErrorInfo(IID_ISupportErrorInfo), S_FALSE);
}

TEST_F(ComObjectTest, ProvidesClassInfo) {
    ComPtr<IIviDriver> d = NewDriver();
    auto pci = As<IProvideClassInfo2>(d.Get());
    // Starts from a real identifier so that the GUID_NULL expected after a failure must have been
    // written. It is set again before the second call for the same reason.
    GUID g = IID_IKelvix;
    EXPECT_EQ(pci->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &g), E_FAIL);
    EXPECT_EQ(g, GUID_NULL);
    g = IID_IKelvix;
    // A known kind the driver has no identifier for gives E_FAIL above, while an unknown kind
    // gives E_INVALIDARG.
    EXPECT_EQ(pci->GetGUID(7, &g), E_INVALIDARG);
    EXPECT_EQ(g, GUID_NULL);
    EXPECT_EQ(pci->GetGUID(1, nullptr), E_POINTER);

    ComPtr<ITypeInfo> ti;
    ASSERT_EQ(pci->GetClassInfo(ti.GetAddressOf()), S_OK);
    TYPEATTR* attr = nullptr;
    ASSERT_EQ(ti->GetTypeAttr(&attr), S_OK);
    EXPECT_EQ(attr->guid, CLSID_Kelvix);
    EXPECT_EQ(attr->typekind, TKIND_COCLASS);
    // The attributes belong to the type info and must be handed back before it is released.
    ti->ReleaseTypeAttr(attr);
}

TEST_F(ComObjectTest, ModuleHandsOutOnlyTheDriverClass) {
    ComPtr<IClassFactory> cf;
    // Channel objects have a class identifier but are created through CreateRepCapInstance, not by
    // clients through the module.
    EXPECT_EQ(DllGetClassObject(CLSID_KelvixChannel, IID_IClassFactory, reinterpret_cast<void**>(cf.GetAddressOf())),
              CLASS_E_CLASSNOTAVAILABLE);
    ASSERT_EQ(DllGetClassObject(CLSID_Kelvix, IID_IClassFactory, reinterpret_cast<void**>(cf.GetAddressOf())), S_OK);
    // The class factory is still held here, so it does not by itself keep the module loaded; only
    // a driver object or a server lock does.
    EXPECT_EQ(DllCanUnloadNow(), S_OK);
    ComPtr<IIviDriver> d;
    ASSERT_EQ(cf->CreateInstance(nullptr, IID_IIviDriver, reinterpret_cast<void**>(d.GetAddressOf())), S_OK);
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
    d.Reset();
    EXPECT_EQ(DllCanUnloadNow(), S_OK);
    ASSERT_EQ(cf->LockServer(TRUE), S_OK);
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
    ASSERT_EQ(cf->LockServer(FALSE), S_OK);
    EXPECT_EQ(DllCanUnloadNow(), S_OK);
}

// An outer object that counts the references its inner object passes on to it.
class Outer final : public IUnknown {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IUnknown) {
            *ppv = this;
            AddRef();
            return S_OK;
        }
        // Everything but IUnknown goes to the inner object's own IUnknown, which looks up the
        // interface without coming back here.
        return inner->QueryInterface(riid, ppv);
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    // Does not delete at zero, because the object lives on the test's stack.
    STDMETHODIMP_(ULONG) Release() override { return --refs; }
    // Starts at 1 for the test itself, so anything above that is held through the driver.
    std::atomic<ULONG> refs{1};
    IUnknown* inner = nullptr;
};

TEST_F(ComObjectTest, DriverCanBeAggregated) {
    Outer outer;
    void* p = nullptr;
    // COM lets an aggregated object be created only through IUnknown, since the outer object needs
    // the inner one's own IUnknown to control it.
    EXPECT_EQ(CoCreateInstance(CLSID_Kelvix, &outer, CLSCTX_INPROC_SERVER, IID_IIviDriver, &p), CLASS_E_NOAGGREGATION);
    ASSERT_EQ(CoCreateInstance(CLSID_Kelvix, &outer, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&outer.inner)),
              S_OK);
    ComPtr<IIviDriver> d;
    ASSERT_EQ(outer.QueryInterface(IID_IIviDriver, reinterpret_cast<void**>(d.GetAddressOf())), S_OK);
    // One for the test plus one for d makes 2. The inner pointer held by the outer object is not
    // counted here.
    EXPECT_EQ(outer.refs, 2u) << "the aggregated interface counts on the outer object";
    IUnknown* viaDriver = nullptr;
    ASSERT_EQ(d->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&viaDriver)), S_OK);
    EXPECT_EQ(viaDriver, &outer) << "IUnknown of an aggregated interface is the outer one";
    // The query added a reference to the outer object, and this returns it; otherwise the count of
    // 1 checked below would not be reached.
    viaDriver->Release();

    BStr vendor;
    ASSERT_EQ(As<IIviComponentIdentity>(d.Get())->get_Vendor(vendor.Out()), S_OK);
    EXPECT_EQ(vendor.ToUtf8(), "Orvane Instruments Corporation");
    d.Reset();
    EXPECT_EQ(outer.refs, 1u);
    // The raw inner pointer holds the last reference to the driver, so this destroys it and the
    // module can be unloaded again.
    EXPECT_EQ(outer.inner->Release(), 0u);
    EXPECT_EQ(DllCanUnloadNow(), S_OK);
}

TEST_F(ComObjectTest, InstancesAnswerTheirInterfaces) {
    struct Case {
        const CLSID* clsid;
        std::vector<const IID*> answers;
    };
    const Case cases[] = {
        {&CLSID_KelvixArmSource, {&IID_IKelvixArmSource, &IID_IIviLxiSyncArmSource}},
        {&CLSID_KelvixArmAlarm, {&IID_IIviLxiSyncArmAlarm}},
        {&CLSID_KelvixEvent, {&IID_IIviLxiSyncEvent}},
        {&CLSID_KelvixTriggerSource, {&IID_IKelvixTriggerSource, &IID_IIviLxiSyncTriggerSource}},
        {&CLSID_KelvixTriggerAlarm, {&IID_IIviLxiSyncTriggerAlarm}},
        {&CLSID_KelvixChannel, {&IID_IKelvixChannel, &IID_IKelvixChannel2}},
        {&CLSID_KelvixDigitalIOChannel, {&IID_IKelvixDigitalIOChannel}},
        {&CLSID_KelvixTriggerBusChannel, {&IID_IKelvixTriggerBusChannel}},
    };
    for (const Case& c : cases) {
        ComPtr<IUnknown> obj;
        ASSERT_EQ(CreateRepCapInstance(*c.clsid, IID_IUnknown, reinterpret_cast<void**>(obj.GetAddressOf())), S_OK);
        EXPECT_EQ(Raw(obj.Get(), IID_IUnknown), Raw(obj.Get(), IID_ISupportErrorInfo));
        auto sei = As<ISupportErrorInfo>(obj.Get());
        unsigned answered = 0;
        for (const auto& itf : gen::Interfaces()) {
            // This compares the addresses of the identifiers, not their values, so the rows and
            // the interface table must point at the same IID objects.
            bool expected = std::find(c.answers.begin(), c.answers.end(), itf.iid) != c.answers.end();
            EXPECT_EQ(Raw(obj.Get(), *itf.iid) != nullptr, expected) << itf.name;
            EXPECT_EQ(sei->InterfaceSupportsErrorInfo(*itf.iid), expected ? S_OK : S_FALSE) << itf.name;
            answered += expected;
        }
        // Catches an interface listed in a row but absent from the table, which the loop would
        // never visit.
        EXPECT_EQ(answered, c.answers.size());
    }
    ComPtr<IUnknown> ch;
    ASSERT_EQ(CreateRepCapInstance(CLSID_KelvixChannel, IID_IUnknown, reinterpret_cast<void**>(ch.GetAddressOf())), S_OK);
    EXPECT_EQ(Raw(ch.Get(), IID_IKelvixChannel), Raw(ch.Get(), IID_IKelvixChannel2));
    void* p = nullptr;
    // The split works in both directions: this function does not create the driver class, just as
    // the module does not hand out the channel class.
    EXPECT_EQ(CreateRepCapInstance(CLSID_Kelvix, IID_IUnknown, &p), CLASS_E_CLASSNOTAVAILABLE);
}

}  // namespace
}  // namespace kvx::test
