/*
 * Does the work before and after each body run by the Call template. BeginCall resolves the handle
 * and hands session and lock to Call, which keeps both until EndCall has finished. When BeginCall
 * returns false, neither the body nor EndCall runs.
 */
#include "call_entry.h"

#include <cstring>
#include <string_view>

#include "registry.h"

namespace kvx::emu {

bool BeginCall(ViSession vi, const char* function, Access access, const ArgWriter& args,
               std::shared_ptr<Session>* session, std::unique_lock<std::mutex>* lock, ViStatus* status) {
  std::shared_ptr<Session> s = vi == 0 ? nullptr : Registry::Get().Find(vi);
  if (!s) {
    *status = KVXHW_ERROR_INVALID_SESSION;
    return false;
  }
  Instrument& in = *s->instrument;
  std::unique_lock<std::mutex> lk(in.mu);
  in.log.Record(function, args.str());
  // An injected failure ends the call here, logged but not queued, and leaves a pending self-cal
  // confirmation in place.
  if (in.faults.Take(function, status)) return false;
  if (s->closed && access != Access::kAlways) {
    *status = KVXHW_ERROR_INVALID_SESSION;
    return false;
  }
  // Only the very next call of a session may confirm a refused self-cal.
  s->selfcal_confirmed = s->selfcal_confirm_pending;
  s->selfcal_confirm_pending = false;
  Nanos now = in.Now();
  in.Sync(now);
  if (access == Access::kWrite && in.lock_owner != 0 && in.lock_owner != vi) {
    *status = KVXHW_ERROR_LOCKED;
    // Queued here because a refused call never reaches EndCall.
    in.PushError(*status);
    return false;
  }
  *session = std::move(s);
  *lock = std::move(lk);
  return true;
}

ViStatus EndCall(Session& session, ViStatus status) {
  Instrument& in = *session.instrument;
  // Only negative statuses are queued. The empty-queue answer is left out, or asking an empty
  // queue would fill it.
  if (status < 0 && status != KVXHW_ERROR_QUEUE_EMPTY) in.PushError(status);
  in.Settle(in.Now());
  return status;
}

ViStatus CopyText(const std::string& text, ViInt32 size, ViChar* out) {
  if (out == nullptr) return KVXHW_ERROR_NULL_POINTER;
  if (size <= 0) return KVXHW_ERROR_BUFFER_TOO_SMALL;
  // The terminating zero needs a byte too: 8 characters do not fit in a size of 8.
  if (text.size() >= static_cast<size_t>(size)) {
    out[0] = '\0';
    return KVXHW_ERROR_BUFFER_TOO_SMALL;
  }
  std::memcpy(out, text.c_str(), text.size() + 1);
  return KVXHW_SUCCESS;
}

}  // namespace kvx::emu
