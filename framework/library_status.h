#pragma once
// Turns a status of the instrument library into the driver's result: success
// stays 0, the library's "not supported" warnings become the driver's warning
// codes without error information, its allocation failure becomes the
// driver's out-of-memory message, and any other status is reported as a
// wrapped-driver error carrying the library's own text.

#include <kvxcom/kvxcom.h>

#include "framework/error_reporter.h"
#include "kvxhw.h"

namespace kvx {

HRESULT ConvertLibraryStatus(ViStatus status, ViSession handle, IErrorReporter& reporter) noexcept;

}  // namespace kvx
