// Calls on channel instances and on their driver object from several threads
// at once. An instance's frame takes its driver's lock before its own, so a
// channel's Enabled and the driver's Configure and Query never interleave
// inside the scan list: every answer is a list some sequence of whole calls
// could have produced, and the driver's cache ends equal to the instrument's
// list.
#include <algorithm>
#include <atomic>
#include <thread>

#include "channels_fixture.h"

namespace kvx::test {
namespace {

class ChannelsConcurrencyTest : public ChannelsTest {};

bool AscendingAndWithin(const Numbers& list, const Numbers& allowed) {
    if (!std::is_sorted(list.begin(), list.end()) || std::adjacent_find(list.begin(), list.end()) != list.end())
        return false;
    return std::all_of(list.begin(), list.end(),
                       [&](LONG n) { return std::find(allowed.begin(), allowed.end(), n) != allowed.end(); });
}

TEST_F(ChannelsConcurrencyTest, EnabledConfigureAndQueryKeepTheScanListConsistent) {
    OpenLive();
    constexpr int kRounds = 150;
    const Numbers togglers = {20, 21};  // channel numbers of the two instances switched on and off
    const Numbers lists[2] = {{1, 2}, {3, 4}};
    const Numbers allowed = {1, 2, 3, 4, 20, 21};
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    // The instrument starts with every channel in its list; begin from one of
    // the configured lists so that a query before the first Configure is
    // already within the allowed channels.
    ASSERT_EQ(Configure(lists[0]), S_OK);

    for (LONG number : togglers) {
        threads.emplace_back([&, number] {
            if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return void(++failures);
            ComPtr<IKelvixChannel2> channel = Channel(static_cast<int>(number - 1));
            for (int i = 0; i < kRounds && channel; ++i) {
                VARIANT_BOOL on = 0;
                if (channel->put_Enabled(i % 2 == 0 ? VARIANT_TRUE : VARIANT_FALSE) != S_OK) ++failures;
                if (channel->get_Enabled(&on) != S_OK) ++failures;
            }
            CoUninitialize();
        });
    }
    threads.emplace_back([&] {
        if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return void(++failures);
        for (int i = 0; i < kRounds; ++i) {
            const Numbers& configured = lists[i % 2];
            if (Configure(configured) != S_OK) ++failures;
            // Only this thread configures: what it set stays, give or take the toggled channels.
            Numbers now = Query();
            Numbers base;
            std::copy_if(now.begin(), now.end(), std::back_inserter(base),
                         [&](LONG n) { return std::find(togglers.begin(), togglers.end(), n) == togglers.end(); });
            if (base != configured || !AscendingAndWithin(now, allowed)) ++failures;
        }
        CoUninitialize();
    });
    threads.emplace_back([&] {
        if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return void(++failures);
        for (int i = 0; i < kRounds; ++i) {
            if (!AscendingAndWithin(Query(), allowed)) ++failures;
        }
        CoUninitialize();
    });
    for (auto& t : threads) t.join();
    EXPECT_EQ(failures.load(), 0);

    ViInt32 members[51] = {}, count = 0;
    ASSERT_EQ(kvxhw_get_scanlist(Driver().SessionHandle(), members, &count), 0);
    Numbers instrument;
    for (ViInt32 k = 0; k < count; ++k) instrument.push_back(members[k] + 1);
    EXPECT_EQ(Query(), instrument) << "the cache ends equal to the instrument's list";
    EXPECT_EQ(Driver().CallDepth(), 0u);
}

}  // namespace
}  // namespace kvx::test
