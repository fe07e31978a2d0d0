// The in-place layout of a fetch into outputs the library wrote straight
// into gives exactly what the layout from the driver's own packed buffers
// gives, for full and partial deliveries, with and without CJC values.
#include <gtest/gtest.h>

#include <vector>

#include "driver/fetch_layout.h"

namespace kvx::test {
namespace {

struct Shape {
    std::int32_t scans, channels, cjc, delivered, cjcDelivered;
};

TEST(FetchLayoutTest, InPlaceLayoutMatchesTheLayoutFromPackedBuffers) {
    const Shape shapes[] = {
        {5, 3, 0, 5, 0},   {5, 3, 0, 2, 0},   {4, 3, 12, 4, 48}, {4, 3, 12, 2, 24}, {4, 3, 12, 3, 0},
        {3, 0, 12, 3, 36}, {6, 48, 12, 6, 72}, {6, 48, 12, 1, 12}, {0, 3, 12, 0, 0},  {3, 2, 12, 0, 0},
        {1, 1, 12, 1, 12}, {7, 20, 12, 7, 84},
    };
    for (const Shape& sh : shapes) {
        SCOPED_TRACE(testing::Message() << sh.scans << " scans, " << sh.channels << " channels, " << sh.cjc
                                        << " CJC, " << sh.delivered << " delivered, " << sh.cjcDelivered << " CJC");
        FetchLayout layout;
        ASSERT_TRUE(FetchLayout::Make(sh.scans, sh.channels, sh.cjc, &layout));
        const std::int64_t r = sh.scans, c = sh.channels, j = sh.cjc, samples = layout.RequestedSamples();
        // Packed as the library delivers, with values that tell every slot apart.
        std::vector<double> seconds(r), fractions(r), readings(r * c), cjc(r * j + 1);
        for (std::int64_t i = 0; i < r; ++i) seconds[i] = 100 + i, fractions[i] = 200 + i;
        for (std::int64_t k = 0; k < r * c; ++k) readings[k] = 1000 + k;
        for (std::int64_t k = 0; k < r * j; ++k) cjc[k] = 5000 + k;

        // From packed buffers into outputs full of junk.
        std::vector<double> s1(r, -1), f1(r, -1), x1(samples, -1);
        const PackedScans in{sh.delivered, sh.cjcDelivered, seconds.data(), fractions.data(), readings.data(),
                             cjc.data()};
        LayOutScans(layout, in, {s1.data(), r}, {f1.data(), r}, {x1.data(), samples});

        // In place: what the library wrote at the start of each output, junk after it.
        std::vector<double> s2(r, -1), f2(r, -1), x2(samples, -1);
        for (std::int64_t i = 0; i < sh.delivered; ++i) s2[i] = seconds[i], f2[i] = fractions[i];
        for (std::int64_t k = 0; k < std::int64_t{sh.delivered} * c; ++k) x2[k] = readings[k];
        LayOutScansInPlace(layout, sh.delivered, sh.cjcDelivered, s2.data(), f2.data(), x2.data(), cjc.data());

        EXPECT_EQ(s2, s1);
        EXPECT_EQ(f2, f1);
        EXPECT_EQ(x2, x1);
    }
}

}  // namespace
}  // namespace kvx::test
