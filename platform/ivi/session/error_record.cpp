#include "error_record.hpp"

#include <cstring>

namespace kvx::ivi {

void ErrorRecord::set(ViStatus c, ViConstString text) {
    code = c;
    description = text ? text : "";
}

void ErrorRecord::clear() {
    code = VI_SUCCESS;
    description.clear();
}

ViStatus ErrorRecord::take(ViInt32 bufferSize, ViStatus* codeOut, ViChar* buffer) {
    if (codeOut) *codeOut = code;
    const std::size_t length = description.size();
    // Texts longer than a ViStatus can count are not produced here; the
    // clamp only keeps the arithmetic defined.
    const auto needed = static_cast<ViStatus>(length < 0x7FFFFFFE ? length + 1 : 0x7FFFFFFF);
    if (bufferSize == 0 || buffer == nullptr) return needed;
    ViStatus result = VI_SUCCESS;
    std::size_t copied = length;
    if (bufferSize > 0 && static_cast<std::size_t>(bufferSize) <= length) {
        copied = static_cast<std::size_t>(bufferSize) - 1;
        result = needed;
    }
    std::memcpy(buffer, description.data(), copied);
    buffer[copied] = '\0';
    clear();
    return result;
}

}  // namespace kvx::ivi
