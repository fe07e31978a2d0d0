// kvxscan: scans a set of channels with a Kelvix scanner through the
// driver's C interface, prints a summary per channel and writes the scans as
// CSV and as an SVG chart. Ctrl-C ends the acquisition and keeps what was read.
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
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

// Writes to a file, or to standard output for "-"; false (reported) when it cannot.
template <class Write>
bool WriteTo(const std::string& path, const char* what, Write write) {
    if (path == "-") {
        write(std::cout);
        std::cout.flush();
        return static_cast<bool>(std::cout);
    }
    std::ofstream file(path, std::ios::binary);
    if (file) write(file);
    file.close();
    if (file) return true;
    std::fprintf(stderr, "kvxscan: cannot write the %s to '%s'\n", what, path.c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    ScanOptions options;
    if (int exitStatus = ParseCommandLine(argc, argv, options); exitStatus >= 0) return exitStatus;
    CatchInterrupts();

    ScanData data;
    data.channels = options.channels;
    bool interrupted = false, failed = false;
    try {
        Session session(options.resource, options.DriverOptions());
        Acquisition acquisition(session, options);
        acquisition.Configure();
        ProgressLine progress(options.continuous ? 0 : static_cast<size_t>(options.scans), options.interval);
        try {
            interrupted = acquisition.Run(data, g_stop, [&](size_t scans) { progress.Update(scans); });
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
    if (!options.csvPath.empty())
        written &= WriteTo(options.csvPath, "CSV file", [&](std::ostream& out) {
            WriteCsv(out, data, options.ReadingUnit(), options.TemperatureUnit());
        });
    if (!options.plotPath.empty())
        written &= WriteTo(options.plotPath, "plot", [&](std::ostream& out) {
            WriteSvgPlot(out, data, options.ReadingUnit(), "kvxscan: " + conversion + " from " + options.resource);
        });
    if (interrupted) {
        std::fprintf(stderr, "kvxscan: interrupted; %zu scans kept\n", data.Scans());
        return 130;
    }
    return failed || !written ? 1 : 0;
}
