// The source-state record of a layer: detection masks both ways, source
// indexes across the three buses, the active event count, and the cache's
// merge (device reads) against store (whole records).
#include <gtest/gtest.h>

#include "driver/sources_state.h"

namespace kvx {
namespace {

TEST(BusSourceStateTest, PacksEnabledLinesIntoTheMaskOfTheirDetection) {
    CBusSourceState bus;
    struct Line {
        int line;
        bool enabled;
        std::int32_t detection;
    } lines[] = {{0, true, 0}, {1, true, 1}, {2, true, 2}, {3, true, 3}, {4, true, 9}, {5, false, 2}, {7, true, 0}};
    for (const Line& l : lines) {
        bus.SetEnabled(l.line, l.enabled);
        bus.SetDetection(l.line, l.detection);
    }
    // Rise: lines 0 and 7; fall: 1; high: 2 (5 is disabled); low: 3 and the out-of-range 9 on line 4.
    EXPECT_EQ(bus.Pack(), (DetectionMasks{0x81, 0x02, 0x04, 0x18}));
}

TEST(BusSourceStateTest, UnpackPrefersRiseThenFallThenHighThenLow) {
    CBusSourceState bus;
    bus.SetDetection(6, 2);
    // Line 0 in rise and fall, line 1 in fall and high, line 2 in high and low, line 3 low only.
    bus.Unpack(DetectionMasks{0x01, 0x03, 0x06, 0x0C});
    const std::int32_t expected[] = {0, 1, 2, 3};
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(bus.Enabled(i)) << i;
        EXPECT_EQ(bus.Detection(i), expected[i]) << i;
    }
    EXPECT_FALSE(bus.Enabled(6));
    EXPECT_EQ(bus.Detection(6), 2) << "a line without a bit keeps its detection";
    // Lines outside 0..7 read as disabled Rise and ignore writes.
    bus.SetEnabled(8, true);
    bus.SetDetection(-1, 3);
    EXPECT_FALSE(bus.Enabled(8));
    EXPECT_EQ(bus.Detection(-1), 0);
}

TEST(SourcesStateTest, SourceIndexesAddressTriggerBusLanThenDigitalIo) {
    CSourcesState s;
    s.SetEnabled(3, true);
    s.SetEnabled(8 + 5, true);
    s.SetDetection(8 + 5, 1);
    s.SetEnabled(16 + 7, true);
    s.SetEnabled(24, true);  // addresses nothing
    EXPECT_TRUE(s.triggerBus.Enabled(3));
    EXPECT_TRUE(s.lanEvents.Enabled(5));
    EXPECT_EQ(s.lanEvents.Detection(5), 1);
    EXPECT_TRUE(s.digitalIO.Enabled(7));
    EXPECT_FALSE(s.Enabled(24));
    EXPECT_EQ(s.ActiveEventCount(), 3);
    s.alarmEnabled = s.immediate = s.timerSource = true;
    EXPECT_EQ(s.ActiveEventCount(), 5) << "timerSource is not an event of its own";
    s.DisableAll();
    EXPECT_EQ(s.ActiveEventCount(), 2);
    EXPECT_EQ(s.Detection(13), 1) << "disabling keeps detections";
}

TEST(SourcesStateCacheTest, MergeKeepsDetectionsOfDisabledSourcesWhileStoreTakesThem) {
    CSourcesState configured;
    configured.SetDetection(2, 3);  // disabled, detection Low
    configured.SetEnabled(9, true);
    configured.SetDetection(9, 1);
    configured.immediate = true;

    CSourcesStateCache cache;
    CSourcesState out;
    EXPECT_FALSE(cache.Load(out));
    cache.SetImmediate(true);
    EXPECT_FALSE(cache.Valid()) << "single fields never make the cache valid";

    cache.Store(configured);
    ASSERT_TRUE(cache.Load(out));
    EXPECT_EQ(out.Detection(2), 3);

    // A device read knows nothing of disabled detections: it reports Rise.
    CSourcesState read;
    read.SetEnabled(9, true);
    read.SetDetection(9, 2);
    read.alarmEnabled = true;
    cache.Merge(read);
    ASSERT_TRUE(cache.Load(out));
    EXPECT_EQ(out.Detection(2), 3) << "merge keeps the detection of a disabled source";
    EXPECT_EQ(out.Detection(9), 2);
    EXPECT_TRUE(out.alarmEnabled);
    EXPECT_FALSE(out.immediate) << "merge copies all three flags";

    cache.Invalidate();
    EXPECT_FALSE(cache.Load(out));
    cache.SetEnabled(2, true);
    cache.Store(read);
    EXPECT_EQ(cache.State().Detection(2), 0) << "store takes every field";
}

}  // namespace
}  // namespace kvx
