#include "driver/channels_settings.h"

#include <cmath>

namespace kvx {
namespace {

constexpr double kFilterHertz[] = {4.0, 15.0, 40.0, 100.0, 500.0, 1000.0};
constexpr int kFilterCount = sizeof kFilterHertz / sizeof kFilterHertz[0];
// The instrument reports the frequency it really applies, which may sit a
// little off the nominal one.
constexpr double kFilterTolerance = 0.1;
// Above this, and at zero or below, the filter is bypassed: the 1 kHz setting.
constexpr double kBypassAbove = 600.0;

}  // namespace

std::optional<double> FilterFrequencyHertz(std::int32_t setting) noexcept {
    if (setting < 0 || setting >= kFilterCount) return std::nullopt;
    return kFilterHertz[setting];
}

std::optional<KelvixFilterFrequencyEnum> FilterFrequencyOfHertz(double hertz) noexcept {
    for (int k = 0; k < kFilterCount - 1; ++k) {
        if (std::fabs(hertz - kFilterHertz[k]) < kFilterTolerance) return static_cast<KelvixFilterFrequencyEnum>(k);
    }
    if (hertz > kBypassAbove || hertz <= 0.0) return KelvixFilterFrequency1kHz;
    return std::nullopt;
}

bool IsConversion(std::int32_t value) noexcept {
    return value >= KelvixEuConversionVoltage && value <= KelvixEuConversionUser1;
}

KelvixChannelTypeEnum ChannelTypeOfLibrary(std::int32_t type) noexcept {
    switch (type) {
        case KVXHW_CHANNEL_TYPE_TC: return KelvixChannelTypeTC;
        case KVXHW_CHANNEL_TYPE_VOLTAGE: return KelvixChannelTypeVoltage;
        default: return KelvixChannelTypeNone;
    }
}

}  // namespace kvx
