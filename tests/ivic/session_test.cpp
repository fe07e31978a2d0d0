// C sessions: creation and its failures, use from other threads and
// apartments, the session lock, the error record, and the end of a session.
#include <ivi/ivisession.h>
#include <kvxcom/comptr.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>

#include "Kelvix.h"
#include "ivic/driver_lookup.h"
#include "support/c_session.h"

namespace kvx::test {
namespace {

using com::BStr;
using com::ComPtr;

// Follows C sessions from creation to close and checks what callers see when something goes wrong.
// A failure on an open session is read from that session's record, while one that leaves no
// session behind, such as a failed init or close, is read from the calling thread's record through
// handle 0. Reading a record also clears it. CanUnloadNow serves as the leak check: S_FALSE while
// a session holds its driver object, S_OK once it is gone. Live sessions add injected library
// failures and call counts; simulated ones suffice for threads, apartments and locking.
class IvicSessionTest : public IvicTest {};

TEST_F(IvicSessionTest, NullSessionPointerCreatesNothing) {
    EXPECT_EQ(kvx_init(const_cast<ViChar*>("SimulatedKelvix"), VI_FALSE, VI_FALSE, nullptr), kNullPointer);
    EXPECT_EQ(kvx_InitWithOptions(const_cast<ViChar*>("SimulatedKelvix"), VI_FALSE, VI_FALSE, "Simulate=true", nullptr),
              kNullPointer);
    EXPECT_EQ(CanUnloadNow(), S_OK);
    // No handle was created, so the error can only be looked up under 0, the calling thread's
    // record.
    const SessionErrorRecord e = ErrorOf(0);
    EXPECT_EQ(e.code, kNullPointer);
    EXPECT_EQ(e.text, "Parameter vi is VI_NULL.");
}

// The calling thread's record carries exactly what the driver published.
TEST_F(IvicSessionTest, UnknownResourceLeavesNoSessionAndTellsTheCallingThread) {
    const char* resource = "GPIB0::7::INSTR";
    std::string comDescription;
    {
        // First run the same failing Initialize directly through COM, to obtain the description
        // the C function is later compared with.
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
        ComPtr<IIviDriver> d;
        ASSERT_EQ(CoCreateInstance(CLSID_Kelvix, nullptr, CLSCTX_ALL, IID_IIviDriver,
                                   reinterpret_cast<void**>(d.GetAddressOf())),
                  S_OK);
        BStr r = BStr::FromUtf8(resource), o = BStr::FromUtf8("");
        EXPECT_TRUE(FAILED(d->Initialize(r.Get(), VARIANT_FALSE, VARIANT_FALSE, o.Get())));
        ComPtr<IErrorInfo> info;
        // GetErrorInfo hands over the thread's error object and clears it, so the kvx_init call
        // below cannot pick up this one by accident.
        ASSERT_EQ(GetErrorInfo(0, info.GetAddressOf()), S_OK);
        BStr text;
        info->GetDescription(text.Out());
        comDescription = text.ToUtf8();
        // The driver has to be released while COM is still initialised; the destructor of d would
        // run only at the end of the block, after CoUninitialize.
        d.Reset();
        CoUninitialize();
    }
    ASSERT_FALSE(comDescription.empty());

    // A non-zero start value shows that the failing kvx_init itself sets the handle to 0.
    ViSession vi = 12345;
    EXPECT_EQ(kvx_init(const_cast<ViChar*>(resource), VI_FALSE, VI_FALSE, &vi), kWrappedDriverError);
    EXPECT_EQ(vi, 0u);
    EXPECT_EQ(CanUnloadNow(), S_OK) << "the driver object of a failed session is gone";
    const SessionErrorRecord e = ErrorOf(0);
    EXPECT_EQ(e.code, kWrappedDriverError);
    EXPECT_EQ(e.text, comDescription);
}

TEST_F(IvicSessionTest, SessionCreatedOnOneThreadIsUsedAndClosedOnAnother) {
    ViSession vi = 0;
    // The join ends the creating thread before the session is used, so the session must not depend
    // on that thread staying alive.
    std::thread([&] { vi = OpenSimulated(); }).join();
    ASSERT_NE(vi, 0u);
    std::thread([&] {
        EXPECT_EQ(kvx_reset(vi), VI_SUCCESS);
        ViChar driverRev[256] = {}, instrRev[256] = {};
        EXPECT_EQ(kvx_revision_query(vi, driverRev, instrRev), VI_SUCCESS);
        EXPECT_STREQ(driverRev, "2.0.3.0");
        EXPECT_STREQ(instrRev, "0.0.0.0");
        EXPECT_EQ(kvx_close(vi), VI_SUCCESS);
        // The module joined this thread to the multithreaded apartment for good.
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_FALSE);
        // A CoInitializeEx that returns S_FALSE still counts and needs its own CoUninitialize.
        // This undoes the check above and not the module's initialisation.
        CoUninitialize();
    }).join();
    EXPECT_EQ(CanUnloadNow(), S_OK);
    EXPECT_EQ(kvx_reset(vi), kInvalidSession);
}

// A thread that set up its own apartment, of either kind, can call the
// functions and afterwards owns exactly the initialisation it made.
TEST_F(IvicSessionTest, ThreadsInTheirOwnApartmentKeepIt) {
    const ViSession vi = OpenSimulated();
    const struct {
        DWORD own, other;
    } cases[] = {{COINIT_APARTMENTTHREADED, COINIT_MULTITHREADED}, {COINIT_MULTITHREADED, COINIT_APARTMENTTHREADED}};
    for (const auto& c : cases) {
        // Each case gets a fresh thread, because S_OK from the first CoInitializeEx requires a
        // thread that has not initialised COM yet.
        std::thread([&] {
            ASSERT_EQ(CoInitializeEx(nullptr, c.own), S_OK);
            EXPECT_EQ(kvx_reset(vi), VI_SUCCESS);
            ViInt16 result = -1;
            ViChar message[256] = {};
            EXPECT_EQ(kvx_self_test(vi, &result, message), VI_SUCCESS);
            EXPECT_EQ(result, 0);
            // S_FALSE means the thread is already initialised with the same kind. Had the calls
            // switched the apartment, this would return RPC_E_CHANGED_MODE.
            EXPECT_EQ(CoInitializeEx(nullptr, c.own), S_FALSE) << "still the thread's own apartment";
            // Two calls, one for the thread's own initialisation and one for the S_FALSE check.
            // They bring the count to zero only if the C functions added nothing.
            CoUninitialize();
            CoUninitialize();
            // Asking for the other kind is the stricter check: an initialisation left over from
            // c.own would make it fail with RPC_E_CHANGED_MODE.
            EXPECT_EQ(CoInitializeEx(nullptr, c.other), S_OK) << "no initialisation was left behind";
            CoUninitialize();
        }).join();
    }
    EXPECT_EQ(kvx_close(vi), VI_SUCCESS);
}

TEST_F(IvicSessionTest, ClosedHandleFailsEverywhereAndTheDriverObjectIsGone) {
    const ViSession vi = OpenSimulated();
    // Shows that the check can see a live driver object, which gives the S_OK after the close its
    // meaning.
    EXPECT_EQ(CanUnloadNow(), S_FALSE);
    ASSERT_EQ(kvx_close(vi), VI_SUCCESS);
    EXPECT_EQ(CanUnloadNow(), S_OK);

    ViInt32 code = 0;
    ViInt16 result = 0;
    ViStatus status = 0;
    ViBoolean has = VI_FALSE;
    ViChar a[256], b[256];
    // A second kvx_close is in the list too: closing an ended session is answered like the other
    // calls on a dead handle.
    const std::function<ViStatus()> calls[] = {
        [&] { return kvx_reset(vi); },
        [&] { return kvx_self_test(vi, &result, a); },
        [&] { return kvx_error_query(vi, &code, a); },
        [&] { return kvx_revision_query(vi, a, b); },
        [&] { return kvx_close(vi); },
        [&] { return kvx_LockSession(vi, &has); },
        [&] { return kvx_GetError(vi, &status, sizeof a, a); },
        [&] { return kvx_ClearError(vi); },
    };
    for (std::size_t i = 0; i < std::size(calls); ++i) EXPECT_EQ(calls[i](), kInvalidSession) << "call " << i;
}

// Two threads closing one session at once: the session ends once, at most
// one of them is told it succeeded, and nothing of the session is left or
// read after it was freed (the sanitizer build watches the latter).
TEST_F(IvicSessionTest, TwoThreadsClosingOneSessionEndItOnce) {
    // How the two closes interleave varies from run to run, so the race is repeated on a new
    // session each round.
    for (int round = 0; round < 50; ++round) {
        const ViSession vi = OpenSimulated();
        std::atomic<int> ready{0};
        ViStatus results[2] = {0, 0};
        const auto close = [&](int me) {
            // Each thread announces itself and then spins until both have arrived, so the two
            // kvx_close calls start as close together as possible.
            ready.fetch_add(1);
            while (ready.load() < 2) std::this_thread::yield();
            // Each thread writes only its own slot, and the slots are read after both joins, so
            // they need no atomics.
            results[me] = kvx_close(vi);
        };
        std::thread a(close, 0), b(close, 1);
        a.join();
        b.join();
        EXPECT_LE((results[0] == VI_SUCCESS) + (results[1] == VI_SUCCESS), 1) << "round " << round;
        EXPECT_EQ(kvx_reset(vi), kInvalidSession) << "round " << round;
        EXPECT_EQ(CanUnloadNow(), S_OK) << "round " << round;
    }
}

TEST_F(IvicSessionTest, TheSessionLockHoldsOffCallsFromOtherThreads) {
    const ViSession vi = OpenSimulated();
    ViBoolean has = VI_FALSE;
    ASSERT_EQ(kvx_LockSession(vi, &has), VI_SUCCESS);
    EXPECT_EQ(has, VI_TRUE);
    // has is read as well as written: passed in as VI_TRUE, it tells the function that the caller
    // already holds the lock. That is why the single kvx_UnlockSession below is enough; a nested
    // lock would keep the other thread blocked and its join would hang.
    EXPECT_EQ(kvx_LockSession(vi, &has), VI_SUCCESS) << "a holder that says so is not locked twice";
    std::atomic<bool> done{false};
    std::atomic<ViStatus> status{-1};
    std::thread other([&] {
        status = kvx_reset(vi);
        done = true;
    });
    // Gives the other thread time to finish if the lock did not hold it. A slow start cannot fail
    // the check that follows, since done then simply stays false.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(done.load());
    EXPECT_EQ(kvx_reset(vi), VI_SUCCESS) << "the holder's own calls go through";
    ASSERT_EQ(kvx_UnlockSession(vi, &has), VI_SUCCESS);
    EXPECT_EQ(has, VI_FALSE);
    // Status is read after the join, when the blocked reset has finished; it must have waited for
    // the lock and then succeeded, not been turned away.
    other.join();
    EXPECT_EQ(status.load(), VI_SUCCESS);
    EXPECT_EQ(kvx_close(vi), VI_SUCCESS);
}

TEST_F(IvicSessionTest, ADriverFailureReachesTheSessionRecordWithItsDescription) {
    const ViSession vi = OpenLive();
    // The last argument limits the failure to one call, so the second kvx_reset below succeeds on
    // the same session.
    ASSERT_EQ(kvxhw_emu_fail(Resource(), "kvxhw_reset", KVXHW_ERROR_INVALID_POLYNOMIAL, 1), 0);
    EXPECT_EQ(kvx_reset(vi), kWrappedDriverError);
    const SessionErrorRecord e = ErrorOf(vi);
    EXPECT_EQ(e.code, kWrappedDriverError);
    EXPECT_EQ(e.text.rfind("Kelvix: Error in call to wrapped driver: ViStatus = ", 0), 0u) << e.text;
    EXPECT_EQ(ErrorOf(vi).code, VI_SUCCESS) << "reading the record cleared it";
    // While a session exists its errors stay with it, so the thread's record remains empty.
    EXPECT_EQ(ErrorOf(0).code, VI_SUCCESS) << "the thread's record is not involved";
    EXPECT_EQ(kvx_reset(vi), VI_SUCCESS);
    EXPECT_EQ(kvx_close(vi), VI_SUCCESS);
    EXPECT_EQ(Calls("kvxhw_close"), 1);
}

// kvx_close ends the session and its error record even when Close fails,
// so the failure's text is kept for the calling thread. Here Close fails
// because the driver object was closed through COM behind the session's
// back; a failing library close follows.
TEST_F(IvicSessionTest, AFailingCloseTellsTheCallingThread) {
    const ViSession vi = OpenLive();
    {
        void* data = nullptr;
        // Reach the session's own driver object: the session data leads to the link, whose cookie
        // the global interface table turns into an interface pointer usable on this thread.
        ASSERT_EQ(IviSession_GetDataPtr(vi, &data), VI_SUCCESS);
        ComPtr<IGlobalInterfaceTable> git;
        ASSERT_EQ(CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IGlobalInterfaceTable, reinterpret_cast<void**>(git.GetAddressOf())),
                  S_OK);
        ComPtr<IIviDriver> driver;
        ASSERT_EQ(git->GetInterfaceFromGlobal(ivic::DataToLink(data)->Cookie(), IID_IIviDriver, reinterpret_cast<void**>(driver.GetAddressOf())),
                  S_OK);
        // Closes the driver without the session knowing. The block ends right after, which
        // releases the test's references; otherwise they would keep the driver object alive and
        // spoil the CanUnloadNow check.
        ASSERT_EQ(driver->Close(), S_OK);
    }
    constexpr auto kNotInitialized = KVX_ERROR_NOT_INITIALIZED;
    // Empties the thread's record, so whatever is found there afterwards comes from kvx_close.
    ASSERT_EQ(kvx_ClearError(VI_NULL), VI_SUCCESS);
    EXPECT_EQ(kvx_close(vi), kNotInitialized);
    const SessionErrorRecord e = ErrorOf(VI_NULL);
    EXPECT_EQ(e.code, kNotInitialized);
    EXPECT_NE(e.text.find("A connection to the instrument has not been established."), std::string::npos) << e.text;
    EXPECT_EQ(kvx_reset(vi), kInvalidSession) << "the session is gone all the same";
    EXPECT_EQ(CanUnloadNow(), S_OK) << "and so is its driver object";
    // The one library close came from the direct Close above. kvx_close found the driver no longer
    // initialised and did not reach the library again.
    EXPECT_EQ(Calls("kvxhw_close"), 1);
}

