// ComPtr reference bookkeeping.
#include "test_support.hpp"

using kvx::com::ComPtr;
using kvxtest::Counted;

TEST(ComPtr, CopiesAddReferencesMovesDoNot) {
    // The raw pointer keeps the creation reference, so the count can still be read after the
    // ComPtrs are gone.
    auto* obj = new Counted();
    {
        // Construction from a raw pointer adds a reference: 1 + 1 = 2.
        ComPtr<IUnknown> a(obj);
        EXPECT_EQ(obj->refs(), 2u);
        ComPtr<IUnknown> b = a;
        EXPECT_EQ(obj->refs(), 3u);
        ComPtr<IUnknown> c = std::move(b);
        EXPECT_EQ(obj->refs(), 3u);
        EXPECT_FALSE(b);
        c = a;  // same object: count unchanged
        EXPECT_EQ(obj->refs(), 3u);
        c = nullptr;
        EXPECT_EQ(obj->refs(), 2u);
    }
    EXPECT_EQ(obj->refs(), 1u);
    obj->Release();
}

TEST(ComPtr, AttachAndDetachTransferTheReference) {
    std::atomic<int> destroyed{0};
    ComPtr<IUnknown> p;
    // Attach takes over the creation reference without adding one, so a single release destroys
    // the object.
    p.Attach(new Counted(&destroyed));
    IUnknown* raw = p.Detach();
    EXPECT_FALSE(p);
    EXPECT_EQ(destroyed, 0);
    ComPtr<IUnknown> q;
    q.Attach(raw);
    // Releases the held object first and then returns the address of the emptied pointer, ready to
    // be filled by a call.
    IUnknown** slot = q.ReleaseAndGetAddressOf();
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(*slot, nullptr);
}

TEST(ComPtr, AsQueriesByTheInterfaceIdOfTheTarget) {
    ComPtr<IUnknown> p;
    p.Attach(new Counted());
    ComPtr<IUnknown> same;
    EXPECT_EQ(p.As(&same), S_OK);
    EXPECT_EQ(same.Get(), p.Get());
    ComPtr<IDispatch> disp;
    EXPECT_EQ(p.As(&disp), E_NOINTERFACE);
    EXPECT_FALSE(disp);
    ComPtr<IUnknown> empty;
    // As on an empty pointer fails and also clears the target, which still held the object from
    // the first query.
    EXPECT_EQ(empty.As(&same), E_POINTER);
    EXPECT_FALSE(same);
}

TEST(ComPtr, CopyToHandsOutANewReference) {
    auto* obj = new Counted();
    ComPtr<IUnknown> p;
    p.Attach(obj);
    IUnknown* out = nullptr;
    ASSERT_EQ(p.CopyTo(&out), S_OK);
    EXPECT_EQ(obj->refs(), 2u);
    // The reference from CopyTo belongs to the caller, who must release it.
    out->Release();
    EXPECT_EQ(p.CopyTo(nullptr), E_POINTER);
}

TEST(ComPtr, InterfaceIdsOfTheRuntimeInterfacesAreDeclared) {
    EXPECT_EQ(kvx::com::IidOf<IErrorInfo>(), IID_IErrorInfo);
    EXPECT_EQ(kvx::com::IidOf<IGlobalInterfaceTable>(), IID_IGlobalInterfaceTable);
    EXPECT_EQ(kvx::com::IidOf<IProvideClassInfo2>(), IID_IProvideClassInfo2);
}
