#include "acquisition.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

namespace kvxscan {
namespace {

using Clock = std::chrono::steady_clock;

// Scans taken out of the FIFO by one read at most.
constexpr long long kScansPerRead = 1000;

// How long the program waits past a scan's due time before it calls the
// acquisition stalled.
double StallSeconds(double interval) { return std::max(2.0, 3 * interval); }

}  // namespace

void Acquisition::Configure() {
    ViSession vi = session_.vi();
    std::vector<ViInt32> channels(options_.channels.begin(), options_.channels.end());
    const auto n = static_cast<ViInt32>(channels.size());
    session_.Check(kvx_ConfigureChannels(vi, n, channels.data()), "configuring the scan list");
    // One call per conversion, for the channels that take it.
    for (size_t i = 0; i < options_.conversions.size(); ++i) {
        const int conversion = options_.conversions[i];
        if (std::find(options_.conversions.begin(), options_.conversions.begin() + static_cast<std::ptrdiff_t>(i),
                      conversion) != options_.conversions.begin() + static_cast<std::ptrdiff_t>(i))
            continue;  // done with an earlier channel of the same conversion
        std::vector<ViInt32> group;
        for (size_t k = 0; k < channels.size(); ++k)
            if (options_.conversions[k] == conversion) group.push_back(channels[k]);
        session_.Check(
            kvx_ConfigureChannelsConversions(vi, static_cast<ViInt32>(group.size()), group.data(), conversion),
            "setting the conversion");
    }
    if (options_.filterCode)
        session_.Check(kvx_ConfigureChannelsFilterFrequencies(vi, n, channels.data(), *options_.filterCode),
                       "setting the filter");
    session_.Check(
        kvx_ConfigureFIFOConfiguration(
            vi, options_.reportCjc ? VI_TRUE : VI_FALSE, VI_FALSE,
            options_.fahrenheit ? KVX_VAL_TEMPERATURE_UNITS_FAHRENHEIT : KVX_VAL_TEMPERATURE_UNITS_CELSIUS, VI_TRUE),
        "configuring the data format");
    ViInt32 noDetections[1] = {KVX_VAL_DETECTION_RISE};
    ViBoolean noSources[1] = {VI_FALSE};
    session_.Check(kvx_ConfigureArmSources(vi, 0, noDetections, 0, noSources, 0, noDetections, 0, noSources, 0,
                                           noDetections, 0, noSources, VI_FALSE, VI_TRUE),
                   "configuring the arm layer");
    // The timer is the trigger layer's only source: with it on and
    // immediate off, one scan starts at every tick.
    session_.Check(kvx_ConfigureTriggerSources(vi, 0, noDetections, 0, noSources, 0, noDetections, 0, noSources, 0,
                                               noDetections, 0, noSources, VI_TRUE, VI_FALSE),
                   "configuring the trigger layer");
    session_.Check(kvx_SetAttributeViReal64(vi, "", KVX_ATTR_TRIGGER_TIMER_INTERVAL, options_.interval),
                   "setting the scan interval");
    session_.Check(
        kvx_SetAttributeViBoolean(vi, "", KVX_ATTR_TRIGGER_INFINITE, options_.continuous ? VI_TRUE : VI_FALSE),
        "setting continuous scanning");
    if (!options_.continuous)
        session_.Check(
            kvx_SetAttributeViInt32(vi, "", KVX_ATTR_LXISYNC_TRIGGER_COUNT, static_cast<ViInt32>(options_.scans)),
            "setting the number of scans");
}

bool Acquisition::Run(ScanData& data, const std::atomic<bool>& stop,
                      const std::function<void(size_t scans)>& progress) {
    ViSession vi = session_.vi();
    data.channels = options_.channels;
    data.cjcPerScan = options_.reportCjc ? 12 : 0;
    const auto width = static_cast<long long>(data.Width());
    std::vector<double> seconds(kScansPerRead), fractions(kScansPerRead),
        samples(static_cast<size_t>(kScansPerRead * width));
    const auto interval = std::chrono::duration<double>(options_.interval);

    session_.Check(kvx_MeasurementInitiate(vi), "starting the acquisition");
    const Clock::time_point start = Clock::now();
    Clock::time_point lastScan = start;
    long long got = 0;
    while (!stop.load() && (options_.continuous || got < options_.scans)) {
        // The scans due by now on the host's clock: the instrument has them
        // or is about to. The driver's simulation answers any request at
        // once with scans of its own numbering, so there the program reads
        // one scan at each due time.
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        long long due = static_cast<long long>(std::floor(elapsed / options_.interval)) + 1;
        if (!options_.continuous) due = std::min<long long>(due, options_.scans);
        const long long wanted = std::min(due - got, options_.simulate ? 1 : kScansPerRead);
        if (wanted > 0) {
            ViInt32 nSec = 0, nFrac = 0, nSamples = 0, actual = 0, scans = 0;
            session_.Check(
                kvx_FetchEx(vi, 0, static_cast<ViInt32>(wanted), static_cast<ViInt32>(wanted), seconds.data(), &nSec,
                            static_cast<ViInt32>(wanted), fractions.data(), &nFrac,
                            static_cast<ViInt32>(wanted * width), samples.data(), &nSamples, &actual, &scans),
                "reading scans");
            if (scans > 0) {
                data.Append(seconds.data(), fractions.data(), samples.data(), static_cast<size_t>(scans));
                got += scans;
                lastScan = Clock::now();
                progress(data.Scans());
                if (scans == wanted) continue;  // more may be waiting
            }
            const double late = std::chrono::duration<double>(Clock::now() - lastScan).count();
            if (late > options_.interval + StallSeconds(options_.interval))
                throw DriverError("reading scans", 0,
                                  "no scan arrived for " + std::to_string(static_cast<int>(late)) +
                                      " seconds; the acquisition has stalled");
        }
        // Until the next scan is due, in short steps so that an interrupt is seen promptly.
        const Clock::time_point next = start + std::chrono::duration_cast<Clock::duration>((got + 1) * interval);
        const Clock::time_point now = Clock::now();
        std::this_thread::sleep_for(
            std::clamp<Clock::duration>(next - now, std::chrono::milliseconds(1), std::chrono::milliseconds(50)));
    }
    if (!stop.load()) return false;
    session_.Check(kvx_MeasurementAbort(vi), "stopping the acquisition");
    return true;
}

}  // namespace kvxscan
