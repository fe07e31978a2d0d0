#pragma once
// Fixture of the measurement and arm/trigger tests: the shared driver
// session fixture, with the emulated instrument under its virtual clock, and
// helpers to set the scan list and to spell the driver's error texts.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/com_session.h"
#include "support/message_codes.h"

namespace kvx::test {

class DriverTest : public ComSessionTest {
protected:
    void SetUp() override {
        ComSessionTest::SetUp();
        Emulate("clock", "virtual");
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
