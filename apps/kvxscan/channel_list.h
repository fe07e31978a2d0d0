#pragma once
// Channel lists as a person types them: "1-8,12" means channels 1 to 8 and 12.

#include <stdexcept>
#include <string_view>
#include <vector>

namespace kvxscan {

// Channel numbers of the driver: 1 to 51 (the instrument decides which exist).
inline constexpr int kFirstChannel = 1;
inline constexpr int kLastChannel = 51;

// Comma-separated numbers and ranges "a-b" (a <= b), spaces allowed. The
// result is ascending without repeats, the order of every scan. Anything
// else throws std::invalid_argument with a message naming the bad part.
std::vector<int> ParseChannelList(std::string_view text);

}  // namespace kvxscan
