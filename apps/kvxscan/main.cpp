// kvxscan: scans a set of channels with a Kelvix scanner through the
// driver's C interface, prints a summary per channel and writes the scans as
// CSV and as an SVG chart. Ctrl-C ends the acquisition and keeps what was read.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "acquisition.h"
#include "csv_writer.h"
#include "options.h"
#include "progress.h"
#include "session.h"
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

// The CSV stream failed while scans were written: the cause, from errno.
class OutputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Settings of the emulated instrument asked for on the command line; a
// usage error (reported) when it cannot take them.
bool SetUpEmulator(const ScanOptions& o) {
    std::vector<std::pair<std::string, std::string>> settings;
    if (!o.emulatedModel.empty()) settings.emplace_back("model", o.emulatedModel);
    for (const auto& [ch, t] : o.junctions)
        settings.emplace_back("temperature." + std::to_string(ch - 1), std::to_string(t));
    for (int ch : o.openChannels) settings.emplace_back("open." + std::to_string(ch - 1), "1");
    for (const auto& [key, value] : settings) {
        if (std::string problem = SetEmulatorProperty(o.resource, key, value); !problem.empty()) {
            std::fprintf(stderr, "kvxscan: --emulate-*: %s\n", problem.c_str());
            return false;
        }
    }
    return true;
}

// Scans kept for the chart of a continuous run; older ones leave memory
// (the statistics keep counting them).
constexpr size_t kContinuousChartScans = 10000;

}  // namespace

int main(int argc, char** argv) {
    ScanOptions options;
    if (int exitStatus = ParseCommandLine(argc, argv, options); exitStatus >= 0) return exitStatus;
    if (!SetUpEmulator(options)) return kUsageError;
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
            std::fprintf(stderr, "kvxscan: cannot write the CSV file '%s': %s\n", options.csvPath.c_str(),
                         std::strerror(errno));
            return kUsageError;
        }
        csvStream = &csvFile;
    }
    const bool emulated = !options.simulate && InstrumentLibraryIsEmulated();
    if (emulated)
        std::fprintf(stderr, "kvxscan: EMULATED instrument: no hardware is measured, the readings are computed\n");

    bool interrupted = false, failed = false;
    Provenance provenance;
    RunningSummary summary;
    size_t rowsWritten = 0;
    try {
        Session session(options.resource, options.DriverOptions());
        provenance = Describe(session, options.simulate);
        std::optional<CsvWriter> csv;
        if (csvStream != nullptr) {
            csv.emplace(*csvStream, options.ReadingUnit(), options.TemperatureUnit(), options.isoTime);
            csv->Header(data, {"kvxscan " KVXSCAN_VERSION " scan of " + options.resource,
                               "instrument: " + provenance.Instrument(), "readings: " + provenance.Source(),
                               "driver: kvx " + provenance.driverRevision});
            if (!*csvStream) throw OutputError(std::strerror(errno));
        }
        Acquisition acquisition(session, options);
        acquisition.Configure();
        ProgressLine progress(options.continuous ? 0 : static_cast<size_t>(options.scans), options.interval,
                              options.csvPath == "-");
        try {
            size_t next = 0;  // the first scan of `data` not yet counted and written
            interrupted = acquisition.Run(data, g_stop, [&](size_t) {
                summary.Add(data, next);
                for (; csv && next < data.Scans(); ++next) {
                    csv->Row(data, next);
                    if (!*csvStream) throw OutputError(std::strerror(errno));
                    ++rowsWritten;
                }
                next = data.Scans();
                progress.Update(data.dropped + data.Scans());
                if (options.continuous) {
                    data.KeepLast(kContinuousChartScans);
                    next = data.Scans();
                }
            });
        } catch (...) {
            progress.Finish();
            throw;
        }
        progress.Finish();
    } catch (const DriverError& e) {
        ReportDriverError(e);
        failed = true;
    } catch (const OutputError& e) {
        std::fprintf(stderr, "kvxscan: writing the CSV file '%s' failed: %s; the run stopped, %zu scans were written\n",
                     options.csvPath.c_str(), e.what(), rowsWritten);
        failed = true;
    }

    // What was read is kept, also after an interrupt or a failure.
    std::FILE* report = options.csvPath == "-" ? stderr : stdout;
    std::string conversion = options.ConversionText();
    const size_t scansRead = data.dropped + data.Scans();
    if (scansRead > 0 || !failed) {
        std::fprintf(report, "%zu scan%s of %zu channel%s (%s, %s) from %s%s\n", scansRead, scansRead == 1 ? "" : "s",
                     data.channels.size(), data.channels.size() == 1 ? "" : "s", conversion.c_str(),
                     options.ReadingUnit().c_str(), options.resource.c_str(), options.simulate ? " (simulated)" : "");
        if (!provenance.model.empty())
            std::fprintf(report, "instrument: %s\nreadings: %s\ndriver: kvx %s\n", provenance.Instrument().c_str(),
                         provenance.Source().c_str(), provenance.driverRevision.c_str());
        PrintSummary(report, scansRead > 0 ? summary.Rows() : Summarize(data), options.ReadingUnit());
        std::fflush(report);
    }
    bool written = true;
    if (csvStream != nullptr && !failed && !*csvStream) {
        std::fprintf(stderr, "kvxscan: writing the CSV file '%s' failed\n", options.csvPath.c_str());
        written = false;
    }
    std::string title = "kvxscan: " + conversion + " from " + options.resource;
    if (provenance.emulated || provenance.simulated) title += provenance.simulated ? " (SIMULATED)" : " (EMULATED)";
    if (!options.plotPath.empty()) written &= WritePlot(options.plotPath, data, options.ReadingUnit(), title);
    if (interrupted) {
        std::fprintf(stderr, "kvxscan: interrupted; %zu scans kept\n", scansRead);
        // A continuous run ends with Ctrl-C; that is its normal end.
        return options.continuous ? (failed || !written ? 1 : 0) : 130;
    }
    return failed || !written ? 1 : 0;
}
