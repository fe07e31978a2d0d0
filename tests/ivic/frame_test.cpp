// The call frame as later C functions use it: functions written here with
// the frame's pieces, run against simulated sessions.
#include <new>

#include "ivic/frame.h"
#include "support/c_session.h"

namespace kvx::test {
namespace {

using namespace ivic;

// Listing vendor after the lambda is what lets Call copy the text back once the member has
// succeeded; the member itself writes only to vendor.Addr().
ViStatus VendorInto(ViSession vi, ViInt32 size, ViChar text[]) noexcept {
    Frame f(vi);
    OutText vendor(size, text);
    return f.Call<IIviComponentIdentity>([&](IIviComponentIdentity* id) { return id->get_Vendor(vendor.Addr()); },
                                         vendor);
}

// A refused member with an output listed: the output must stay untouched.
ViStatus RefusedWithOutput(ViSession vi, ViInt32* untouched) noexcept {
    Frame f(vi);
    f.Require(untouched, "Untouched");
    // The lambda never fills this output, so a change to the caller's value could come only from
    // the frame copying after a failed call.
    OutValue<LONG, ViInt32> out(untouched, kZero);
    return f.Call<IIviDriverOperation>(
        [&](IIviDriverOperation* op) { return op->put_InterchangeCheck(Bool(VI_TRUE)); }, out);
}

ViStatus TwoResults(ViSession vi, ViBoolean* First, ViInt32 SecondBufferSize, ViInt32 Second[],
                    ViInt32* SecondActualSize) noexcept {
    Frame f(vi);
    // The chain keeps the first failure, so its order decides which parameter the error names.
    // Second is left out on purpose: a null buffer has to get as far as the array copy.
    f.Require(First, "First").Require(SecondActualSize, "SecondActualSize");
    OutValue<VARIANT_BOOL, ViBoolean> first(First);
    OutArray<ViInt32> second(f, "SecondBufferSize", SecondBufferSize, Second, SecondActualSize);
    // The member fills only first. Since second is never handed over, it comes back with the
    // elements it was started from.
    return f.Call<IIviDriverOperation>([&](IIviDriverOperation* op) { return op->get_Simulate(first.Addr()); }, first,
                                       second);
}

ViStatus WithInputs(ViSession vi, ViConstString text, ViInt32 countSize, const ViReal64 values[]) noexcept {
    Frame f(vi);
    // A failed conversion is held in f and surfaces as the result of Call, which then skips the
    // lambda. The lambda uses neither input, so only their construction is exercised.
    InText t(f, text);
    InArray<ViReal64> a(f, "ValuesBufferSize", countSize, values);
    return f.Call<IIviDriverUtility>([](IIviDriverUtility* u) { return u->Reset(); });
}

// The function is noexcept, so an exception leaving Call would terminate the process instead of
// returning a status.
ViStatus Throwing(ViSession vi) noexcept {
    Frame f(vi);
    return f.Call<IIviDriverUtility>([](IIviDriverUtility*) -> HRESULT { throw std::bad_alloc(); });
}

ViStatus MissingInterface(ViSession vi) noexcept {
    Frame f(vi);
    // Returning S_OK means a lambda run by mistake would show up as success.
    return f.Call<IClassFactory>([](IClassFactory*) { return S_OK; });
}

class FrameTest : public IvicSimulatedTest {};

TEST_F(FrameTest, TextResultsAreCopiedWithinTheCallersBuffer) {
    ViChar text[64] = {};
    EXPECT_EQ(VendorInto(vi, sizeof text, text), VI_SUCCESS);
    EXPECT_STREQ(text, "Orvane Instruments Corporation");
    // The name has 30 characters, so 31 with its null; a size of 7 holds "Orvane" and the null.
    EXPECT_EQ(VendorInto(vi, 7, text), 31) << "too small: the size needed";
    EXPECT_STREQ(text, "Orvane");
}

TEST_F(FrameTest, AFailedCallReportsTheDriversErrorAndCopiesNothing) {
    ViInt32 untouched = 42;
    EXPECT_EQ(RefusedWithOutput(vi, &untouched), KVX_ERROR_ENUM_VALUE_NOT_SUPPORTED);
    EXPECT_EQ(untouched, 42);
    const SessionErrorRecord e = ErrorOf(vi);
    EXPECT_EQ(e.code, KVX_ERROR_ENUM_VALUE_NOT_SUPPORTED);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(e.text.rfind("Kelvix: Does not support this class-compliant feature", 0), 0u) << e.text;
}

TEST_F(FrameTest, OutputsAreTestedInOrderAndCopiedTogether) {
    ViBoolean simulate = VI_FALSE;
    ViInt32 actual = -1, buffer[4] = {9, 9, 9, 9};
    EXPECT_EQ(TwoResults(vi, nullptr, 4, buffer, nullptr), kNullPointer);
    EXPECT_EQ(ErrorOf(vi).text, "Parameter First is VI_NULL.");
    EXPECT_EQ(TwoResults(vi, &simulate, 4, buffer, nullptr), kNullPointer);
    EXPECT_EQ(ErrorOf(vi).text, "Parameter SecondActualSize is VI_NULL.");
    // A call that reached the driver would have made this VI_TRUE.
    EXPECT_EQ(simulate, VI_FALSE);

    // The array starts as the caller's and comes back as the member left it.
    EXPECT_EQ(TwoResults(vi, &simulate, 4, buffer, &actual), VI_SUCCESS);
    EXPECT_EQ(simulate, VI_TRUE) << "VARIANT_TRUE reads as VI_TRUE";
    EXPECT_EQ(actual, 4);
    EXPECT_EQ(buffer[3], 9);
    // A null buffer fails the array copy after a successful call.
    EXPECT_EQ(TwoResults(vi, &simulate, 4, nullptr, &actual), KVX_ERROR_UNMAPPED);
    // The previous call left 4 here, so 0 shows that the size is written even when the array copy
    // fails.
    EXPECT_EQ(actual, 0);
}

TEST_F(FrameTest, InputFailuresEndTheCallBeforeTheDriverIsContacted) {
    const ViReal64 values[] = {1.0, 2.0};
    EXPECT_EQ(WithInputs(vi, "text", 2, values), VI_SUCCESS);
    EXPECT_EQ(WithInputs(vi, nullptr, 5, nullptr), VI_SUCCESS) << "null inputs pass as null";
    // An unknown session would fail at the look-up; the conversion fails first.
    EXPECT_EQ(WithInputs(999999, "text", -2, values), KVX_ERROR_INVALID_VALUE);
    // Repeated with a real session, because the error text is read back through it.
    EXPECT_EQ(WithInputs(vi, "text", -2, values), KVX_ERROR_INVALID_VALUE);
    EXPECT_EQ(ErrorOf(vi).text, "Invalid value (-2) for parameter ValuesBufferSize.");
}

TEST_F(FrameTest, NothingEscapesTheFrame) {
    EXPECT_EQ(Throwing(vi), KVX_ERROR_UNMAPPED);
    EXPECT_EQ(MissingInterface(vi), KVX_ERROR_UNMAPPED);
    // The session look-up fails before the lambda runs, so its throw is never reached.
    EXPECT_EQ(Throwing(0), kInvalidSession);
}

}  // namespace
}  // namespace kvx::test
