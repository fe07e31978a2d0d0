// Session and inherent operations: init, close, reset, self test, error
// query and texts, identity.
#include <cstring>

#include "call_entry.h"
#include "registry.h"
#include "status_texts.h"

using namespace kvx::emu;

namespace {

// A fixed text, the same for all instruments; the firmware text beside it in kvxhw_revision_query
// comes from the instrument's properties.
constexpr const char* kDriverRevision = "1.0.0 (kvxhw emulator)";

}  // namespace

// Call needs an existing session, so this function goes through the same steps by hand: lock, log,
// injected failure, Sync, work, Settle. Unlike errors passed to EndCall, the statuses returned
// here are not put in the instrument's error queue.
ViStatus kvxhw_init(ViConstString resource, ViBoolean id_query, ViBoolean reset, ViSession* vi) {
  try {
    // Cleared before anything can fail, so a caller never keeps an old handle after a failed init.
    if (vi != nullptr) *vi = 0;
    std::shared_ptr<Instrument> in = Registry::Get().InstrumentFor(resource);
    if (!in) return KVXHW_ERROR_RESOURCE_NOT_FOUND;
    std::unique_lock<std::mutex> lock(in->mu);
    in->log.Record("kvxhw_init", ArgWriter().Text(resource).Int(id_query).Int(reset).str());
    ViStatus status;
    if (in->faults.Take("kvxhw_init", &status)) return status;
    if (vi == nullptr) return KVXHW_ERROR_NULL_POINTER;
    Nanos now = in->Now();
    in->Sync(now);
    // An identity query always finds a Kelvix here; nothing to refuse.
    if (reset) {
      // A session that is only now being opened cannot own the host lock, so any owner at all
      // blocks the reset.
      if (in->lock_owner != 0) return KVXHW_ERROR_LOCKED;
      in->PowerOn();
    }
    // Opened only after the refusals above, so a refused init leaves no session behind.
    std::shared_ptr<Session> session = Registry::Get().Open(in);
    *vi = session->handle;
    in->Settle(now);
    return KVXHW_SUCCESS;
  } catch (const std::bad_alloc&) {
    return KVXHW_ERROR_ALLOC;
  } catch (...) {
    return KVXHW_ERROR_INTERNAL;
  }
}

ViStatus kvxhw_close(ViSession vi) {
  return Call(vi, "kvxhw_close", Access::kRead, ArgWriter(), [&](Instrument& in, Session& s, auto&) {
    // Without this the host lock would stay with a handle that can no longer make calls, and other
    // sessions would need kvxhw_break_lock to write again.
    if (in.lock_owner == s.handle) in.lock_owner = 0;
    // From here on BeginCall answers KVXHW_ERROR_INVALID_SESSION for this session, a second close
    // included; only kAlways calls still pass.
    s.closed = true;
    return KVXHW_SUCCESS;
  });
}

ViStatus kvxhw_reset(ViSession vi) {
  return Change(vi, "kvxhw_reset", ArgWriter(), [&](Instrument& in) {
    in.PowerOn();
    return KVXHW_SUCCESS;
  });
}

ViStatus kvxhw_self_test(ViSession vi, ViInt16* result, ViChar message[]) {
  return Change(vi, "kvxhw_self_test", ArgWriter(), [&](Instrument& in) {
    if (!in.traits.has_self_test) return KVXHW_WARN_SELF_TEST_NOT_SUPPORTED;
    if (ViStatus st = NeedAll(result, message)) return st;
    if (in.selftest.running()) return KVXHW_ERROR_SELF_TEST_RUNNING;
    if (in.selfcal.running()) return KVXHW_ERROR_SELFCAL_RUNNING;
    if (in.Acquiring()) return KVXHW_ERROR_ACQUISITION_ACTIVE;
    std::string text;
    // The outcome is worked out at once from the configured failure and handed back directly. The
    // timed self test behind kvxhw_self_test_init is not started.
    SelfTest::Outcome(in.props.self_test_fail, result, &text);
    return CopyText(text, KVXHW_TEXT_BUFFER_SIZE, message);
  });
}

ViStatus kvxhw_error_query(ViSession vi, ViInt32* code, ViChar message[]) {
  return Call(vi, "kvxhw_error_query", Access::kRead, ArgWriter(), [&](Instrument& in, Session&, auto&) {
    if (ViStatus st = NeedAll(code, message)) return st;
    if (in.errors.empty()) return KVXHW_ERROR_QUEUE_EMPTY;
    ViStatus oldest = in.errors.front();
    ViStatus st = CopyText(StatusText(oldest), KVXHW_TEXT_BUFFER_SIZE, message);
    // If the text cannot be copied, the error stays at the front of the queue and code is not
    // written. EndCall then adds the copy error behind it.
    if (st != KVXHW_SUCCESS) return st;
    in.errors.pop_front();
    *code = oldest;
    return KVXHW_SUCCESS;
  });
}

ViStatus kvxhw_error_message(ViSession vi, ViStatus status, ViChar message[]) {
  // Shared by both paths below, so the text is the same whether or not the handle is known.
  auto write = [&]() { return CopyText(StatusText(status), KVXHW_TEXT_BUFFER_SIZE, message); };
  // Texts are wanted most after a failure, handle 0 or a stale one included:
  // any handle gets them; one of a known instrument is logged there too.
  if (vi == 0 || !Registry::Get().Find(vi)) {
    try {
      return write();
    } catch (...) {
      return KVXHW_ERROR_ALLOC;
    }
  }
  return Call(vi, "kvxhw_error_message", Access::kAlways, ArgWriter().Int(status),
              [&](Instrument&, Session&, auto&) { return write(); });
}

ViStatus kvxhw_revision_query(ViSession vi, ViChar driver_revision[], ViChar firmware_revision[]) {
  return Call(vi, "kvxhw_revision_query", Access::kRead, ArgWriter(), [&](Instrument& in, Session&, auto&) {
    if (ViStatus st = NeedAll(driver_revision, firmware_revision)) return st;
    // The driver text is written first and stays in the caller's buffer if copying the firmware
    // text then fails.
    if (ViStatus st = CopyText(kDriverRevision, KVXHW_TEXT_BUFFER_SIZE, driver_revision)) return st;
    return CopyText(in.props.firmware, KVXHW_TEXT_BUFFER_SIZE, firmware_revision);
  });
}

ViStatus kvxhw_get_model(ViSession vi, ViInt32 size, ViChar model[]) {
  return Call(vi, "kvxhw_get_model", Access::kRead, ArgWriter().Int(size),
              [&](Instrument& in, Session&, auto&) { return CopyText(in.props.model, size, model); });
}

ViStatus kvxhw_get_serialNumber(ViSession vi, ViChar serial[]) {
  return Call(vi, "kvxhw_get_serialNumber", Access::kRead, ArgWriter(), [&](Instrument& in, Session&, auto&) {
    return CopyText(in.props.serial, KVXHW_TEXT_BUFFER_SIZE, serial);
  });
}

ViStatus kvxhw_set_communication_timeout(ViSession vi, ViInt32 milliseconds) {
  return Call(vi, "kvxhw_set_communication_timeout", Access::kRead, ArgWriter().Int(milliseconds),
              [&](Instrument&, Session& s, auto&) {
                // The range is 1 ms to one hour, both ends included. The value belongs to the
                // session alone, which is why the call runs as a read and works under another
                // session's host lock.
                if (milliseconds < 1 || milliseconds > 3600000) return KVXHW_ERROR_INVALID_TIMEOUT;
                s.timeout_ms = milliseconds;
                return KVXHW_SUCCESS;
              });
}
