// The standard component categories manager.
#include "test_support.hpp"

#include <algorithm>
#include <vector>

using kvx::com::ComPtr;

namespace {

const CATID kInstruments = {0xC0000001, 0, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x01}};
const CATID kSafeForScripting = {0xC0000002, 0, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x01}};
const CATID kNeedsHardware = {0xC0000003, 0, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x01}};
// kScanner has a lower Data1 than kMeter, which puts it first in the sorted results the tests
// expect.
const CLSID kScanner = {0xC1000001, 0, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x01}};
const CLSID kMeter = {0xC1000002, 0, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x01}};

// Reads from the current position up to the first result other than S_OK and leaves the enumerator
// there, so a second call needs a Reset first. The fetched count may be null because one element
// is asked for at a time.
std::vector<GUID> Drain(IEnumGUID* e) {
    std::vector<GUID> out;
    GUID g;
    while (e->Next(1, &g, nullptr) == S_OK) out.push_back(g);
    return out;
}

class Categories : public kvxtest::RegistryTest {
protected:
    void SetUp() override {
        // A failed ASSERT in SetUp makes the framework skip the test body, so the tests can use
        // reg_ and info_ without checking them.
        ASSERT_EQ(com_.hr(), S_OK);
        ASSERT_EQ(CoCreateInstance(CLSID_StdComponentCategoriesMgr, nullptr, CLSCTX_INPROC_SERVER, IID_ICatRegister,
                                   reinterpret_cast<void**>(reg_.GetAddressOf())),
                  S_OK);
        // Both pointers lead to the same manager: one interface writes the registrations, the
        // other reads them back.
        ASSERT_EQ(reg_.As(&info_), S_OK);
    }
    // Declared first so that it is destroyed last, after reg_ and info_ have released the manager.
    kvxtest::ComScope com_;
    ComPtr<ICatRegister> reg_;
    ComPtr<ICatInformation> info_;
};

}  // namespace

