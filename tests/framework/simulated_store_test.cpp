// Cache entries and the simulated value store as the entry frame uses them:
// put/get by key, invalidation to the empty value, separate stores per object.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "framework/cache_entry.h"
#include "framework/coercion_queue.h"
#include "framework/simulated_value_store.h"

namespace kvx {
namespace {

// Exercises typed entries that pair a value with a validity flag, the store that finds such
// entries by the text of a key, and a bounded queue of text records. The store hands out pointers
// to its entries, and the tests go on using them after adding other keys and after InvalidateAll,
// so entries must not move. Clear removes the entries, and from then on a pointer must be fetched
// again. A key stays bound to the type it was first used with. The queue is independent of the
// store and returns its records oldest first.
enum TestUnitsEnum { TestUnitsFahrenheit = 0, TestUnitsCelsius = 1 };

TEST(CacheEntry, ValidityFollowsSetAndInvalidate) {
    CCacheEntry<double> e;
    EXPECT_FALSE(e.IsValid());
    EXPECT_EQ(e.Get(), 0.0);
    e.Set(2.5);
    EXPECT_TRUE(e.IsValid());
    EXPECT_EQ(e.Get(), 2.5);
    // The result tells whether the entry was valid before the call, so a repeated call answers
    // false.
    EXPECT_TRUE(e.Invalidate());
    EXPECT_FALSE(e.Invalidate());
    EXPECT_EQ(e.Get(), 0.0);
    e.MarkValid();  // the value survives invalidation underneath
    EXPECT_EQ(e.Get(), 2.5);
}

TEST(SimulatedValueStore, FindOrCreateReturnsTheSameEntryPerKey) {
    CSimulatedValueStore store;
    auto* count = store.FindOrCreate<std::int32_t>("IKelvixArm.ArmCount");
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->Get(), 0);
    count->Set(7);

    // The same text in a different buffer must lead to the same entry, so the lookup may not rely
    // on the address of the literal.
    std::string key = "IKelvixArm.ArmCount";
    EXPECT_EQ(store.FindOrCreate<std::int32_t>(std::string_view(key)), count);
    EXPECT_EQ(store.Find<std::int32_t>("IKelvixArm.ArmCount")->Get(), 7);
    // Find does not create an entry on a miss, which is why the size below is 2 and not 3.
    EXPECT_EQ(store.Find<std::int32_t>("IKelvixArm.Delay"), nullptr);

