/*
 * Builds a tree of XmlNode from XML text as expat calls back for tags, text and processing
 * instructions. The callbacks share one Builder through expat's user data, and its stack of open
 * elements decides where a new node belongs. ParseXml runs the parser and returns either a tree or
 * an error with a null root.
 */
#include "trace/xml_doc.h"

#include <expat.h>

#include <fstream>
#include <sstream>

namespace kvx::test {
namespace {

struct Builder {
    XmlDocument* doc;
    // Innermost element last. The pointers stay valid as child lists grow, because only the owning
    // unique_ptrs move.
    std::vector<XmlNode*> open;
};

void OnStart(void* data, const XML_Char* name, const XML_Char** attrs) {
    auto* b = static_cast<Builder*>(data);
    auto node = std::make_unique<XmlNode>();
    node->name = name;
    for (int i = 0; attrs[i] != nullptr; i += 2) node->attributes.emplace_back(attrs[i], attrs[i + 1]);
    XmlNode* raw = node.get();
    if (b->open.empty()) b->doc->root = std::move(node);
    else b->open.back()->children.push_back(std::move(node));
    b->open.push_back(raw);
}

void OnEnd(void* data, const XML_Char*) { static_cast<Builder*>(data)->open.pop_back(); }

void OnText(void* data, const XML_Char* text, int length) {
    // Appends, since expat may split one run of text, and does so for each open element: "a" in a
    // td also reaches its tr and table.
    for (XmlNode* n : static_cast<Builder*>(data)->open) n->text.append(text, static_cast<std::size_t>(length));
}

void OnPi(void* data, const XML_Char* target, const XML_Char* text) {
    static_cast<Builder*>(data)->doc->processingInstructions.push_back(std::string(target) + " " + text);
}

}  // namespace

std::string XmlNode::Attr(const std::string& key) const {
    for (const auto& [k, v] : attributes)
        if (k == key) return v;
    // Lets a missing attribute be told from an empty one.
    return "<absent>";
}

bool XmlNode::Has(const std::string& key) const {
    for (const auto& a : attributes)
        if (a.first == key) return true;
    return false;
}

std::vector<const XmlNode*> XmlNode::Children(const std::string& childName) const {
    std::vector<const XmlNode*> out;
    for (const auto& c : children)
        if (c->name == childName) out.push_back(c.get());
    return out;
}

std::vector<std::string> XmlNode::AttributeNames() const {
    std::vector<std::string> out;
    for (const auto& a : attributes) out.push_back(a.first);
    return out;
}

XmlDocument ParseXml(const std::string& text) {
    XmlDocument doc;
    Builder b{&doc, {}};
    XML_Parser p = XML_ParserCreate("UTF-8");
    XML_SetUserData(p, &b);
    XML_SetElementHandler(p, OnStart, OnEnd);
    XML_SetProcessingInstructionHandler(p, OnPi);
    XML_SetCharacterDataHandler(p, OnText);
    // The final 1 marks the text as complete, so a truncated document is an error.
    if (XML_Parse(p, text.data(), static_cast<int>(text.size()), 1) == XML_STATUS_ERROR) {
        doc.error = std::string(XML_ErrorString(XML_GetErrorCode(p))) + " at line " +
                    std::to_string(XML_GetCurrentLineNumber(p));
        doc.root.reset();
    }
    XML_ParserFree(p);
    return doc;
}

std::string ReadFile(const std::string& path) {
    // Binary mode keeps CR LF as written. A file that cannot be opened reads as empty, which
    // ParseXml reports as an error.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

XmlDocument ParseXmlFile(const std::string& path) { return ParseXml(ReadFile(path)); }

}  // namespace kvx::test
