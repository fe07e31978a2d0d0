#include "ivic/message_of_text.h"

#include "framework/message_table.h"

namespace kvx::ivic {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

// Template white space at the end (the CR LF of the resource) is not part of
// a description.
std::string_view Trimmed(std::string_view templ) noexcept {
    while (!templ.empty() && (templ.back() == '\r' || templ.back() == '\n' || templ.back() == ' '))
        templ.remove_suffix(1);
    return templ;
}

bool IsInsert(std::string_view templ) noexcept {
    return templ.size() >= 2 && templ[0] == '%' && templ[1] >= '1' && templ[1] <= '3';
}

// %1 to %3 stand for any text, "%%" for a single "%". An insert may hold a
// line break (a library's own text can), so it is tried at every length.
bool Matches(std::string_view templ, std::string_view text) noexcept {
    while (!templ.empty()) {
        if (IsInsert(templ)) {
            const std::string_view rest = templ.substr(2);
            for (std::size_t n = 0; n <= text.size(); ++n)
                if (Matches(rest, text.substr(n))) return true;
            return false;
        }
        const std::size_t literal = templ.starts_with("%%") ? 2 : 1;
        if (text.empty() || text.front() != templ.front()) return false;
        templ.remove_prefix(literal);
        text.remove_prefix(1);
    }
    return text.empty() || text.starts_with(kLineEnd);
}

}  // namespace

std::optional<ViStatus> StatusOfDescription(std::string_view description) noexcept {
    for (const MessageDescriptor& m : KelvixMessages())
        if (m.id != static_cast<int>(MessageId::Success) && Matches(Trimmed(m.text), description))
            return m.ivicStatus;
    return std::nullopt;
}

}  // namespace kvx::ivic