    auto* units = store.FindOrCreate<TestUnitsEnum>("IKelvixMeasurement.TemperatureUnits");
    ASSERT_NE(units, nullptr);
    EXPECT_EQ(units->Get(), TestUnitsFahrenheit);
    units->Set(TestUnitsCelsius);
    EXPECT_EQ(store.Size(), 2u);
}

// A key passed from one buffer whose text changes between calls still finds
// the entry of its current text, also right after Clear.
TEST(SimulatedValueStore, OneBufferWithChangingKeysFindsEachKeysEntry) {
    CSimulatedValueStore store;
    char key[32] = "IKelvixArm.ArmCount";
    store.FindOrCreate<std::int32_t>(key)->Set(3);
    std::strcpy(key, "IKelvixArm.ArmDelay");
    auto* delay = store.FindOrCreate<std::int32_t>(key);
    ASSERT_NE(delay, nullptr);
    EXPECT_EQ(delay->Get(), 0);
    delay->Set(8);
    std::strcpy(key, "IKelvixArm.ArmCount");
    EXPECT_EQ(store.Find<std::int32_t>(key)->Get(), 3);
    std::strcpy(key, "IKelvixArm.Arm");  // a prefix of both
    EXPECT_EQ(store.Find<std::int32_t>(key), nullptr);
    std::strcpy(key, "IKelvixArm.ArmDelay");
    EXPECT_EQ(store.Find<std::int32_t>(key)->Get(), 8);
    // The pointer held in delay is not used after this, since its entry is gone.
    store.Clear();
    EXPECT_EQ(store.Find<std::int32_t>(key), nullptr);
    EXPECT_EQ(store.FindOrCreate<std::int32_t>(key)->Get(), 0);
}

TEST(SimulatedValueStore, KeyUsedWithAnotherTypeIsRefused) {
    CSimulatedValueStore store;
    store.FindOrCreate<double>("IKelvixArm.Delay")->Set(1.5);
    // A type mismatch gives null instead of reading the stored double as an integer, and it leaves
    // the stored value as it was. Callers therefore have to check the result even of FindOrCreate.
    EXPECT_EQ(store.FindOrCreate<std::int16_t>("IKelvixArm.Delay"), nullptr);
    EXPECT_EQ(store.Find<std::int16_t>("IKelvixArm.Delay"), nullptr);
    EXPECT_EQ(store.Find<double>("IKelvixArm.Delay")->Get(), 1.5);
}

TEST(SimulatedValueStore, InvalidateAllEmptiesValuesAndClearRemovesEntries) {
    CSimulatedValueStore store;
    auto* count = store.FindOrCreate<std::int32_t>("IKelvixArm.ArmCount");
    auto* delay = store.FindOrCreate<double>("IKelvixArm.Delay");
    count->Set(5);
    delay->Set(0.25);
    // Only the values are emptied. The entries stay in place, so count and delay remain usable,
    // and a value set through count is found again by key.
    store.InvalidateAll();
    EXPECT_EQ(store.Size(), 2u);
    EXPECT_EQ(count->Get(), 0);
    EXPECT_EQ(delay->Get(), 0.0);
    count->Set(9);
    EXPECT_EQ(store.FindOrCreate<std::int32_t>("IKelvixArm.ArmCount")->Get(), 9);

    store.Clear();
    EXPECT_EQ(store.Size(), 0u);
    EXPECT_EQ(store.FindOrCreate<std::int32_t>("IKelvixArm.ArmCount")->Get(), 0);
}

TEST(SimulatedValueStore, StoresOfTwoObjectsAreIndependent) {
    // Both stores use the same key, so a table shared between objects would let the second Set
    // overwrite the first.
    CSimulatedValueStore channel1, channel2;
    channel1.FindOrCreate<double>("IKelvixChannel.Range")->Set(10.0);
    channel2.FindOrCreate<double>("IKelvixChannel.Range")->Set(0.1);
    EXPECT_EQ(channel1.Find<double>("IKelvixChannel.Range")->Get(), 10.0);
    EXPECT_EQ(channel2.Find<double>("IKelvixChannel.Range")->Get(), 0.1);
}

TEST(CoercionRecordQueue, AnswersEmptyWhenOffOrEmptyAndReadsOldestFirst) {
    CCoercionRecordQueue q;
    EXPECT_EQ(q.Limit(), 1000u);
    // An empty queue and switched-off recording give the same empty answer; only Size tells them
    // apart.
    EXPECT_EQ(q.Next(true), "");
    EXPECT_EQ(q.Next(false), "");
    ASSERT_TRUE(q.Add("first"));
    ASSERT_TRUE(q.Add("second"));
    EXPECT_EQ(q.Next(false), "");  // recording off leaves the queue alone
    EXPECT_EQ(q.Size(), 2u);
    EXPECT_EQ(q.Next(true), "first");
    EXPECT_EQ(q.Next(true), "second");
    EXPECT_EQ(q.Next(true), "");
}

TEST(CoercionRecordQueue, HoldsAtMostItsLimitKeepingTheNewest) {
    CCoercionRecordQueue q;
    // Adding 1005 records to a queue of 1000 drops the five oldest, 0 to 4, so the next one read
    // is "5". Add still returns true when it has to drop a record.
    for (int i = 0; i < 1005; ++i) ASSERT_TRUE(q.Add(std::to_string(i)));
    EXPECT_EQ(q.Size(), 1000u);
    EXPECT_EQ(q.Next(true), "5");
}

}  // namespace
}  // namespace kvx
