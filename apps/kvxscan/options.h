#pragma once
// What kvxscan is asked to do, from its command line.

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kvxscan {

struct ScanOptions {
    std::string resource = "TCPIP0::kelvix-emulated::INSTR";
    bool simulate = false;
    std::string optionString;
    std::vector<int> channels;     // ascending, from --channels
    std::vector<int> conversions;  // the driver's conversion code of each channel (2: type K)
    bool fahrenheit = false;
    std::optional<int> filterCode;  // the driver's filter code, when asked for
    bool reportCjc = false;
    int scans = 10;
    double interval = 1.0;  // seconds between scan starts
    bool continuous = false;
    std::string csvPath;   // empty: no CSV; "-": standard output
    std::string plotPath;  // empty: no plot
    bool isoTime = false;  // an ISO-8601 UTC time column in the CSV
    // Settings of the emulated instrument, made before the session opens.
    std::string emulatedModel;
    std::vector<std::pair<int, double>> junctions;  // channel, degC
    std::vector<int> openChannels;

    // Every channel reads volts (a run does not mix volts and temperatures).
    bool Volts() const;
    // "type K", "types K, J", "volts": what the channels read, for messages.
    std::string ConversionText() const;
    // The option string handed to the driver: --option-string plus Simulate.
    std::string DriverOptions() const;
    // Unit labels of the readings and of the CJC values.
    std::string ReadingUnit() const;
    std::string TemperatureUnit() const;
};

// The instrument's input channels are 1 to 48 (the driver numbers 51).
inline constexpr int kInstrumentChannels = 48;

// Exit status of a usage error.
inline constexpr int kUsageError = 2;

// Fills `out` from the command line. Returns -1 to go on, or the exit status
// when the program should end now (help or version shown: 0; a usage error,
// found before the instrument is touched: the message, starting "kvxscan:",
// has been printed and the status is kUsageError).
int ParseCommandLine(int argc, char** argv, ScanOptions& out);

}  // namespace kvxscan
