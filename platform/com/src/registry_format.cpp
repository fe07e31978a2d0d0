// Reading and writing the registry file. The format is line based and
// strict: a file that does not parse as a whole is rejected (and reads as
// an empty registry), so that a damaged file is never half-applied or
// overwritten with a part of itself.
#include "registry_format.hpp"

#include <kvxcom/comptr.hpp>

#include <charconv>
#include <cstring>

namespace kvx::com::reg {
namespace {

// Turns registry text into a Tree and a Tree back into text. Parse walks the text one line at a
// time and gives each key or value line to a LineReader, a cursor that the line parsers consume
// from left to right. A value belongs to the key line read last, so order matters; AppendKey keeps
// to it by writing a key's values before its subkeys. StringForm and StringData are a matched
// pair: string data is written as text only if StringData rebuilds it byte for byte, and other
// data goes out as a number or hex.
constexpr size_t kMaxNameBytes = 4 * kMaxValueNameUnits;
// 16 MiB, checked before each byte is added, so it bounds what one damaged line can make the
// reader allocate. Quoted text is counted in UTF-8 bytes, before StringData widens it.
constexpr size_t kMaxDataBytes = 16u << 20;

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The cursor i_ stays at or below the line's length. A failed Literal leaves it in place, so
// callers can try one form after another; Quoted and HexBytes may fail midway, after which the
// line has to be given up. The view is borrowed, so the text must outlive the reader.
class LineReader {
public:
    explicit LineReader(std::string_view line) : s_(line) {}

    bool AtEnd() const { return i_ == s_.size(); }
    bool Literal(std::string_view word) {
        if (s_.substr(i_, word.size()) != word) return false;
        i_ += word.size();
        return true;
    }
    bool Space() { return Literal(" "); }

    // "..." with \\ \" \n \r \t \xHH escapes; NUL bytes are refused.
    bool Quoted(std::string* out) {
        out->clear();
        if (!Literal("\"")) return false;
        while (i_ < s_.size()) {
            const char c = s_[i_++];
            if (c == '"') return true;
            // Control bytes must come as escapes, so a raw tab is refused. The closing quote is
            // tested first, so a string of exactly kMaxDataBytes is still accepted.
            if (static_cast<unsigned char>(c) < 0x20 || out->size() >= kMaxDataBytes) return false;
            if (c != '\\') {
                out->push_back(c);
                continue;
            }
            if (i_ >= s_.size()) return false;
            const char e = s_[i_++];
            switch (e) {
                case '\\': out->push_back('\\'); break;
                case '"': out->push_back('"'); break;
                case 'n': out->push_back('\n'); break;
                case 'r': out->push_back('\r'); break;
                case 't': out->push_back('\t'); break;
                case 'x': {
                    if (i_ + 2 > s_.size()) return false;
                    const int hi = HexDigit(s_[i_]), lo = HexDigit(s_[i_ + 1]);
                    if (hi < 0 || lo < 0 || (hi == 0 && lo == 0)) return false;
                    out->push_back(static_cast<char>(hi * 16 + lo));
                    i_ += 2;
                    break;
                }
                default: return false;
            }
        }
        return false;
    }

    bool Unsigned(uint32_t* out) {
        const char* b = s_.data() + i_;
        const char* e = s_.data() + s_.size();
        if (b == e || *b < '0' || *b > '9') return false;
        // 4294967295 is accepted, while 4294967296 overflows uint32_t and fails through ec.
        // Parsing stops at the first non-digit, and the caller checks what follows.
        auto [p, ec] = std::from_chars(b, e, *out);
        if (ec != std::errc()) return false;
        i_ += static_cast<size_t>(p - b);
        return true;
    }

