// One store object shared by threads that look up and reload at once.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "config_fixture.hpp"

namespace {

using kvx::com::BStr;
using kvx::com::ComPtr;

// The text goes into the attribute without escaping, so it must hold no quote, ampersand or angle
// bracket.
std::string store_with_setup(const std::string& setup) {
    return "<IviConfigurationStore><DriverSessions><DriverSession name=\"S\" driverSetup=\"" + setup +
           "\"/></DriverSessions><LogicalNames><LogicalName name=\"L\" session=\"S\"/></LogicalNames>"
           "</IviConfigurationStore>";
}

class SharedStore : public kvx::test::ConfigStoreTest {};

// Readers always see one whole store or the other, never a mixture or a
// failure, while a writer keeps replacing it.
TEST_F(SharedStore, LookupsSeeWholeStoresWhileAnotherThreadReloads) {
    ComPtr<IIviConfigStore> store;
    ASSERT_EQ(CoCreateInstance(CLSID_IviConfigStore, nullptr, CLSCTX_ALL, IID_IIviConfigStore,
                               reinterpret_cast<void**>(store.GetAddressOf())),
              S_OK);
    const BStr a = BStr::FromUtf8(write("a.xml", store_with_setup("A")));
    const BStr b = BStr::FromUtf8(write("b.xml", store_with_setup("B")));
    // Loading once before the threads start means a reader never meets an empty store, so each
    // failed lookup counts as a fault.
    ASSERT_EQ(store->Deserialize(a.Get()), S_OK);

    std::atomic<bool> done{false};
    std::atomic<int> bad{0};
    std::thread writer([&] {
        // Even rounds load b and odd rounds a, so the very first reload already changes the
        // contents.
        for (int i = 0; i < 200; ++i)
            if (FAILED(store->Deserialize((i % 2 ? a : b).Get()))) ++bad;
        // Failed reloads are only counted, because leaving the lambda early would skip this line
        // and the readers would spin forever.
        done = true;
    });
    std::vector<std::thread> readers;
    for (int t = 0; t < 2; ++t)
        readers.emplace_back([&] {
            const BStr name = BStr::FromUtf8("L");
            // Testing done at the end gives each reader at least one lookup, even if the writer
            // finishes first.
            do {
                ComPtr<IIviDriverSession> session;
                BStr setup;
                // The order matters: a failed lookup ends the condition before the session pointer
                // is used.
                if (FAILED(store->GetDriverSession(name.Get(), session.GetAddressOf())) ||
                    FAILED(session->get_DriverSetup(setup.Out())) ||
                    (setup.ToUtf8() != "A" && setup.ToUtf8() != "B"))
                    ++bad;
            } while (!done);
        });
    writer.join();
    for (auto& r : readers) r.join();
    EXPECT_EQ(bad.load(), 0);
}

}  // namespace
