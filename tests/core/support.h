#pragma once
// Helpers of the driver-core tests: a COM apartment per test, driver objects
// made through CoCreateInstance, and readers of the thread's error info.

#include <gtest/gtest.h>
#include <kvxcom/comptr.hpp>

#include <string>

#include "Kelvix.h"
#include "core/driver.h"

namespace kvx::test {

using com::BStr;
using com::ComPtr;

inline BStr Text(std::string_view utf8) { return BStr::FromUtf8(utf8); }

struct ErrorInfo {
    bool present = false;
    GUID guid{};
    std::string description;
    std::string source;
    DWORD helpContext = 0;
    std::string helpFile;
};

// Takes the thread's error information (and so clears it).
inline ErrorInfo TakeErrorInfo() {
    ErrorInfo info;
    ComPtr<IErrorInfo> ei;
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

// The driver object behind any of its interfaces.
inline CDriver* DriverOf(IUnknown* unk) {
    ComPtr<ISupportErrorInfo> sei;
    if (unk == nullptr || FAILED(unk->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(sei.GetAddressOf()))))
        return nullptr;
    return dynamic_cast<CDriver*>(sei.Get());
}

template <class Itf>
ComPtr<Itf> As(IUnknown* unk) {
    ComPtr<Itf> out;
    if (unk != nullptr) unk->QueryInterface(com::IidOf<Itf>(), reinterpret_cast<void**>(out.GetAddressOf()));
    return out;
}

class ComTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))); }
    void TearDown() override { CoUninitialize(); }

    static ComPtr<IIviDriver> NewDriver() {
        ComPtr<IIviDriver> d;
        EXPECT_EQ(CoCreateInstance(CLSID_Kelvix, nullptr, CLSCTX_INPROC_SERVER, IID_IIviDriver,
                                   reinterpret_cast<void**>(d.GetAddressOf())),
                  S_OK);
        return d;
    }
    // A driver object initialised in simulation with extra options.
    static ComPtr<IIviDriver> NewSimulatedDriver(std::string_view options = "Simulate=true") {
        ComPtr<IIviDriver> d = NewDriver();
        if (d) {
            BStr res = Text("SimulatedKelvix"), opt = Text(options);
            EXPECT_EQ(d->Initialize(res.Get(), VARIANT_FALSE, VARIANT_FALSE, opt.Get()), S_OK);
        }
        return d;
    }
};

inline constexpr const char* kNotInitialized = "Kelvix: A connection to the instrument has not been established.";

}  // namespace kvx::test
