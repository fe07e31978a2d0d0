/*
 * Turns typed channel text into a sorted list of distinct numbers, cutting it at commas and each
 * item at its first dash. Both ends of a range are checked against the channel limits before it is
 * expanded, so one item adds at most 51 entries. A bad part throws, and the caller gets no partial
 * list.
 */
#include "channel_list.h"

#include <algorithm>
#include <charconv>
#include <string>

namespace kvxscan {
namespace {

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

int Number(std::string_view item, std::string_view part) {
    part = Trim(part);
    int value = 0;
    auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
    // from_chars stops at the first character it cannot use, so the end is compared too: in
    // "1-2-3" the upper part "2-3" stops at its dash and is refused. A number too large for int
    // fails through ec.
    if (part.empty() || ec != std::errc() || end != part.data() + part.size())
        throw std::invalid_argument("'" + std::string(item) + "' is not a channel number or range");
    if (value < kFirstChannel || value > kLastChannel)
        throw std::invalid_argument("channel " + std::string(part) + " is outside " + std::to_string(kFirstChannel) +
                                    "-" + std::to_string(kLastChannel));
    return value;
}

}  // namespace

std::vector<int> ParseChannelList(std::string_view text) {
    std::vector<int> channels;
    while (true) {
        size_t comma = text.find(',');
        std::string_view item = Trim(text.substr(0, comma));
        // A trailing comma leaves empty text for one more round, so "1-8," ends here.
        if (item.empty()) throw std::invalid_argument("empty entry in the channel list");
        size_t dash = item.find('-');
        int first = Number(item, item.substr(0, dash));
        int last = dash == std::string_view::npos ? first : Number(item, item.substr(dash + 1));
        if (last < first) throw std::invalid_argument("range '" + std::string(item) + "' runs backwards");
        for (int ch = first; ch <= last; ++ch) channels.push_back(ch);
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    std::sort(channels.begin(), channels.end());
    channels.erase(std::unique(channels.begin(), channels.end()), channels.end());
    return channels;
}

}  // namespace kvxscan
