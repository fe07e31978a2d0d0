/*
 * Turns the library's status codes into texts from one constant table. Lookups walk the table row
 * by row, and a code without a row gets a generated text that gives its number in hexadecimal. The
 * same table is handed out whole to callers that list the statuses, so a new row reaches single
 * lookups and listings at once. Nothing in it changes at run time, so the calls need no particular
 * order.
 */
#include "status_texts.h"

#include <cstdio>

namespace kvx::emu {
namespace {

// The ranges quoted in the texts, such as channels 0 to 47, are plain literals: when a limit
// changes elsewhere, its text has to be changed here by hand. Rows need no sorting, because the
// lookup compares them one after another.
constexpr StatusEntry kStatuses[] = {
    {KVXHW_SUCCESS, "Success."},
    {KVXHW_WARN_ID_QUERY_NOT_SUPPORTED, "Identification query not supported by this instrument."},
    {KVXHW_WARN_RESET_NOT_SUPPORTED, "Reset not supported by this instrument."},
    {KVXHW_WARN_SELF_TEST_NOT_SUPPORTED, "Self test not supported by this instrument model."},
    {KVXHW_WARN_ERROR_QUERY_NOT_SUPPORTED, "Error query not supported by this instrument."},
    {KVXHW_WARN_REVISION_QUERY_NOT_SUPPORTED, "Revision query not supported by this instrument."},
    {KVXHW_ERROR_INVALID_SESSION, "Invalid session handle."},
    {KVXHW_ERROR_RESOURCE_NOT_FOUND, "Resource not found: expected TCPIP[board]::host[::device]::INSTR."},
    {KVXHW_ERROR_NULL_POINTER, "Null pointer argument."},
    {KVXHW_ERROR_INVALID_CHANNEL, "Channel index out of range: the instrument has channels 0 to 47."},
    {KVXHW_ERROR_INVALID_COUNT, "Count out of range."},
    {KVXHW_ERROR_BUFFER_TOO_SMALL, "Buffer too small for the result."},
    {KVXHW_ERROR_INVALID_CONVERSION, "Invalid conversion: expected 0 to 10."},
    {KVXHW_ERROR_CONVERSION_NOT_SUPPORTED, "Thermocouple conversion requested on a voltage channel."},
    {KVXHW_ERROR_INVALID_FILTER, "Invalid filter frequency: expected 4, 15, 40, 100, 500 or 1000 Hz."},
    {KVXHW_ERROR_INVALID_LIMITS, "Invalid limits: lower limit above upper limit, or not a number."},
    {KVXHW_ERROR_RANGE_NOT_SUPPORTED, "Range can only be set on voltage channels."},
    {KVXHW_ERROR_INVALID_RANGE, "Invalid range: expected more than 0 V and at most 10 V."},
    {KVXHW_ERROR_INVALID_VALUE, "Parameter value out of range."},
    {KVXHW_ERROR_SCANLIST_EMPTY, "Scan list empty: at least one channel is required."},
    {KVXHW_ERROR_SCANLIST_DUPLICATE, "Scan list names a channel more than once."},
    {KVXHW_ERROR_SCANLIST_KNOWN_BAD, "Scan list names a channel marked known bad."},
    {KVXHW_ERROR_ACQUISITION_ACTIVE, "Not allowed while an acquisition is in progress."},
    {KVXHW_ERROR_INVALID_POLYNOMIAL, "Invalid user conversion: expected conversion 9 or 10 and 13 coefficients each."},
    {KVXHW_ERROR_ARM_COUNT, "Arm count out of range: expected 1 to 2147483647."},
    {KVXHW_ERROR_INVALID_MASK, "Line mask out of range: only bits 0 to 7 are lines."},
    {KVXHW_ERROR_INVALID_LINE, "Line number out of range: expected 0 to 7."},
    {KVXHW_ERROR_INVALID_LAN, "LAN event number out of range: expected 0 to 7."},
    {KVXHW_ERROR_EVENT_ID_TOO_LONG, "LAN event identifier longer than 16 characters."},
    {KVXHW_ERROR_FILTER_TOO_LONG, "LAN event filter longer than 511 characters."},
    {KVXHW_ERROR_INVALID_ALARM,
     "Alarm out of range: time 0 to 4294967295 s, fraction 0 to below 1, period 0 to 4294 s, repeat count 0 or more."},
    {KVXHW_ERROR_INVALID_OVERFLOW_MODE, "Event log overflow mode out of range: expected 0 (overwrite) or 1 (ignore)."},
    {KVXHW_ERROR_LOCKED, "Instrument locked by another session."},
    {KVXHW_ERROR_NOT_LOCK_OWNER, "Instrument not locked by this session."},
    {KVXHW_ERROR_INVALID_DOMAIN, "LXI domain out of range: expected 0 to 255."},
    {KVXHW_ERROR_NOT_SUPPORTED, "Not supported by this instrument model."},
    {KVXHW_ERROR_INVALID_SHIELD_GND, "Shield ground configuration out of range: expected 0, 1 or 2."},
    {KVXHW_ERROR_INVALID_TIMEOUT, "Communication timeout out of range: expected 1 to 3600000 ms."},
    {KVXHW_ERROR_SELFCAL_RUNNING, "Self-calibration in progress."},
    {KVXHW_ERROR_NO_STORED_CAL, "No stored self-calibration data."},
    {KVXHW_ERROR_NO_CAL_DATA, "No current self-calibration data."},
    {KVXHW_ERROR_INVALID_CAL_FILE, "Calibration file type out of range: expected 0, 1 or 2."},
    {KVXHW_ERROR_SELF_TEST_RUNNING, "Self test in progress."},
    {KVXHW_ERROR_UNKNOWN_PROPERTY, "Unknown emulator property."},
    {KVXHW_ERROR_INVALID_PROPERTY_VALUE, "Invalid value for the emulator property."},
    {KVXHW_ERROR_UNKNOWN_FUNCTION, "Unknown library function name."},
    {KVXHW_ERROR_CLOCK_NOT_VIRTUAL, "The instrument clock is not virtual."},
    {KVXHW_ERROR_INTERNAL, "Internal error of the emulated instrument."},
    {KVXHW_ERROR_ALLOC, "Out of memory."},
    {KVXHW_ERROR_QUEUE_EMPTY, "No error to report."},
    {KVXHW_ERROR_TIMER_INTERVAL, "Timer interval out of range: expected 0.001 s to 4294 s."},
    {KVXHW_ERROR_TRIGGER_COUNT, "Trigger count out of range: expected 1 to 2147483647."},
    {KVXHW_ERROR_TRIGGER_DELAY, "Trigger delay out of range: expected 0 s to 4294 s."},
    {KVXHW_ERROR_ARM_DELAY, "Arm delay out of range: expected 0 s to 4294 s."},
    {KVXHW_ERROR_SELFCAL_WARMUP, "Self-calibration refused: the instrument has been on for less than 60 minutes."},
};

}  // namespace

// The result points to a string literal, so it stays valid for the whole run and must not be
// freed.
const char* KnownStatusText(ViStatus status) {
  for (const StatusEntry& e : kStatuses) {
    // The first matching row wins, so a second row for the same code would never be reached by
    // this lookup.
    if (e.status == status) return e.text;
  }
  // StatusText relies on this null to tell an unlisted code from a listed one.
  return nullptr;
}

std::string StatusText(ViStatus status) {
  if (const char* text = KnownStatusText(status)) return text;
  // The generated text has 31 characters: 20 for the words and spaces before the number, 2 for 0x,
  // 8 digits and the full stop. With the closing null that takes 32 of the 64 bytes.
  char buf[64];
  // %X expects an unsigned int, and the cast gives a negative status its two's complement digits:
  // -1 comes out as 0xFFFFFFFF.
  std::snprintf(buf, sizeof buf, "Unknown status code 0x%08X.", static_cast<unsigned>(status));
  return buf;
}

// The count follows from the size of the array, so adding a row needs no other edit here. The
// pointer passed as count must refer to a writable int.
const StatusEntry* AllStatuses(int* count) {
  *count = static_cast<int>(sizeof kStatuses / sizeof kStatuses[0]);
  return kStatuses;
}

}  // namespace kvx::emu
