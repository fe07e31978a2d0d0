// Error information objects and the per-thread slot.
#include "test_support.hpp"

#include <thread>
#include <vector>

using kvx::com::BStr;
using kvx::com::ComPtr;

namespace {

const GUID kItf = {0xE0000001, 0, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x01}};

// Fills a new object through ICreateErrorInfo and returns its IErrorInfo side. The returned
// reference keeps the object alive after create is gone.
ComPtr<IErrorInfo> MakeError(const char16_t* description) {
    ComPtr<ICreateErrorInfo> create;
    EXPECT_EQ(CreateErrorInfo(create.GetAddressOf()), S_OK);
    create->SetGUID(kItf);
    // The setters take a non-const LPOLESTR while the texts are const, hence the casts.
    create->SetSource(const_cast<LPOLESTR>(u"Kelvix.Kelvix.1"));
    create->SetDescription(const_cast<LPOLESTR>(description));
    ComPtr<IErrorInfo> info;
    EXPECT_EQ(create.As(&info), S_OK);
    return info;
}

// The holder frees the returned BSTR, and the caller gets an independent copy.
std::u16string DescriptionOf(IErrorInfo* info) {
    BStr d;
    EXPECT_EQ(info->GetDescription(d.Out()), S_OK);
    return std::u16string(d.View());
}

}  // namespace

TEST(ErrorInfo, ObjectKeepsWhatWasSetAndLeavesTheRestEmpty) {
    ComPtr<ICreateErrorInfo> create;
    ASSERT_EQ(CreateErrorInfo(create.GetAddressOf()), S_OK);
    ASSERT_EQ(create->SetHelpFile(const_cast<LPOLESTR>(u"Kelvix.chm")), S_OK);
    ASSERT_EQ(create->SetHelpContext(4), S_OK);
    ComPtr<IErrorInfo> info;
    ASSERT_EQ(create.As(&info), S_OK);
    BStr source, file;
    ASSERT_EQ(info->GetSource(source.Out()), S_OK);
    // A field that was never set is read successfully as a null BSTR, not reported as an error.
    EXPECT_TRUE(source.IsNull());
    ASSERT_EQ(info->GetHelpFile(file.Out()), S_OK);
    EXPECT_EQ(file.ToUtf8(), "Kelvix.chm");
    DWORD context = 0;
    ASSERT_EQ(info->GetHelpContext(&context), S_OK);
    EXPECT_EQ(context, 4u);
    // Starts with a non-null GUID so that the check proves GUID_NULL was written.
    GUID guid = kItf;
    ASSERT_EQ(info->GetGUID(&guid), S_OK);
    EXPECT_EQ(guid, GUID_NULL);
    EXPECT_EQ(info->GetDescription(nullptr), E_INVALIDARG);
}

TEST(ErrorInfo, GetHandsTheObjectOverAndEmptiesTheSlot) {
    ComPtr<IErrorInfo> info = MakeError(u"Kelvix: failure");
    ASSERT_EQ(SetErrorInfo(0, info.Get()), S_OK);
    ComPtr<IErrorInfo> got;
    ASSERT_EQ(GetErrorInfo(0, got.GetAddressOf()), S_OK);
    EXPECT_EQ(got.Get(), info.Get());
    EXPECT_EQ(DescriptionOf(got.Get()), u"Kelvix: failure");
    // A made-up non-null pointer that is never followed; it shows that the call writes null even
    // when the slot is empty.
    IErrorInfo* again = reinterpret_cast<IErrorInfo*>(0x1);
    // The first GetErrorInfo took the object out of the slot, so a second read finds nothing and
    // says so with S_FALSE.
    EXPECT_EQ(GetErrorInfo(0, &again), S_FALSE);
    EXPECT_EQ(again, nullptr);
}

