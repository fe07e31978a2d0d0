#pragma once
// The scans as CSV, written as they arrive: comment lines ("# ...") saying
// what was measured, a header naming each column with its unit, then one row
// per scan with its start time (instrument seconds), optionally that time in
// ISO-8601 UTC, the seconds since the first scan, the channel readings and
// the CJC values when they are reported.

#include <ostream>
#include <string>
#include <vector>

#include "scan_data.h"

namespace kvxscan {

class CsvWriter {
public:
    CsvWriter(std::ostream& out, const std::string& readingUnit, const std::string& temperatureUnit, bool isoTime)
        : out_(out), readingUnit_(readingUnit), temperatureUnit_(temperatureUnit), isoTime_(isoTime) {}

    void Header(const ScanData& data, const std::vector<std::string>& comments);
    // Scan s of `data`, flushed so that a reader (or a crash) sees it at once.
    void Row(const ScanData& data, size_t s);

private:
    std::ostream& out_;
    std::string readingUnit_, temperatureUnit_;
    bool isoTime_;
};

// Seconds since 1970 (UTC) as "2026-12-14T22:43:25.123456Z".
std::string IsoTime(double seconds, double fraction);

}  // namespace kvxscan
