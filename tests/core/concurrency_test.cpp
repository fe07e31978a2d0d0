// Several threads calling members of one driver object (and one of the
// instances its session built) at once: every call completes with its own
// result and error information, and the call-context stack ends empty.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "core/repcaps_collections.h"
#include "support/com_session.h"
#include "support/message_codes.h"

namespace kvx::test {
namespace {

class ConcurrencyTest : public ComTest {};

TEST_F(ConcurrencyTest, ThreadsShareOneDriverObject) {
    ComPtr<IIviDriver> d = NewSimulatedDriver();
    CDriver* core = DriverOf(d.Get());
    const std::vector<CRepCapEntry>* channels = RepCapInstances(*core, RepCapKind::Channel);
    ASSERT_TRUE(channels != nullptr && !channels->empty());
    auto channel = As<IKelvixChannel>(channels->front().object.Get());

    constexpr int kThreads = 4, kRounds = 300;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {
                ++failures;
                return;
            }
            auto arm = As<IKelvixArm>(d.Get());
            auto system = As<IKelvixSystem>(d.Get());
            auto identity = As<IIviComponentIdentity>(d.Get());
            auto operation = As<IIviDriverOperation>(d.Get());
            for (int i = 0; i < kRounds; ++i) {
                LONG v = 0;
                double range = 0;
                BStr vendor;
                if (arm->put_ArmCount(t * 1000 + i) != S_OK || arm->get_ArmCount(&v) != S_OK) ++failures;
                if (identity->get_Vendor(vendor.Out()) != S_OK) ++failures;
                if (channel->put_Range(t) != S_OK || channel->get_Range(&range) != S_OK) ++failures;
                // Reaches the channel's simulated values from the driver object.
                if (operation->InvalidateAllAttributes() != S_OK) ++failures;
                const LONG bad = 1000 + t;
                if (system->put_LXIDomain(bad) != MessageHresult(MessageId::InvalidValue)) ++failures;
                ErrorInfo e = TakeErrorInfo();
                if (e.description.find("'" + std::to_string(bad) + "'") == std::string::npos) ++failures;
            }
            CoUninitialize();
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(core->CallDepth(), 0u);
}

}  // namespace
}  // namespace kvx::test
