// The trace as a page: kvxtrace (trace.xslt through xsltproc) turns a real
// trace into well-formed HTML with every call, failures marked, and the
// totals per member.
#include <cstdlib>
#include <map>

#include "trace/trace_fixture.h"

namespace kvx::test {
namespace {

const XmlNode* FindById(const XmlNode& n, const std::string& id) {
    if (n.Attr("id") == id) return &n;
    for (const auto& c : n.children)
        if (const XmlNode* found = FindById(*c, id)) return found;
    return nullptr;
}

std::string Trim(const std::string& s) {
    std::size_t b = s.find_first_not_of(" \t\r\n"), e = s.find_last_not_of(" \t\r\n");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

TEST_F(TraceTest, KvxtraceWritesTheTraceAsOnePage) {
    if (std::system("command -v xsltproc >/dev/null") != 0) GTEST_SKIP() << "xsltproc is not installed";
    ASSERT_EQ(Open(false, TraceSetup("TraceArray=true")), S_OK);
    ASSERT_EQ(Configure({1, 2, 3}), S_OK);
    com::SafeArrayHolder a = ChannelArray({3});
    SAFEARRAY* p = a.Get();
    EXPECT_EQ(Channels()->ConfigureConversions(&p, static_cast<KelvixEuConversionEnum>(11)), kInvalidValue);
    EXPECT_EQ(Channels()->ConfigureConversions(&p, static_cast<KelvixEuConversionEnum>(12)), kInvalidValue);
    Query();
    XmlDocument trace = CloseAndRead(TracePath());
    const std::size_t calls = Records(trace).size();
    ASSERT_EQ(calls, 5u);

    const std::string page = dir_ + "/page.html";
    const std::string command =
        std::string(KVX_SOURCE_DIR) + "/tools/kvxtrace '" + TracePath() + "' '" + page + "' >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    XmlDocument html = ParseXmlFile(page);
    ASSERT_TRUE(html.root) << html.error;
    EXPECT_EQ(html.root->name, "html");

    const XmlNode* callTable = FindById(*html.root, "calls");
    ASSERT_NE(callTable, nullptr);
    auto rows = callTable->Children("tr");
    ASSERT_EQ(rows.size(), calls + 1);  // a header row, then one row per call
    std::vector<std::string> failed;
    for (std::size_t k = 1; k < rows.size(); ++k) {
        ASSERT_EQ(rows[k]->Children("td").size(), 8u);
        failed.push_back(rows[k]->Attr("class"));
    }
    EXPECT_EQ(failed, (std::vector<std::string>{"<absent>", "fail", "fail", "<absent>", "<absent>"}));

    const XmlNode* totals = FindById(*html.root, "totals");
    ASSERT_NE(totals, nullptr);
    auto totalRows = totals->Children("tr");
    ASSERT_EQ(totalRows.size(), 5u);  // header, Close, Configure, ConfigureConversions, Query
    std::map<std::string, std::vector<std::string>> byMember;  // member: calls, failures, total, mean
    for (std::size_t k = 1; k < totalRows.size(); ++k) {
        auto cells = totalRows[k]->Children("td");
        ASSERT_EQ(cells.size(), 5u);
        for (std::size_t c = 1; c < cells.size(); ++c) byMember[Trim(cells[0]->text)].push_back(Trim(cells[c]->text));
    }
    ASSERT_EQ(byMember.size(), 4u);
    EXPECT_EQ(byMember["IKelvixChannels.ConfigureConversions"].at(0), "2");
    EXPECT_EQ(byMember["IKelvixChannels.ConfigureConversions"].at(1), "2");
    EXPECT_EQ(byMember["IKelvixChannels.Configure"].at(1), "0");
    EXPECT_EQ(byMember["IIviDriver.Close"].at(0), "1");
    EXPECT_EQ(totalRows[3]->Attr("class"), "fail");  // the ConfigureConversions totals, sorted by member
    // The failing call's row holds its code and message; the input array shows its elements.
    EXPECT_NE(rows[2]->text.find("0x80047010"), std::string::npos);
    EXPECT_NE(rows[2]->text.find("Invalid value '11'"), std::string::npos);
    EXPECT_NE(rows[1]->text.find("*Channels = [3] {1, 2, 3}"), std::string::npos) << rows[1]->text;
}

}  // namespace
}  // namespace kvx::test
