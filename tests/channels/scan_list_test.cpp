// The scan-list value and the driver's cache of it, and the mappings of
// channel settings between client and library values.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "driver/channels_settings.h"
#include "driver/scan_list.h"

namespace kvx {
namespace {

// Tests the scan-list set, its cache and the channel-setting conversions as plain values, with no
// driver session. Lists are filled with Set or Add and read back through Members, which gives
// MemberIndexes a buffer for the largest possible set and trims it to the returned count. The
// cache test walks one object through invalid, stored, updated and cleared, so its steps depend on
// their order.
std::vector<std::int32_t> Members(const CScanList& list) {
    std::vector<std::int32_t> out(CScanList::kSize, -1);
    out.resize(static_cast<std::size_t>(list.MemberIndexes(out.data())));
    return out;
}

TEST(ScanListTest, IsASetOfIndexesInAscendingOrder) {
    struct Case {
        std::vector<std::pair<int, bool>> steps;
        std::vector<std::int32_t> members;
    };
    // Index 50 is the last one accepted; -1, 51 and 1000 are ignored. Adding a member twice or
    // removing an absent one changes nothing.
    const Case cases[] = {
        {{}, {}},
        {{{2, true}, {0, true}, {1, true}}, {0, 1, 2}},
        {{{4, true}, {4, true}}, {4}},
        {{{4, false}}, {}},
        {{{0, true}, {50, true}, {0, false}, {0, false}}, {50}},
        {{{-1, true}, {51, true}, {1000, true}}, {}},
    };
    for (const Case& c : cases) {
        CScanList list;
        for (auto [index, member] : c.steps) list.Set(index, member);
        EXPECT_EQ(Members(list), c.members);
        // The count must not drift on repeated steps: adding 0 and 50 gives 2, removing 0 gives 1,
        // and removing it again still gives 1.
        EXPECT_EQ(list.Count(), static_cast<std::int32_t>(c.members.size()));
    }
}

TEST(ScanListTest, CacheAnswersOnlyWhileValid) {
    CScanListCache cache;
    CScanList out;
    out.Add(7);
    EXPECT_FALSE(cache.Load(out));
    EXPECT_EQ(out.Count(), 1) << "an invalid cache leaves the caller's list alone";
    // Test asks whether the cache is known to agree with the given flag. An invalid cache knows
    // nothing, so the answer is false for either flag.
    EXPECT_FALSE(cache.Test(3, false));
    cache.Update(3, true);  // ignored while invalid

    CScanList stored;
    stored.Add(1);
    cache.Store(stored);
    ASSERT_TRUE(cache.Load(out));
    // A successful Load replaces the caller's list, so the 7 added above is gone.
    EXPECT_EQ(Members(out), (std::vector<std::int32_t>{1}));
    EXPECT_TRUE(cache.Test(1, true));
    EXPECT_TRUE(cache.Test(3, false));
    EXPECT_TRUE(cache.Test(60, false)) << "an index above 50 is not a member";
    EXPECT_FALSE(cache.Test(60, true));

    cache.Update(3, true);
    cache.Update(1, false);
    cache.Update(1, false);
    ASSERT_TRUE(cache.Load(out));
    EXPECT_EQ(Members(out), (std::vector<std::int32_t>{3}));
    EXPECT_EQ(out.Count(), 1);

    cache.Clear();
    EXPECT_FALSE(cache.IsValid());
    EXPECT_FALSE(cache.Test(3, true));
}

TEST(ChannelSettingsTest, FilterFrequencyTravelsAsHertz) {
    // The position in this array is the enumerator's value, so the order must follow the
    // enumeration.
    const double sent[] = {4.0, 15.0, 40.0, 100.0, 500.0, 1000.0};
    for (int setting = 0; setting < 6; ++setting) {
        ASSERT_TRUE(FilterFrequencyHertz(setting).has_value());
        EXPECT_EQ(*FilterFrequencyHertz(setting), sent[setting]);
        EXPECT_EQ(FilterFrequencyOfHertz(sent[setting]), static_cast<KelvixFilterFrequencyEnum>(setting));
    }
    EXPECT_FALSE(FilterFrequencyHertz(-1).has_value());
    EXPECT_FALSE(FilterFrequencyHertz(6).has_value());
}

TEST(ChannelSettingsTest, FilterFrequencyReadMapping) {
    struct Case {
        double hertz;
        std::optional<KelvixFilterFrequencyEnum> setting;
    };
    // Readings slightly off a nominal value still match: 40.099 passes as 40 Hz, while 15.2 is too
    // far from 15. Zero, negative values and anything above 600 read as 1 kHz, but 600 itself does
    // not.
    const Case cases[] = {
        {15.05, KelvixFilterFrequency15Hz},  {3.95, KelvixFilterFrequency4Hz},
        {40.099, KelvixFilterFrequency40Hz}, {99.95, KelvixFilterFrequency100Hz},
        {500.0, KelvixFilterFrequency500Hz}, {0.0, KelvixFilterFrequency1kHz},
        {-3.0, KelvixFilterFrequency1kHz},   {600.01, KelvixFilterFrequency1kHz},
        {1e6, KelvixFilterFrequency1kHz},    {250.0, std::nullopt},
        {15.2, std::nullopt},                {600.0, std::nullopt},
        {0.5, std::nullopt},                 {std::nan(""), std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(FilterFrequencyOfHertz(c.hertz), c.setting) << c.hertz;
}

TEST(ChannelSettingsTest, LibraryValuesOfTypesConversionsAndFlags) {
    EXPECT_EQ(ChannelTypeOfLibrary(1), KelvixChannelTypeTC);
    EXPECT_EQ(ChannelTypeOfLibrary(2), KelvixChannelTypeVoltage);
    // A library type other than 1 or 2 becomes None instead of an error.
    for (int other : {0, 3, -1}) EXPECT_EQ(ChannelTypeOfLibrary(other), KelvixChannelTypeNone) << other;
    for (int v = 0; v <= 10; ++v) EXPECT_TRUE(IsConversion(v)) << v;
    for (int v : {-1, 11}) EXPECT_FALSE(IsConversion(v)) << v;
    EXPECT_EQ(LibraryFlag(VARIANT_TRUE), 1);
    // Here 1 counts as true, unlike in put_Enabled of the scan list, where only VARIANT_TRUE does.
    EXPECT_EQ(LibraryFlag(1), 1);
    EXPECT_EQ(LibraryFlag(VARIANT_FALSE), 0);
    // Nonzero library flags are normalized to VARIANT_TRUE, which is -1, not passed through as 2.
    EXPECT_EQ(ClientFlag(2), VARIANT_TRUE);
    EXPECT_EQ(ClientFlag(0), VARIANT_FALSE);
}

}  // namespace
}  // namespace kvx
