#pragma once
// The HRESULT of a driver message, for the tests of the COM side. The type
// library names only the driver-specific codes (E_KELVIX_*); the others are
// the message table's, whose values the framework's own tests pin down.

#include <kvxcom/kvxcom.h>

#include "framework/message_table.h"

namespace kvx::test {

inline HRESULT MessageHresult(MessageId id) { return static_cast<HRESULT>(KelvixMessageCode(static_cast<int>(id))); }

}  // namespace kvx::test