TEST(ErrorInfo, SlotHoldsAReferenceUntilReplaced) {
    // Any IErrorInfo may be published; this one reports its destruction.
    class Fake final : public IErrorInfo {
    public:
        explicit Fake(std::atomic<int>* destroyed) : destroyed_(destroyed) {}
        // Refuses every interface, so publishing this object works only because SetErrorInfo needs
        // no successful query.
        STDMETHODIMP QueryInterface(REFIID, void** ppv) override {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
        STDMETHODIMP_(ULONG) Release() override {
            const ULONG left = --refs_;
            if (left == 0) {
                // Counted before the delete, because destroyed_ is a member and goes away with the
                // object.
                ++*destroyed_;
                delete this;
            }
            return left;
        }
        STDMETHODIMP GetGUID(GUID*) override { return E_NOTIMPL; }
        STDMETHODIMP GetSource(BSTR*) override { return E_NOTIMPL; }
        STDMETHODIMP GetDescription(BSTR*) override { return E_NOTIMPL; }
        STDMETHODIMP GetHelpFile(BSTR*) override { return E_NOTIMPL; }
        STDMETHODIMP GetHelpContext(DWORD*) override { return E_NOTIMPL; }

    private:
        std::atomic<ULONG> refs_{1};
        std::atomic<int>* destroyed_;
    };
    std::atomic<int> destroyed{0};
    auto* fake = new Fake(&destroyed);
    ASSERT_EQ(SetErrorInfo(0, fake), S_OK);
    // The count goes from 2 to 1 and the slot holds what is left, so the object survives its
    // creator.
    fake->Release();
    EXPECT_EQ(destroyed, 0);
    ComPtr<IErrorInfo> replacement = MakeError(u"newer");
    ASSERT_EQ(SetErrorInfo(0, replacement.Get()), S_OK);
    // Storing the replacement released the last reference to the old object.
    EXPECT_EQ(destroyed, 1);
    // Setting null is the way to empty the slot.
    ASSERT_EQ(SetErrorInfo(0, nullptr), S_OK);
    IErrorInfo* none = nullptr;
    EXPECT_EQ(GetErrorInfo(0, &none), S_FALSE);
    // The first parameter is reserved and must be 0.
    EXPECT_EQ(SetErrorInfo(1, nullptr), E_INVALIDARG);
    EXPECT_EQ(GetErrorInfo(0, nullptr), E_INVALIDARG);
}

TEST(ErrorInfo, EachThreadHasItsOwnSlot) {
    constexpr int kThreads = 8;
    constexpr int kRounds = 200;
    std::vector<std::thread> threads;
    std::atomic<int> mismatches{0};
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &mismatches] {
            // The letters run from A to H for the eight threads, so a description read from
            // another thread's slot can't match.
            const std::u16string mine = u"thread " + std::u16string(1, static_cast<char16_t>(u'A' + t));
            for (int r = 0; r < kRounds; ++r) {
                ComPtr<IErrorInfo> info = MakeError(mine.c_str());
                SetErrorInfo(0, info.Get());
                // Drops the thread's own reference, leaving the slot to keep the object alive
                // until it is read back.
                info.Reset();
                // Gives other threads a chance to run between the write and the read; with a
                // shared slot they would overwrite the entry here.
                std::this_thread::yield();
                ComPtr<IErrorInfo> got;
                // The order matters: the description is read only after S_OK, since got is null
                // when the slot is empty.
                if (GetErrorInfo(0, got.GetAddressOf()) != S_OK || DescriptionOf(got.Get()) != mine) ++mismatches;
            }
        });
    }
    // The threads use mismatches by reference, so they must end before it is checked and goes out
    // of scope.
    for (auto& th : threads) th.join();
    EXPECT_EQ(mismatches, 0);
}

TEST(ErrorInfo, OneObjectMayBeReadFromManyThreads) {
    ComPtr<ICreateErrorInfo> create;
    ASSERT_EQ(CreateErrorInfo(create.GetAddressOf()), S_OK);
    ComPtr<IErrorInfo> info;
    ASSERT_EQ(create.As(&info), S_OK);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop changes it while the thread runs; the rest is
        // shared by reference.
        threads.emplace_back([&, t] {
            for (int r = 0; r < 200; ++r) {
                // Threads 0 and 2 write the description while 1 and 3 read it, all on one object
                // through its two interfaces.
                if (t % 2 == 0) {
                    create->SetDescription(const_cast<LPOLESTR>(r % 2 ? u"odd" : u"even"));
                } else {
                    const std::u16string d = DescriptionOf(info.Get());
                    // Empty is allowed because a reader may run before the first write. Any other
                    // text would mean that a read saw a half-finished change.
                    EXPECT_TRUE(d.empty() || d == u"odd" || d == u"even");
                }
            }
        });
    }
    // Must come before create and info are destroyed, as the threads still use them.
    for (auto& th : threads) th.join();
}
