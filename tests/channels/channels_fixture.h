#pragma once
// Fixture of the channel tests: one driver object per test, live against a
// fresh emulated instrument (whose call log shows what reached the library)
// or simulated, with helpers for channel arrays and channel instances.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/support.h"
#include "com/kelvix.h"
#include "com/repcaps.h"
#include "emulator/kvxhw_emu.h"
#include "ivic/message_codes.h"
#include "registration/module_exports.h"

namespace kvx::test {

using Numbers = std::vector<LONG>;

// A SAFEARRAY of channel numbers, lower bound `lower`.
inline com::SafeArrayHolder ChannelArray(const Numbers& numbers, LONG lower = 0) {
    com::SafeArrayHolder a(SafeArrayCreateVector(VT_I4, lower, static_cast<ULONG>(numbers.size())));
    for (std::size_t k = 0; k < numbers.size(); ++k) {
        LONG at = lower + static_cast<LONG>(k), v = numbers[k];
        SafeArrayPutElement(a.Get(), &at, &v);
    }
    return a;
}

inline Numbers Elements(SAFEARRAY* a) {
    Numbers out;
    LONG lb = 0, ub = -1;
    SafeArrayGetLBound(a, 1, &lb);
    SafeArrayGetUBound(a, 1, &ub);
    for (LONG k = lb; k <= ub; ++k) {
        LONG v = 0;
        SafeArrayGetElement(a, &k, &v);
        out.push_back(v);
    }
    return out;
}

class ChannelsTest : public ComTest {
protected:
    static constexpr const char* kResource = "TCPIP::kelvix-channels-test::INSTR";

    void SetUp() override {
        ComTest::SetUp();
        kvxhw_emu_reset();
    }
    void TearDown() override {
        driver_.Reset();
        kvxhw_emu_reset();
        ComTest::TearDown();
    }

    void StartLive(const char* model = "QM-1") {
        ASSERT_EQ(kvxhw_emu_set(kResource, "model", model), 0);
        driver_ = NewDriver();
        ASSERT_TRUE(driver_);
        BStr r = Text(kResource), o = Text("");
        ASSERT_EQ(driver_->Initialize(r.Get(), VARIANT_FALSE, VARIANT_FALSE, o.Get()), S_OK);
        kvxhw_emu_clear_log(kResource);
    }
    void StartSimulated() {
        driver_ = NewSimulatedDriver();
        ASSERT_TRUE(driver_);
    }

    ComPtr<IKelvixChannels2> Channels() { return As<IKelvixChannels2>(driver_.Get()); }
    Kelvix& Core() { return *dynamic_cast<Kelvix*>(DriverOf(driver_.Get())); }

    // The channel instance at library index `index`, from the collection.
    ComPtr<IKelvixChannel2> Channel(int index) {
        ComPtr<IKelvixChannel2> c;
        BStr name = Text("Channel" + std::to_string(index));
        EXPECT_EQ(Channels()->get_Item2(name.Get(), c.GetAddressOf()), S_OK) << index;
        return c;
    }

    HRESULT Configure(const Numbers& numbers) {
        com::SafeArrayHolder a = ChannelArray(numbers);
        SAFEARRAY* p = a.Get();
        return Channels()->Configure(&p);
    }
    HRESULT Append(const Numbers& numbers) {
        com::SafeArrayHolder a = ChannelArray(numbers);
        SAFEARRAY* p = a.Get();
        return Channels()->ConfigureAppendScanList(&p);
    }
    Numbers Query(HRESULT expected = S_OK) {
        com::SafeArrayHolder a;
        EXPECT_EQ(Channels()->Query(a.Out()), expected);
        return a ? Elements(a.Get()) : Numbers{};
    }

    // Clears the driver's cache with a Reset, then gives the instrument the
    // list `numbers` behind the driver's back, as a known-bad mark would.
    void ForgetAndSetInstrumentList(const Numbers& numbers) {
        ASSERT_EQ(As<IIviDriverUtility>(driver_.Get())->Reset(), S_OK);
        std::vector<ViInt32> indexes;
        for (LONG n : numbers) indexes.push_back(n - 1);
        ASSERT_EQ(kvxhw_set_scanlist(Core().SessionHandle(), indexes.data(), static_cast<ViInt32>(indexes.size())), 0);
        ClearLog();
    }

    static int Calls(const char* function) { return kvxhw_emu_call_count(kResource, function); }
    static void ClearLog() { kvxhw_emu_clear_log(kResource); }
    // Arguments of every logged call of `function`, oldest first.
    static std::vector<std::string> Sent(const std::string& function) {
        int n = kvxhw_emu_call_log(kResource, nullptr, 0);
        std::string text(static_cast<std::size_t>(n > 0 ? n : 1), '\0');
        kvxhw_emu_call_log(kResource, text.data(), n);
        std::vector<std::string> out;
        std::istringstream lines(text.c_str());
        for (std::string line; std::getline(lines, line);) {
            if (line == function) out.emplace_back();
            else if (line.rfind(function + " ", 0) == 0) out.push_back(line.substr(function.size() + 1));
        }
        return out;
    }
    static void Fail(const char* function, int count = 1, ViStatus status = KVXHW_ERROR_INVALID_VALUE) {
        ASSERT_EQ(kvxhw_emu_fail(kResource, function, status, count), 0);
    }

    PrivateRegistry registry_;  // no configuration store: resource names are used as they are
    ComPtr<IIviDriver> driver_;
};

inline constexpr HRESULT kWrappedError = E_KELVIX_WRAPPED_DRIVER_ERROR;
inline const HRESULT kInvalidValue = MessageHresult(MessageId::InvalidValue);
inline const HRESULT kUnexpectedResponse = MessageHresult(MessageId::UnexpectedResponse);
inline const HRESULT kNullPointerError = MessageHresult(MessageId::NullPointer);

}  // namespace kvx::test