    bool HexBytes(std::vector<uint8_t>* out) {
        out->clear();
        while (i_ < s_.size() && s_[i_] != ' ') {
            if (i_ + 2 > s_.size() || out->size() >= kMaxDataBytes) return false;
            const int hi = HexDigit(s_[i_]), lo = HexDigit(s_[i_ + 1]);
            if (hi < 0 || lo < 0) return false;
            out->push_back(static_cast<uint8_t>(hi * 16 + lo));
            i_ += 2;
        }
        return true;
    }

private:
    std::string_view s_;
    size_t i_ = 0;
};

size_t Utf16Units(std::string_view utf8) { return Utf8ToUtf16(utf8).size(); }

// A backslash separates names in SplitSubKey, so a name holding one could not be opened by path.
// The byte limit comes first and keeps an overlong name from being converted just to be counted.
bool ValidKeyName(const std::string& name) {
    return !name.empty() && name.size() <= kMaxNameBytes && name.find('\\') == std::string::npos &&
           Utf16Units(name) <= kMaxKeyNameUnits;
}

std::vector<uint8_t> StringData(std::string_view utf8) {
    const std::u16string units = Utf8ToUtf16(utf8);
    // The zero fill supplies the terminator: "A" becomes 41 00 00 00, and an empty string becomes
    // 00 00 rather than no data.
    std::vector<uint8_t> data((units.size() + 1) * 2, 0);
    for (size_t i = 0; i < units.size(); ++i) {
        data[2 * i] = static_cast<uint8_t>(units[i] & 0xFF);
        data[2 * i + 1] = static_cast<uint8_t>(units[i] >> 8);
    }
    return data;
}

// The text a REG_SZ/REG_EXPAND_SZ value is written as, when its data is
// exactly one terminated, well-formed UTF-16 string; else hex is used.
std::optional<std::string> StringForm(const Value& v) {
    if ((v.type != REG_SZ && v.type != REG_EXPAND_SZ) || v.data.size() < 2 || v.data.size() % 2 != 0)
        return std::nullopt;
    std::u16string units(v.data.size() / 2, u'\0');
    for (size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(v.data[2 * i] | (v.data[2 * i + 1] << 8));
    // StringData adds a terminator of its own, so data without one, such as 68 00 69 00, has to go
    // out as hex or it would come back two bytes longer.
    if (units.back() != 0) return std::nullopt;
    units.pop_back();
    if (units.find(u'\0') != std::u16string::npos) return std::nullopt;
    std::string utf8 = Utf16ToUtf8(units);
    if (Utf8ToUtf16(utf8) != units) return std::nullopt;  // lone surrogates would not survive
    return utf8;
}

bool ParseKeyLine(LineReader& r, Path* path) {
    path->clear();
    std::string seg;
    while (r.Space()) {
        if (!r.Quoted(&seg) || !ValidKeyName(seg) || path->size() >= kMaxDepth + 1) return false;
        path->push_back(seg);
    }
    return r.AtEnd() && !path->empty() && IsHiveName(path->front());
}

bool ParseValueLine(LineReader& r, Value* v) {
    // Unlike a key name, a value name may be empty. UTF-8 takes at most three bytes for each
    // UTF-16 unit, so the limit of four per unit drops no valid name; the exact count follows.
    if (!r.Space() || !r.Quoted(&v->name) || v->name.size() > kMaxNameBytes) return false;
    if (Utf16Units(v->name) > kMaxValueNameUnits) return false;
    uint32_t type = 0;
    if (!r.Space() || !r.Unsigned(&type) || !r.Space()) return false;
    v->type = type;
    std::string text;
    if (r.Literal("hex:")) {
        if (!r.HexBytes(&v->data)) return false;
    } else if (r.Literal("dword:")) {
        uint32_t d = 0;
        if (!r.Unsigned(&d)) return false;
        v->data.resize(4);
        std::memcpy(v->data.data(), &d, 4);
    } else if (r.Quoted(&text)) {
        if (type != REG_SZ && type != REG_EXPAND_SZ) return false;
        v->data = StringData(text);
    } else {
        return false;
    }
    return r.AtEnd();
}

void AppendQuoted(std::string& out, std::string_view s) {
    static const char* const kHex = "0123456789abcdef";
    out.push_back('"');
    for (char c : s) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '"': out += "\\\""; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                // Tested as unsigned, since a signed char would make UTF-8 bytes from 0x80 up
                // negative and escape them all; they are written as they are.
                if (u < 0x20 || u == 0x7F) {
                    out += "\\x";
                    out.push_back(kHex[u >> 4]);
                    out.push_back(kHex[u & 0xF]);
                } else {
                    out.push_back(c);
                }
        }
    }
    out.push_back('"');
}

void AppendValue(std::string& out, const Value& v) {
    static const char* const kHex = "0123456789abcdef";
    out += "value ";
    AppendQuoted(out, v.name);
    out += ' ';
    out += std::to_string(v.type);
    out += ' ';
    if (auto text = StringForm(v)) {
        AppendQuoted(out, *text);
    } else if (v.type == REG_DWORD && v.data.size() == 4) {
        uint32_t d = 0;
        std::memcpy(&d, v.data.data(), 4);
        out += "dword:" + std::to_string(d);
    } else {
        out += "hex:";
        for (uint8_t b : v.data) {
            out.push_back(kHex[b >> 4]);
            out.push_back(kHex[b & 0xF]);
        }
    }
    out += '\n';
}

// path names key on entry and is the same again on return, as each push is undone. A key line is
// written even when there are no values, so empty keys survive a round trip.
void AppendKey(std::string& out, Path& path, const Key& key) {
    out += "key";
    for (const std::string& seg : path) {
        out += ' ';
        AppendQuoted(out, seg);
    }
    out += '\n';
    for (const Value& v : key.values) AppendValue(out, v);
    for (const auto& [name, child] : key.subkeys) {
        path.push_back(child->name);
        AppendKey(out, path, *child);
        path.pop_back();
    }
}

}  // namespace

std::optional<Tree> Parse(std::string_view text, ParseError* error) {
    auto fail = [&](size_t line, const char* reason) -> std::optional<Tree> {
        if (error != nullptr) *error = ParseError{line, reason};
        return std::nullopt;
    };
    if (text.size() > kMaxFileBytes) return fail(0, "file too large");
    Tree tree;
    Key* current = nullptr;
    size_t lineNo = 0;
    size_t pos = 0;
    Path path;
    Value value;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        // One past the newline, or past the end of the text, which ends the loop; a final newline
        // therefore adds no extra line.
        pos = end + 1;
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (lineNo == 1) {
            if (line != kFileHeader) return fail(1, "missing header");
            continue;
        }
        // Skipped lines still count in lineNo. They are not kept in the Tree, so the next
        // Serialize drops them.
        if (line.empty() || line.front() == '#') continue;
        LineReader r(line);
        if (r.Literal("key")) {
            if (!ParseKeyLine(r, &path)) return fail(lineNo, "bad key line");
            current = &tree.FindOrCreate(path, nullptr);
        } else if (r.Literal("value")) {
            if (current == nullptr) return fail(lineNo, "value before any key");
            if (!ParseValueLine(r, &value)) return fail(lineNo, "bad value line");
            current->SetValue(value.name, value.type, std::move(value.data));
            // The data was moved from; a fresh Value keeps the next line from starting with
            // leftovers.
            value = Value{};
        } else {
            return fail(lineNo, "unknown line");
        }
    }
    return tree;
}

std::string Serialize(const Tree& tree) {
    std::string out(kFileHeader);
    out += '\n';
    Path path;
    for (const auto& [name, hive] : tree.Root().subkeys) {
        path.assign(1, hive->name);
        AppendKey(out, path, *hive);
    }
    return out;
}

}  // namespace kvx::com::reg
