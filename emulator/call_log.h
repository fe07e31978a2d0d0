// The per-instrument call log: every library call made on the instrument,
// with its input arguments, and a count per function. Tests read it to see
// what a driver sent. Not thread-safe: the instrument lock guards it.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>

#include "kvxhw.h"

namespace kvx::emu {

// Formats input arguments the way the log shows them: separated by single
// spaces, integers in decimal, doubles with %.17g, arrays as [a,b,c], texts
// in double quotes (with \" \\ and \xNN escapes), null pointers as null.
class ArgWriter {
 public:
  ArgWriter& Int(long long v);
  ArgWriter& Real(double v);
  ArgWriter& Text(const char* s);
  ArgWriter& Ints(const ViInt32* v, long long n);
  ArgWriter& Ints16(const ViInt16* v, long long n);
  ArgWriter& Uints16(const ViUInt16* v, long long n);
  ArgWriter& Reals(const ViReal64* v, long long n);
  const std::string& str() const { return out_; }

 private:
  void Sep();
  std::string out_;
};

class CallLog {
 public:
  // Lines beyond this many are dropped oldest first; counts stay exact.
  static constexpr size_t kMaxLines = 100000;

  void Record(const char* function, const std::string& args);
  int Count(const std::string& function) const;  // "*" counts every call
  std::string Text() const;
  void Clear();

 private:
  std::deque<std::string> lines_;
  std::map<std::string, int, std::less<>> counts_;
  int total_ = 0;
};

// Injected failures: the next N calls of a function return a given status.
class FaultTable {
 public:
  // count > 0: that many calls; -1: until set again with 0; 0: remove.
  // The first `skip` calls pass before the failing ones.
  void Set(const std::string& function, ViStatus status, int count, int skip = 0);
  // The status to return for this call, consuming one use; false if none.
  bool Take(const char* function, ViStatus* status);

 private:
  struct Fault {
    ViStatus status;
    int remaining;  // -1 forever
    int skip;       // calls still to pass before the first failure
  };
  std::map<std::string, Fault, std::less<>> faults_;
};

}  // namespace kvx::emu
