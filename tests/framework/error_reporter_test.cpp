// The Kelvix reporter as a failing COM member uses it: the returned code and
// the thread's COM error information (description, interface GUID, help).
#include <gtest/gtest.h>

#include <kvxcom/comptr.hpp>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <string>

#include "framework/errors.h"

namespace kvx {
namespace {

// {6A0B5C1E-2F3D-4E8A-9B7C-1D2E3F405162}
const IID kTestInterface = {0x6A0B5C1E, 0x2F3D, 0x4E8A, {0x9B, 0x7C, 0x1D, 0x2E, 0x3F, 0x40, 0x51, 0x62}};
// A class that no registry knows, so the source stays unset.
// {0C4E2A9D-7B61-4F03-A5D8-3E91C07B2F44}
const CLSID kUnregisteredClass = {0x0C4E2A9D, 0x7B61, 0x4F03, {0xA5, 0xD8, 0x3E, 0x91, 0xC0, 0x7B, 0x2F, 0x44}};

// Stands in for the source of the running COM call. A test chooses the call by setting current;
// null plays the case outside any call, where the lookup fails with E_FAIL.
class FakeCalls final : public ICallContextProvider {
public:
    // The output is written in both cases and is null on failure. The caller gets a borrowed
    // pointer and must not free it.
    HRESULT GetCurrentCallContext(const CMethodDescriptor** out) override {
        *out = current;
        return current != nullptr ? S_OK : E_FAIL;
    }
    const CMethodDescriptor* current = nullptr;
};

// The call that the fixture pretends is running. Its interface ID is expected as the GUID of
// published errors, and its short name "Fetch" replaces kCurrentMethod in the texts.
const CMethodDescriptor kFetch{kTestInterface, "IKelvixMeasurement", "Fetch", "IKelvixMeasurement.Fetch"};

// A plain copy of one error object, so tests can compare fields without handling COM pointers. The
// present flag tells no error at all from an error with empty fields.
struct Published {
    bool present = false;
    GUID guid{};
    std::string source, description, helpFile;
    DWORD helpContext = 0;
};

// Takes (and so clears) the thread's error information.
Published TakeErrorInfo() {
    Published p;
    com::ComPtr<IErrorInfo> info;
    // GetErrorInfo answers S_FALSE when the thread has no error object; the defaults are then
    // returned with present still false.
    if (GetErrorInfo(0, info.GetAddressOf()) != S_OK || !info) return p;
    p.present = true;
    info->GetGUID(&p.guid);
    // One string object serves all three getters, so each text is copied out as UTF-8 before the
    // next call reuses it.
    com::BStr text;
    info->GetSource(text.Out());
    p.source = text.ToUtf8();
    info->GetDescription(text.Out());
    p.description = text.ToUtf8();
    info->GetHelpFile(text.Out());
    p.helpFile = text.ToUtf8();
    info->GetHelpContext(&p.helpContext);
    return p;
}

// {8F3A6C21-4D5E-4B7A-9C0D-E1F203142536}
const CLSID kRegisteredClass = {0x8F3A6C21, 0x4D5E, 0x4B7A, {0x9C, 0x0D, 0xE1, 0xF2, 0x03, 0x14, 0x25, 0x36}};

// Each test reads a registry of its own that knows only kRegisteredClass.
class ErrorReporterTest : public testing::Test {
protected:
    void SetUp() override {
        // mkstemp writes the chosen name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char path[] = "/tmp/kvx-framework-registry-XXXXXX";
        int fd = mkstemp(path);
        ASSERT_GE(fd, 0);
        // Only the unique name is needed; the registry code opens the file by itself.
        close(fd);
        registryFile = path;
        // This must come before the key is created, so that the ProgID goes into the test's own
        // file. The class ID in the key path has to match kRegisteredClass digit for digit.
        KvxSetRegistryFile(registryFile.c_str());
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER,
                                  "Software\\Classes\\CLSID\\{8F3A6C21-4D5E-4B7A-9C0D-E1F203142536}\\ProgID", 0,
                                  nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        const char progId[] = "Kelvix.Kelvix.1";
        // The null name addresses the key's default value, where COM keeps a ProgID. sizeof counts
        // the terminating zero, which belongs to the data of a REG_SZ value.
        EXPECT_EQ(RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(progId), sizeof progId),
                  ERROR_SUCCESS);
        RegCloseKey(key);
        calls.current = &kFetch;
        // Error information belongs to the thread and outlives a test, so anything left over is
        // dropped before the first check.
        SetErrorInfo(0, nullptr);
    }
    void TearDown() override {
        SetErrorInfo(0, nullptr);
        // The redirection is lifted before the file is deleted, so nothing later in the process
        // points at a missing file.
        KvxSetRegistryFile(nullptr);
        std::remove(registryFile.c_str());
        // The registry may leave a lock file beside its data file. The result is ignored, so a
        // missing one does no harm.
        std::remove((registryFile + ".lock").c_str());
    }

