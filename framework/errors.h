#pragma once
// Public face of the driver's error model: message identifiers and their
// table, the reporter interface with its typed operations, the Kelvix
// reporter, and the mapping of message codes to IVI-C statuses.

#include "framework/call_context.h"
#include "framework/error_reporter.h"
#include "framework/kelvix_error_reporter.h"
#include "framework/message_table.h"
