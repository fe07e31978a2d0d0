#pragma once
// The scans as CSV: a header naming each column with its unit, then one row
// per scan: its start time (instrument seconds), the seconds since the first
// scan, the channel readings and the CJC values when they were reported.

#include <ostream>
#include <string>

#include "scan_data.h"

namespace kvxscan {

void WriteCsv(std::ostream& out, const ScanData& data, const std::string& readingUnit,
              const std::string& temperatureUnit);

}  // namespace kvxscan
