// Trace files written by driver sessions, live against the emulated
// instrument and simulated, read back with a strict XML parser.
#include <unistd.h>

#include <fstream>
#include <map>
#include <thread>

#include "framework/trace/tracer.h"
#include "trace/trace_fixture.h"

namespace kvx::test {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> ChildNames(const XmlNode& n) {
    std::vector<std::string> out;
    for (const auto& c : n.children) out.push_back(c->name);
    return out;
}

// The cast hands %X the unsigned value it expects, since a failure HRESULT is negative. Eight
// padded digits make S_OK read "0x00000000".
std::string Hex(HRESULT hr) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
    return text;
}

// The text with each run of digits as one "#": "12:3:45:678" gives "#:#:#:#".
std::string Shape(const std::string& s) {
    std::string out;
    for (char c : s) {
        bool digit = c >= '0' && c <= '9';
        // The last character written serves as the state: a "#" there means the current run is
        // already marked, so "678" adds one "#" and not three. A literal "#" in the input would
        // swallow the digits after it in the same way.
        if (!digit) out += c;
        else if (out.empty() || out.back() != '#') out += '#';
    }
    return out;
}

// Names `root` as the IVI root directory in the test's registry.
bool SetIviRoot(const std::string& root) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\IVI", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return false;
    // REG_SZ data counts its terminating NUL, hence size() + 1. The result is kept until the key
    // is closed, so a failed write closes it too.
    LONG rc = RegSetValueExA(key, "IviStandardRootDir", 0, REG_SZ, reinterpret_cast<const BYTE*>(root.c_str()),
                             static_cast<DWORD>(root.size() + 1));
    RegCloseKey(key);
    return rc == ERROR_SUCCESS;
}

// What a control character other than tab, LF and CR reads back as.
std::string WithPictures(const std::string& s) {
    std::string out;
    for (char c : s) {
        // Bytes from 0x80 up are negative where char is signed; without the cast, the parts of a
        // UTF-8 character would count as control characters.
        if (c != '\t' && c != '\n' && c != '\r' && static_cast<unsigned char>(c) < 0x20) {
            // The pictures start at U+2400, which is E2 90 80 in UTF-8, and follow the order of
            // the codes: \x01 becomes E2 90 81 and \x1F becomes E2 90 9F.
            out += "\xE2\x90";
            out += static_cast<char>(0x80 + c);
        } else {
            out += c;
        }
    }
    return out;
}

