#pragma once
// The scans as CSV, written as they arrive: a header naming each column with
// its unit, then one row per scan with its start time (instrument seconds),
// the seconds since the first scan, the channel readings and the CJC values
// when they are reported.

#include <ostream>
#include <string>

#include "scan_data.h"

namespace kvxscan {

class CsvWriter {
public:
    CsvWriter(std::ostream& out, const std::string& readingUnit, const std::string& temperatureUnit)
        : out_(out), readingUnit_(readingUnit), temperatureUnit_(temperatureUnit) {}

    void Header(const ScanData& data);
    // Scan s of `data`, flushed so that a reader (or a crash) sees it at once.
    void Row(const ScanData& data, size_t s);

private:
    std::ostream& out_;
    std::string readingUnit_, temperatureUnit_;
};

}  // namespace kvxscan
