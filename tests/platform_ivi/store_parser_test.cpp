// The store file format: what a valid store yields, and what is refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "sample_store.hpp"
#include "store_parser.hpp"

namespace {

using kvx::iviconfig::DataComponent;
using kvx::iviconfig::load_store_file;
using kvx::iviconfig::parse_store;

using kvx::test::kSampleStore;

TEST(StoreParser, ValidStoreYieldsEveryEntry) {
    auto parsed = parse_store(kSampleStore);
    // The fatal check ends the test with the parser's message before the line below dereferences a
    // store that is not there.
    ASSERT_TRUE(parsed.store) << parsed.error;
    const auto& store = *parsed.store;

    // A logical name and a session name find the same session, in any case.
    const auto* session = store.find_session("Scanner");
    ASSERT_NE(session, nullptr);
    // Comparing pointers rather than names shows that both lookups end at the same session object,
    // not at two equal ones.
    EXPECT_EQ(session, store.find_session("benchscanner"));
    EXPECT_EQ(session->name, "BenchScanner");
    // "kvx" is in the store, but as a software module; a session lookup must not find names of
    // other sections.
    EXPECT_EQ(store.find_session("kvx"), nullptr);

    ASSERT_NE(session->hardware_asset, nullptr);
    EXPECT_EQ(session->hardware_asset->io_resource_descriptor, "TCPIP0::10.0.0.5::INSTR");
    // The session's softwareModule attribute has become a pointer to the module entry itself, the
    // same one a lookup in another case returns.
    EXPECT_EQ(session->software_module, store.find_module("KVX"));
    EXPECT_EQ(session->driver_setup, "Model=KX4048 & Trace=false");
    const auto& o = session->options;
    EXPECT_FALSE(o.cache);
    EXPECT_TRUE(o.interchange_check);
    // The sample writes this flag as "1" where the others use words, so both spellings of true are
    // covered.
    EXPECT_TRUE(o.query_instrument_status);
    EXPECT_FALSE(o.range_check);
    EXPECT_TRUE(o.record_coercions);
    EXPECT_TRUE(o.simulate);

    ASSERT_EQ(session->virtual_names.size(), 2u);
    EXPECT_EQ(session->virtual_names[0].map_to, "LAN2");
    // A virtual name without Range children is a plain one-to-one name, and its empty range list
    // is how a reader tells it from a ranged one.
    EXPECT_TRUE(session->virtual_names[0].ranges.empty());
    const auto& ranges = session->virtual_names[1].ranges;
    ASSERT_EQ(ranges.size(), 2u);
    EXPECT_EQ(ranges[0].min, 1);
    EXPECT_EQ(ranges[0].max, 3);
    EXPECT_EQ(ranges[0].starting_physical_index, 0);
    EXPECT_EQ(ranges[1].starting_physical_index, 20);

    const auto* settings = kvx::iviconfig::find_component(session->data_components, "configurable initial settings");
    ASSERT_NE(settings, nullptr);
    ASSERT_EQ(settings->kind, DataComponent::Kind::Structure);
    const auto& c = settings->children;
    // The count is fatal because the lines below index up to c[5]. Children keep document order,
    // so each index matches the position in the sample.
    ASSERT_EQ(c.size(), 6u);
    EXPECT_EQ(c[0].name, " Model ");  // names are kept as written; trimming is the reader's business
    EXPECT_EQ(c[0].text, "KX4048");
    EXPECT_EQ(c[1].integer, INT32_MIN);
    // 1.25e-1 shows that exponent notation is read, and 0.125 has an exact binary form, so
    // rounding cannot blur the comparison.
    EXPECT_DOUBLE_EQ(c[2].real, 0.125);
    EXPECT_EQ(c[3].kind, DataComponent::Kind::Boolean);
    EXPECT_TRUE(c[3].boolean);
    ASSERT_EQ(c[4].children.size(), 1u);
    EXPECT_EQ(c[4].children[0].integer, 2);
    // An APIReference keeps its value in the same text field that a String uses; only the kind
    // tells them apart.
    EXPECT_EQ(c[5].text, "IKelvix2");
    const char* types[] = {"String", "Integer", "Real", "Boolean", "Structure", "APIReference"};
    // The array above follows the order of the sample's six children, so type_name must give back
    // the element name each one was written with.
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(kvx::iviconfig::type_name(c[i].kind), types[i]);
    EXPECT_EQ(session->data_components[1].text, "  kept as written  ");

    const auto* module = store.find_module("kvx");
    ASSERT_NE(module, nullptr);
    ASSERT_EQ(module->physical_names.size(), 2u);
    EXPECT_EQ(module->physical_names[0].name, "TriggerSource!!LXI0");
    EXPECT_EQ(module->physical_names[0].rc_name, "TriggerSource");

    const auto* bare = store.find_session("Bare");
    ASSERT_NE(bare, nullptr);
    // References that the session does not give stay null and are no error, so code using a
    // session has to check both pointers first.
    EXPECT_EQ(bare->hardware_asset, nullptr);
    EXPECT_EQ(bare->software_module, nullptr);
    EXPECT_EQ(bare->driver_setup, "");
    // Absent flags keep the IVI defaults.
    EXPECT_TRUE(bare->options.cache);
    EXPECT_FALSE(bare->options.interchange_check);
    EXPECT_FALSE(bare->options.query_instrument_status);
    EXPECT_TRUE(bare->options.range_check);
    EXPECT_FALSE(bare->options.record_coercions);
    EXPECT_FALSE(bare->options.simulate);
}

TEST(StoreParser, EmptyStoreIsValid) {
    // The root has neither sections nor a version here, so both are optional; only a version that
    // is present and unknown is refused.
    auto parsed = parse_store("<IviConfigurationStore/>");
    ASSERT_TRUE(parsed.store) << parsed.error;
    EXPECT_EQ(parsed.store->find_session("x"), nullptr);
    EXPECT_EQ(parsed.store->find_module("kvx"), nullptr);
}

// The body goes in unescaped, which lets a case plant broken markup. The wrapper itself is a valid
// store, so a refusal stems from the body.
std::string store_with(const std::string& body) { return "<IviConfigurationStore>" + body + "</IviConfigurationStore>"; }
// The attributes land beside name="S" inside the start tag, so a case can repeat an attribute or
// use an unknown one. With both arguments empty the result is a valid session.
std::string session_with(const std::string& attributes, const std::string& body = "") {
    return store_with("<DriverSessions><DriverSession name=\"S\" " + attributes + ">" + body +
                      "</DriverSession></DriverSessions>");
}
// Places one component inside a settings structure, so the component already sits one structure
// deep before it adds any nesting of its own.
std::string settings_with(const std::string& component) {
    return session_with("", "<DataComponents><Structure name=\"Configurable Initial Settings\">" + component +
                                "</Structure></DataComponents>");
}
// Only the attributes of the Range vary; the virtual name around it is complete, so a refusal
// concerns the numbers or a missing attribute.
std::string range(const std::string& attributes) {
    return session_with("", "<VirtualNames><VirtualName name=\"v\" mapTo=\"p\"><Range " + attributes +
                                "/></VirtualName></VirtualNames>");
}

// Each case must both yield no store and name its own reason, so it cannot pass because something
// else was refused first. The numeric cases sit just past a limit: 2147483648 is one above the
// largest 32-bit integer, and a range of 0 to 10 starting at 2147483640 would end at 2147483650.
// The range up to 2000000000 fits 32 bits but is refused for its length.
TEST(StoreParser, RefusesAnythingMalformed) {
    std::string deep = "<Integer name=\"x\" value=\"1\"/>";
    // Each pass wraps the previous text once, giving 20 structures around a valid integer;
    // settings_with adds one more, so the depth is the only thing to refuse.
    for (int i = 0; i < 20; ++i) deep = "<Structure name=\"s\">" + deep + "</Structure>";
    struct Case {
        const char* what;
        const char* reason;  // a fragment of the expected message
        // The two UTF-8 cases carry raw bytes: C3 announces a continuation byte but 28 follows,
        // and ED A0 80 is well formed in shape but encodes the surrogate U+D800, which UTF-8
        // forbids.
        std::string xml;
    } const cases[] = {
        {"empty file", "No document element",
         ""},
        {"not XML", "No document element",
         "IviConfigurationStore"},
        {"truncated", "mismatch",
         "<IviConfigurationStore><DriverSessions>"},
        {"mismatched end tag", "mismatch",
         "<IviConfigurationStore></IviConfig>"},
        {"wrong root", "root element must be",
         "<ConfigurationStore/>"},
        {"two roots", "exactly one root",
         "<IviConfigurationStore/><IviConfigurationStore/>"},
        {"unknown version", "unsupported version",
         "<IviConfigurationStore version=\"2\"/>"},
        {"text in a section", "text is not allowed",
         store_with("<DriverSessions>junk</DriverSessions>")},
        {"CDATA in a section", "text is not allowed",
         store_with("<LogicalNames><![CDATA[x]]></LogicalNames>")},
        {"unknown section", "unexpected element <Sessions>",
         store_with("<Sessions/>")},
        {"section twice", "section given twice",
         store_with("<LogicalNames/><LogicalNames/>")},
        {"unknown attribute", "unknown attribute 'simulated'",
         session_with("simulated=\"true\"")},
        {"attribute twice", "'simulate' given twice",
         session_with("simulate=\"true\" simulate=\"false\"")},
        {"flag not boolean", "'cache' is not true",
         session_with("cache=\"yes\"")},
        {"session without name", "missing attribute 'name'",
         store_with("<DriverSessions><DriverSession/></DriverSessions>")},
        {"empty session name", "'name' is empty",
         store_with("<DriverSessions><DriverSession name=\"\"/></DriverSessions>")},
        {"same session name twice", "name 'a' given twice",
         store_with("<DriverSessions><DriverSession name=\"A\"/><DriverSession name=\"a\"/></DriverSessions>")},
        {"unknown hardware asset", "no hardware asset",
         session_with("hardwareAsset=\"Nowhere\"")},
        {"unknown software module", "no software module",
         session_with("softwareModule=\"nope\"")},
        {"logical name of no session", "no driver session 'S'",
         store_with("<LogicalNames><LogicalName name=\"L\" session=\"S\"/></LogicalNames>")},
        {"integer too large", "not a 32-bit integer",
         settings_with("<Integer name=\"i\" value=\"2147483648\"/>")},
        {"integer with junk", "not a 32-bit integer",
         settings_with("<Integer name=\"i\" value=\"12abc\"/>")},
        {"integer empty", "'value' is empty",
         settings_with("<Integer name=\"i\" value=\"\"/>")},
        {"real not a number", "not a real number",
         settings_with("<Real name=\"r\" value=\"1.5.2\"/>")},
        {"boolean not boolean", "'value' is not true",
         settings_with("<Boolean name=\"b\" value=\"TRUE\"/>")},
        {"value missing", "missing attribute 'value'",
         settings_with("<String name=\"s\"/>")},
        {"text value as content", "text is not allowed",
         settings_with("<String name=\"s\" value=\"\">x</String>")},
        {"unknown component type", "unexpected element <Text>",
         settings_with("<Text name=\"t\" value=\"x\"/>")},
        {"structures nested too deeply", "nested too deeply",
         settings_with(deep)},
        {"range max below min", "max is below min",
         range("min=\"3\" max=\"1\" startingPhysicalIndex=\"0\"")},
        {"range too long", "range too long",
         range("min=\"0\" max=\"2000000000\" startingPhysicalIndex=\"0\"")},
        {"range beyond 32 bits", "beyond the 32-bit range",
         range("min=\"0\" max=\"10\" startingPhysicalIndex=\"2147483640\"")},
        {"range without start", "missing attribute 'startingPhysicalIndex'",
         range("min=\"0\" max=\"1\"")},
        {"invalid UTF-8", "not valid UTF-8",
         session_with("driverSetup=\"\xC3\x28\"")},
        {"UTF-8 surrogate", "not valid UTF-8",
         session_with("driverSetup=\"\xED\xA0\x80\"")},
    };
    for (const Case& c : cases) {
        auto parsed = parse_store(c.xml);
        // Non-fatal checks let the remaining cases run after a mismatch, and the label says which
        // case it was.
        EXPECT_FALSE(parsed.store) << c.what;
        EXPECT_NE(parsed.error.find(c.reason), std::string::npos) << c.what << ": " << parsed.error;
    }
}

class StoreFile : public ::testing::Test {
protected:
    void SetUp() override {
        // The test name in the path keeps tests of this fixture out of each other's directories.
        // It is available only while a test runs, which is why the path is built here.
        dir = std::filesystem::temp_directory_path() /
              ("kvx-store-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
    }
    // Runs even when a fatal check ended the test early, so written files do not stay behind.
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string write(const std::string& name, const std::string& content) {
        auto path = dir / name;
        // The stream is a temporary that is flushed and closed at the end of this statement, so
        // the file is complete before its path is returned. Binary mode keeps line endings as
        // given.
        std::ofstream(path, std::ios::binary) << content;
        return path.string();
    }
    std::filesystem::path dir;
};

TEST_F(StoreFile, LoadsAFileAndRefusesWhatIsNoStoreFile) {
    auto ok = load_store_file(write("store.xml", kSampleStore));
    ASSERT_TRUE(ok.store) << ok.error;
    EXPECT_NE(ok.store->find_session("Scanner"), nullptr);

    // Three ways to fail: a path with no file, a directory, and a file cut off inside its first
    // tag. All must come back as a result with a message, not as an exception.
    for (const std::string& path : {(dir / "missing.xml").string(), dir.string(), write("broken.xml", "<Ivi")}) {
        auto failed = load_store_file(path);
        EXPECT_FALSE(failed.store) << path;
        EXPECT_FALSE(failed.error.empty()) << path;
    }
}

}  // namespace
