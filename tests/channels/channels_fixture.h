#pragma once
// Fixture of the channel tests: the shared driver session fixture with
// helpers for channel arrays, the channel collection and its instances.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "com/repcaps.h"
#include "support/com_session.h"
#include "support/message_codes.h"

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

class ChannelsTest : public ComSessionTest {
protected:
    ComPtr<IKelvixChannels2> Channels() { return As<IKelvixChannels2>(driver_.Get()); }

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
        ASSERT_EQ(kvxhw_set_scanlist(Handle(), indexes.data(), static_cast<ViInt32>(indexes.size())), 0);
        ClearLog();
    }
};

inline constexpr HRESULT kWrappedError = E_KELVIX_WRAPPED_DRIVER_ERROR;
inline const HRESULT kInvalidValue = MessageHresult(MessageId::InvalidValue);
inline const HRESULT kUnexpectedResponse = MessageHresult(MessageId::UnexpectedResponse);
inline const HRESULT kNullPointerError = MessageHresult(MessageId::NullPointer);

}  // namespace kvx::test