// The driver's Close does not fail when the library cannot close its
// session, but it does describe that failure; kvx_close hands it on with the
// status the description belongs to, and the session ends all the same.
TEST_F(IvicSessionTest, AFailingLibraryCloseIsReportedToTheCallingThread) {
    // The two rows cover both ways a library status is passed on: the first is wrapped in the
    // general driver error with its number in the text, the second is translated to the driver's
    // own out-of-memory status and message.
    const struct {
        ViStatus library;
        ViStatus expected;
        const char* textStart;
    } cases[] = {
        {KVXHW_ERROR_INVALID_POLYNOMIAL, kWrappedDriverError,
         "Kelvix: Error in call to wrapped driver: ViStatus = -1074001647. "},
        {KVXHW_ERROR_ALLOC, KVX_ERROR_OUT_OF_MEMORY, "Kelvix: Could not allocate necessary memory."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.textStart);
        const ViSession vi = OpenLive();
        // The failure is set after the session is open and is named for kvxhw_close, so the close
        // is the call that meets it.
        ASSERT_EQ(kvxhw_emu_fail(Resource(), "kvxhw_close", c.library, 1), 0);
        ASSERT_EQ(kvx_ClearError(VI_NULL), VI_SUCCESS);
        EXPECT_EQ(kvx_close(vi), c.expected);
        const SessionErrorRecord e = ErrorOf(VI_NULL);
        EXPECT_EQ(e.code, c.expected);
        EXPECT_EQ(e.text.rfind(c.textStart, 0), 0u) << e.text;
        EXPECT_EQ(kvx_reset(vi), kInvalidSession) << "the session is gone all the same";
        EXPECT_EQ(CanUnloadNow(), S_OK) << "and so is its driver object";
        kvxhw_emu_reset();
    }
}

