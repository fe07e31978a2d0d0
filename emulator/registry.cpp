/*
 * Maps descriptors to shared instruments and handles to sessions, with one mutex guarding both
 * tables. Spellings with the same canonical form reach the same Instrument. Lookups hand out
 * shared_ptr, so an object obtained before Reset lives on while its caller holds it.
 */
#include "registry.h"

#include "resource_name.h"

namespace kvx::emu {

Registry& Registry::Get() {
  // Never destroyed: threads may still call in while the process exits.
  static Registry* registry = new Registry;
  return *registry;
}

std::shared_ptr<Instrument> Registry::InstrumentFor(const char* descriptor) {
  std::optional<std::string> canonical = CanonicalResource(descriptor);
  if (!canonical) return nullptr;
  std::lock_guard<std::mutex> lock(mu_);
  // Lookup and creation share one lock, so two threads opening the same descriptor cannot create
  // two instruments.
  std::shared_ptr<Instrument>& slot = instruments_[*canonical];
  if (!slot) slot = std::make_shared<Instrument>(*canonical);
  return slot;
}

std::shared_ptr<Session> Registry::Find(ViSession handle) {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = sessions_.find(handle);
  return it == sessions_.end() ? nullptr : it->second;
}

std::shared_ptr<Session> Registry::Open(const std::shared_ptr<Instrument>& instrument) {
  auto session = std::make_shared<Session>();
  session->instrument = instrument;
  std::lock_guard<std::mutex> lock(mu_);
  session->handle = next_handle_++;
  if (next_handle_ == 0) next_handle_ = 1;
  sessions_[session->handle] = session;
  return session;
}

void Registry::Reset() {
  std::map<std::string, std::shared_ptr<Instrument>> instruments;
  std::unordered_map<ViSession, std::shared_ptr<Session>> sessions;
  {
    // Swapping keeps the locked section short; the locals are then destroyed in reverse order,
    // sessions before instruments.
    std::lock_guard<std::mutex> lock(mu_);
    instruments.swap(instruments_);
    sessions.swap(sessions_);
  }
  // Destroyed outside the lock: an instrument may be large.
}

}  // namespace kvx::emu
