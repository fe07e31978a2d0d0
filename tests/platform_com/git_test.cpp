// The global interface table.
#include "test_support.hpp"

#include <functional>
#include <thread>
#include <vector>

using kvx::com::ComPtr;
using kvxtest::Counted;

namespace {

// An object with two interfaces that can run code of the test inside its
// QueryInterface and its destruction.
class TwoFaced final : public ISupportErrorInfo {
public:
    // The count starts at one for the creator, and `destroyed` is only borrowed, so the counter
    // must outlive the object.
    explicit TwoFaced(std::atomic<int>* destroyed) : destroyed_(destroyed) {}
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (ppv == nullptr) return E_POINTER;
        *ppv = nullptr;
        // The result is already null here, so a refused interface leaves null behind, and a
        // refusal never runs the hook.
        if (riid != IID_IUnknown && riid != IID_ISupportErrorInfo) return E_NOINTERFACE;
        // The hook runs on the caller's thread while QueryInterface is still in progress. If the
        // table made this call while holding a non-recursive lock, a hook that uses the table
        // would hang.
        if (onQuery) onQuery();
        AddRef();
        *ppv = static_cast<ISupportErrorInfo*>(this);
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
    STDMETHODIMP_(ULONG) Release() override {
        // The decremented value is kept in a local, because once this thread has given up its
        // reference another one may delete the object, and reading refs_ again would touch freed
        // memory.
        const ULONG left = --refs_;
        if (left == 0) {
            // The object is still whole while this hook runs, but its count is zero. A hook that
            // took and released a reference to this same object would reach zero again and destroy
            // it twice.
            if (onDestroy) onDestroy();
            ++*destroyed_;
            delete this;
        }
        return left;
    }
    STDMETHODIMP InterfaceSupportsErrorInfo(REFIID) override { return S_FALSE; }
    // A snapshot that supports exact comparisons only while no other thread is taking or releasing
    // references.
    ULONG refs() const { return refs_; }

    // An empty std::function tests false, so a hook that was not set is skipped. Set both before
    // the object is shared with other threads, since nothing guards them.
    std::function<void()> onQuery, onDestroy;

private:
    std::atomic<ULONG> refs_{1};
    std::atomic<int>* destroyed_;
};

class GlobalTable : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests may use git_
        // without checking it for null.
        ASSERT_EQ(com_.hr(), S_OK);
        ASSERT_EQ(CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IGlobalInterfaceTable, reinterpret_cast<void**>(git_.GetAddressOf())),
                  S_OK);
    }
    kvxtest::ComScope com_;
    // Declared after com_ and therefore destroyed first: the table pointer is released while the
    // COM scope still exists.
    ComPtr<IGlobalInterfaceTable> git_;
};

}  // namespace

TEST_F(GlobalTable, IsOneTableForTheProcess) {
    ComPtr<IGlobalInterfaceTable> other;
    ASSERT_EQ(CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_ALL, IID_IGlobalInterfaceTable,
                               reinterpret_cast<void**>(other.GetAddressOf())),
              S_OK);
    EXPECT_EQ(other.Get(), git_.Get());
}

TEST_F(GlobalTable, HoldsAReferenceUntilRevoked) {
    std::atomic<int> destroyed{0};
    auto* obj = new Counted(&destroyed);
    DWORD cookie = 0;
    ASSERT_EQ(git_->RegisterInterfaceInGlobal(obj, IID_IUnknown, &cookie), S_OK);
    EXPECT_NE(cookie, 0u);
    obj->Release();  // the table's reference keeps it alive
    EXPECT_EQ(destroyed, 0);

    ComPtr<IUnknown> got;
    ASSERT_EQ(git_->GetInterfaceFromGlobal(cookie, IID_IUnknown, reinterpret_cast<void**>(got.GetAddressOf())), S_OK);
    EXPECT_EQ(got.Get(), obj);
    void* none = &none;
    EXPECT_EQ(git_->GetInterfaceFromGlobal(cookie, IID_IDispatch, &none), E_NOINTERFACE);
    // This reference has to go before the revoke, or the object would survive it and `destroyed`
    // would still be 0.
    got.Reset();

    ASSERT_EQ(git_->RevokeInterfaceFromGlobal(cookie), S_OK);
    EXPECT_EQ(destroyed, 1);
    // A spent cookie is refused by both calls, so a late user gets an error and not a pointer to
    // the destroyed object.
    EXPECT_EQ(git_->RevokeInterfaceFromGlobal(cookie), E_INVALIDARG);
    EXPECT_EQ(git_->GetInterfaceFromGlobal(cookie, IID_IUnknown, &none), E_INVALIDARG);
    EXPECT_EQ(git_->RegisterInterfaceInGlobal(nullptr, IID_IUnknown, &cookie), E_INVALIDARG);
}

