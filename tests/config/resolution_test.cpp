// Resource resolution in Initialize through the configuration store: logical
// names and driver sessions, the order of the sources of options, the
// configurable initial settings, virtual names, and what happens without a
// usable store or without the driver's software module.
#include <gtest/gtest.h>

#include <variant>

#include "emulator/kvxhw_emu.h"
#include "store_fixture.h"
#include "support/message_codes.h"

namespace kvx::test {
namespace {

// Writes a small configuration store as XML, calls Init on a new driver and compares the options,
// model, descriptor and names that result. A logical name leads to a driver session, and the
// session to a software module and a hardware asset, whose descriptor selects the emulated
// instrument. Simulated sessions report the model found in the store or the option string, live
// ones the model set in the emulator, and the emulator's call counts tell the two apart. The store
// and the registry root must be in place before Init.
constexpr const char* kAsset = "TCPIP0::kelvix-config-test::INSTR";

// Builds the whole chain: Scanner names the session BenchScanner, which uses the asset Bench at
// kAsset and the module kvx. The attributes are pasted into the session's opening tag, so they
// carry their own quotes; the children go inside the element.
std::string Session(const std::string& attributes, const std::string& children = "") {
    return "<HardwareAssets><HardwareAsset name=\"Bench\" ioResourceDescriptor=\"" + std::string(kAsset) +
           "\"/></HardwareAssets>\n"
           "<SoftwareModules><SoftwareModule name=\"kvx\"/></SoftwareModules>\n"
           "<DriverSessions><DriverSession name=\"BenchScanner\" hardwareAsset=\"Bench\" softwareModule=\"kvx\" " +
           attributes + ">" + children + "</DriverSession></DriverSessions>\n" +
           "<LogicalNames><LogicalName name=\"Scanner\" session=\"BenchScanner\"/></LogicalNames>";
}

// The components count as initial settings because of the name of the structure around them. The
// block can be placed in a driver session or in a software module.
std::string Settings(const std::string& components) {
    return "<DataComponents><Structure name=\"Configurable Initial Settings\">" + components +
           "</Structure></DataComponents>";
}

class ResolutionTest : public StoreTest {
protected:
    // Taking the getter as a member pointer lets one helper serve every string property of
    // IIviDriverOperation. The temporary interface pointer lives until the end of the full
    // expression, so it outlasts the call.
    static std::string Text(IIviDriver* d, HRESULT (STDMETHODCALLTYPE IIviDriverOperation::*get)(BSTR*)) {
        BStr s;
        EXPECT_EQ((As<IIviDriverOperation>(d).Get()->*get)(s.Out()), S_OK);
        return s.ToUtf8();
    }
    static std::string Model(IIviDriver* d) {
        BStr m;
        EXPECT_EQ(As<IIviDriverIdentity>(d)->get_InstrumentModel(m.Out()), S_OK);
        return m.ToUtf8();
    }

