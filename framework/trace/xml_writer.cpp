/*
 * Turns start, attribute and end calls into indented XML text and sends every piece through Put,
 * which feeds the attached file and, while buffering is on, a memory buffer. A start tag stays
 * open so that attributes can follow; the first child closes it and marks the parent as having
 * children, while an element without children ends as a self-closing tag. The stack of open
 * elements gives both the indentation and the end tag names. Attribute values are decoded from
 * UTF-8, escaped and encoded again, so malformed bytes come out as replacement characters.
 */
#include "framework/trace/xml_writer.h"

#include <cstdint>

namespace kvx {
namespace {

void AppendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

constexpr std::uint32_t kReplacement = 0xFFFD;

// Decodes one UTF-8 sequence at `s[i]`; advances `i`. Overlong forms,
// surrogates and code points beyond U+10FFFF give U+FFFD for their first byte.
std::uint32_t DecodeUtf8(std::string_view s, std::size_t& i) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char b0 = byte(i);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    std::size_t len = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC0 ? 2 : 0;
    // Length 0 means a stray continuation byte (0x80 to 0xBF). The size test must come before the
    // loop below, which reads up to `len - 1` bytes further on.
    if (len == 0 || b0 > 0xF4 || i + len > s.size()) {
        ++i;
        return kReplacement;
    }
    // The mask keeps the payload bits of the lead byte. For E2 82 AC it leaves 2, and the loop
    // then makes 0x82 and 0x20AC.
    std::uint32_t cp = b0 & (0x7F >> len);
    for (std::size_t k = 1; k < len; ++k) {
        unsigned char b = byte(i + k);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return kReplacement;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    static constexpr std::uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    // `kMin` is indexed by length and catches overlong forms: C0 80 decodes to 0, below the 0x80 a
    // two-byte form must reach, so each of its bytes becomes U+FFFD.
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return kReplacement;
    }
    i += len;
    return cp;
}

}  // namespace

void AppendXmlAttributeText(std::string& out, std::string_view value) {
    for (std::size_t i = 0; i < value.size();) {
        std::uint32_t cp = DecodeUtf8(value, i);
        switch (cp) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\t': out += "&#9;"; break;
            case '\n': out += "&#10;"; break;
            case '\r': out += "&#13;"; break;
            default:
                if (cp < 0x20) cp += 0x2400;                   // no XML 1.0 form exists
                else if (cp == 0xFFFE || cp == 0xFFFF) cp = kReplacement;  // not XML characters
                AppendUtf8(out, cp);
        }
    }
}

void CXmlElementWriter::Put(std::string_view text) {
    if (file_ != nullptr) std::fwrite(text.data(), 1, text.size(), file_);  // write failures are ignored
    if (buffering_) buffer_ += text;
}

void CXmlElementWriter::Indent(std::size_t depth) {
    static constexpr std::string_view kTabs = "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";
    while (depth > 0) {
        std::size_t n = depth < kTabs.size() ? depth : kTabs.size();
        Put(kTabs.substr(0, n));
        depth -= n;
    }
}

void CXmlElementWriter::Raw(std::string_view text) { Put(text); }

void CXmlElementWriter::StartElement(const char* name) {
    if (tagOpen_) {
        Put(">\r\n");
        stack_.back().hasChildren = true;
    }
    Indent(stack_.size());
    Put("<");
    Put(name);
    // The stack keeps the pointer, not a copy, so `name` must stay valid until the matching
    // EndElement.
    stack_.push_back({name, false});
    tagOpen_ = true;
}

void CXmlElementWriter::Attribute(const char* name, std::string_view value) {
    if (!tagOpen_) return;
    scratch_.clear();
    scratch_ += ' ';
    scratch_ += name;
    scratch_ += "=\"";
    AppendXmlAttributeText(scratch_, value);
    scratch_ += '"';
    Put(scratch_);
}

void CXmlElementWriter::EndElement() {
    if (stack_.empty()) return;
    Open top = stack_.back();
    stack_.pop_back();
    if (top.hasChildren) {
        Indent(stack_.size());
        Put("</");
        Put(top.name);
        Put(">\r\n");
    } else {
        Put("/>\r\n");
    }
    // The parent's start tag was already closed when this child started, so no tag is open now,
    // whichever branch ran.
    tagOpen_ = false;
}

void CXmlElementWriter::Reset() noexcept {
    stack_.clear();
    tagOpen_ = false;
    buffer_.clear();
}

}  // namespace kvx
