#pragma once
// Fixture of the measurement and arm/trigger tests: a driver object per
// test, either simulated or live on a fresh emulated instrument under the
// virtual clock, with the instrument's call log at hand.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../core/support.h"
#include "../ivic/message_codes.h"
#include "com/kelvix.h"
#include "emulator/kvxhw_emu.h"

namespace kvx::test {

class DriverTest : public ComTest {
protected:
    static constexpr const char* kResource = "TCPIP::kelvix-measurement-test::INSTR";

    void SetUp() override {
        ComTest::SetUp();
        kvxhw_emu_reset();
        ASSERT_EQ(kvxhw_emu_set(kResource, "clock", "virtual"), 0);
    }
    void TearDown() override {
        if (driver_) driver_->Close();
        driver_.Reset();
        kvxhw_emu_reset();
        ComTest::TearDown();
    }

    void OpenLive() {
        driver_ = NewDriver();
        BStr r = Text(kResource), o = Text("");
        ASSERT_EQ(driver_->Initialize(r.Get(), VARIANT_FALSE, VARIANT_FALSE, o.Get()), S_OK);
        kvxhw_emu_clear_log(kResource);
    }
    void OpenSimulated() { driver_ = NewSimulatedDriver(); }

    template <class Itf>
    ComPtr<Itf> Get() {
        return As<Itf>(driver_.Get());
    }
    Kelvix& Driver() { return *dynamic_cast<Kelvix*>(DriverOf(driver_.Get())); }
    ViSession Handle() { return Driver().SessionHandle(); }

    static int Calls(const char* function) { return kvxhw_emu_call_count(kResource, function); }
    static std::string Log() {
        int n = kvxhw_emu_call_log(kResource, nullptr, 0);
        std::string text(static_cast<size_t>(n), '\0');
        kvxhw_emu_call_log(kResource, text.data(), n);
        text.resize(static_cast<size_t>(n) - 1);
        return text;
    }
    static void ClearLog() { kvxhw_emu_clear_log(kResource); }
    static void Fail(const char* function, ViStatus status, int count = 1) {
        ASSERT_EQ(kvxhw_emu_fail(kResource, function, status, count), 0);
    }
    static void Emu(const char* key, const std::string& value) {
        ASSERT_EQ(kvxhw_emu_set(kResource, key, value.c_str()), 0) << key;
    }

    // The scan list through the library itself, so that the driver's own
    // cache of it stays unknown until the driver asks.
    void LibraryScanList(std::vector<ViInt32> indexes) {
        ASSERT_EQ(kvxhw_set_scanlist(Handle(), indexes.data(), static_cast<ViInt32>(indexes.size())), 0);
    }
    // The scan list through the driver (channel numbers).
    void ConfigureChannels(const std::vector<LONG>& numbers) {
        com::SafeArrayHolder a(SafeArrayCreateVector(VT_I4, 0, static_cast<ULONG>(numbers.size())));
        for (size_t i = 0; i < numbers.size(); ++i) static_cast<LONG*>(a.Get()->pvData)[i] = numbers[i];
        SAFEARRAY* p = a.Get();
        ASSERT_EQ(Get<IKelvixChannels>()->Configure(&p), S_OK);
    }

    // The wrapped-library error text of a status.
    std::string WrappedError(ViStatus status) {
        char text[1024] = {};
        kvxhw_error_message(Handle(), status, text);
        return "Kelvix: Error in call to wrapped driver: ViStatus = " + std::to_string(status) + ". " + text;
    }
    static std::string InvalidValue(const std::string& value, const std::string& method, const std::string& param) {
        return "Kelvix: Invalid value '" + value + "' for method '" + method + "', parameter '" + param + "'.";
    }

    ComPtr<IIviDriver> driver_;
};

// Elements of a one-dimensional SAFEARRAY of T, with its lower bound.
template <class T>
struct ArrayView {
    LONG lower = -1;
    std::vector<T> values;
};

template <class T>
ArrayView<T> Read(SAFEARRAY* a) {
    ArrayView<T> v;
    if (a == nullptr) return v;
    LONG upper = -1;
    EXPECT_EQ(SafeArrayGetDim(a), 1u);
    SafeArrayGetLBound(a, 1, &v.lower);
    SafeArrayGetUBound(a, 1, &upper);
    const T* data = static_cast<const T*>(a->pvData);
    v.values.assign(data, data + (upper - v.lower + 1));
    return v;
}

}  // namespace kvx::test
