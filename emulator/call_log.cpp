/*
 * Turns call arguments into text, keeps one line and a running count per recorded call, and holds
 * the failures to inject. ArgWriter's methods append to one string and return the writer, so calls
 * can be chained; CallLog::Record puts such a string after the function name. FaultTable is keyed
 * by function name too but shares no state with the log.
 */
#include "call_log.h"

#include <cstdio>
#include <cstring>

namespace kvx::emu {

void ArgWriter::Sep() {
  if (!out_.empty()) out_ += ' ';
}

ArgWriter& ArgWriter::Int(long long v) {
  Sep();
  out_ += std::to_string(v);
  return *this;
}

static void AppendReal(std::string& out, double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  out += buf;
}

ArgWriter& ArgWriter::Real(double v) {
  Sep();
  AppendReal(out_, v);
  return *this;
}

ArgWriter& ArgWriter::Text(const char* s) {
  Sep();
  if (s == nullptr) {
    out_ += "null";
    return *this;
  }
  // Texts come from callers; a missing terminator must not run us off the end
  // of the world, so the logged copy is bounded.
  constexpr size_t kMaxLogged = 4096;
  size_t n = strnlen(s, kMaxLogged);
  out_ += '"';
  for (size_t i = 0; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == '"' || c == '\\') {
      out_ += '\\';
      out_ += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7F) {
      // A newline becomes \x0A, so a text argument cannot break the one-line-per-call layout that
      // CallLog::Text relies on.
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out_ += buf;
    } else {
      out_ += static_cast<char>(c);
    }
  }
  // n equal to the bound means that no terminator was found within it; the dots go inside the
  // quotes.
  if (n == kMaxLogged) out_ += "...";
  out_ += '"';
  return *this;
}

template <class T, class F>
static void AppendArray(std::string& out, const T* v, long long n, F each) {
  // A null array is logged as null whatever n is, while a non-null array with n of 0 or less gives
  // [].
  if (v == nullptr) {
    out += "null";
    return;
  }
  out += '[';
  for (long long i = 0; i < n; ++i) {
    if (i) out += ',';
    each(out, v[i]);
  }
  out += ']';
}

ArgWriter& ArgWriter::Ints(const ViInt32* v, long long n) {
  Sep();
  AppendArray(out_, v, n, [](std::string& o, ViInt32 x) { o += std::to_string(x); });
  return *this;
}

ArgWriter& ArgWriter::Ints16(const ViInt16* v, long long n) {
  Sep();
  AppendArray(out_, v, n, [](std::string& o, ViInt16 x) { o += std::to_string(x); });
  return *this;
}

ArgWriter& ArgWriter::Uints16(const ViUInt16* v, long long n) {
  Sep();
  AppendArray(out_, v, n, [](std::string& o, ViUInt16 x) { o += std::to_string(x); });
  return *this;
}

ArgWriter& ArgWriter::Reals(const ViReal64* v, long long n) {
  Sep();
  AppendArray(out_, v, n, [](std::string& o, ViReal64 x) { AppendReal(o, x); });
  return *this;
}

void CallLog::Record(const char* function, const std::string& args) {
  std::string line = function;
  if (!args.empty()) {
    line += ' ';
    line += args;
  }
  lines_.push_back(std::move(line));
  if (lines_.size() > kMaxLines) lines_.pop_front();
  ++counts_[function];
  ++total_;
}

int CallLog::Count(const std::string& function) const {
  if (function == "*") return total_;
  auto it = counts_.find(function);
  return it == counts_.end() ? 0 : it->second;
}

std::string CallLog::Text() const {
  std::string text;
  for (const std::string& line : lines_) {
    text += line;
    text += '\n';
  }
  return text;
}

void CallLog::Clear() {
  lines_.clear();
  counts_.clear();
  total_ = 0;
}

// Replaces an earlier entry for the same function, including its unused skips. A negative count is
// stored as -1, which Take never decrements.
void FaultTable::Set(const std::string& function, ViStatus status, int count, int skip) {
  if (count == 0) {
    faults_.erase(function);
  } else {
    faults_[function] = Fault{status, count < 0 ? -1 : count, skip < 0 ? 0 : skip};
  }
}

bool FaultTable::Take(const char* function, ViStatus* status) {
  if (faults_.empty()) return false;
  auto it = faults_.find(std::string_view(function));
  if (it == faults_.end()) return false;
  // Skips are used up before failures. With count 2 and skip 1, the first call passes, the second
  // and third fail, and the fourth finds no entry.
  if (it->second.skip > 0) {
    --it->second.skip;
    return false;
  }
  *status = it->second.status;
  // The status has to be copied out before this line, because erase invalidates the iterator.
  if (it->second.remaining > 0 && --it->second.remaining == 0) faults_.erase(it);
  return true;
}

}  // namespace kvx::emu
