// What a continuous run keeps: the newest scans for the chart, elapsed times
// still counted from the first scan ever read, and statistics over every scan.
#include "scan_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "summary.h"

namespace kvxscan {
namespace {

TEST(ContinuousMemory, OldScansLeaveButTimesAndStatisticsCountThem) {
    ScanData data;
    data.channels = {3, 7};
    RunningSummary summary;
    size_t next = 0;
    // 25 reads of 4 scans; channel 3 reads the scan number, channel 7 an
    // open input on every tenth scan.
    for (int read = 0; read < 25; ++read) {
        std::vector<double> sec, frac, samples;
        for (int k = 0; k < 4; ++k) {
            const int n = read * 4 + k;
            sec.push_back(1000.0 + n / 2);
            frac.push_back(0.5 * (n % 2));
            samples.push_back(n);
            samples.push_back(n % 10 == 0 ? INFINITY : 20.0);
        }
        data.Append(sec.data(), frac.data(), samples.data(), 4);
        summary.Add(data, next);
        data.KeepLast(10);
        next = data.Scans();
    }
    EXPECT_EQ(data.Scans(), 10u);
    EXPECT_EQ(data.dropped, 90u);
    EXPECT_EQ(data.Scan(0)[0], 90.0) << "the newest scans are kept";
    EXPECT_DOUBLE_EQ(data.Elapsed(9), 49.5) << "scan 99 started 49.5 s after scan 0";

    std::vector<ChannelSummary> rows = summary.Rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].channel, 3);
    EXPECT_EQ(rows[0].scans, 100u);
    EXPECT_EQ(rows[0].count, 100u);
    EXPECT_EQ(rows[0].min, 0.0);
    EXPECT_EQ(rows[0].max, 99.0);
    EXPECT_DOUBLE_EQ(rows[0].mean, 49.5);
    EXPECT_EQ(rows[0].last, 99.0);
    EXPECT_EQ(rows[1].scans, 100u);
    EXPECT_EQ(rows[1].count, 90u) << "open inputs take no part";
    EXPECT_EQ(rows[1].mean, 20.0);
}

}  // namespace
}  // namespace kvxscan