TEST_F(Categories, RegisteredCategoryHasItsDescription) {
    // The zero fill matters: the copy below writes 18 characters and no terminator, so the zeros
    // behind them end the description.
    CATEGORYINFO ci{};
    ci.catid = kInstruments;
    ci.lcid = 0x409;
    std::u16string text = u"Kelvix Instruments";
    std::copy(text.begin(), text.end(), ci.szDescription);
    ASSERT_EQ(reg_->RegisterCategories(1, &ci), S_OK);
    LPOLESTR desc = nullptr;
    ASSERT_EQ(info_->GetCategoryDesc(kInstruments, 0x409, &desc), S_OK);
    EXPECT_EQ(kvxtest::Utf8(desc), "Kelvix Instruments");
    // The description is allocated for the caller, who has to free it with CoTaskMemFree.
    CoTaskMemFree(desc);
    // Two different failures: this category exists but has no text for locale 0x407, while the
    // next one was never registered at all.
    EXPECT_EQ(info_->GetCategoryDesc(kInstruments, 0x407, &desc), CAT_E_NODESCRIPTION);
    EXPECT_EQ(info_->GetCategoryDesc(kNeedsHardware, 0x409, &desc), CAT_E_CATIDNOEXIST);

    ComPtr<IEnumCATEGORYINFO> all;
    ASSERT_EQ(info_->EnumCategories(0x409, all.GetAddressOf()), S_OK);
    CATEGORYINFO got{};
    ULONG fetched = 0;
    ASSERT_EQ(all->Next(1, &got, &fetched), S_OK);
    EXPECT_EQ(got.catid, kInstruments);
    EXPECT_EQ(std::u16string(got.szDescription), text);
    // At the end the call reports S_FALSE with a count of 0. This also shows that no other
    // category is registered when the test runs.
    EXPECT_EQ(all->Next(1, &got, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);

    CATID doomed[] = {kInstruments};
    ASSERT_EQ(reg_->UnRegisterCategories(1, doomed), S_OK);
    EXPECT_EQ(info_->GetCategoryDesc(kInstruments, 0x409, &desc), CAT_E_CATIDNOEXIST);
}

TEST_F(Categories, ClassesAreFoundByImplementedAndRequiredCategories) {
    CATID scannerImpl[] = {kInstruments, kSafeForScripting};
    CATID meterImpl[] = {kInstruments};
    CATID meterReq[] = {kNeedsHardware};
    // None of these categories went through RegisterCategories; linking a class to a category
    // doesn't depend on it.
    ASSERT_EQ(reg_->RegisterClassImplCategories(kScanner, 2, scannerImpl), S_OK);
    ASSERT_EQ(reg_->RegisterClassImplCategories(kMeter, 1, meterImpl), S_OK);
    ASSERT_EQ(reg_->RegisterClassReqCategories(kMeter, 1, meterReq), S_OK);

    // Returns the matching classes sorted by Data1, so the comparisons don't rely on the
    // enumeration order. It uses EXPECT because ASSERT can't be used in a function that returns a
    // value, and so it also has to cope with a null enumerator.
    auto classes = [&](ULONG cImpl, const CATID* impl, ULONG cReq, const CATID* req) {
        ComPtr<IEnumGUID> e;
        EXPECT_EQ(info_->EnumClassesOfCategories(cImpl, impl, cReq, req, e.GetAddressOf()), S_OK);
        std::vector<GUID> found = e ? Drain(e.Get()) : std::vector<GUID>{};
        std::sort(found.begin(), found.end(), [](const GUID& a, const GUID& b) { return a.Data1 < b.Data1; });
        return found;
    };
    const CATID instruments[] = {kInstruments};
    const CATID scripting[] = {kSafeForScripting};
    const CATID hardware[] = {kNeedsHardware};
    // A required count of ULONG(-1) turns the check of required categories off, so kMeter is
    // listed although it needs kNeedsHardware. A count of 0, used below, means that the caller
    // offers none, and kMeter drops out.
    EXPECT_EQ(classes(1, instruments, ULONG(-1), nullptr), (std::vector<GUID>{kScanner, kMeter}));
    EXPECT_EQ(classes(1, scripting, ULONG(-1), nullptr), (std::vector<GUID>{kScanner}));
    // A class is left out when it requires a category the caller cannot give.
    EXPECT_EQ(classes(1, instruments, 0, nullptr), (std::vector<GUID>{kScanner}));
    EXPECT_EQ(classes(1, instruments, 1, hardware), (std::vector<GUID>{kScanner, kMeter}));

    // S_FALSE is a success code, so callers must compare with S_OK; SUCCEEDED would take this "no"
    // for a "yes".
    EXPECT_EQ(info_->IsClassOfCategories(kMeter, 1, scripting, ULONG(-1), nullptr), S_FALSE);
    EXPECT_EQ(info_->IsClassOfCategories(kMeter, 1, instruments, 1, hardware), S_OK);

    ComPtr<IEnumGUID> impl;
    ASSERT_EQ(info_->EnumImplCategoriesOfClass(kScanner, impl.GetAddressOf()), S_OK);
    EXPECT_EQ(Drain(impl.Get()).size(), 2u);

    ASSERT_EQ(reg_->UnRegisterClassImplCategories(kScanner, 2, scannerImpl), S_OK);
    // kScanner lost both its categories, while the entry of kMeter in the same category is
    // untouched.
    EXPECT_EQ(classes(1, instruments, ULONG(-1), nullptr), (std::vector<GUID>{kMeter}));
}

TEST_F(Categories, EnumeratorSkipsResetsAndClones) {
    CATID impl[] = {kInstruments, kSafeForScripting, kNeedsHardware};
    ASSERT_EQ(reg_->RegisterClassImplCategories(kScanner, 3, impl), S_OK);
    ComPtr<IEnumGUID> e;
    ASSERT_EQ(info_->EnumImplCategoriesOfClass(kScanner, e.GetAddressOf()), S_OK);
    EXPECT_EQ(e->Skip(2), S_OK);
    ComPtr<IEnumGUID> clone;
    // The clone takes over the current position. Two of three entries were skipped, so one is
    // left.
    ASSERT_EQ(e->Clone(clone.GetAddressOf()), S_OK);
    GUID two[2];
    ULONG fetched = 0;
    // Fewer entries than asked for gives S_FALSE, but the one that was left is still delivered and
    // counted.
    EXPECT_EQ(clone->Next(2, two, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 1u);
    // Without a fetched count the caller couldn't tell how many entries were filled in, so null is
    // accepted just for a request of one.
    EXPECT_EQ(e->Next(2, two, nullptr), E_INVALIDARG);
    // Skipping past the end gives S_FALSE, and the Reset below is needed before Drain can see all
    // three entries again.
    EXPECT_EQ(e->Skip(5), S_FALSE);
    ASSERT_EQ(e->Reset(), S_OK);
    EXPECT_EQ(Drain(e.Get()).size(), 3u);
}