// However often an interface is asked for, each answer is a new reference
// to the object's own interface, and revoking the entry gives back every
// reference the table held.
TEST_F(GlobalTable, EveryAnswerIsANewReferenceAndRevokeReleasesThemAll) {
    std::atomic<int> destroyed{0};
    auto* obj = new TwoFaced(&destroyed);
    DWORD cookie = 0;
    ASSERT_EQ(git_->RegisterInterfaceInGlobal(obj, IID_IUnknown, &cookie), S_OK);
    obj->Release();
    for (int round = 0; round < 3; ++round) {
        // The entry was registered under IID_IUnknown, so the second IID has to be obtained from
        // the object. TwoFaced serves both from one pointer, which is why the same address is
        // expected for either.
        for (const IID* iid : {&IID_IUnknown, &IID_ISupportErrorInfo}) {
            ComPtr<IUnknown> first, second;
            ASSERT_EQ(git_->GetInterfaceFromGlobal(cookie, *iid, reinterpret_cast<void**>(first.GetAddressOf())), S_OK);
            EXPECT_EQ(first.Get(), static_cast<IUnknown*>(obj));
            // Taken after the first answer, so a reference the table may keep for itself on a
            // first request is already in the baseline. The second answer must then add exactly
            // one.
            const ULONG held = obj->refs();
            ASSERT_EQ(git_->GetInterfaceFromGlobal(cookie, *iid, reinterpret_cast<void**>(second.GetAddressOf())), S_OK);
            EXPECT_EQ(second.Get(), first.Get());
            EXPECT_EQ(obj->refs(), held + 1);
            second.Reset();
            EXPECT_EQ(obj->refs(), held);
        }
        // Starts as a non-null address, so the null check below proves that the failing call
        // cleared it.
        void* none = &none;
        EXPECT_EQ(git_->GetInterfaceFromGlobal(cookie, IID_IDispatch, &none), E_NOINTERFACE);
        EXPECT_EQ(none, nullptr);
    }
    ASSERT_EQ(git_->RevokeInterfaceFromGlobal(cookie), S_OK);
    EXPECT_EQ(destroyed, 1);
}

// The table runs no code of an object under its lock but AddRef: an
// object's QueryInterface and its destruction may use the table.
TEST_F(GlobalTable, AnObjectMayUseTheTableFromQueryInterfaceAndItsDestruction) {
    std::atomic<int> destroyed{0};
    auto* helper = new Counted(&destroyed);
    DWORD helperCookie = 0;
    ASSERT_EQ(git_->RegisterInterfaceInGlobal(helper, IID_IUnknown, &helperCookie), S_OK);
    helper->Release();
    auto* obj = new TwoFaced(&destroyed);
    // Both start as failures, so a hook that never ran cannot pass for one that succeeded.
    HRESULT inQuery = E_FAIL, inDestruction = E_FAIL;
    obj->onQuery = [&] {
        ComPtr<IUnknown> got;
        inQuery = git_->GetInterfaceFromGlobal(helperCookie, IID_IUnknown, reinterpret_cast<void**>(got.GetAddressOf()));
    };
    // This revokes the helper's entry from inside the release of another object. The lambda
    // captures locals by reference, so the object must be gone before the test returns.
    obj->onDestroy = [&] { inDestruction = git_->RevokeInterfaceFromGlobal(helperCookie); };
    DWORD cookie = 0;
    ASSERT_EQ(git_->RegisterInterfaceInGlobal(obj, IID_IUnknown, &cookie), S_OK);
    obj->Release();
    ComPtr<IUnknown> got;
    // Asks for an interface other than the registered one, so that the answer depends on the
    // object's QueryInterface and with it on onQuery.
    ASSERT_EQ(git_->GetInterfaceFromGlobal(cookie, IID_ISupportErrorInfo, reinterpret_cast<void**>(got.GetAddressOf())),
              S_OK);
    EXPECT_EQ(inQuery, S_OK);
    // Leaves the table with the last reference, so that the destruction, and the nested revoke in
    // it, happen inside the revoke below.
    got.Reset();
    ASSERT_EQ(git_->RevokeInterfaceFromGlobal(cookie), S_OK);
    EXPECT_EQ(inDestruction, S_OK);
    // One for the object and one for the helper, which share this counter.
    EXPECT_EQ(destroyed, 2);
}

