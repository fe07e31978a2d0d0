#pragma once
// Finds "name=value" pairs in option and DriverSetup texts: the successive,
// non-overlapping, leftmost-longest matches of [^,=]+=[^,=]+ . Text between
// matches is skipped. Linear in the input and allocation-free, so long or
// hostile inputs cost nothing beyond one pass.

#include <cstddef>
#include <optional>
#include <string_view>

namespace kvx {

struct PairMatch {
    std::size_t offset;      // start of the whole match in the scanned text
    std::string_view name;   // untrimmed, before the '='
    std::string_view value;  // untrimmed, after the '='
    std::size_t length() const noexcept { return name.size() + 1 + value.size(); }
};

class PairScanner {
public:
    explicit PairScanner(std::string_view text) noexcept : text_(text) {}
    // The next match, or nothing once the text holds no further match.
    std::optional<PairMatch> Next() noexcept;

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

}  // namespace kvx
