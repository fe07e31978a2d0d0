// The trace's element writer: its layout, and attribute values that read
// back through a strict parser exactly as written, whatever they hold.
#include <gtest/gtest.h>

#include <string>

#include "framework/trace/xml_writer.h"
#include "trace/xml_doc.h"

namespace kvx::test {
namespace {

TEST(XmlElementWriter, IndentsOneTabPerOpenElementAndEndsLinesWithCrLf) {
    CXmlElementWriter w;
    w.SetBuffering(true);
    w.StartElement("Root");
    w.StartElement("Method");
    w.Attribute("Name", "get_X");
    w.StartElement("Parameter");
    // Parameter received no content, so it closes in place as "<Parameter/>"; Method has a child
    // and needs an end tag on its own line.
    w.EndElement();
    w.EndElement();
    w.StartElement("Empty");
    w.EndElement();
    w.EndElement();
    EXPECT_EQ(w.Buffer(),
              "<Root>\r\n\t<Method Name=\"get_X\">\r\n\t\t<Parameter/>\r\n\t</Method>\r\n\t<Empty/>\r\n</Root>\r\n");
    EXPECT_EQ(w.Depth(), 0u);
}

TEST(XmlElementWriter, AttributeValuesReadBackThroughAStrictParser) {
    struct Case {
        const char* what;
        std::string written;
        std::string readBack;
    };
    // In the control character case the NUL is appended separately, because a literal passed
    // without a length would end there; it reads back as E2 90 80. EF BF BD is the replacement
    // character U+FFFD: \xFF and the \xC3 with no continuation byte give one each, and the
    // overlong pair \xC0\xAF gives two.
    const Case cases[] = {
        {"markup", "a<b&c\"d'e>f]]>", "a<b&c\"d'e>f]]>"},
        {"line breaks and tabs", "one\r\ntwo\tthree\n", "one\r\ntwo\tthree\n"},
        {"non-ASCII", "Gr\xC3\xBC\xC3\x9F" "e \xE6\xB8\xA9 \xF0\x9F\x8C\xA1", "Gr\xC3\xBC\xC3\x9F" "e \xE6\xB8\xA9 \xF0\x9F\x8C\xA1"},
        {"other control characters become their pictures", std::string("a\x01" "b\x1F", 4) + std::string(1, '\0'),
         "a\xE2\x90\x81" "b\xE2\x90\x9F\xE2\x90\x80"},
        {"bytes that are not UTF-8", "x\xFF\xC3y\xC0\xAF", "x\xEF\xBF\xBD\xEF\xBF\xBDy\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"surrogates and non-characters", "\xED\xA0\x80\xEF\xBF\xBE", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        CXmlElementWriter w;
        w.SetBuffering(true);
        w.StartElement("E");
        w.Attribute("V", c.written);
        w.EndElement();
        XmlDocument doc = ParseXml(w.Buffer());
        // A value the writer failed to escape can make the whole document unreadable, so the parse
        // is checked first and the raw buffer printed.
        ASSERT_TRUE(doc.root) << c.what << ": " << doc.error << "\n" << w.Buffer();
        EXPECT_EQ(doc.root->Attr("V"), c.readBack) << c.what;
    }
}

}  // namespace
}  // namespace kvx::test