    EmulatedInstrument asset_{kAsset};  // the instrument of the store's hardware asset
};

TEST_F(ResolutionTest, LogicalNameWithSimulateAndModel) {
    WriteStore(Session("simulate=\"true\" driverSetup=\"Model=QM-5\""));
    ComPtr<IIviDriver> d = NewDriver();
    ASSERT_EQ(Init(d.Get(), "Scanner", "", true), S_OK);
    // DriverOf reaches the object behind the interface, which gives access to state that the tests
    // read directly instead of through COM properties.
    CDriver* core = DriverOf(d.Get());
    EXPECT_TRUE(core->Options().simulate);
    EXPECT_TRUE(core->InitialOptions().simulate);
    EXPECT_EQ(Model(d.Get()), "QM-5");
    EXPECT_EQ(Text(d.Get(), &IIviDriverOperation::get_LogicalName), "Scanner");
    // The descriptor is taken from the hardware asset even though a simulated session never opens
    // it.
    EXPECT_EQ(Text(d.Get(), &IIviDriverOperation::get_IoResourceDescriptor), kAsset);
    EXPECT_EQ(Text(d.Get(), &IIviDriverOperation::get_DriverSetup), "Model=QM-5");
    EXPECT_EQ(kvxhw_emu_call_count(kAsset, "*"), 0) << "a simulated session never reaches the library";
    ASSERT_EQ(d->Close(), S_OK);
}

TEST_F(ResolutionTest, SessionNameOpensTheHardwareAsset) {
    WriteStore(Session(""));
    // QM-3 differs from the QM-1 that a simulated session reports by default, so the model check
    // below shows that the instrument was asked.
    ASSERT_EQ(kvxhw_emu_set(kAsset, "model", "QM-3"), 0);
    ComPtr<IIviDriver> d = NewDriver();
    ASSERT_EQ(Init(d.Get(), "benchscanner"), S_OK) << "names are looked up without regard to case";
    // The name is reported as the caller spelled it, not as the store does, and a session name is
    // reported here just like a logical name.
    EXPECT_EQ(Text(d.Get(), &IIviDriverOperation::get_LogicalName), "benchscanner");
    EXPECT_EQ(kvxhw_emu_call_count(kAsset, "kvxhw_init"), 1);
    EXPECT_EQ(Model(d.Get()), "QM-3");
    ASSERT_EQ(d->Close(), S_OK);
}

// The session's flags first, then its DriverSetup, its initial settings and
// last the option string (DriverSetup part first).
TEST_F(ResolutionTest, OptionStringOverSessionFlags) {
    struct Case {
        const char* session;
        const char* options;
        // The initializers run cache, a second flag this test does not compare,
        // queryInstrumentStatus, rangeCheck, recordCoercions, simulate. In the second row the
        // session turns the cache off and coercion recording on; the option string restores only
        // the cache, so recording stays on.
        OperationOptions expected;
        const char* model;
    } cases[] = {
        {"simulate=\"true\" rangeCheck=\"true\"", "RangeCheck=false", {true, false, false, false, false, true}, "QM-1"},
        {"simulate=\"true\" cache=\"false\" recordCoercions=\"true\"", "Cache=true",
         {true, false, false, true, true, true}, "QM-1"},
        {"simulate=\"false\"", "Simulate=true, QueryInstrStatus=true", {true, false, true, true, false, true}, "QM-1"},
        {"simulate=\"true\" driverSetup=\"Model=QM-5\"", "DriverSetup=Model=QM-7", {true, false, false, true, false, true},
         "QM-7"},
        {"simulate=\"true\" driverSetup=\"Model=QM-5\"", "", {true, false, false, true, false, true}, "QM-5"},
    };
    for (const Case& c : cases) {
        // The store is rewritten for each row, and the new driver picks it up in its Init.
        WriteStore(Session(c.session));
        ComPtr<IIviDriver> d = NewDriver();
        ASSERT_EQ(Init(d.Get(), "Scanner", c.options), S_OK) << c.session << " / " << c.options;
        CDriver* core = DriverOf(d.Get());
        const OperationOptions& o = core->Options();
        const OperationOptions& initial = core->InitialOptions();
        // After Init the current options and the remembered initial ones must be the same.
        for (const OperationOptions* got : {&o, &initial}) {
            EXPECT_EQ(got->cache, c.expected.cache) << c.session << " / " << c.options;
            EXPECT_EQ(got->queryInstrumentStatus, c.expected.queryInstrumentStatus) << c.options;
            EXPECT_EQ(got->rangeCheck, c.expected.rangeCheck) << c.options;
            EXPECT_EQ(got->recordCoercions, c.expected.recordCoercions) << c.options;
            EXPECT_EQ(got->simulate, c.expected.simulate) << c.options;
        }
        EXPECT_EQ(Model(d.Get()), c.model) << c.options;
        ASSERT_EQ(d->Close(), S_OK);
    }
}

TEST_F(ResolutionTest, InterchangeCheckFromTheSessionIsRefused) {
    WriteStore(Session("simulate=\"true\" interchangeCheck=\"true\""));
    ComPtr<IIviDriver> d = NewDriver();
    // The flag came from the store, yet it is refused with the same error as a bad value in the
    // option string.
    EXPECT_EQ(Init(d.Get(), "Scanner"), MessageHresult(MessageId::UnknownOptionValue));
    EXPECT_EQ(TakeErrorInfo().description,
              "Kelvix: The 'True' value in the option string is unknown.\r\n"
              "Interchange checking is not supported by the driver.");
    // The same driver object is used again, so a refused Init does not block a later one. The
    // check applies to the merged options, otherwise the session's flag would still be refused.
    ASSERT_EQ(Init(d.Get(), "Scanner", "InterchangeCheck=false"), S_OK) << "the option string wins";
}

TEST_F(ResolutionTest, InitialSettingModel) {
    // The rows cover how the setting is found and what outranks it. The name is matched without
    // regard to case or surrounding spaces, an Integer named Model is ignored and leaves the
    // default QM-1, and the later of two duplicates wins. The setting beats the session's
    // DriverSetup, but the DriverSetup of the option string beats both.
    struct Case {
        const char* components;
        const char* driverSetup;  // of the session
        const char* options;
        const char* model;
    } cases[] = {
        {"<String name=\"Model\" value=\"QM-6\"/>", "", "", "QM-6"},
        {"<String name=\"  mOdEl \" value=\"QN-2\"/>", "", "", "QN-2"},
        {"<Integer name=\"Model\" value=\"6\"/>", "", "", "QM-1"},
        {"<String name=\"Model\" value=\"QM-2\"/><String name=\"model\" value=\"QM-4\"/>", "", "", "QM-4"},
        {"<String name=\"Model\" value=\"QM-6\"/>", "Model=QM-5", "", "QM-6"},
        {"<String name=\"Model\" value=\"QM-6\"/>", "", "DriverSetup=Model=QM-8", "QM-8"},
    };
    for (const Case& c : cases) {
        WriteStore(Session(std::string("simulate=\"true\" driverSetup=\"") + c.driverSetup + "\"",
                           Settings(c.components)));
        ComPtr<IIviDriver> d = NewDriver();
        ASSERT_EQ(Init(d.Get(), "Scanner", c.options), S_OK) << c.components;
        EXPECT_EQ(Model(d.Get()), c.model) << c.components << " / " << c.options;
        ASSERT_EQ(d->Close(), S_OK);
    }
}

TEST_F(ResolutionTest, InitialSettingsKeepTheirTypes) {
    WriteStore(Session("simulate=\"true\"",
                       Settings("<String name=\"Label\" value=\"bench\"/><Integer name=\"Averages\" value=\"-4\"/>"
                                "<Real name=\"Aperture\" value=\"0.02\"/><Boolean name=\"AutoZero\" value=\"true\"/>"
                                "<Structure name=\"Nested\"><Integer name=\"Depth\" value=\"1\"/></Structure>"
                                "<APIReference name=\"Api\" value=\"IKelvix2\"/>")));
    ComPtr<IIviDriver> d = NewDriver();
    ASSERT_EQ(Init(d.Get(), "Scanner"), S_OK);
    const CInitialSettings& s = DriverOf(d.Get())->InitialSettings();
    // Label, Averages, Aperture and AutoZero make four; Nested and Api are skipped without failing
    // Init.
    EXPECT_EQ(s.Size(), 4u) << "structures and API references hold no setting";
    ASSERT_NE(s.Find("LABEL"), nullptr);
    // std::get throws when the variant holds another type, so these lines check the stored type
    // along with the value.
    EXPECT_EQ(std::get<std::string>(*s.Find("LABEL")), "bench");
    EXPECT_EQ(std::get<std::int32_t>(*s.Find("averages")), -4);
    EXPECT_EQ(std::get<double>(*s.Find("Aperture")), 0.02);
    EXPECT_EQ(std::get<bool>(*s.Find("autozero")), true);
    // A setting inside a nested structure is not lifted to the top level.
    EXPECT_EQ(s.Find("Depth"), nullptr);
    ASSERT_EQ(d->Close(), S_OK);
}

TEST_F(ResolutionTest, VirtualNamesWithRanges) {
    // A range maps a number n to startingPhysicalIndex + (n - min), so ch11 becomes 40 + (11 -
    // 10), which is Channel41. A name without ranges, such as MyLan, maps as it stands.
    WriteStore(Session("simulate=\"true\"",
                       "<VirtualNames>"
                       "<VirtualName name=\"MyLan\" mapTo=\"LAN2\"/>"
                       "<VirtualName name=\"ch\" mapTo=\"Channel\"><Range min=\"1\" max=\"3\" startingPhysicalIndex=\"0\"/>"
                       "<Range min=\"10\" max=\"11\" startingPhysicalIndex=\"40\"/></VirtualName>"
                       "</VirtualNames>"));
    ComPtr<IIviDriver> d = NewDriver();
    ASSERT_EQ(Init(d.Get(), "Scanner"), S_OK);
    const CRepCapNameTables& t = DriverOf(d.Get())->RepCapNames();
    // The keys are stored in lower case, while the physical names keep their spelling.
    const std::pair<const char*, const char*> expected[] = {
        {"mylan", "LAN2"}, {"ch1", "Channel0"}, {"ch2", "Channel1"}, {"ch3", "Channel2"}, {"ch10", "Channel40"},
        {"ch11", "Channel41"}};
    // One plain name, three from the first range and two from the second make six.
    EXPECT_EQ(t.virtualToPhysical.size(), std::size(expected)) << "no name outside the ranges, and not ch itself";
    for (const auto& [from, to] : expected) {
        auto it = t.virtualToPhysical.find(from);
        ASSERT_NE(it, t.virtualToPhysical.end()) << from;
        EXPECT_EQ(it->second, to);
    }
    ASSERT_EQ(t.physicalToVirtual.count("channel2"), 1u);
    // The reverse table has lower-case keys too, so channel2 is looked up that way.
    EXPECT_EQ(t.physicalToVirtual.at("channel2"), "ch3");
    ASSERT_EQ(d->Close(), S_OK);
}

TEST_F(ResolutionTest, WithoutAUsableStoreTheResourceNameIsTheDescriptor) {
    enum class Store { Absent, Malformed, NoRootDirectory };
    for (Store kind : {Store::Absent, Store::Malformed, Store::NoRootDirectory}) {
        const int label = static_cast<int>(kind);
        // Each pass removes the file left by the one before and sets the root again, since the
        // last kind deletes the registry key.
        std::filesystem::remove(Dir() / "Data" / "IviConfigurationStore.xml");
        SetRoot(Dir().string());
        if (kind == Store::Malformed) WriteRawStore("<IviConfigurationStore><Oops/>");
        if (kind == Store::NoRootDirectory) {
            // This store lacks the driver's module and would make Init fail if it were found, so
            // success shows that it was not read without the root directory.
            WriteStore("");
            ASSERT_EQ(RegDeleteTreeA(HKEY_LOCAL_MACHINE, "SOFTWARE\\IVI"), ERROR_SUCCESS);
        }
        ComPtr<IIviDriver> d = NewDriver();
        // Simulation is needed because Scanner, used as a descriptor, names no instrument.
        ASSERT_EQ(Init(d.Get(), "Scanner", "Simulate=true"), S_OK) << label;
        EXPECT_EQ(Text(d.Get(), &IIviDriverOperation::get_IoResourceDescriptor), "Scanner") << label;
        EXPECT_EQ(Text(d.Get(), &IIviDriverOperation::get_LogicalName), "") << label;
        EXPECT_EQ(Model(d.Get()), "QM-1") << label;
        ASSERT_EQ(d->Close(), S_OK);
    }
}

TEST_F(ResolutionTest, StoreWithoutTheSoftwareModuleFails) {
    // A readable store without the module is an error, while a missing or malformed store is not.
    // Neither a full descriptor nor simulation avoids it.
    WriteStore("<SoftwareModules><SoftwareModule name=\"other\"/></SoftwareModules>");
    ComPtr<IIviDriver> d = NewDriver();
    EXPECT_EQ(Init(d.Get(), kAsset, "Simulate=true"), MessageHresult(MessageId::UnrecoverableFailure));
    EXPECT_EQ(TakeErrorInfo().description,
              "Kelvix: Unrecoverable failure.\r\nSoftware module could not be loaded from the IVI Configuration Store.");
    // Starts as true so that the false below must have been written by the call.
    VARIANT_BOOL initialized = VARIANT_TRUE;
    ASSERT_EQ(d->get_Initialized(&initialized), S_OK);
    EXPECT_EQ(initialized, VARIANT_FALSE);
    // The descriptor was already recorded when Init failed, and it stays.
    EXPECT_EQ(DriverOf(d.Get())->IoResourceDescriptor(), kAsset);
    EXPECT_EQ(kvxhw_emu_call_count(kAsset, "*"), 0);
}

// A resource name that names no session opens the instrument with the
// resource name and applies the software module's initial settings.
TEST_F(ResolutionTest, ResourceNameWithTheSoftwareModule) {
    // The module name is in upper case here and is still recognized as the driver's.
    WriteStore("<SoftwareModules><SoftwareModule name=\"KVX\">" +
               Settings("<String name=\"Model\" value=\"QM-6\"/><Integer name=\"Averages\" value=\"3\"/>") +
               "</SoftwareModule></SoftwareModules>");
    // The instrument has QM-2 and the store QM-6, so the reported model tells which source was
    // used.
    ASSERT_EQ(kvxhw_emu_set(kAsset, "model", "QM-2"), 0);
    ComPtr<IIviDriver> d = NewDriver();
    ASSERT_EQ(Init(d.Get(), kAsset), S_OK);
    EXPECT_EQ(kvxhw_emu_call_count(kAsset, "kvxhw_init"), 1);
    EXPECT_EQ(Text(d.Get(), &IIviDriverOperation::get_IoResourceDescriptor), kAsset);
    EXPECT_EQ(Text(d.Get(), &IIviDriverOperation::get_LogicalName), "");
    EXPECT_EQ(Model(d.Get()), "QM-2") << "a live session learns the model from the instrument";
    // The module's settings are loaded in a live session too; only the model comes from elsewhere.
    ASSERT_NE(DriverOf(d.Get())->InitialSettings().Find("averages"), nullptr);
    ASSERT_EQ(d->Close(), S_OK);

    // The same object is opened again after Close. With no instrument to ask, the Model setting of
    // the module now decides.
    ASSERT_EQ(Init(d.Get(), kAsset, "Simulate=true"), S_OK);
    EXPECT_EQ(Model(d.Get()), "QM-6");
    ASSERT_EQ(d->Close(), S_OK);
}

// The process default location, when set, is read instead of the master store.
TEST_F(ResolutionTest, ProcessDefaultLocationComesFirst) {
    WriteStore("");  // a master store without the module would fail
    const auto other = Dir() / "other.xml";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // Init reads it.
    std::ofstream(other) << "<IviConfigurationStore>" << Session("simulate=\"true\"") << "</IviConfigurationStore>";
    ComPtr<IIviConfigStore> store;
    ASSERT_EQ(CoCreateInstance(CLSID_IviConfigStore, nullptr, CLSCTX_INPROC_SERVER, IID_IIviConfigStore,
                               reinterpret_cast<void**>(store.GetAddressOf())),
              S_OK);
    BStr location = BStr::FromUtf8(other.string()), empty = BStr::FromUtf8("");
    ASSERT_EQ(store->put_ProcessDefaultLocation(location.Get()), S_OK);
    ComPtr<IIviDriver> d = NewDriver();
    HRESULT hr = Init(d.Get(), "Scanner");
    // The location applies to the whole process. It is restored before the result is asserted,
    // because a failed ASSERT leaves the test at once and later tests would read this file.
    store->put_ProcessDefaultLocation(empty.Get());
    ASSERT_EQ(hr, S_OK);
    // The asset's descriptor can only come from other.xml, as the master store has no sessions.
    EXPECT_EQ(Text(d.Get(), &IIviDriverOperation::get_IoResourceDescriptor), kAsset);
    ASSERT_EQ(d->Close(), S_OK);
}

}  // namespace
}  // namespace kvx::test
