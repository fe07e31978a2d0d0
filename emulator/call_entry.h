// The frame every library function runs in: find the session, take the
// instrument's lock, log the call, honour injected failures, refuse calls on
// a closed session or against another session's host lock, bring the
// instrument up to the current time, run the body, queue an error, and never
// let an exception out.
#pragma once

#include <exception>
#include <memory>
#include <mutex>
#include <new>

#include "call_log.h"
#include "instrument.h"
#include "kvxhw.h"

namespace kvx::emu {

enum class Access {
  kRead,   // allowed while another session holds the host lock
  kWrite,  // refused while another session holds the host lock
  kAlways, // also on a closed session (error texts)
};

// Runs the frame up to the body. Returns true with the lock held and
// *session set when the body should run; otherwise *status is the result.
bool BeginCall(ViSession vi, const char* function, Access access, const ArgWriter& args,
               std::shared_ptr<Session>* session, std::unique_lock<std::mutex>* lock, ViStatus* status);
// Runs the frame after the body.
ViStatus EndCall(Session& session, ViStatus status);

// Body: ViStatus(Instrument&, Session&, std::unique_lock<std::mutex>&).
template <class Body>
ViStatus Call(ViSession vi, const char* function, Access access, const ArgWriter& args, Body&& body) {
  try {
    std::shared_ptr<Session> session;
    std::unique_lock<std::mutex> lock;
    ViStatus status = KVXHW_SUCCESS;
    if (!BeginCall(vi, function, access, args, &session, &lock, &status)) return status;
    return EndCall(*session, body(*session->instrument, *session, lock));
  } catch (const std::bad_alloc&) {
    return KVXHW_ERROR_ALLOC;
  } catch (...) {
    return KVXHW_ERROR_INTERNAL;
  }
}

// A getter of one value: checks the output, then stores value(instrument).
template <class T, class F>
ViStatus GetOne(ViSession vi, const char* function, T* out, F value) {
  return Call(vi, function, Access::kRead, ArgWriter(), [&](Instrument& in, Session&, auto&) {
    if (out == nullptr) return KVXHW_ERROR_NULL_POINTER;
    *out = value(in);
    return KVXHW_SUCCESS;
  });
}

// A call that changes the instrument; `change(instrument)` gives the status.
template <class F>
ViStatus Change(ViSession vi, const char* function, const ArgWriter& args, F change) {
  return Call(vi, function, Access::kWrite, args, [&](Instrument& in, Session&, auto&) { return change(in); });
}

// Small helpers for the bodies.
inline ViStatus NeedAll() { return KVXHW_SUCCESS; }
template <class P, class... Rest>
ViStatus NeedAll(const P* p, const Rest*... rest) {
  if (p == nullptr) return KVXHW_ERROR_NULL_POINTER;
  return NeedAll(rest...);
}

inline ViBoolean Flag(bool b) { return b ? VI_TRUE : VI_FALSE; }

// Copies a text into a caller buffer of `size` bytes; too small: an error
// and nothing but an empty string written.
ViStatus CopyText(const std::string& text, ViInt32 size, ViChar* out);

}  // namespace kvx::emu
