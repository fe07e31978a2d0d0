// The process-wide tables: emulated instruments by canonical descriptor,
// and sessions by handle. Handles are unique, non-zero and never reused
// while the process lives; a closed session stays known (as closed) so that
// calls made with its handle are still logged on its instrument.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "instrument.h"

namespace kvx::emu {

class Registry {
 public:
  static Registry& Get();

  // The instrument behind a descriptor, created on first use; null for a
  // string that is not an instrument descriptor.
  std::shared_ptr<Instrument> InstrumentFor(const char* descriptor);
  std::shared_ptr<Session> Find(ViSession handle);
  std::shared_ptr<Session> Open(const std::shared_ptr<Instrument>& instrument);
  void Reset();

 private:
  std::mutex mu_;
  std::map<std::string, std::shared_ptr<Instrument>> instruments_;
  std::unordered_map<ViSession, std::shared_ptr<Session>> sessions_;
  ViSession next_handle_ = 0x1000;
};

}  // namespace kvx::emu
