#include "session_table.hpp"

#include <limits>

namespace kvx::ivi {

SessionTable& SessionTable::instance() {
    // Never destroyed: sessions may still be used by threads that outlive
    // static destruction at process exit.
    static SessionTable* table = new SessionTable;
    return *table;
}

ViSession SessionTable::add() {
    auto session = std::make_shared<Session>();
    std::lock_guard guard(mutex_);
    if (last_ == std::numeric_limits<ViSession>::max()) return 0;
    const ViSession vi = last_ + 1;
    sessions_.emplace(vi, std::move(session));
    last_ = vi;
    return vi;
}

std::shared_ptr<Session> SessionTable::find(ViSession vi) {
    std::lock_guard guard(mutex_);
    auto it = sessions_.find(vi);
    return it == sessions_.end() ? nullptr : it->second;
}

bool SessionTable::remove(ViSession vi) {
    std::lock_guard guard(mutex_);
    return sessions_.erase(vi) > 0;
}

}  // namespace kvx::ivi