    std::string registryFile;
    // Declared before the reporter, which keeps its address: members are built in this order and
    // destroyed in reverse, so the provider outlives its user.
    FakeCalls calls;
    CKelvixErrorReporter reporter{kUnregisteredClass, &calls};
};

// The method name in the text comes from the argument "Initialize", while the GUID comes from the
// running call, here Fetch. The two need not agree.
TEST_F(ErrorReporterTest, InvalidValuePublishesFormattedTextWithTheCallsInterface) {
    // The hex constant is too large for a signed 32-bit value, so it is cast to the type the
    // reporter returns.
    EXPECT_EQ(reporter.InvalidValue("Initialize", "ResourceName", "0"), static_cast<HRESULT>(0x80047010));
    Published p = TakeErrorInfo();
    ASSERT_TRUE(p.present);
    EXPECT_EQ(p.description, "Kelvix: Invalid value '0' for method 'Initialize', parameter 'ResourceName'.");
    EXPECT_EQ(p.guid, kTestInterface);
    EXPECT_EQ(p.source, "");  // no ProgID registered for the class
    EXPECT_EQ(p.helpFile, "");
    EXPECT_EQ(p.helpContext, 0u);
}

TEST_F(ErrorReporterTest, SourceIsTheProgIdRegisteredForTheClass) {
    // The fixture's reporter uses the unregistered class, so this test builds its own for the
    // registered one and shares the same call provider.
    CKelvixErrorReporter registered{kRegisteredClass, &calls};
    EXPECT_EQ(registered.ChannelNameRequired(), static_cast<HRESULT>(0x80047044));
    Published p = TakeErrorInfo();
    EXPECT_EQ(p.source, "Kelvix.Kelvix.1");
    EXPECT_EQ(p.description, "Kelvix: A channel name is required.");
}

TEST_F(ErrorReporterTest, ExtraTextFollowsOnItsOwnLine) {
    EXPECT_EQ(reporter.IdQueryFailed("Unrecognized model: QX-9."), static_cast<HRESULT>(0x8004705E));
    // The extra text is joined with a carriage return and line feed and gets no second prefix.
    EXPECT_EQ(TakeErrorInfo().description, "Kelvix: Instrument ID query failed.\r\nUnrecognized model: QX-9.");
}

TEST_F(ErrorReporterTest, SynchronisationErrorsCarryHelp) {
    EXPECT_EQ(reporter.EventSourceNonexistent(), static_cast<HRESULT>(0x80043004));
    Published p = TakeErrorInfo();
    EXPECT_EQ(p.description, "Kelvix: The specified event source does not exist.");
    // In contrast to the invalid value error above, which leaves both help fields empty, this one
    // names a topic and a help file.
    EXPECT_EQ(p.helpContext, 4u);
    EXPECT_EQ(p.helpFile, "Kelvix.chm");
}

TEST_F(ErrorReporterTest, OutsideACallTheGuidIsNull) {
    // Without a running call only the GUID is lost; code and description are built as usual.
    calls.current = nullptr;
    EXPECT_EQ(reporter.NotInitialized(), static_cast<HRESULT>(0x8004701D));
    Published p = TakeErrorInfo();
    EXPECT_EQ(p.guid, GUID_NULL);
    EXPECT_EQ(p.description, "Kelvix: A connection to the instrument has not been established.");

    // A reporter may also have no provider at all. The current method name is then empty, so the
    // placeholder kCurrentMethod leaves nothing between the quotes instead of failing.
    CKelvixErrorReporter orphan{kUnregisteredClass, nullptr};
    EXPECT_EQ(orphan.CurrentMethodName(), "");
    EXPECT_EQ(orphan.MethodNotSupported(kCurrentMethod), static_cast<HRESULT>(0x80047011));
    EXPECT_EQ(TakeErrorInfo().description, "Kelvix: Does not support this class-compliant feature: method ''.");
}

TEST_F(ErrorReporterTest, IdWithoutTextReportsTheLookupFailure) {
    // Numbers for which no message text exists. They are cast to MessageId to reach the lookup
    // failure that the named operations do not show.
    for (int id : {0, 42, 44, 62}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(reporter.Report(static_cast<MessageId>(id)), DISP_E_EXCEPTION);
        Published p = TakeErrorInfo();
        // The GUID is null even though the fixture has a call running, so this path does not take
        // the interface from the call.
        EXPECT_EQ(p.guid, GUID_NULL);
        // Only the fixed beginning is compared. The reason after it is left open, but the closing
        // quote must still be there and the whole text must fit in 500 characters.
        const std::string head =
            "Internal Error: Unable to retrieve and format error message from message table.\nResource ID = " +
            std::to_string(id) + "\nLanguage ID = 0\nReason = '";
        EXPECT_EQ(p.description.substr(0, head.size()), head);
        EXPECT_EQ(p.description.back(), '\'');
        EXPECT_LE(p.description.size(), 500u);
    }
}

TEST_F(ErrorReporterTest, SuccessMessageNeverReadsAsSuccess) {
    // Reporting an error must hand the caller a failure code, even when the ID passed in is the
    // one for success.
    EXPECT_EQ(reporter.Report(MessageId::Success), DISP_E_EXCEPTION);
}

TEST_F(ErrorReporterTest, WarningsReturnTheirSuccessCodes) {
    // The top bit is clear, so SUCCEEDED holds for this code, and yet a description is published
    // as it is for an error.
    EXPECT_EQ(reporter.ResetNotSupported(), static_cast<HRESULT>(0x00047066));
    EXPECT_EQ(TakeErrorInfo().description, "Kelvix: Reset is not supported by this instrument.");
}

// One row of the table below. The call is a plain function pointer, so the lambdas may not capture
// anything, and hr is unsigned so that the codes can be written without casts.
struct TypedCase {
    const char* name;
    HRESULT (*call)(IErrorReporter&);
    std::uint32_t hr;
    const char* description;
};

// Deriving from the fixture gives each row a fresh registry file, reporter and error state.
class TypedOperationTest : public ErrorReporterTest, public testing::WithParamInterface<TypedCase> {};

TEST_P(TypedOperationTest, FormatsItsInserts) {
    // The call goes first, because it publishes the text that the next line takes.
    EXPECT_EQ(static_cast<std::uint32_t>(GetParam().call(reporter)), GetParam().hr);
    EXPECT_EQ(TakeErrorInfo().description, GetParam().description);
}

// The rows pin how each value type turns into text: 1e-7 becomes '1e-07', 255 with "0x%04X"
// becomes '0x00FF', false becomes 'False', UTF-16 becomes UTF-8, and a null wide string becomes an
// empty one, with the extra text still on its own line. The timeout row ends in ": ." because the
// fixture has cleared the error information it would quote. The last argument builds the test
// names, which must be unique and free of punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, TypedOperationTest,
    testing::Values(
        TypedCase{"Real", [](IErrorReporter& r) { return r.InvalidValueReal("put_Delay", "val", 1e-7); }, 0x80047010u,
                  "Kelvix: Invalid value '1e-07' for method 'put_Delay', parameter 'val'."},
        TypedCase{"IntInCall", [](IErrorReporter& r) { return r.InvalidValueInt(kCurrentMethod, "val", 256); },
                  0x80047010u, "Kelvix: Invalid value '256' for method 'Fetch', parameter 'val'."},
        TypedCase{"IntHex", [](IErrorReporter& r) { return r.InvalidValueInt("M", "p", 255, "0x%04X"); }, 0x80047010u,
                  "Kelvix: Invalid value '0x00FF' for method 'M', parameter 'p'."},
        TypedCase{"Bool", [](IErrorReporter& r) { return r.InvalidValueBool("M", "p", false); }, 0x80047010u,
                  "Kelvix: Invalid value 'False' for method 'M', parameter 'p'."},
        TypedCase{"Wide", [](IErrorReporter& r) { return r.InvalidValueWide(kCurrentMethod, "Name", u"Kan\u00e4l"); },
                  0x80047010u, "Kelvix: Invalid value 'Kan\xc3\xa4l' for method 'Fetch', parameter 'Name'."},
        TypedCase{"WideNull", [](IErrorReporter& r) { return r.InvalidValueWide("M", "p", nullptr, "x"); },
                  0x80047010u, "Kelvix: Invalid value '' for method 'M', parameter 'p'.\r\nx"},
        TypedCase{"NullPointerInCall", [](IErrorReporter& r) { return r.NullPointer(kCurrentMethod, "val"); },
                  0x80047058u, "Kelvix: Null pointer passed for method 'Fetch', parameter 'val'."},
        TypedCase{"Property", [](IErrorReporter& r) { return r.PropertyNotSupported("get_NativeCHandle"); },
                  0x80047012u, "Kelvix: Does not support this class-compliant feature: property 'get_NativeCHandle'."},
        TypedCase{"EnumValue", [](IErrorReporter& r) { return r.EnumValueNotSupported(7, "Slope", "Configure"); },
                  0x80047013u,
                  "Kelvix: Does not support this class-compliant feature: Enumeration value '7' passed as the value "
                  "for parameter 'Slope' in method 'Configure'."},
        TypedCase{"ArraySize", [](IErrorReporter& r) { return r.InvalidArraySize(-1, "Fetch", "Samples"); },
                  0x80044001u, "Kelvix: Invalid array size (-1) for method Fetch, parameter Samples."},
        TypedCase{"RepCapProperty",
                  [](IErrorReporter& r) { return r.RepCapPropertyNotSupported("LAN0", "Detection"); }, 0x80044002u,
                  "Kelvix: The repeated capability LAN0 does not support this feature: property Detection."},
        TypedCase{"Item", [](IErrorReporter& r) { return r.ItemNotSupported("ALARM9"); }, 0x80044003u,
                  "Kelvix: Does not support this class-compliant feature: item ALARM9"},
        TypedCase{"Model", [](IErrorReporter& r) { return r.ModelNotSupported("OTD"); }, 0x80044216u,
                  "Kelvix: Instrument model does not support this feature: OTD."},
        TypedCase{"Range", [](IErrorReporter& r) { return r.InvalidRangeInSelector("5-2", "Channel"); }, 0x80047064u,
                  "Kelvix: The range '5-2' is not valid for the repeated capability 'Channel'."},
        TypedCase{"IoTimeoutWithoutErrorInfo", [](IErrorReporter& r) { return r.IoTimeout(); }, 0x80044215u,
                  "Kelvix: IO timeout error: ."}),
    [](const testing::TestParamInfo<TypedCase>& info) { return std::string(info.param.name); });

TEST_F(ErrorReporterTest, IoErrorQuotesTheThreadsCurrentErrorInfo) {
    // Plays the lower layer that failed first and left its text on the thread.
    reporter.ReportRawText("socket closed", E_FAIL);
    EXPECT_EQ(reporter.IoError(), static_cast<HRESULT>(0x80044214));
    Published p = TakeErrorInfo();
    EXPECT_EQ(p.description, "Kelvix: IO error: socket closed.");
    // Raw text is published with a null GUID, so finding the call's interface here shows that a
    // new error object has replaced the quoted one.
    EXPECT_EQ(p.guid, kTestInterface);
}

TEST_F(ErrorReporterTest, RawTextIsPublishedUnchangedWithoutInterface) {
    // The given code comes back as it is, and the text gets no "Kelvix: " prefix and keeps its
    // spaces and line end. The GUID stays null although a call is running.
    EXPECT_EQ(reporter.ReportRawText("  as is \r\n", E_FAIL), E_FAIL);
    Published p = TakeErrorInfo();
    EXPECT_EQ(p.description, "  as is \r\n");
    EXPECT_EQ(p.guid, GUID_NULL);
}

}  // namespace
}  // namespace kvx
