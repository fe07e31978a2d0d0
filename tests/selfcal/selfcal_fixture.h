#pragma once
// Fixture of the self-calibration tests: the shared driver session fixture
// with the emulated instrument under its virtual clock, the library answers
// forgotten after each test, and helpers for channel arrays.

#include <gtest/gtest.h>

#include <vector>

#include "library_answers.h"
#include "support/com_session.h"
#include "support/message_codes.h"

namespace kvx::test {

using Numbers = std::vector<LONG>;

// A SAFEARRAY of I4 with lower bound `lower`.
inline com::SafeArrayHolder NumberArray(const Numbers& numbers, LONG lower = 0) {
    com::SafeArrayHolder a(SafeArrayCreateVector(VT_I4, lower, static_cast<ULONG>(numbers.size())));
    for (std::size_t k = 0; k < numbers.size(); ++k) static_cast<LONG*>(a.Get()->pvData)[k] = numbers[k];
    return a;
}

// The elements of a one-dimensional I4 array that must have lower bound 0.
inline Numbers Elements(SAFEARRAY* a) {
    if (a == nullptr) return {};
    LONG lower = -1, upper = -2;
    SafeArrayGetLBound(a, 1, &lower);
    SafeArrayGetUBound(a, 1, &upper);
    EXPECT_EQ(lower, 0);
    const LONG* data = static_cast<const LONG*>(a->pvData);
    return Numbers(data, data + (upper - lower + 1));
}

class SelfCalTest : public ComSessionTest {
protected:
    void SetUp() override {
        ComSessionTest::SetUp();
        Emulate("clock", "virtual");
    }
    void TearDown() override {
        LibraryAnswers::Clear();
        ComSessionTest::TearDown();
    }
    ComPtr<IKelvixSelfCalibration2> SelfCal() { return Get<IKelvixSelfCalibration2>(); }
};

inline constexpr HRESULT kWrappedError = E_KELVIX_WRAPPED_DRIVER_ERROR;
inline const HRESULT kUnexpectedResponse = MessageHresult(MessageId::UnexpectedResponse);

}  // namespace kvx::test
