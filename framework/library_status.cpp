/*
 * Sorts a library status by early returns, so the library is asked for its text only when no
 * earlier case applies.
 */
#include "framework/library_status.h"

#include <cstring>

#include <cstdio>

namespace kvx {

HRESULT ConvertLibraryStatus(ViStatus status, ViSession handle, IErrorReporter& reporter) noexcept {
    if (status == KVXHW_SUCCESS) return S_OK;
    if (status >= KVXHW_WARN_ID_QUERY_NOT_SUPPORTED && status <= KVXHW_WARN_REVISION_QUERY_NOT_SUPPORTED) {
        // The offset within the warning range selects the message: the first warning gives 37, the
        // next 38. Both ranges must therefore keep the same order and length.
        const MessageDescriptor* warning = FindKelvixMessage(
            static_cast<int>(MessageId::IdQueryNotSupported) + (status - KVXHW_WARN_ID_QUERY_NOT_SUPPORTED));
        return warning->hresult;
    }
    if (status == KVXHW_ERROR_ALLOC) return reporter.OutOfMemory();

    // One byte more than the library is told about, so the text always ends.
    ViChar text[KVXHW_TEXT_BUFFER_SIZE + 1];
    std::memset(text, 0, sizeof text);
    kvxhw_error_message(handle, status, text);
    char number[16];
    // The longest value, -2147483648, needs 12 bytes with its terminator.
    std::snprintf(number, sizeof number, "%d", static_cast<int>(status));
    return reporter.Report(MessageId::WrappedDriverError, {number, std::string_view(text)});
}

}  // namespace kvx
