#include "acquisition.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace kvxscan {
namespace {

using Clock = std::chrono::steady_clock;

// How long one read may wait for its scan; a scan takes milliseconds.
constexpr ViInt32 kReadWaitSeconds = 2;

// Waits until `due` in short steps so that an interrupt is seen promptly;
// false when interrupted.
bool WaitUntil(Clock::time_point due, const std::atomic<bool>& stop) {
    while (!stop.load()) {
        auto now = Clock::now();
        if (now >= due) return true;
        std::this_thread::sleep_for(std::min<Clock::duration>(due - now, std::chrono::milliseconds(50)));
    }
    return false;
}

}  // namespace

void Acquisition::Configure() {
    ViSession vi = session_.vi();
    std::vector<ViInt32> channels(options_.channels.begin(), options_.channels.end());
    const auto n = static_cast<ViInt32>(channels.size());
    session_.Check(kvx_ConfigureChannels(vi, n, channels.data()), "configuring the scan list");
    session_.Check(kvx_ConfigureChannelsConversions(vi, n, channels.data(), options_.conversion),
                   "setting the conversion");
    if (options_.filterCode)
        session_.Check(kvx_ConfigureChannelsFilterFrequencies(vi, n, channels.data(), *options_.filterCode),
                       "setting the filter");
    session_.Check(kvx_ConfigureFIFOConfiguration(vi, options_.reportCjc ? VI_TRUE : VI_FALSE, VI_FALSE,
                                                  options_.fahrenheit ? KVX_VAL_TEMPERATURE_UNITS_FAHRENHEIT
                                                                      : KVX_VAL_TEMPERATURE_UNITS_CELSIUS,
                                                  VI_TRUE),
                   "configuring the data format");
    ViInt32 noDetections[1] = {KVX_VAL_DETECTION_RISE};
    ViBoolean noSources[1] = {VI_FALSE};
    session_.Check(kvx_ConfigureArmSources(vi, 0, noDetections, 0, noSources, 0, noDetections, 0, noSources, 0,
                                           noDetections, 0, noSources, VI_FALSE, VI_TRUE),
                   "configuring the arm layer");
    session_.Check(kvx_ConfigureTriggerSources(vi, 0, noDetections, 0, noSources, 0, noDetections, 0, noSources, 0,
                                               noDetections, 0, noSources, VI_FALSE, VI_TRUE),
                   "configuring the trigger layer");
}

bool Acquisition::Run(ScanData& data, const std::atomic<bool>& stop,
                      const std::function<void(size_t scans)>& progress) {
    ViSession vi = session_.vi();
    data.channels = options_.channels;
    data.cjcPerScan = options_.reportCjc ? 12 : 0;
    const auto width = static_cast<ViInt32>(data.Width());
    std::vector<double> seconds(1), fractions(1), samples(static_cast<size_t>(width));
    const auto interval = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options_.interval));
    const Clock::time_point start = Clock::now();
    for (long long i = 0; options_.continuous || i < options_.scans; ++i) {
        if (!WaitUntil(start + i * interval, stop)) break;
        session_.Check(kvx_MeasurementInitiate(vi), "starting a scan");
        ViInt32 nSec = 0, nFrac = 0, nSamples = 0, actual = 0, scans = 0;
        session_.Check(kvx_FetchEx(vi, kReadWaitSeconds, 1, 1, seconds.data(), &nSec, 1, fractions.data(), &nFrac,
                                   width, samples.data(), &nSamples, &actual, &scans),
                       "reading a scan");
        if (scans != 1)
            throw DriverError("reading a scan", 0,
                              "no scan arrived within " + std::to_string(kReadWaitSeconds) + " seconds");
        data.Append(seconds.data(), fractions.data(), samples.data(), 1);
        progress(data.Scans());
    }
    if (!stop.load()) return false;
    session_.Check(kvx_MeasurementAbort(vi), "stopping the acquisition");
    return true;
}

}  // namespace kvxscan