TEST_F(TraceTest, RecordsOfAGetAFailingCallAndAnInOutCall) {
    ASSERT_EQ(Open(true, TraceSetup()), S_OK);
    auto identity = As<IIviComponentIdentity>(driver_.Get());
    BStr description;
    ASSERT_EQ(identity->get_Description(description.Out()), S_OK);
    EXPECT_NE(identity->get_Description(nullptr), S_OK);  // refused before the trace scope

    com::SafeArrayHolder a = ChannelArray({3});
    SAFEARRAY* p = a.Get();
    ASSERT_EQ(Channels()->ConfigureConversions(&p, static_cast<KelvixEuConversionEnum>(11)), kInvalidValue);
    ErrorInfo error = TakeErrorInfo();  // the caller still gets the error the trace read
    ASSERT_TRUE(error.present);
    EXPECT_EQ(error.description, "Kelvix: Invalid value '11' for method 'ConfigureConversions', parameter 'Conversion'.");

    LONG code = 7;
    // ErrorQuery may replace the string it is given, so the holder gives up ownership before the
    // call and takes over whatever string is in `held` afterwards. Keeping ownership on both sides
    // would risk freeing a string twice.
    BStr message = Text("before");
    BSTR held = message.Release();
    ASSERT_EQ(As<IIviDriverUtility>(driver_.Get())->ErrorQuery(&code, &held), S_OK);
    message.Reset(held);

    std::string text = ReadFile(TracePath());  // still open: declaration and root start only are certain
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\"?>\r\n<TraceRecords", 0), 0u) << text.substr(0, 80);
    XmlDocument doc = CloseAndRead(TracePath());
    auto records = Records(doc);
    // Five calls give four records: get_Description with a null pointer was refused too early to
    // leave one, while the failing ConfigureConversions did leave one.
    ASSERT_EQ(Names(records), (std::vector<std::string>{"get_Description", "ConfigureConversions", "ErrorQuery",
                                                        "Close"}));

    const XmlNode& get = *records[0];
    EXPECT_EQ(get.AttributeNames(), (std::vector<std::string>{"Name", "Interface", "StartTime", "Thread", "Timestamp"}));
    EXPECT_EQ(get.Attr("Interface"), "IIviComponentIdentity");
    // The time differs from run to run, so only its form of four numbers is checked.
    EXPECT_EQ(Shape(get.Attr("StartTime")), "#:#:#:#");
    // The test makes this call on its own thread, so the record must hold this thread's kernel id
    // in decimal.
    EXPECT_EQ(get.Attr("Thread"), std::to_string(gettid()));
    EXPECT_EQ(Shape(get.Attr("Timestamp")), "#");
    EXPECT_EQ(ChildNames(get), (std::vector<std::string>{"Parameter", "HRESULT", "Execution"}));
    const XmlNode& val = *get.children[0];
    // Comparing the whole list of pairs fixes the order of the attributes as well as their values,
    // and fails on an extra one.
    EXPECT_EQ(val.attributes, (std::vector<std::pair<std::string, std::string>>{
                                  {"Name", "val"}, {"Direction", "Out"}, {"Value", description.ToUtf8()},
                                  {"DataType", "String"}}));
    EXPECT_EQ(get.children[1]->attributes, (std::vector<std::pair<std::string, std::string>>{{"Value", "0x00000000"}}));
    EXPECT_GE(std::stod(get.children[2]->Attr("ExecutionTime")), 0.0);

    const XmlNode& failing = *records[1];
    EXPECT_EQ(failing.Attr("Interface"), "IKelvixChannels");
    ASSERT_EQ(ChildNames(failing), (std::vector<std::string>{"Parameter", "Parameter", "HRESULT", "Execution"}));
    // DimSizes is the number of elements, here 1; the 3 passed to ChannelArray is the value of
    // that single element.
    EXPECT_EQ(failing.children[0]->attributes,
              (std::vector<std::pair<std::string, std::string>>{
                  {"Name", "*Channels"}, {"Direction", "In"}, {"NumDims", "1"}, {"DimSizes", "1"}, {"DataType", "Int32[]"}}));
    EXPECT_TRUE(failing.children[0]->children.empty());  // no elements without TraceArray
    EXPECT_EQ(failing.children[1]->Attr("Value"), "11");
    EXPECT_EQ(failing.children[1]->Attr("DataType"), "Int32");
    // Ties the constant to its literal, so the text expected in the record below is known to be
    // the same code.
    EXPECT_EQ(Hex(kInvalidValue), "0x80047010");
    EXPECT_EQ(failing.children[2]->Attr("Value"), "0x80047010");
    EXPECT_EQ(failing.children[2]->Attr("Message"), error.description);

    const XmlNode& inOut = *records[2];
    auto params = inOut.Children("Parameter");
    ASSERT_EQ(params.size(), 4u);  // each InOut parameter at entry and at exit
    // Entries 0 and 1 are the values passed in, 7 and "before"; entries 2 and 3 are the same two
    // parameters as the call left them.
    EXPECT_EQ(params[0]->Attr("Name"), "ErrorCode");
    EXPECT_EQ(params[0]->Attr("Direction"), "InOut");
    EXPECT_EQ(params[0]->Attr("Value"), "7");
    EXPECT_EQ(params[1]->Attr("Value"), "before");
    EXPECT_EQ(params[1]->Attr("DataType"), "String");
    EXPECT_EQ(params[2]->Attr("Name"), "ErrorCode");
    EXPECT_EQ(params[2]->Attr("Value"), std::to_string(code));
    EXPECT_EQ(params[3]->Attr("Value"), message.ToUtf8());
    EXPECT_EQ(records[3]->Attr("Interface"), "IIviDriver");
    // The driver object outlives its session, so its tracer can still be asked after Close.
    EXPECT_FALSE(DriverOf(driver_.Get())->CallTracer().FileOpen());
}