TEST_F(GlobalTable, EntriesAreReachableFromOtherThreads) {
    auto* obj = new Counted();
    DWORD cookie = 0;
    ASSERT_EQ(git_->RegisterInterfaceInGlobal(obj, IID_IUnknown, &cookie), S_OK);
    obj->Release();
    std::thread other([&] {
        // A thread that never initialised COM joins the multithreaded apartment implicitly.
        ComPtr<IUnknown> got;
        EXPECT_EQ(git_->GetInterfaceFromGlobal(cookie, IID_IUnknown, reinterpret_cast<void**>(got.GetAddressOf())),
                  S_OK);
        // The cookie is not tied to the thread that registered it. `got` still holds the object
        // here and lets go when the lambda ends.
        EXPECT_EQ(git_->RevokeInterfaceFromGlobal(cookie), S_OK);
    });
    other.join();
}

TEST_F(GlobalTable, ConcurrentUseKeepsEveryEntryApart) {
    constexpr int kThreads = 8;
    constexpr int kRounds = 300;
    std::atomic<int> destroyed{0};
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int r = 0; r < kRounds; ++r) {
                auto* obj = new Counted(&destroyed);
                DWORD cookie = 0;
                // Worker threads only count failures; the main thread checks the total after
                // joining them.
                if (git_->RegisterInterfaceInGlobal(obj, IID_IUnknown, &cookie) != S_OK) ++failures;
                obj->Release();
                IUnknown* got = nullptr;
                if (git_->GetInterfaceFromGlobal(cookie, IID_IUnknown, reinterpret_cast<void**>(&got)) != S_OK ||
                    got != obj)
                    ++failures;
                // Released before the revoke, so that the table holds the last reference and each
                // round destroys its object before the next begins.
                if (got != nullptr) got->Release();
                if (git_->RevokeInterfaceFromGlobal(cookie) != S_OK) ++failures;
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(failures, 0);
    // Eight threads of 300 rounds make 2400 objects. A smaller count means a leaked reference.
    EXPECT_EQ(destroyed, kThreads * kRounds);
}

// Threads keep asking for an entry while it is revoked: each request gets
// the object or E_INVALIDARG, and once everyone has let go the object is
// gone, with nothing left held by the table.
TEST_F(GlobalTable, RequestsRacingWithRevokeLeaveNothingBehind) {
    constexpr int kThreads = 4;
    std::atomic<int> destroyed{0};
    std::atomic<int> failures{0};
    for (int round = 0; round < 50; ++round) {
        auto* obj = new TwoFaced(&destroyed);
        DWORD cookie = 0;
        ASSERT_EQ(git_->RegisterInterfaceInGlobal(obj, IID_IUnknown, &cookie), S_OK);
        obj->Release();
        std::atomic<int> answered{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                // Threads 0 and 2 ask for the second interface, 1 and 3 for the registered one, so
                // both kinds of request race with the revoke.
                const IID& iid = t % 2 == 0 ? IID_ISupportErrorInfo : IID_IUnknown;
                for (;;) {
                    ComPtr<IUnknown> got;
                    const HRESULT hr = git_->GetInterfaceFromGlobal(cookie, iid, reinterpret_cast<void**>(got.GetAddressOf()));
                    // The only way out of the loop, so no thread ends before the entry is revoked.
                    // Any other error is counted and the thread asks again.
                    if (hr == E_INVALIDARG) break;
                    if (hr != S_OK || got.Get() != static_cast<IUnknown*>(obj)) ++failures;
                    ++answered;
                }
            });
        while (answered.load() < kThreads) std::this_thread::yield();
        // At least four answers have been given by now, possibly by fewer than four threads, so
        // requests are under way when the entry goes.
        ASSERT_EQ(git_->RevokeInterfaceFromGlobal(cookie), S_OK);
        // A thread may hold the last reference in `got`, which is dropped at the end of each pass
        // and also on the break. Only after the joins is the count of destroyed objects settled.
        for (auto& th : threads) th.join();
        EXPECT_EQ(destroyed, round + 1);
    }
    EXPECT_EQ(failures, 0);
}
