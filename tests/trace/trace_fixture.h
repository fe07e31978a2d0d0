#pragma once
// Fixture of the trace tests: a driver session whose trace goes into a
// directory of the test's own, and the records of the finished file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "channels/channels_fixture.h"
#include "trace/xml_doc.h"

namespace kvx::test {

class TraceTest : public ChannelsTest {
protected:
    void SetUp() override {
        ChannelsTest::SetUp();
        char tmpl[] = "/tmp/kvx-trace-test-XXXXXX";
        const char* made = mkdtemp(tmpl);
        ASSERT_NE(made, nullptr);
        dir_ = made;
        cwd_ = std::filesystem::current_path();
    }
    void TearDown() override {
        ChannelsTest::TearDown();
        std::error_code ec;
        std::filesystem::current_path(cwd_, ec);  // tests may move into dir_
        std::filesystem::remove_all(dir_, ec);
    }

    // Opens a session (live on the test's instrument, or simulated) with a
    // DriverSetup text; a fresh driver object each time.
    HRESULT Open(bool live, const std::string& driverSetup, bool idQuery = false) {
        if (driver_) driver_->Close();
        driver_ = NewDriver();
        std::string options = live ? "" : "Simulate=true, ";
        options += "DriverSetup=" + driverSetup;
        HRESULT hr = Init(driver_.Get(), live ? std::string(Resource()) : "SimulatedKelvix", options, idQuery);
        if (live) ClearLog();
        return hr;
    }
    std::string TracePath(const std::string& name = "t") const { return dir_ + "/" + name + ".xml"; }
    std::string TraceSetup(const std::string& extra = "") const {
        return "Trace=true, TraceName=" + dir_ + "/t" + (extra.empty() ? "" : ", " + extra);
    }
    // Closes the session and reads its trace.
    XmlDocument CloseAndRead(const std::string& path) {
        EXPECT_EQ(driver_->Close(), S_OK);
        XmlDocument doc = ParseXmlFile(path);
        EXPECT_TRUE(doc.root) << doc.error;
        return doc;
    }
    static std::vector<const XmlNode*> Records(const XmlDocument& doc) {
        if (!doc.root) return {};
        EXPECT_EQ(doc.root->name, "TraceRecords");
        return doc.root->Children("Method");
    }
    static std::vector<std::string> Names(const std::vector<const XmlNode*>& records) {
        std::vector<std::string> out;
        for (const XmlNode* r : records) out.push_back(r->Attr("Name"));
        return out;
    }

    std::string dir_;
    std::filesystem::path cwd_;
};

}  // namespace kvx::test
