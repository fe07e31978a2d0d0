// Process-wide table of live IVI sessions. A session is shared between the
// table and the calls working on it, so disposing a session while another
// thread is inside a call on it never frees memory under that call.
#pragma once

#include <memory>
#include <mutex>
#include <unordered_map>

#include "error_record.hpp"
#include "session_lock.hpp"

namespace kvx::ivi {

struct Session {
    SessionLock lock;
    std::mutex state_mutex;  // guards the two fields below
    void* data = nullptr;
    ErrorRecord error;
};

class SessionTable {
public:
    static SessionTable& instance();

    // A new handle, or 0 when the handle space is used up.
    ViSession add();
    std::shared_ptr<Session> find(ViSession vi);
    // Removes the entry; false when it was already gone.
    bool remove(ViSession vi);

private:
    std::mutex mutex_;
    std::unordered_map<ViSession, std::shared_ptr<Session>> sessions_;
    ViSession last_ = 0;  // handles count up and are never reused
};

}  // namespace kvx::ivi