// Runs the same three calls under three setups: no elements, the ten written when no maximum is
// given, and an explicit maximum of 3. DimSizes must stay 50 in each, so a shortened list can
// still be told from a short array.
TEST_F(TraceTest, ArraysWithAndWithoutTheirElements) {
    Numbers fifty;
    // The values run from 1 to 50, so the element at index k must read k + 1; this shows that the
    // elements written are the first ones, in order.
    for (LONG n = 1; n <= 50; ++n) fifty.push_back(n);
    struct Case {
        std::string setup;
        std::size_t elements;
    };
    const Case cases[] = {{"", 0}, {"TraceArray=true", 10}, {"TraceArray=true, TraceArraySizeMax=3", 3}};
    for (const Case& c : cases) {
        ASSERT_EQ(Open(false, TraceSetup(c.setup)), S_OK) << c.setup;
        ASSERT_EQ(Configure(fifty), S_OK);
        // The pointer passed is valid but the array it points to is null. The call fails, yet it
        // is recorded, which is why Configure appears twice in the names below.
        SAFEARRAY* null = nullptr;
        EXPECT_NE(Channels()->Configure(&null), S_OK);
        Query();
        XmlDocument doc = CloseAndRead(TracePath());
        auto records = Records(doc);
        ASSERT_EQ(Names(records), (std::vector<std::string>{"Configure", "Configure", "Query", "Close"})) << c.setup;
        const XmlNode& in = *records[0]->Children("Parameter").at(0);
        EXPECT_EQ(in.Attr("DimSizes"), "50");
        auto elements = in.Children("Element");
        ASSERT_EQ(elements.size(), c.elements) << c.setup;
        for (std::size_t k = 0; k < elements.size(); ++k) {
            EXPECT_EQ(elements[k]->Attr("Value"), std::to_string(k + 1));
            EXPECT_EQ(elements[k]->Attr("DataType"), "Int32");
        }
        // A null array has no sizes and no element type to report, so the record stops at NumDims,
        // which is 0, and leaves out DimSizes and DataType.
        const XmlNode& nullArray = *records[1]->Children("Parameter").at(0);
        EXPECT_EQ(nullArray.AttributeNames(), (std::vector<std::string>{"Name", "Direction", "NumDims"}));
        EXPECT_EQ(nullArray.Attr("NumDims"), "0");
        // An array handed back by the driver follows the same limit as one passed in.
        const XmlNode& out = *records[2]->Children("Parameter").at(0);
        EXPECT_EQ(out.Attr("Name"), "val");
        EXPECT_EQ(out.Attr("Direction"), "Out");
        EXPECT_EQ(out.Attr("DimSizes"), "50");
        EXPECT_EQ(out.Children("Element").size(), c.elements);
    }
}

