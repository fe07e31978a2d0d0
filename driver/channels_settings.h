#pragma once
// How per-channel settings travel between the client's values and the
// instrument library's: filter frequencies as hertz, conversions as their
// enumeration number, flags as 16-bit 0 or 1.

#include <cstdint>
#include <optional>

#include "Kelvix.h"
#include "kvxhw.h"

namespace kvx {

// Hertz sent for a filter setting; no value outside 0..5.
std::optional<double> FilterFrequencyHertz(std::int32_t setting) noexcept;
// The setting a library answer in hertz stands for; none when it fits none.
std::optional<KelvixFilterFrequencyEnum> FilterFrequencyOfHertz(double hertz) noexcept;
bool IsConversion(std::int32_t value) noexcept;
// Thermocouple or voltage input; any other library answer is an empty slot.
KelvixChannelTypeEnum ChannelTypeOfLibrary(std::int32_t type) noexcept;

inline ViBoolean LibraryFlag(VARIANT_BOOL value) noexcept { return value != VARIANT_FALSE ? VI_TRUE : VI_FALSE; }
inline VARIANT_BOOL ClientFlag(ViBoolean value) noexcept { return value != 0 ? VARIANT_TRUE : VARIANT_FALSE; }

}  // namespace kvx
