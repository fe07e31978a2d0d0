/*
 * Turns the command line into a filled ScanOptions, or into an exit status when the program should
 * end at once. ParseCommandLine lets CLI11 check the single values, then splits the channel
 * groups, junctions and open channels itself, and last tests how the options go together. A result
 * of -1 means go on; zero or more is the status to exit with, and the options may then be only
 * partly filled. The member functions derive units and texts from the conversions, so they give
 * useful answers only after the channel groups are parsed.
 */
#include "options.h"

#include <kvx.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>

#include "channel_list.h"

namespace kvxscan {
namespace {

// Conversions of the driver by the names a user types (case does not matter).
const std::map<std::string, int>& Conversions() {
    // Keys are lower case because lookups lower the user's text first. The codes go to the driver
    // unchanged, and the tests for volts here rely on its code being 0.
    static const std::map<std::string, int> table = {{"volts", 0}, {"j", 1}, {"k", 2}, {"t", 3}, {"e", 4},
                                                     {"b", 5},     {"s", 6}, {"r", 7}, {"n", 8}};
    return table;
}

// Filter corner frequencies in hertz and the driver's codes for them.
const std::map<std::string, int>& Filters() {
    // The codes reach the driver unchanged through filterCode. Keys are matched as text, so "15.0"
    // is not accepted for "15".
    static const std::map<std::string, int> table = {{"4", 0},   {"15", 1},  {"40", 2},
                                                     {"100", 3}, {"500", 4}, {"1000", 5}};
    return table;
}

std::string Lower(std::string s) {
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF, which a plain char can hold for non-ASCII input.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

std::string ScanOptions::DriverOptions() const {
    if (!simulate) return optionString;
    // The simulation setting is added after the user's own: "Cache=false" becomes
    // "Cache=false,Simulate=true".
    return optionString.empty() ? "Simulate=true" : optionString + ",Simulate=true";
}

bool ScanOptions::Volts() const {
    // all_of is true for an empty list, so the first test makes options without conversions count
    // as temperatures.
    return !conversions.empty() && std::all_of(conversions.begin(), conversions.end(), [](int c) { return c == 0; });
}

std::string ScanOptions::ConversionText() const {
    if (Volts()) return "volts";
    std::vector<int> seen;
    std::string names;
    for (int c : conversions) {
        // Each conversion is named once, in the order of its first channel: channels 1-8 as K and
        // 9-16 as J give "types K, J".
        if (std::find(seen.begin(), seen.end(), c) != seen.end()) continue;
        seen.push_back(c);
        // The table is keyed by name, so finding the name for a code takes a walk through it. The
        // first letter is enough, as a mix that includes volts is refused before a run.
        for (const auto& [name, code] : Conversions())
            if (code == c)
                names += (names.empty() ? "" : ", ") + std::string(1, static_cast<char>(std::toupper(name[0])));
    }
    return (seen.size() == 1 ? "type " : "types ") + names;
}

std::string ScanOptions::ReadingUnit() const { return Volts() ? "V" : TemperatureUnit(); }
std::string ScanOptions::TemperatureUnit() const { return fahrenheit ? "degF" : "degC"; }

namespace {

// The program's version and the revision of the driver library it runs on.
std::string VersionText() {
    // Starts empty, so the text below is still a valid string if the call writes nothing. No
    // session is open at this point, hence VI_NULL.
    ViChar revision[256] = "";
    kvx_GetAttributeViString(VI_NULL, "", KVX_ATTR_SPECIFIC_DRIVER_REVISION, sizeof revision, revision);
    return std::string("kvxscan " KVXSCAN_VERSION "\ndriver: ") + revision;
}

int UsageError(const std::string& message) {
    std::fprintf(stderr, "kvxscan: %s\nRun with --help for more information.\n", message.c_str());
    return kUsageError;
}

// Whether `path` can be written, found without leaving a new file behind.
std::string WriteProblem(const std::string& path) {
    if (path.empty() || path == "-") return {};
    // This must be asked before fopen, which creates a missing file; asked later, it would be true
    // for every writable path and the probe file would stay.
    const bool existed = std::filesystem::exists(path);
    // Append mode leaves the content of an existing file as it is, where "w" would empty it before
    // the run has even been accepted.
    std::FILE* f = std::fopen(path.c_str(), "a");
    if (f == nullptr) return std::strerror(errno);
    std::fclose(f);
    if (!existed) std::remove(path.c_str());
    return {};
}

// Every check of the command line that needs no instrument.
int CheckCombination(const ScanOptions& o, bool unitsGiven) {
    // ParseChannelList has already held the numbers to 1 to 51; this adds the upper limit of the
    // instrument's own inputs.
    for (int ch : o.channels)
        if (ch > kInstrumentChannels)
            return UsageError("--channels: the instrument's channels are 1 to " + std::to_string(kInstrumentChannels) +
                              "; " + std::to_string(ch) + " is not one of them");
    if (!o.csvPath.empty() && o.csvPath == o.plotPath)
        return UsageError(o.csvPath == "-" ? "--csv and --plot cannot both go to standard output"
                                           : "--csv and --plot name the same file '" + o.csvPath + "'");
    const auto volts = [](int c) { return c == 0; };
    // Volts() is true only when all conversions are volts, so this catches the mix: codes {0, 2}
    // are refused, while {0, 0} and {2, 1} pass.
    if (std::any_of(o.conversions.begin(), o.conversions.end(), volts) && !o.Volts())
        return UsageError("--channels: volts and thermocouple types cannot share a run (the readings share one unit)");
    // Whether the option was typed has to be passed in, because the default "C" looks the same as
    // a typed one.
    if (unitsGiven && o.Volts()) return UsageError("--units applies to temperatures, not to --type volts");
    if (o.isoTime && o.csvPath.empty()) return UsageError("--iso-time applies to the CSV; add --csv");
    const bool emulating = !o.emulatedModel.empty() || !o.junctions.empty() || !o.openChannels.empty();
    if (emulating && o.simulate) return UsageError("--emulate-* set up the emulated instrument; --simulate uses none");
    for (const auto& [ch, t] : o.junctions)
        if (ch > kInstrumentChannels)
            return UsageError("--emulate-junction: channel " + std::to_string(ch) + " is not an input");
    for (int ch : o.openChannels)
        if (ch > kInstrumentChannels)
            return UsageError("--emulate-open: channel " + std::to_string(ch) + " is not an input");
    // The paths are tried last, so a command line that fails an earlier check does not touch the
    // file system.
    for (const auto& [option, path] : {std::pair{"--csv", o.csvPath}, std::pair{"--plot", o.plotPath}})
        if (std::string problem = WriteProblem(path); !problem.empty())
            return UsageError(std::string(option) + ": cannot write '" + path + "': " + problem);
    return -1;
}

// --channels: items of channel numbers or ranges, each optionally with its
// own conversion ("1-8:K,9-16:J"); items without one take `type`. Fills
// the ascending channels and their conversions.
void ParseChannelGroups(const std::string& text, const std::string& type, ScanOptions& out) {
    // The map does two jobs: it finds a channel that is named twice, and it hands the channels
    // back in ascending order whatever order the groups came in.
    std::map<int, int> conversionOf;
    size_t begin = 0;
    // The test is <= so that a trailing comma gives one more, empty item, which ParseChannelList
    // refuses. Without one the loop ends: "1-3" has size 3, comma becomes 3 and begin becomes 4.
    while (begin <= text.size()) {
        const size_t comma = std::min(text.find(',', begin), text.size());
        const std::string item = text.substr(begin, comma - begin);
        const size_t colon = item.find(':');
        std::string itemType = colon == std::string::npos ? type : item.substr(colon + 1);
        itemType.erase(0, itemType.find_first_not_of(" \t"));
        // For blank text the search gives npos, and npos + 1 wraps to 0, so the string stays
        // empty. A bare "1-8:" therefore fails the lookup below instead of taking the default
        // type.
        itemType.erase(itemType.find_last_not_of(" \t") + 1);
        const auto conversion = Conversions().find(Lower(itemType));
        if (conversion == Conversions().end())
            throw std::invalid_argument("--channels: '" + itemType + "' in '" + item +
                                        "' is no conversion (K, J, T, E, N, R, S, B or volts)");
        for (int ch : ParseChannelList(item.substr(0, colon))) {
            // emplace leaves an existing entry alone and returns it, so overlaps with the same
            // type are harmless: "1-4:K,3-6:K" gives 1 to 6, while "1-4:K,3:J" is refused at
            // channel 3.
            auto [at, added] = conversionOf.emplace(ch, conversion->second);
            if (!added && at->second != conversion->second)
                throw std::invalid_argument("--channels: channel " + std::to_string(ch) + " is given two conversions");
        }
        begin = comma + 1;
    }
    out.channels.clear();
    out.conversions.clear();
    // Both lists are filled in step, so conversions[i] belongs to channels[i];
    // Acquisition::Configure pairs them by index.
    for (const auto& [ch, conversion] : conversionOf) {
        out.channels.push_back(ch);
        out.conversions.push_back(conversion);
    }
}

// "CH=DEGC", as --emulate-junction takes it.
std::pair<int, double> Junction(const std::string& text) {
    const size_t eq = text.find('=');
    const std::invalid_argument bad("--emulate-junction: '" + text + "' is not CHANNEL=DEGC");
    if (eq == std::string::npos) throw bad;
    const std::vector<int> channel = ParseChannelList(text.substr(0, eq));
    // A range or list is refused here, as "1-2=20" would name two channels for one temperature.
    if (channel.size() != 1) throw bad;
    try {
        size_t used = 0;
        const double t = std::stod(text.substr(eq + 1), &used);
        // stod accepts a number followed by other text, so the count of used characters must cover
        // everything after the sign: "3=25.5" uses 4 of 4 and passes, "3=25C" uses 2 of 3 and does
        // not.
        if (used == text.size() - eq - 1) return {channel[0], t};
    } catch (const std::exception&) {
    }
    // Reached both after trailing text and after an exception from stod, so empty, unreadable and
    // out-of-range numbers get the same message.
    throw bad;
}

}  // namespace

int ParseCommandLine(int argc, char** argv, ScanOptions& out) {
    CLI::App app{
        "kvxscan: scans temperatures (or voltages) with a Kelvix scanner and reports them.\n"
        "Without --resource it uses the emulated instrument; --simulate uses the driver's own simulation.\n"
        "The instrument's timer starts a scan every interval; Ctrl-C stops and keeps what was read."};
    // Given as a function, so the driver library is asked for its revision only when --version is
    // used.
    app.set_version_flag("--version", std::function<std::string()>(VersionText));
    std::string channels = "1-8", type = "K", units = "C", filter, openList;
    std::vector<std::string> junctions;

    app.add_option("-r,--resource", out.resource, "Instrument resource name or IVI logical name")
        ->capture_default_str();
    app.add_flag("--simulate", out.simulate, "Use the driver's simulation instead of an instrument");
    app.add_option("--option-string", out.optionString, "Option string for the driver (e.g. \"Cache=false\")");
    app.add_option("-c,--channels", channels,
                   "Channels to scan, e.g. 1-8,12; a group may name its own type: 1-8:K,9-16:J")
        ->capture_default_str();
    app.add_option("-t,--type", type, "Conversion: thermocouple type K, J, T, E, N, R, S, B, or volts")
        ->capture_default_str()
        ->check(CLI::IsMember(Conversions(), CLI::ignore_case));
    auto* unitsOption = app.add_option("-u,--units", units, "Temperature units: C or F")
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
    app.add_flag("--iso-time", out.isoTime, "Add each scan's start as an ISO-8601 UTC time to the CSV");
    app.add_option("--plot", out.plotPath, "Draw every channel over time into this SVG file");
    app.add_option("--emulate-model", out.emulatedModel, "Emulated instrument: its model (QM-1, QN-2, ...)");
    app.add_option("--emulate-junction", junctions,
                   "Emulated instrument: hold a channel's junction at a temperature, CHANNEL=DEGC (repeatable)");
    app.add_option("--emulate-open", openList, "Emulated instrument: open thermocouples on these channels, e.g. 3,7");

    try {
        app.parse(argc, argv);
        try {
            // This has to wait until the whole line is parsed, because --type may come after
            // --channels and still sets the type of groups without their own.
            ParseChannelGroups(channels, type, out);
        } catch (const std::invalid_argument& e) {
            const std::string what = e.what();
            // Messages from ParseChannelGroups already name the option and those from
            // ParseChannelList do not, so the prefix is added only where it is absent.
            throw std::invalid_argument(what.rfind("--channels", 0) == 0 ? what : "--channels: " + what);
        }
        for (const std::string& j : junctions) out.junctions.push_back(Junction(j));
        if (!openList.empty()) out.openChannels = ParseChannelList(openList);
    } catch (const CLI::ParseError& e) {
        // CLI11 reports help and version as exceptions with exit code 0. exit prints the text and
        // returns 0, which main takes as a reason to end, not to go on.
        if (e.get_exit_code() == 0) return app.exit(e);  // --help, --version
        return UsageError(e.what());
    } catch (const std::invalid_argument& e) {
        return UsageError(e.what());
    }
    // The check accepts either case but leaves the text as typed, so it is lowered before the
    // comparison.
    out.fahrenheit = Lower(units) == "f";
    // The option's check admits only keys of this table, so at() finds the entry. Without --filter
    // the code stays unset and Configure makes no filter call.
    if (!filter.empty()) out.filterCode = Filters().at(filter);
    return CheckCombination(out, unitsOption->count() > 0);
}

}  // namespace kvxscan