TEST_F(TraceTest, HostileTextsReadBackAsPassed) {
    // Mixes markup characters, a tab, two- and three-byte UTF-8, a control character and the "]]>"
    // sequence. The literal is split after \x9F because a hex escape would otherwise take in the
    // "e" that follows.
    const std::string note = "<a&b\"c'>\tGr\xC3\xBC\xC3\x9F" "e \xE6\xB8\xA9" "\x01]]>";
    const std::string setup = TraceSetup("Note=" + note);
    ASSERT_EQ(Open(false, setup), S_OK);
    BStr driverSetup;
    ASSERT_EQ(As<IIviDriverOperation>(driver_.Get())->get_DriverSetup(driverSetup.Out()), S_OK);
    // The line break must come back as CR LF. A parser turns raw line breaks in an attribute into
    // spaces, so this holds only if they were written as character references.
    const std::string name = "Chan<&\"'>\r\nnel\x02 \xC3\xA9";
    ComPtr<IKelvixChannel> channel;
    EXPECT_NE(Channels()->get_Item(Text(name).Get(), channel.GetAddressOf()), S_OK);
    ErrorInfo error = TakeErrorInfo();
    ASSERT_TRUE(error.present);

    XmlDocument doc = CloseAndRead(TracePath());
    auto records = Records(doc);
    ASSERT_EQ(Names(records), (std::vector<std::string>{"get_DriverSetup", "get_Item", "Close"}));
    // The driver returns the setup with its \x01 intact; only the trace shows the picture instead,
    // as XML 1.0 cannot hold that character even as a reference.
    EXPECT_EQ(driverSetup.ToUtf8(), setup);
    EXPECT_EQ(records[0]->Children("Parameter").at(0)->Attr("Value"), WithPictures(setup));
    const XmlNode& item = *records[1];
    EXPECT_EQ(item.Children("Parameter").at(0)->Attr("Value"), WithPictures(name));
    // The error text goes through the same substitution as the parameters, so it is compared after
    // WithPictures and not as the caller received it.
    EXPECT_EQ(item.Children("HRESULT").at(0)->Attr("Message"), WithPictures(error.description));
}

TEST_F(TraceTest, WithTraceOffNoFileIsWritten) {
    // A bare trace name is placed in the working directory, so moving there makes a wrongly
    // created file show up in the emptiness check below.
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    ASSERT_EQ(Open(false, "Trace=false, TraceName=off"), S_OK);
    Query();
    ASSERT_EQ(driver_->Close(), S_OK);
    EXPECT_TRUE(fs::is_empty(dir_));
}

TEST_F(TraceTest, FileNameAndLocationRules) {
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    ASSERT_EQ(Open(false, "Trace=true, TraceName=mytrace"), S_OK);
    ASSERT_EQ(driver_->Close(), S_OK);
    // A name without a directory or an extension lands in the working directory and gains ".xml".
    EXPECT_TRUE(fs::exists(dir_ + "/mytrace.xml"));

    fs::create_directory(dir_ + "/elsewhere");
    ASSERT_EQ(Open(false, "Trace=true, TraceName=" + dir_ + "/elsewhere/Full.XML"), S_OK);
    ASSERT_EQ(driver_->Close(), S_OK);
    EXPECT_TRUE(fs::exists(dir_ + "/elsewhere/Full.XML"));
    // The extension is recognised in upper case too, so ".XML" is kept and no second one is added.
    EXPECT_FALSE(fs::exists(dir_ + "/elsewhere/Full.XML.xml"));

    ASSERT_EQ(Open(false, "Trace=true"), S_OK);
    // Without TraceName the file name is built from the date and time, which the test cannot
    // predict, so it asks the tracer while the session is open.
    std::string written = DriverOf(driver_.Get())->CallTracer().FilePath();
    ASSERT_EQ(driver_->Close(), S_OK);
    EXPECT_EQ(fs::path(written).parent_path(), fs::path(dir_));
    const std::string file = fs::path(written).filename().string();  // Kelvix_2026-12-14_23-05-09.xml
    EXPECT_EQ(Shape(file), "Kelvix_#-#-#_#-#-#.xml") << written;
    // Shape hides how long each number is, so the length checks the zero padding: 7 for "Kelvix_",
    // 10 for the date, 1 for "_", 8 for the time and 4 for ".xml" make 30. An hour written as "9"
    // would give 29.
    EXPECT_EQ(file.size(), 30u) << written;
    EXPECT_TRUE(ParseXmlFile(written).root);

    // A file that cannot be created fails Initialize with the system error.
    EXPECT_EQ(Open(false, "Trace=true, TraceName=" + dir_ + "/missing/t"), HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND));
    // Starts as true so that the check proves get_Initialized wrote false.
    VARIANT_BOOL initialized = VARIANT_TRUE;
    ASSERT_EQ(driver_->get_Initialized(&initialized), S_OK);
    EXPECT_EQ(initialized, VARIANT_FALSE);
}

