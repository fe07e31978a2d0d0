// Per-thread initialisation as callers observe it. Each case runs on a
// thread of its own so that the state of the test runner's thread (and of
// other cases) cannot leak in.
#include "test_support.hpp"

#include <thread>

namespace {

// Joins before returning, so one thread has ended before the next starts, and anything its body
// refers to in the caller is still alive. An ASSERT inside the body ends only the body, not the
// test.
template <class F>
void OnFreshThread(F&& body) {
    std::thread t(std::forward<F>(body));
    t.join();
}

}  // namespace

TEST(Apartment, RepeatedInitialisationCountsAndReportsSFalse) {
    OnFreshThread([] {
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_FALSE);
        // A refused model change adds nothing to the count. Two successful calls, S_OK and
        // S_FALSE, therefore need exactly two CoUninitialize calls.
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), RPC_E_CHANGED_MODE);
        CoUninitialize();
        // Starts at a value other than the expected one, so the check below shows that the call
        // wrote it.
        APTTYPE type = APTTYPE_CURRENT;
        APTTYPEQUALIFIER q = APTTYPEQUALIFIER_NONE;
        EXPECT_EQ(CoGetApartmentType(&type, &q), S_OK);  // one count left
        EXPECT_EQ(type, APTTYPE_MTA);
        CoUninitialize();
    });
}

TEST(Apartment, SingleThreadedThreadRefusesTheMultithreadedModel) {
    OnFreshThread([] {
        // CoInitialize is the short form for the single-threaded model.
        EXPECT_EQ(CoInitialize(nullptr), S_OK);
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
        APTTYPE type = APTTYPE_CURRENT;
        APTTYPEQUALIFIER q = APTTYPEQUALIFIER_NONE;
        EXPECT_EQ(CoGetApartmentType(&type, &q), S_OK);
        EXPECT_EQ(type, APTTYPE_STA);
        CoUninitialize();
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);  // free again after the last uninit
        CoUninitialize();
    });
}

TEST(Apartment, ReservedArgumentMustBeNull) {
    OnFreshThread([] {
        int reserved = 0;
        EXPECT_EQ(CoInitializeEx(&reserved, COINIT_MULTITHREADED), E_INVALIDARG);
        // The failed call took no count, so this uninitialise has no partner.
        CoUninitialize();  // nothing to undo; must be harmless
    });
}

TEST(Apartment, UninitialisedThreadCannotCreateObjectsWithoutAMultithreadedApartment) {
    OnFreshThread([] {
        // Starts non-null to show that a failed creation resets the output pointer to null.
        void* p = &p;
        EXPECT_EQ(CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &p),
                  CO_E_NOTINITIALIZED);
        EXPECT_EQ(p, nullptr);
        APTTYPE type = APTTYPE_MTA;
        APTTYPEQUALIFIER q = APTTYPEQUALIFIER_NONE;
        // Holds only while no thread in the process keeps a multithreaded apartment; otherwise
        // this thread would join it implicitly, as the next test shows.
        EXPECT_EQ(CoGetApartmentType(&type, &q), CO_E_NOTINITIALIZED);
    });
}

TEST(Apartment, UninitialisedThreadJoinsAnExistingMultithreadedApartmentImplicitly) {
    kvxtest::ComScope mta;  // this thread keeps the multithreaded apartment alive
    ASSERT_EQ(mta.hr(), S_OK);
    // The thread never initialises COM itself. The outer scope stays open until the join, so the
    // apartment exists for the whole body, including the release of git.
    OnFreshThread([] {
        APTTYPE type = APTTYPE_CURRENT;
        APTTYPEQUALIFIER q = APTTYPEQUALIFIER_NONE;
        ASSERT_EQ(CoGetApartmentType(&type, &q), S_OK);
        EXPECT_EQ(type, APTTYPE_MTA);
        EXPECT_EQ(q, APTTYPEQUALIFIER_IMPLICIT_MTA);
        kvx::com::ComPtr<IGlobalInterfaceTable> git;
        EXPECT_EQ(CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IGlobalInterfaceTable, reinterpret_cast<void**>(git.GetAddressOf())),
                  S_OK);
    });
}

// If the first thread's count outlived it, the multithreaded apartment would still exist and the
// second thread would join it implicitly, getting S_OK instead of the error.
TEST(Apartment, AThreadEndingWithoutUninitialisingLeavesTheApartment) {
    OnFreshThread([] { ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK); });
    OnFreshThread([] {
        APTTYPE type = APTTYPE_MTA;
        APTTYPEQUALIFIER q = APTTYPEQUALIFIER_NONE;
        EXPECT_EQ(CoGetApartmentType(&type, &q), CO_E_NOTINITIALIZED);
    });
}

TEST(Apartment, LastUninitialiseDropsTheThreadsErrorInfo) {
    OnFreshThread([] {
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        ICreateErrorInfo* create = nullptr;
        ASSERT_EQ(CreateErrorInfo(&create), S_OK);
        kvx::com::ComPtr<IErrorInfo> info;
        ASSERT_EQ(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(info.GetAddressOf())), S_OK);
        // Gives up the raw creation reference; info holds its own from QueryInterface.
        create->Release();
        ASSERT_EQ(SetErrorInfo(0, info.Get()), S_OK);
        // The object itself lives on through info, so the empty result below shows that the
        // thread's error slot was cleared, not that the object was gone.
        CoUninitialize();
        IErrorInfo* after = nullptr;
        EXPECT_EQ(GetErrorInfo(0, &after), S_FALSE);
        EXPECT_EQ(after, nullptr);
    });
}
