// The global interface table.
#include "test_support.hpp"

#include <thread>
#include <vector>

using kvx::com::ComPtr;
using kvxtest::Counted;

namespace {

class GlobalTable : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(com_.hr(), S_OK);
        ASSERT_EQ(CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IGlobalInterfaceTable, reinterpret_cast<void**>(git_.GetAddressOf())),
                  S_OK);
    }
    kvxtest::ComScope com_;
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
    got.Reset();

    ASSERT_EQ(git_->RevokeInterfaceFromGlobal(cookie), S_OK);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(git_->RevokeInterfaceFromGlobal(cookie), E_INVALIDARG);
    EXPECT_EQ(git_->GetInterfaceFromGlobal(cookie, IID_IUnknown, &none), E_INVALIDARG);
    EXPECT_EQ(git_->RegisterInterfaceInGlobal(nullptr, IID_IUnknown, &cookie), E_INVALIDARG);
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
                if (git_->RegisterInterfaceInGlobal(obj, IID_IUnknown, &cookie) != S_OK) ++failures;
                obj->Release();
                IUnknown* got = nullptr;
                if (git_->GetInterfaceFromGlobal(cookie, IID_IUnknown, reinterpret_cast<void**>(&got)) != S_OK ||
                    got != obj)
                    ++failures;
                if (got != nullptr) got->Release();
                if (git_->RevokeInterfaceFromGlobal(cookie) != S_OK) ++failures;
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(destroyed, kThreads * kRounds);
}
