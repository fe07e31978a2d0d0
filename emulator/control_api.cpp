// kvxhw_emu_*: the control API for tests, tools and the command-line program.
#include <cmath>
#include <cstring>
#include <string>

#include "function_names.h"
#include "kvxhw_emu.h"
#include "lxi_state.h"
#include "registry.h"

using namespace kvx::emu;

namespace {

// Runs `body` on the instrument behind `resource` under its lock, brought up
// to the current time and settled afterwards.
template <class R, class Body>
R WithInstrument(const char* resource, R not_found, Body&& body) {
  // This code sits behind a C interface, so no exception may leave it; a failed allocation or
  // other exception is reported with the same value as an unknown resource.
  try {
    std::shared_ptr<Instrument> in = Registry::Get().InstrumentFor(resource);
    if (!in) return not_found;
    // The lock is declared after the shared pointer and so is released first, while the instrument
    // that owns the mutex is still held alive.
    std::lock_guard<std::mutex> lock(in->mu);
    in->Sync(in->Now());
    // The result is kept until Settle has run, so the effects of the body are worked out before
    // the lock is released. Settle reads the clock afresh, since the body may have moved it.
    R result = body(*in);
    in->Settle(in->Now());
    return result;
  } catch (const std::bad_alloc&) {
    return not_found;
  } catch (...) {
    return not_found;
  }
}

}  // namespace

void kvxhw_emu_reset(void) { Registry::Get().Reset(); }

ViStatus kvxhw_emu_set(const char* resource, const char* key, const char* value) {
  // The null checks must come first: SetProperty takes std::string references, and building a
  // string from a null pointer is undefined.
  if (key == nullptr) return KVXHW_ERROR_UNKNOWN_PROPERTY;
  if (value == nullptr) return KVXHW_ERROR_INVALID_PROPERTY_VALUE;
  return WithInstrument(resource, KVXHW_ERROR_RESOURCE_NOT_FOUND,
                        [&](Instrument& in) { return in.SetProperty(key, value); });
}

ViStatus kvxhw_emu_fail(const char* resource, const char* function, ViStatus status, int count) {
  return kvxhw_emu_fail_after(resource, function, 0, status, count);
}

ViStatus kvxhw_emu_fail_after(const char* resource, const char* function, int skip, ViStatus status, int count) {
  // An unknown name is refused here because the fault table would accept it and then never match a
  // call.
  if (function == nullptr || !IsLibraryFunction(function)) return KVXHW_ERROR_UNKNOWN_FUNCTION;
  if (count < -1 || skip < 0) return KVXHW_ERROR_INVALID_VALUE;
  return WithInstrument(resource, KVXHW_ERROR_RESOURCE_NOT_FOUND, [&](Instrument& in) {
    in.faults.Set(function, status, count, skip);
    return KVXHW_SUCCESS;
  });
}

// Returns -1 for a null or unknown function name or when the instrument cannot be reached, so 0
// means that no call of a valid function has been counted since the log was last cleared.
int kvxhw_emu_call_count(const char* resource, const char* function) {
  if (function == nullptr || (std::strcmp(function, "*") != 0 && !IsLibraryFunction(function))) return -1;
  return WithInstrument(resource, -1, [&](Instrument& in) { return in.log.Count(function); });
}

// Returns the size the whole log needs, terminator included, whatever was copied. A 10-character
// log read with size 5 yields 4 characters and a terminator and returns 11; size 0 only asks for
// the length. A result above size means the text was cut.
int kvxhw_emu_call_log(const char* resource, char* buffer, int size) {
  if (size < 0 || (size > 0 && buffer == nullptr)) return -1;
  return WithInstrument(resource, -1, [&](Instrument& in) {
    std::string text = in.log.Text();
    if (size > 0) {
      size_t n = std::min(text.size(), static_cast<size_t>(size) - 1);
      std::memcpy(buffer, text.data(), n);
      buffer[n] = '\0';
    }
    return text.size() + 1 > static_cast<size_t>(INT32_MAX) ? INT32_MAX : static_cast<int>(text.size() + 1);
  });
}

void kvxhw_emu_clear_log(const char* resource) {
  WithInstrument(resource, 0, [](Instrument& in) {
    in.log.Clear();
    return 0;
  });
}

ViStatus kvxhw_emu_advance(const char* resource, double seconds) {
  // Up to about 30 years at a time: beyond that nanoseconds run out.
  if (!(seconds >= 0.0 && seconds <= 1e9)) return KVXHW_ERROR_INVALID_VALUE;
  return WithInstrument(resource, KVXHW_ERROR_RESOURCE_NOT_FOUND, [&](Instrument& in) {
    // The body only moves the clock. Scans and other work that came due are carried out by the
    // Settle call in WithInstrument, before this function returns.
    if (!in.clock.IsVirtual()) return KVXHW_ERROR_CLOCK_NOT_VIRTUAL;
    in.clock.AdvanceTo(in.Now() + static_cast<Nanos>(std::llround(seconds * 1e9)));
    return KVXHW_SUCCESS;
  });
}

ViStatus kvxhw_emu_lan_event(const char* resource, int lan, const char* event_id) {
  return kvxhw_emu_lan_event_in_domain(resource, lan, event_id, -1);
}

ViStatus kvxhw_emu_lan_event_in_domain(const char* resource, int lan, const char* event_id, int domain) {
  if (lan < 0 || lan > 7) return KVXHW_ERROR_INVALID_LAN;
  if (event_id == nullptr) return KVXHW_ERROR_NULL_POINTER;
  // Looking one character past the maximum is enough to tell an id of exactly the maximum length,
  // which is accepted, from a longer one.
  if (strnlen(event_id, KVXHW_LAN_EVENT_ID_MAX + 1) > KVXHW_LAN_EVENT_ID_MAX) return KVXHW_ERROR_EVENT_ID_TOO_LONG;
  if (domain < -1 || domain > 255) return KVXHW_ERROR_INVALID_DOMAIN;
  return WithInstrument(resource, KVXHW_ERROR_RESOURCE_NOT_FOUND, [&](Instrument& in) {
    // An LXI device ignores events of other domains altogether.
    if (domain >= 0 && domain != in.lxi.domain) return KVXHW_SUCCESS;
    Nanos now = in.Now();
    std::string id(event_id);
    // The event is logged before matching, so it appears even when neither id accepts it. The arm
    // and trigger ids are tested separately, and one event can satisfy both.
    in.lxi.Log(now, lan, id);
    in.model.LanEvent(lan, LxiState::Accepts(in.lxi.arm_id[lan], id), LxiState::Accepts(in.lxi.trig_id[lan], id), now);
    return KVXHW_SUCCESS;
  });
}
