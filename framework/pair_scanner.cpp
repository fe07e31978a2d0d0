#include "framework/pair_scanner.h"

namespace kvx {
namespace {
bool IsSeparator(char c) noexcept { return c == ',' || c == '='; }
}  // namespace

std::optional<PairMatch> PairScanner::Next() noexcept {
    const std::size_t n = text_.size();
    while (pos_ < n) {
        if (IsSeparator(text_[pos_])) {
            ++pos_;
            continue;
        }
        // A name run starting anywhere inside [start, end) ends at the same
        // separator, so a failed attempt can resume past that separator.
        const std::size_t start = pos_;
        std::size_t end = start;
        while (end < n && !IsSeparator(text_[end])) ++end;
        if (end + 1 < n && text_[end] == '=' && !IsSeparator(text_[end + 1])) {
            std::size_t valueEnd = end + 1;
            while (valueEnd < n && !IsSeparator(text_[valueEnd])) ++valueEnd;
            pos_ = valueEnd;
            return PairMatch{start, text_.substr(start, end - start), text_.substr(end + 1, valueEnd - end - 1)};
        }
        pos_ = end + 1;
    }
    return std::nullopt;
}

}  // namespace kvx
