#pragma once
// Fixtures of the tests that reach the driver through COM: a multithreaded
// apartment per test with driver objects made through CoCreateInstance, and
// a driver session per test, live against the test's own emulated instrument
// or simulated. Also the reader of the thread's error info.

#include <gtest/gtest.h>
#include <kvxcom/comptr.hpp>

#include <string>
#include <string_view>

#include "Kelvix.h"
#include "com/kelvix.h"
#include "core/driver.h"
#include "registration/module_exports.h"
#include "support/emulated_instrument.h"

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
ErrorInfo TakeErrorInfo();

// The driver object behind any of its interfaces.
CDriver* DriverOf(IUnknown* unk);

template <class Itf>
ComPtr<Itf> As(IUnknown* unk) {
    ComPtr<Itf> out;
    if (unk != nullptr) unk->QueryInterface(com::IidOf<Itf>(), reinterpret_cast<void**>(out.GetAddressOf()));
    return out;
}

inline constexpr const char* kNotInitialized = "Kelvix: A connection to the instrument has not been established.";

// A multithreaded apartment for the test's thread, and driver objects.
class ComTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    static ComPtr<IIviDriver> NewDriver();
    // A driver object initialised in simulation with extra options.
    static ComPtr<IIviDriver> NewSimulatedDriver(std::string_view options = "Simulate=true");
    static HRESULT Init(IIviDriver* d, std::string_view resource, std::string_view options = "", bool idQuery = false,
                        bool reset = false);
};

// One driver object per test in driver_, opened live on the test's emulated
// instrument (with an empty call log) or simulated, and closed at the end.
// A private registry holds no configuration store, so the resource name is
// used as it is.
class ComSessionTest : public ComTest, protected EmulatedInstrument {
protected:
    void TearDown() override;

    void OpenLive();
    void OpenSimulated();

    template <class Itf>
    ComPtr<Itf> Get() {
        return As<Itf>(driver_.Get());
    }
    Kelvix& Driver() { return *dynamic_cast<Kelvix*>(DriverOf(driver_.Get())); }
    // The library session of a live driver.
    ViSession Handle() { return Driver().SessionHandle(); }

    PrivateRegistry registry_;
    ComPtr<IIviDriver> driver_;
};

}  // namespace kvx::test
