#include "options.h"

#include <CLI/CLI.hpp>

#include <map>

#include "channel_list.h"

namespace kvxscan {
namespace {

// Conversions of the driver by the names a user types (case does not matter).
const std::map<std::string, int>& Conversions() {
    static const std::map<std::string, int> table = {{"volts", 0}, {"j", 1}, {"k", 2}, {"t", 3}, {"e", 4},
                                                     {"b", 5},     {"s", 6}, {"r", 7}, {"n", 8}};
    return table;
}

// Filter corner frequencies in hertz and the driver's codes for them.
const std::map<std::string, int>& Filters() {
    static const std::map<std::string, int> table = {{"4", 0},   {"15", 1},  {"40", 2},
                                                     {"100", 3}, {"500", 4}, {"1000", 5}};
    return table;
}

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

std::string ScanOptions::DriverOptions() const {
    if (!simulate) return optionString;
    return optionString.empty() ? "Simulate=true" : optionString + ",Simulate=true";
}

std::string ScanOptions::ReadingUnit() const { return Volts() ? "V" : TemperatureUnit(); }
std::string ScanOptions::TemperatureUnit() const { return fahrenheit ? "degF" : "degC"; }

int ParseCommandLine(int argc, char** argv, ScanOptions& out) {
    CLI::App app{
        "kvxscan: scans temperatures (or voltages) with a Kelvix scanner and reports them.\n"
        "Without --resource it uses the emulated instrument; --simulate uses the driver's own simulation.\n"
        "The instrument's timer starts a scan every interval; Ctrl-C stops and keeps what was read."};
    app.set_version_flag("--version", "kvxscan 1.0");
    std::string channels = "1-8", type = "K", units = "C", filter;

    app.add_option("-r,--resource", out.resource, "Instrument resource name or IVI logical name")
        ->capture_default_str();
    app.add_flag("--simulate", out.simulate, "Use the driver's simulation instead of an instrument");
    app.add_option("--option-string", out.optionString, "Option string for the driver (e.g. \"Cache=false\")");
    app.add_option("-c,--channels", channels, "Channels to scan, e.g. 1-8,12")->capture_default_str();
    app.add_option("-t,--type", type, "Conversion: thermocouple type K, J, T, E, N, R, S, B, or volts")
        ->capture_default_str()
        ->check(CLI::IsMember(Conversions(), CLI::ignore_case));
    app.add_option("-u,--units", units, "Temperature units: C or F")
        ->capture_default_str()
        ->check(CLI::IsMember({"C", "F"}, CLI::ignore_case));
    app.add_option("--filter", filter, "Input filter corner in Hz: 4, 15, 40, 100, 500 or 1000")
        ->check(CLI::IsMember(Filters()));
    app.add_flag("--cjc", out.reportCjc, "Also report the 12 cold-junction (CJC) temperatures of every scan");
    auto* scans = app.add_option("-n,--scans", out.scans, "Number of scans")
                      ->capture_default_str()
                      ->check(CLI::Range(1, 100000000));
    app.add_option("-i,--interval", out.interval, "Seconds from one scan start to the next")
        ->capture_default_str()
        ->check(CLI::Range(0.01, 4294.0));
    app.add_flag("--continuous", out.continuous, "Scan until interrupted (Ctrl-C)")->excludes(scans);
    app.add_option("--csv", out.csvPath, "Write every scan to this CSV file ('-': standard output)");
    app.add_option("--plot", out.plotPath, "Draw every channel over time into this SVG file");

    try {
        app.parse(argc, argv);
        out.channels = ParseChannelList(channels);
    } catch (const CLI::ParseError& e) {
        return app.exit(e);
    } catch (const std::invalid_argument& e) {
        std::fprintf(stderr, "kvxscan: --channels: %s\n", e.what());
        return 2;
    }
    out.typeName = type;
    out.conversion = Conversions().at(Lower(type));
    out.fahrenheit = Lower(units) == "f";
    if (!filter.empty()) out.filterCode = Filters().at(filter);
    return -1;
}

}  // namespace kvxscan
