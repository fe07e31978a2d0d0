/*
 * Parses an instrument descriptor and rebuilds it in one canonical spelling, so that equal
 * instruments compare equal as plain strings. Validation runs from the part count through the
 * suffix, interface and host to the device, and the first failure returns nothing. For example,
 * "tcpip::Scope-1::instr" becomes "TCPIP0::scope-1::inst0::INSTR".
 */
#include "resource_name.h"

#include <cctype>
#include <cstring>
#include <vector>

namespace kvx::emu {
namespace {

constexpr size_t kMaxDescriptor = 256;

bool IsHostChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_';
}

bool IsDeviceChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == ',' || c == '.';
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool EqualsNoCase(const std::string& a, const char* b) { return Lower(a) == Lower(b); }

// Empty parts are kept: "a::::b" yields "a", "" and "b", which lets the caller reject an empty
// host or device.
std::vector<std::string> SplitOnDoubleColon(const std::string& s) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    size_t pos = s.find("::", start);
    if (pos == std::string::npos) {
      parts.push_back(s.substr(start));
      return parts;
    }
    parts.push_back(s.substr(start, pos - start));
    start = pos + 2;
  }
}

}  // namespace

std::optional<std::string> CanonicalResource(const char* descriptor) {
  if (descriptor == nullptr) return std::nullopt;
  // Looks at no more than 257 characters, enough to tell a descriptor of the maximum length from a
  // longer one.
  size_t len = strnlen(descriptor, kMaxDescriptor + 1);
  if (len == 0 || len > kMaxDescriptor) return std::nullopt;
  std::vector<std::string> parts = SplitOnDoubleColon(std::string(descriptor, len));
  if (parts.size() != 3 && parts.size() != 4) return std::nullopt;
  if (!EqualsNoCase(parts.back(), "instr")) return std::nullopt;

  const std::string& iface = parts[0];
  if (iface.size() < 5 || !EqualsNoCase(iface.substr(0, 5), "tcpip")) return std::nullopt;
  std::string board = iface.substr(5);
  // At most four digits keeps std::stoul within range, and the digit check below keeps it from
  // throwing. Leading zeros vanish, so board "007" becomes 7.
  if (board.size() > 4) return std::nullopt;
  for (char c : board) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
  }
  unsigned board_number = board.empty() ? 0 : static_cast<unsigned>(std::stoul(board));

  const std::string& host = parts[1];
  if (host.empty()) return std::nullopt;
  for (char c : host) {
    if (!IsHostChar(c)) return std::nullopt;
  }
  std::string device = parts.size() == 4 ? parts[2] : "inst0";
  if (device.empty()) return std::nullopt;
  for (char c : device) {
    if (!IsDeviceChar(c)) return std::nullopt;
  }
  return "TCPIP" + std::to_string(board_number) + "::" + Lower(host) + "::" + Lower(device) + "::INSTR";
}

}  // namespace kvx::emu
