#pragma once
// A line chart of every channel over time as a plain SVG document: axes with
// ticks and units, one coloured line per channel and a legend. Overloads and
// open inputs leave gaps. Without a time span (a single scan, or simulated
// scans that all carry one start time) the horizontal axis counts scans.

#include <ostream>
#include <string>

#include "scan_data.h"

namespace kvxscan {

void WriteSvgPlot(std::ostream& out, const ScanData& data, const std::string& unit, const std::string& title);

}  // namespace kvxscan
