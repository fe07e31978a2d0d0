#pragma once
// A small document tree read with expat, a strict XML parser: the tests read
// trace files through it, so a file that is not well-formed fails to load.

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kvx::test {

struct XmlNode {
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;  // in document order
    std::vector<std::unique_ptr<XmlNode>> children;
    std::string text;  // character data of this element and all below it

    // The attribute's value, or "<absent>".
    std::string Attr(const std::string& key) const;
    bool Has(const std::string& key) const;
    std::vector<const XmlNode*> Children(const std::string& childName) const;
    std::vector<std::string> AttributeNames() const;
};

struct XmlDocument {
    std::unique_ptr<XmlNode> root;
    std::string error;  // the parser's message when the text is not well-formed
    std::vector<std::string> processingInstructions;  // "target data"
};

XmlDocument ParseXml(const std::string& text);
XmlDocument ParseXmlFile(const std::string& path);
std::string ReadFile(const std::string& path);

}  // namespace kvx::test
