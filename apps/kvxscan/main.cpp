// kvxscan: scans a set of channels with a Kelvix scanner through the
// driver's C interface, prints a summary per channel and writes the scans as
// CSV and as an SVG chart. Ctrl-C ends the acquisition and keeps what was read.
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>

#include "acquisition.h"
#include "csv_writer.h"
#include "options.h"
#include "progress.h"
#include "summary.h"
#include "svg_plot.h"

namespace {

using namespace kvxscan;

std::atomic<bool> g_stop{false};

extern "C" void OnInterrupt(int) { g_stop.store(true); }

void CatchInterrupts() {
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

void ReportDriverError(const DriverError& e) {
    std::string text = e.description();
    for (size_t p; (p = text.find('\r')) != std::string::npos;) text.erase(p, 1);
    if (e.status() != 0)
        std::fprintf(stderr, "kvxscan: %s failed with status 0x%08X:\n  %s\n", e.what(),
                     static_cast<unsigned>(e.status()), text.c_str());
    else
        std::fprintf(stderr, "kvxscan: %s failed: %s\n", e.what(), text.c_str());
}

// The plot goes to a file, or to standard output for "-"; false (reported) when it cannot.
bool WritePlot(const std::string& path, const ScanData& data, const std::string& unit, const std::string& title) {
    if (path == "-") {
        WriteSvgPlot(std::cout, data, unit, title);
        return static_cast<bool>(std::cout.flush());
    }
    std::ofstream file(path, std::ios::binary);
    if (file) WriteSvgPlot(file, data, unit, title);
    file.close();
    if (file) return true;
    std::fprintf(stderr, "kvxscan: cannot write the plot to '%s'\n", path.c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    ScanOptions options;
    if (int exitStatus = ParseCommandLine(argc, argv, options); exitStatus >= 0) return exitStatus;
    CatchInterrupts();

    ScanData data;
    data.channels = options.channels;
    data.cjcPerScan = options.reportCjc ? 12 : 0;

    // The CSV file is opened first, so that a path that cannot be written
    // fails before the instrument is touched; rows follow the scans.
    std::ofstream csvFile;
    std::ostream* csvStream = nullptr;
    if (options.csvPath == "-") {
        csvStream = &std::cout;
    } else if (!options.csvPath.empty()) {
        csvFile.open(options.csvPath, std::ios::binary);
        if (!csvFile) {
            std::fprintf(stderr, "kvxscan: cannot write the CSV file '%s'\n", options.csvPath.c_str());
            return 1;
        }
        csvStream = &csvFile;
    }
    std::optional<CsvWriter> csv;
    if (csvStream != nullptr) {
        csv.emplace(*csvStream, options.ReadingUnit(), options.TemperatureUnit());
        csv->Header(data);
    }

    bool interrupted = false, failed = false;
    try {
        Session session(options.resource, options.DriverOptions());
        Acquisition acquisition(session, options);
        acquisition.Configure();
        ProgressLine progress(options.continuous ? 0 : static_cast<size_t>(options.scans), options.interval);
        try {
            size_t written = 0;  // scans already in the CSV; one read may bring several
            interrupted = acquisition.Run(data, g_stop, [&](size_t scans) {
                for (; csv && written < scans; ++written) csv->Row(data, written);
                progress.Update(scans);
            });
        } catch (...) {
            progress.Finish();
            throw;
        }
        progress.Finish();
    } catch (const DriverError& e) {
        ReportDriverError(e);
        failed = true;
    }

    // What was read is kept, also after an interrupt or a failure.
    std::FILE* report = options.csvPath == "-" ? stderr : stdout;
    std::string conversion = options.Volts() ? "volts" : "type " + options.typeName;
    if (data.Scans() > 0 || !failed) {
        std::fprintf(report, "%zu scan%s of %zu channel%s (%s, %s) from %s%s\n", data.Scans(),
                     data.Scans() == 1 ? "" : "s", data.channels.size(), data.channels.size() == 1 ? "" : "s",
                     conversion.c_str(), options.ReadingUnit().c_str(), options.resource.c_str(),
                     options.simulate ? " (simulated)" : "");
        PrintSummary(report, Summarize(data), options.ReadingUnit());
        std::fflush(report);
    }
    bool written = true;
    if (csvStream != nullptr && !*csvStream) {
        std::fprintf(stderr, "kvxscan: writing the CSV file '%s' failed\n", options.csvPath.c_str());
        written = false;
    }
    if (!options.plotPath.empty())
        written &= WritePlot(options.plotPath, data, options.ReadingUnit(),
                             "kvxscan: " + conversion + " from " + options.resource);
    if (interrupted) {
        std::fprintf(stderr, "kvxscan: interrupted; %zu scans kept\n", data.Scans());
        return 130;
    }
    return failed || !written ? 1 : 0;
}