// With a limit of 1, the first get_Vendor is still recorded whole, and the two later ones and
// Close leave nothing. Reaching the limit clears Active but not FileOpen; the file has to stay
// open so that Close can end the root element and leave a document that parses.
TEST_F(TraceTest, TheSizeLimitStopsTracingWhileTheFileStaysOpenUntilClose) {
    ASSERT_EQ(Open(false, TraceSetup("TraceSizeMax=1, TraceSaveInterval=0")), S_OK);
    auto identity = As<IIviComponentIdentity>(driver_.Get());
    for (int i = 0; i < 3; ++i) {
        BStr text;
        ASSERT_EQ(identity->get_Vendor(text.Out()), S_OK);
    }
    // The reference is used again after the session closes, which works because driver_ keeps the
    // object that owns the tracer alive.
    const CTracer& tracer = DriverOf(driver_.Get())->CallTracer();
    EXPECT_TRUE(tracer.FileOpen());
    EXPECT_FALSE(tracer.Active());
    XmlDocument doc = CloseAndRead(TracePath());
    EXPECT_EQ(Names(Records(doc)), std::vector<std::string>{"get_Vendor"});
    EXPECT_FALSE(tracer.FileOpen());
}

TEST_F(TraceTest, AnInitializeThatFailsAfterOpeningItsTraceClosesIt) {
    ASSERT_NE(Open(false, TraceSetup("Model=QX-9"), /*idQuery=*/true), S_OK);
    EXPECT_FALSE(DriverOf(driver_.Get())->CallTracer().FileOpen());
    // There is no session left to close here, so the file is read as it stands: the failed
    // Initialize must itself have completed the document.
    XmlDocument doc = ParseXmlFile(TracePath());
    ASSERT_TRUE(doc.root) << doc.error;
    EXPECT_TRUE(Records(doc).empty());

    // The same object traces its next session into a new, complete file.
    ASSERT_EQ(Init(driver_.Get(), "SimulatedKelvix", "Simulate=true, DriverSetup=" + TraceSetup("TraceName=" + dir_ + "/again")),
              S_OK);
    Query();
    XmlDocument again = CloseAndRead(TracePath("again"));
    EXPECT_EQ(Names(Records(again)), (std::vector<std::string>{"Query", "Close"}));
}

TEST_F(TraceTest, TheStyleSheetIsNamedByAFileUri) {
    // The spaces in this path are deliberate: they must appear as %20 in the URI while the
    // directory on disk keeps them.
    const std::string vendorDir = dir_ + "/ivi root/Components/Orvane Instruments Corporation";
    fs::create_directories(vendorDir);
    { std::ofstream(vendorDir + "/trace.xslt") << "<x/>"; }
    { std::ofstream(dir_ + "/mine.xslt") << "<x/>"; }
    // Must come before the sessions below, which look up the style sheet under this root.
    ASSERT_TRUE(SetIviRoot(dir_ + "/ivi root"));

    struct Case {
        std::string transform;
        std::string href;  // empty: no style-sheet instruction
    };
    const std::string encodedDir = "file://" + dir_ + "/ivi%20root/Components/Orvane%20Instruments%20Corporation";
    // No setting and the bare name "trace" both lead to trace.xslt in the vendor directory, the
    // second by gaining its extension. A file that does not exist gives no instruction, and a full
    // path is used where it stands.
    const Case cases[] = {
        {"", encodedDir + "/trace.xslt"},
        {"trace", encodedDir + "/trace.xslt"},
        {"absent.xslt", ""},
        {dir_ + "/mine", "file://" + dir_ + "/mine.xslt"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Open(false, TraceSetup(c.transform.empty() ? "" : "TraceTransform=" + c.transform)), S_OK);
        XmlDocument doc = CloseAndRead(TracePath());
        std::vector<std::string> expected;
        // The parser reports target and data separately and OnPi joins them with one space, which
        // gives this form. Comparing whole lists means that the absent file must yield no
        // instruction of any kind.
        if (!c.href.empty()) expected.push_back("xml-stylesheet type=\"text/xsl\" href=\"" + c.href + "\"");
        EXPECT_EQ(doc.processingInstructions, expected) << c.transform;
    }
}

