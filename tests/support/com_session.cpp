/*
 * Gives each test a COM apartment, makes driver objects in it and opens sessions on them, live or
 * simulated. SetUp must have run before a driver is made, and a session is closed and released
 * before the apartment ends. Init turns UTF-8 text and bools into the arguments Initialize takes.
 */
#include "com_session.h"

namespace kvx::test {

ErrorInfo TakeErrorInfo() {
    ErrorInfo info;
    ComPtr<IErrorInfo> ei;
    // With no error object set, the call returns S_FALSE, itself a success code, so only S_OK
    // counts; otherwise present stays false and the fields empty.
    if (GetErrorInfo(0, ei.GetAddressOf()) != S_OK || !ei) return info;
    info.present = true;
    ei->GetGUID(&info.guid);
    BStr d, s, f;
    ei->GetDescription(d.Out());
    ei->GetSource(s.Out());
    ei->GetHelpFile(f.Out());
    ei->GetHelpContext(&info.helpContext);
    info.description = d.ToUtf8();
    info.source = s.ToUtf8();
    info.helpFile = f.ToUtf8();
    return info;
}

CDriver* DriverOf(IUnknown* unk) {
    ComPtr<ISupportErrorInfo> sei;
    if (unk == nullptr || FAILED(unk->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(sei.GetAddressOf()))))
        return nullptr;
    // The result carries no reference, since sei drops its own on return: the caller must keep the
    // object alive. An object that is no CDriver gives null.
    return dynamic_cast<CDriver*>(sei.Get());
}

void ComTest::SetUp() { ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))); }

void ComTest::TearDown() { CoUninitialize(); }

ComPtr<IIviDriver> ComTest::NewDriver() {
    ComPtr<IIviDriver> d;
    EXPECT_EQ(CoCreateInstance(CLSID_Kelvix, nullptr, CLSCTX_INPROC_SERVER, IID_IIviDriver,
                               reinterpret_cast<void**>(d.GetAddressOf())),
              S_OK);
    return d;
}

ComPtr<IIviDriver> ComTest::NewSimulatedDriver(std::string_view options) {
    ComPtr<IIviDriver> d = NewDriver();
    if (d) {
        EXPECT_EQ(Init(d.Get(), "SimulatedKelvix", options), S_OK);
    }
    return d;
}

HRESULT ComTest::Init(IIviDriver* d, std::string_view resource, std::string_view options, bool idQuery, bool reset) {
    BStr r = Text(resource), o = Text(options);
    return d->Initialize(r.Get(), idQuery ? VARIANT_TRUE : VARIANT_FALSE, reset ? VARIANT_TRUE : VARIANT_FALSE,
                         o.Get());
}

void ComSessionTest::TearDown() {
    if (driver_) driver_->Close();
    // The reference must go before CoUninitialize.
    driver_.Reset();
    ComTest::TearDown();
}

void ComSessionTest::OpenLive() {
    driver_ = NewDriver();
    ASSERT_TRUE(driver_);
    ASSERT_EQ(Init(driver_.Get(), Resource()), S_OK);
    ClearLog();
}

void ComSessionTest::OpenSimulated() {
    driver_ = NewSimulatedDriver();
    ASSERT_TRUE(driver_);
}

}  // namespace kvx::test