TEST_F(IvicSessionTest, NullResultPointersEndTheCallBeforeTheInstrument) {
    // A live session is needed here, because the proof is that the library function was called 0
    // times.
    const ViSession vi = OpenLive();
    ViChar message[256];
    const struct {
        std::function<ViStatus()> call;
        const char* text;
        const char* libraryFunction;
    } cases[] = {
        {[&] { return kvx_error_query(vi, nullptr, message); }, "Parameter ErrorCode is VI_NULL.", "kvxhw_error_query"},
        {[&] { return kvx_self_test(vi, nullptr, message); }, "Parameter TestResult is VI_NULL.", "kvxhw_self_test"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.call(), kNullPointer) << c.text;
        // Reading clears the record, so the second case cannot pass on the error left by the
        // first.
        const SessionErrorRecord e = ErrorOf(vi);
        EXPECT_EQ(e.code, kNullPointer);
        EXPECT_EQ(e.text, c.text);
        EXPECT_EQ(Calls(c.libraryFunction), 0) << c.libraryFunction;
    }
    EXPECT_EQ(kvx_close(vi), VI_SUCCESS);
}

TEST_F(IvicSessionTest, UtilityFunctionsOfASimulatedSession) {
    const ViSession vi = OpenSimulated();
    // The start values differ from the expected 0 and "No error.", so an output that was never
    // written would show.
    ViInt32 code = 77;
    ViInt16 result = 5;
    ViChar text[256] = "untouched";
    EXPECT_EQ(kvx_error_query(vi, &code, text), VI_SUCCESS);
    EXPECT_EQ(code, 0);
    EXPECT_STREQ(text, "No error.");
    EXPECT_EQ(kvx_self_test(vi, &result, text), VI_SUCCESS);
    EXPECT_EQ(result, 0);
    EXPECT_STREQ(text, "No error.");
    EXPECT_EQ(kvx_close(vi), VI_SUCCESS);
}

}  // namespace
}  // namespace kvx::test
