#pragma once
// The trace's element writer: start tags, attributes and end tags with one
// tab of indentation per open element and CR LF line ends, into the trace
// file and, while someone listens, into a buffer holding the current record.
//
// Attribute values are escaped so that the file always parses and every
// value reads back as written: & < > " as entities, tab, LF and CR as
// character references. XML 1.0 cannot carry the other C0 control
// characters at all; they are written as their Control Pictures (U+2400 +
// code), and bytes that are not UTF-8 as U+FFFD.

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace kvx {

// Appends `value` escaped for a double-quoted XML attribute.
void AppendXmlAttributeText(std::string& out, std::string_view value);

class CXmlElementWriter {
public:
    void Attach(std::FILE* file) noexcept { file_ = file; }
    std::FILE* File() const noexcept { return file_; }
    void SetBuffering(bool on) noexcept { buffering_ = on; }
    bool Buffering() const noexcept { return buffering_; }

    void Raw(std::string_view text);
    void StartElement(const char* name);
    // Only while a start tag is open; the value is escaped.
    void Attribute(const char* name, std::string_view value);
    void EndElement();
    std::size_t Depth() const noexcept { return stack_.size(); }

    std::string& Buffer() noexcept { return buffer_; }
    // Forgets the open elements (the file was closed under them).
    void Reset() noexcept;

private:
    struct Open {
        const char* name;
        bool hasChildren;
    };
    void Put(std::string_view text);
    void Indent(std::size_t depth);

    std::FILE* file_ = nullptr;
    bool buffering_ = false;
    bool tagOpen_ = false;
    std::vector<Open> stack_;
    std::string buffer_;
    std::string scratch_;
};

}  // namespace kvx