TEST_F(TraceTest, RegistrationInstallsTheStyleSheetThatLaterTracesName) {
    // The test creates no directories below this root, so registration has to make the path to the
    // style sheet itself.
    const std::string root = dir_ + "/ivi";
    ASSERT_TRUE(SetIviRoot(root));
    auto* registerServer = KvxExport<HRESULT()>("DllRegisterServer");
    ASSERT_NE(registerServer, nullptr);
    ASSERT_EQ(registerServer(), S_OK);
    const std::string installed = root + "/Components/Orvane Instruments Corporation/trace.xslt";
    EXPECT_EQ(ReadFile(installed), ReadFile(std::string(KVX_SOURCE_DIR) + "/framework/trace/trace.xslt"));

    ASSERT_EQ(Open(false, TraceSetup()), S_OK);
    XmlDocument doc = CloseAndRead(TracePath());
    ASSERT_EQ(doc.processingInstructions.size(), 1u);
    // The session sets no TraceTransform, so the name found here shows that the default lookup
    // reaches the file just installed.
    EXPECT_NE(doc.processingInstructions[0].find("Orvane%20Instruments%20Corporation/trace.xslt"), std::string::npos);
}

// Records of calls on the driver object and on its channel instances, from
// several threads, each whole and in the file once.
TEST_F(TraceTest, RecordsFromSeveralThreadsNeverInterleave) {
    ASSERT_EQ(Open(false, TraceSetup()), S_OK);
    auto c1 = Channel(1), c2 = Channel(2);
    auto identity = As<IIviComponentIdentity>(driver_.Get());
    constexpr int kCalls = 40;
    std::vector<std::thread> threads;
    // Results are ignored inside the threads; a lost or doubled record shows up in the counts at
    // the end.
    threads.emplace_back([&] {
        for (int i = 0; i < kCalls; ++i) {
            BStr t;
            identity->get_Vendor(t.Out());
        }
    });
    for (IKelvixChannel2* c : {c1.Get(), c2.Get()}) {
        // Captures the pointer by value because the loop variable changes while the threads run.
        // It carries no reference of its own; c1 and c2 keep the channels alive until after the
        // join.
        threads.emplace_back([c] {
            for (int i = 0; i < kCalls; ++i) {
                c->put_Range(1.0 + i);
                double r = 0;
                c->get_Range(&r);
            }
        });
    }
    // Joining comes before the channels are released and the session is closed, so no call is
    // still running when the trace ends.
    for (std::thread& t : threads) t.join();
    c1.Reset();
    c2.Reset();
    XmlDocument doc = CloseAndRead(TracePath());
    auto records = Records(doc);
    std::map<std::string, int> count;
    for (const XmlNode* r : records) {
        ++count[r->Attr("Name")];
        // A Method inside a Method would mean that one thread's record began before another's had
        // ended.
        EXPECT_TRUE(r->Children("Method").empty());
        ASSERT_FALSE(r->children.empty());
        // Execution is the last element of a record, so finding it at the end shows that the
        // record was not cut short.
        EXPECT_EQ(r->children.back()->name, "Execution");
    }
    EXPECT_EQ(count["get_Vendor"], kCalls);
    // Two channel threads make 40 calls each, so 80 records are due for put_Range and 80 for
    // get_Range.
    EXPECT_EQ(count["put_Range"], 2 * kCalls);
    EXPECT_EQ(count["get_Range"], 2 * kCalls);
}

}  // namespace
}  // namespace kvx::test
