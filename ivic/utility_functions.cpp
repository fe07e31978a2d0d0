// The classic IVI-C utility functions. Their text buffers hold 256 bytes.
#include <kvx.h>

#include "ivic/frame.h"
#include "ivic/status_messages.h"

using namespace kvx::ivic;

namespace {
// Answers five C entry points, four of them by calling a COM interface of the session's driver.
// Those four build a Frame from the session, check the required pointer if there is one, wrap the
// caller's outputs, and hand Call a lambda for the interface it names. The same wrappers follow
// the lambda as arguments, so an output added to a lambda must be added there too. The message
// lookup ignores its session.
constexpr ViInt32 kTextBuffer = 256;
}  // namespace

extern "C" {

ViStatus kvx_error_message(ViSession, ViStatus StatusCode, ViChar Message[]) noexcept {
    // An unknown code is not an error in itself: the null lookup becomes an empty text, and the
    // status is whatever CopyText returns.
    const std::string_view* text = FindStatusMessage(StatusCode);
    return CopyText(text != nullptr ? *text : std::string_view(), kTextBuffer, Message);
}

ViStatus kvx_error_query(ViSession vi, ViInt32* ErrorCode, ViChar ErrorMessage[]) noexcept {
    Frame f(vi);
    f.Require(ErrorCode, "ErrorCode");
    OutValue<LONG, ViInt32> code(ErrorCode);
    OutText message(kTextBuffer, ErrorMessage);
    return f.Call<IIviDriverUtility>(
        [&](IIviDriverUtility* u) { return u->ErrorQuery(code.Addr(), message.Addr()); }, code, message);
}

ViStatus kvx_self_test(ViSession vi, ViInt16* TestResult, ViChar TestMessage[]) noexcept {
    Frame f(vi);
    f.Require(TestResult, "TestResult");
    OutValue<LONG, ViInt16> result(TestResult);
    OutText message(kTextBuffer, TestMessage);
    return f.Call<IIviDriverUtility>(
        [&](IIviDriverUtility* u) { return u->SelfTest(result.Addr(), message.Addr()); }, result, message);
}

// The firmware revision is asked only when the driver revision was read. An
// error of either call wins over a buffer-size report of the other.
ViStatus kvx_revision_query(ViSession vi, ViChar DriverRev[], ViChar InstrRev[]) noexcept {
    Frame f(vi);
    OutText driverRev(kTextBuffer, DriverRev), instrRev(kTextBuffer, InstrRev);
    const ViStatus first = f.Call<IIviComponentIdentity>(
        [&](IIviComponentIdentity* id) { return id->get_Revision(driverRev.Addr()); }, driverRev);
    if (first < 0) return first;
    const ViStatus second = f.Call<IIviDriverIdentity>(
        [&](IIviDriverIdentity* id) { return id->get_InstrumentFirmwareRevision(instrRev.Addr()); }, instrRev);
    if (second < 0) return second;
    // Neither status is negative here. With first = 300 and second = 0 the result is 300; with
    // first = 0 the second status is returned as it is.
    return first != VI_SUCCESS ? first : second;
}

ViStatus kvx_reset(ViSession vi) noexcept {
    Frame f(vi);
    return f.Call<IIviDriverUtility>([](IIviDriverUtility* u) { return u->Reset(); });
}

}  // extern "C"
