// The configuration store server as the driver uses it: created through
// COM, deserialised from a store file, read through its interfaces.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "config_fixture.hpp"
#include "sample_store.hpp"

// The module's entry points, as the COM runtime finds them in it.
extern "C" HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv);
extern "C" HRESULT DllCanUnloadNow(void);

namespace {

using kvx::com::BStr;
using kvx::com::ComPtr;
using kvx::com::VariantHolder;

using kvx::test::kSampleStore;

// In calls such as bstr(name).Get() the temporary holder lives until the end of the full
// expression, so the raw BSTR stays valid for the whole call.
BStr bstr(const char* utf8) { return BStr::FromUtf8(utf8); }

// Calls a BSTR getter and returns its text, failing the test when it fails.
std::string text(const std::function<HRESULT(BSTR*)>& getter) {
    BStr out;
    // EXPECT is used because gtest's ASSERT macros only work in functions returning void. After a
    // failure the helper still returns whatever text the holder has.
    EXPECT_EQ(getter(out.Out()), S_OK);
    return out.ToUtf8();
}

// Makes a 32-bit position for get_Item. The collections count from 1, so index(0) is already out
// of range.
VariantHolder index(LONG i) {
    VariantHolder v;
    v->vt = VT_I4;
    v->lVal = i;
    return v;
}

VariantHolder index(const char* name) {
    VariantHolder v;
    v->vt = VT_BSTR;
    // The temporary BStr dies at the end of this statement, so Release has to hand the string over
    // for the variant to keep.
    v->bstrVal = bstr(name).Release();
    return v;
}

// Gives each test a fresh store object that has read nothing yet; a test loads it through open()
// or Deserialize. The session() helper looks up by session name or logical name.
class ConfigServer : public kvx::test::ConfigStoreTest {
protected:
    void SetUp() override {
        ConfigStoreTest::SetUp();
        ASSERT_EQ(CoCreateInstance(CLSID_IviConfigStore, nullptr, CLSCTX_ALL, IID_IIviConfigStore,
                                   reinterpret_cast<void**>(store.GetAddressOf())),
                  S_OK);
    }
    void TearDown() override {
        // Goes in the reverse order of SetUp: the store object is let go before the base fixture
        // tears down what it prepared.
        store = nullptr;
        ConfigStoreTest::TearDown();
    }

    // Opens the store the way the driver does: the process default
    // location when set, else the master location.
    HRESULT open() {
        BStr location;
        HRESULT hr = store->get_ProcessDefaultLocation(location.Out());
        if (FAILED(hr)) return hr;
        // An unset process default is reported as success with an empty text, not as a failure, so
        // the length decides which location is used.
        if (location.Length() == 0) {
            hr = store->get_MasterLocation(location.Out());
            if (FAILED(hr)) return hr;
        }
        return store->Deserialize(location.Get());
    }

    ComPtr<IIviDriverSession> session(const char* name) {
        ComPtr<IIviDriverSession> s;
        // The name is streamed so a failure in a loop shows which lookup it was. The test goes on
        // after a failure, so a caller in doubt checks the returned holder before using it.
        EXPECT_EQ(store->GetDriverSession(bstr(name).Get(), s.GetAddressOf()), S_OK) << name;
        return s;
    }

    ComPtr<IIviConfigStore> store;
};

TEST_F(ConfigServer, CreatedThroughTheClassObjectWithoutRegistration) {
    ComPtr<IClassFactory> factory;
    // Calling the entry point directly leaves out the COM runtime and its registry lookup of the
    // class.
    ASSERT_EQ(DllGetClassObject(CLSID_IviConfigStore, IID_IClassFactory, reinterpret_cast<void**>(factory.GetAddressOf())),
              S_OK);
    ComPtr<IUnknown> object;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(object.GetAddressOf())), S_OK);
    ComPtr<IIviConfigStore> viaQuery;
    EXPECT_EQ(object.As(&viaQuery), S_OK);
    ComPtr<IUnknown> outer = object;
    // The out pointer starts as a junk value, so finding null afterwards proves that the refused
    // call cleared it.
    void* aggregated = reinterpret_cast<void*>(1);
    // COM lets an aggregating caller ask only for IID_IUnknown, so this request is well formed and
    // the outer object alone is the reason for the refusal.
    EXPECT_EQ(factory->CreateInstance(outer.Get(), IID_IUnknown, &aggregated), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(aggregated, nullptr);
    void* other = reinterpret_cast<void*>(1);
    // An interface id serves here as a class id that the module does not offer.
    EXPECT_EQ(DllGetClassObject(IID_IUnknown, IID_IClassFactory, &other), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(other, nullptr);
    ComPtr<IIviDriverSession> wrong;
    // Sessions are reached through GetDriverSession only; the store object does not answer for
    // their interface itself.
    EXPECT_EQ(object.As(&wrong), E_NOINTERFACE);
}

TEST_F(ConfigServer, MasterLocationFollowsTheRegistryRoot) {
    EXPECT_EQ(text([&](BSTR* v) { return store->get_MasterLocation(v); }), master());
    // Pairs of registry root and expected location. A separator is added only when the root lacks
    // one: "/opt/ivi" gains a slash, "/opt/ivi/" gets no second one, and a trailing backslash
    // counts as a separator too, which gives "C:\IVI\Data/IviConfigurationStore.xml".
    const std::pair<const char*, const char*> roots[] = {
        {"/opt/ivi", "/opt/ivi/Data/IviConfigurationStore.xml"},
        {"/opt/ivi/", "/opt/ivi/Data/IviConfigurationStore.xml"},
        {"C:\\IVI\\", "C:\\IVI\\Data/IviConfigurationStore.xml"},
    };
    for (const auto& [root, expected] : roots) {
        // The store object stays the same while the root changes, so the location has to be worked
        // out on each call and not remembered from creation.
        set_root(root);
        EXPECT_EQ(text([&](BSTR* v) { return store->get_MasterLocation(v); }), expected);
    }
    // An empty root counts as no root at all; joining it regardless would give a path that starts
    // at "Data" or "/Data".
    set_root("");
    BStr none;
    EXPECT_EQ(store->get_MasterLocation(none.Out()), IVICONFIG_E_NO_MASTER_LOCATION);
    EXPECT_TRUE(none.IsNull());
    // With the whole key gone the answer must be the same as with an empty value.
    ASSERT_EQ(RegDeleteTreeA(HKEY_LOCAL_MACHINE, "SOFTWARE\\IVI"), ERROR_SUCCESS);
    EXPECT_EQ(store->get_MasterLocation(none.Out()), IVICONFIG_E_NO_MASTER_LOCATION);
}

TEST_F(ConfigServer, ProcessDefaultLocationIsSharedAndStartsEmpty) {
    EXPECT_EQ(text([&](BSTR* v) { return store->get_ProcessDefaultLocation(v); }), "");
    const std::string elsewhere = write("elsewhere.xml", kSampleStore);
    // The value is set through one object and read through another created afterwards, which shows
    // that it belongs to the process and not to the store object.
    ASSERT_EQ(store->put_ProcessDefaultLocation(bstr(elsewhere.c_str()).Get()), S_OK);
    ComPtr<IIviConfigStore> second;
    ASSERT_EQ(CoCreateInstance(CLSID_IviConfigStore, nullptr, CLSCTX_ALL, IID_IIviConfigStore,
                               reinterpret_cast<void**>(second.GetAddressOf())),
              S_OK);
    EXPECT_EQ(text([&](BSTR* v) { return second->get_ProcessDefaultLocation(v); }), elsewhere);
    // No master store exists, so only the default location can serve.
    EXPECT_EQ(open(), S_OK);
    EXPECT_TRUE(session("Scanner"));
    // Null clears the default. Clearing through the second object must show through the first, and
    // it also leaves the process-wide value empty for tests that run later in the same process.
    ASSERT_EQ(second->put_ProcessDefaultLocation(nullptr), S_OK);
    EXPECT_EQ(text([&](BSTR* v) { return store->get_ProcessDefaultLocation(v); }), "");
}

// Every way a store cannot be read fails Deserialize and keeps what the
// store held before.
TEST_F(ConfigServer, DeserializeFailsForMissingUnreadableOrMalformedStores) {
    write("Data/IviConfigurationStore.xml", kSampleStore);
    // A good store is loaded first, so that each refused location below has earlier contents it
    // could destroy.
    ASSERT_EQ(open(), S_OK);
    // In order: no path, a path with no file, a directory, XML cut off after 200 characters,
    // well-formed XML with an element the store does not know, and bytes that are not XML. The
    // last one passes its length of 4 because a string built from the literal alone would end at
    // the leading zero byte.
    const std::string locations[] = {
        "",
        (dir() / "missing.xml").string(),
        dir().string(),
        write("truncated.xml", std::string(kSampleStore).substr(0, 200)),
        write("wrong.xml", "<IviConfigurationStore><Unknown/></IviConfigurationStore>"),
        write("binary.xml", std::string("\0\x01\x02<", 4)),
    };
    for (const std::string& location : locations) {
        EXPECT_EQ(store->Deserialize(bstr(location.c_str()).Get()), IVICONFIG_E_DESERIALIZE_FAILED) << location;
        EXPECT_TRUE(session("BenchScanner")) << "earlier contents lost after " << location;
    }
    // A null location gives the same error as an empty one, not E_POINTER, which the interfaces
    // keep for missing out pointers.
    EXPECT_EQ(store->Deserialize(nullptr), IVICONFIG_E_DESERIALIZE_FAILED);
}

TEST_F(ConfigServer, NothingIsFoundBeforeDeserialize) {
    ComPtr<IIviDriverSession> s;
    // A store that has read nothing behaves like an empty one: lookups report "not found" and have
    // no error of their own for the unloaded state.
    EXPECT_EQ(store->GetDriverSession(bstr("Scanner").Get(), s.GetAddressOf()), IVICONFIG_E_NOT_FOUND);
    ComPtr<IIviSoftwareModule> m;
    EXPECT_EQ(store->GetSoftwareModule(bstr("kvx").Get(), m.GetAddressOf()), IVICONFIG_E_NOT_FOUND);
    EXPECT_FALSE(s);
    EXPECT_FALSE(m);
}

// Starts each test with the sample store already read from the master location. This relies on the
// process default being empty, since open() would otherwise prefer it.
class LoadedStore : public ConfigServer {
protected:
    void SetUp() override {
        ConfigServer::SetUp();
        // The file has to be in place before open(), which reads it once; later changes to the
        // file would need another Deserialize.
        write("Data/IviConfigurationStore.xml", kSampleStore);
        ASSERT_EQ(open(), S_OK);
    }
};

TEST_F(LoadedStore, LooksUpSessionsByNameOrLogicalName) {
    // Pairs of the name asked for and the session expected: a session's own name, a logical name
    // that leads to its session, and both kinds again in another case.
    const std::pair<const char*, const char*> names[] = {
        {"BenchScanner", "BenchScanner"}, {"Scanner", "BenchScanner"}, {"SCANNER", "BenchScanner"}, {"bare", "Bare"}};
    for (const auto& [asked, found] : names) {
        auto s = session(asked);
        ASSERT_TRUE(s) << asked;
        EXPECT_EQ(text([&](BSTR* v) { return s->get_Name(v); }), found);
    }
    // None of these may match: the empty name, the name of a software module, the beginning of a
    // session name, and a logical name with a trailing space. Names are compared whole and without
    // trimming.
    for (const char* unknown : {"", "kvx", "Bench", "Scanner "}) {
        // A raw pointer can start as junk, so the null check below shows that the failed lookup
        // wrote to it.
        IIviDriverSession* s = reinterpret_cast<IIviDriverSession*>(1);
        EXPECT_EQ(store->GetDriverSession(bstr(unknown).Get(), &s), IVICONFIG_E_NOT_FOUND) << unknown;
        EXPECT_EQ(s, nullptr);
    }
    // The name exists, so only the missing out pointer can cause this error.
    EXPECT_EQ(store->GetDriverSession(bstr("Scanner").Get(), nullptr), E_POINTER);
}

TEST_F(LoadedStore, SessionGivesAssetOptionsSetupAndModule) {
    // "Scanner" is a logical name for the session "BenchScanner", so the values given there are
    // the ones expected below.
    auto s = session("Scanner");
    ComPtr<IIviHardwareAsset> asset;
    ASSERT_EQ(s->get_HardwareAsset(asset.GetAddressOf()), S_OK);
    // S_OK alone proves nothing here, because a session without an asset also answers S_OK, with a
    // null pointer.
    ASSERT_TRUE(asset);
    EXPECT_EQ(text([&](BSTR* v) { return asset->get_IOResourceDescriptor(v); }), "TCPIP0::10.0.0.5::INSTR");
    // XML cannot carry a bare ampersand in an attribute, so getting one back also shows that the
    // text was decoded.
    EXPECT_EQ(text([&](BSTR* v) { return s->get_DriverSetup(v); }), "Model=KX4048 & Trace=false");

    // One boolean option: how to read it, and what it gives when set and when left out.
    struct Flag {
        const char* name;
        std::function<HRESULT(IIviDriverSession*, VARIANT_BOOL*)> get;
        VARIANT_BOOL given;    // by the session "BenchScanner"
        VARIANT_BOOL absent;   // for a session that does not set it
    };
    // In each row the given value is the opposite of the default, so a getter that ignored the
    // file would fail. Cache and RangeCheck are on by default, the other four off. The generic
    // lambdas take their parameter types from the std::function they are stored in.
    const Flag flags[] = {
        {"Cache", [](auto* x, auto* v) { return x->get_Cache(v); }, VARIANT_FALSE, VARIANT_TRUE},
        {"InterchangeCheck", [](auto* x, auto* v) { return x->get_InterchangeCheck(v); }, VARIANT_TRUE, VARIANT_FALSE},
        {"QueryInstrumentStatus", [](auto* x, auto* v) { return x->get_QueryInstrumentStatus(v); }, VARIANT_TRUE,
         VARIANT_FALSE},
        {"RangeCheck", [](auto* x, auto* v) { return x->get_RangeCheck(v); }, VARIANT_FALSE, VARIANT_TRUE},
        {"RecordCoercions", [](auto* x, auto* v) { return x->get_RecordCoercions(v); }, VARIANT_TRUE, VARIANT_FALSE},
        {"Simulate", [](auto* x, auto* v) { return x->get_Simulate(v); }, VARIANT_TRUE, VARIANT_FALSE},
    };
    auto bare = session("Bare");
    for (const Flag& f : flags) {
        // 7 is neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0), so a getter that returns S_OK
        // without writing is caught. The second read is covered as well, since v then holds the
        // given value, which differs from the default.
        VARIANT_BOOL v = 7;
        EXPECT_EQ(f.get(s.Get(), &v), S_OK);
        EXPECT_EQ(v, f.given) << f.name;
        EXPECT_EQ(f.get(bare.Get(), &v), S_OK);
        EXPECT_EQ(v, f.absent) << f.name << " by default";
        EXPECT_EQ(f.get(s.Get(), nullptr), E_POINTER) << f.name;
    }

    ComPtr<IIviSoftwareModule> module;
    ASSERT_EQ(s->get_SoftwareModule(module.GetAddressOf()), S_OK);
    ASSERT_TRUE(module);
    EXPECT_EQ(text([&](BSTR* v) { return module->get_Name(v); }), "kvx");

    // A session naming no asset or module answers with null, not a failure.
    ComPtr<IIviHardwareAsset> noAsset;
    EXPECT_EQ(bare->get_HardwareAsset(noAsset.GetAddressOf()), S_OK);
    EXPECT_FALSE(noAsset);
    ComPtr<IIviSoftwareModule> noModule;
    EXPECT_EQ(bare->get_SoftwareModule(noModule.GetAddressOf()), S_OK);
    EXPECT_FALSE(noModule);
    // A setup that is left out reads as an empty text with S_OK.
    EXPECT_EQ(text([&](BSTR* v) { return bare->get_DriverSetup(v); }), "");
}

// Reads "Configurable Initial Settings" as the driver does: the structure
// from the data components, then each component by position with name,
// type and the typed value.
std::map<std::string, std::string> initial_settings(IIviDataComponents* components) {
    std::map<std::string, std::string> found;
    ComPtr<IIviDataComponent> item;
    auto name = index("Configurable Initial Settings");
    EXPECT_EQ(components->get_Item(*name.Get(), item.GetAddressOf()), S_OK);
    ComPtr<IIviStructure> structure;
    EXPECT_EQ(item.As(&structure), S_OK);
    // Without the structure there is nothing to walk. The empty map makes the caller's comparison
    // fail instead of crashing here.
    if (!structure) return found;
    ComPtr<IIviDataComponents> list;
    EXPECT_EQ(structure->get_DataComponents(list.GetAddressOf()), S_OK);
    LONG count = 0;
    EXPECT_EQ(list->get_Count(&count), S_OK);
    // Positions run from 1 to count inclusive.
    for (LONG i = 1; i <= count; ++i) {
        ComPtr<IIviDataComponent> c;
        EXPECT_EQ(list->get_Item(*index(i).Get(), c.GetAddressOf()), S_OK);
        const std::string type = text([&](BSTR* v) { return c->get_Type(v); });
        std::string value;
        ComPtr<IIviString> s;
        ComPtr<IIviInteger> n;
        ComPtr<IIviReal> r;
        ComPtr<IIviBoolean> b;
        // The typed interface decides how the value is read, not the type text. A component
        // answers only the interface of its own type, so the order of these attempts does not
        // matter. A structure or an API reference answers none of the four and keeps the empty
        // value.
        if (SUCCEEDED(c.As(&s))) {
            value = text([&](BSTR* v) { return s->get_Value(v); });
        } else if (SUCCEEDED(c.As(&n))) {
            LONG v = 0;
            EXPECT_EQ(n->get_Value(&v), S_OK);
            value = std::to_string(v);
        } else if (SUCCEEDED(c.As(&r))) {
            DOUBLE v = 0;
            EXPECT_EQ(r->get_Value(&v), S_OK);
            // std::to_string writes six decimals, so 0.125 becomes "0.125000"; the expected table
            // builds its text with the same function.
            value = std::to_string(v);
        } else if (SUCCEEDED(c.As(&b))) {
            VARIANT_BOOL v = 0;
            EXPECT_EQ(b->get_Value(&v), S_OK);
            // VARIANT_TRUE is -1, so a true value appears as "-1" and not as "1".
            value = std::to_string(v);
        }
        // The key joins name and type, as in "Averages:Integer", so a component with the right
        // name but the wrong type shows up as a difference.
        found[text([&](BSTR* v) { return c->get_Name(v); }) + ":" + type] = value;
    }
    return found;
}

TEST_F(LoadedStore, InitialSettingsOfTheFourTypes) {
    auto s = session("Scanner");
    ComPtr<IIviDataComponents> components;
    ASSERT_EQ(s->get_DataComponents(components.GetAddressOf()), S_OK);
    // The spaces around "Model" belong to the name and must survive. Averages holds the smallest
    // 32-bit integer, the edge of what a LONG can carry. The last two entries have no value that
    // could be read.
    const std::map<std::string, std::string> expected = {
        {" Model :String", "KX4048"},     {"Averages:Integer", "-2147483648"}, {"Aperture:Real", std::to_string(0.125)},
        {"AutoZero:Boolean", "-1"},       {"Nested:Structure", ""},    {"Api:APIReference", ""},
    };
    EXPECT_EQ(initial_settings(components.Get()), expected);

    ComPtr<IIviSoftwareModule> module;
    // Modules are found regardless of case too. This module has settings of its own with another
    // model, so mixing them up with the session's settings would be noticed.
    ASSERT_EQ(store->GetSoftwareModule(bstr("KVX").Get(), module.GetAddressOf()), S_OK);
    ComPtr<IIviDataComponents> moduleComponents;
    ASSERT_EQ(module->get_DataComponents(moduleComponents.GetAddressOf()), S_OK);
    EXPECT_EQ(initial_settings(moduleComponents.Get()), (std::map<std::string, std::string>{{"Model:String", "KX2024"}}));

    // A component answers only the typed interface of its own type.
    ComPtr<IIviDataComponent> averages;
    ComPtr<IIviStructure> structure;
    ComPtr<IIviDataComponent> settings;
    // get_Item by name ignores case, as the lookups on the store do.
    ASSERT_EQ(components->get_Item(*index("configurable initial settings").Get(), settings.GetAddressOf()), S_OK);
    ASSERT_EQ(settings.As(&structure), S_OK);
    ComPtr<IIviDataComponents> list;
    ASSERT_EQ(structure->get_DataComponents(list.GetAddressOf()), S_OK);
    ASSERT_EQ(list->get_Item(*index("averages").Get(), averages.GetAddressOf()), S_OK);
    ComPtr<IIviString> notString;
    // Averages is an integer, so it must refuse the string interface and also the structure
    // interface, even though it was reached through a structure.
    EXPECT_EQ(averages.As(&notString), E_NOINTERFACE);
    ComPtr<IIviStructure> notStructure;
    EXPECT_EQ(averages.As(&notStructure), E_NOINTERFACE);
}

// The virtual-name tables the driver builds from the session: each name
// without ranges maps as it is, each range index i maps name+i to
// mapTo+(start + i - min).
TEST_F(LoadedStore, VirtualNamesWithRanges) {
    auto s = session("BenchScanner");
    ComPtr<IIviVirtualNames> names;
    ASSERT_EQ(s->get_VirtualNames(names.GetAddressOf()), S_OK);
    std::map<std::string, std::string> table;
    LONG count = 0;
    // ASSERT is used inside these loops because each step needs the object fetched by the one
    // before.
    ASSERT_EQ(names->get_Count(&count), S_OK);
    for (LONG i = 1; i <= count; ++i) {
        ComPtr<IIviVirtualName> name;
        ASSERT_EQ(names->get_Item(*index(i).Get(), name.GetAddressOf()), S_OK);
        const std::string virt = text([&](BSTR* v) { return name->get_Name(v); });
        const std::string phys = text([&](BSTR* v) { return name->get_MapTo(v); });
        ComPtr<IIviVirtualRanges> ranges;
        ASSERT_EQ(name->get_VirtualRanges(ranges.GetAddressOf()), S_OK);
        LONG rangeCount = 0;
        ASSERT_EQ(ranges->get_Count(&rangeCount), S_OK);
        // "MyLan" has no ranges and becomes one entry, "MyLan" to "LAN2". A name with ranges, such
        // as "ch", gets no entry under its bare name.
        if (rangeCount == 0) table[virt] = phys;
        for (LONG r = 1; r <= rangeCount; ++r) {
            ComPtr<IIviVirtualRange> range;
            ASSERT_EQ(ranges->get_Item(*index(r).Get(), range.GetAddressOf()), S_OK);
            LONG min = 0, max = 0, start = 0;
            ASSERT_EQ(range->get_Min(&min), S_OK);
            ASSERT_EQ(range->get_Max(&max), S_OK);
            ASSERT_EQ(range->get_StartingPhysicalIndex(&start), S_OK);
            // Both ends of the range belong to it. For the range 7 to 8 starting at 20, k = 8
            // gives 20 + 8 - 7 = 21, so "ch8" maps to "Channel21".
            for (LONG k = min; k <= max; ++k) table[virt + std::to_string(k)] = phys + std::to_string(start + k - min);
        }
    }
    const std::map<std::string, std::string> expected = {
        {"MyLan", "LAN2"},     {"ch1", "Channel0"},  {"ch2", "Channel1"},
        {"ch3", "Channel2"},   {"ch7", "Channel20"}, {"ch8", "Channel21"},
    };
    EXPECT_EQ(table, expected);

    ComPtr<IIviVirtualNames> none;
    // Unlike a missing asset or module, missing virtual names give an empty collection and not a
    // null pointer, so the driver can loop over it without a check.
    ASSERT_EQ(session("Bare")->get_VirtualNames(none.GetAddressOf()), S_OK);
    EXPECT_EQ(none->get_Count(&count), S_OK);
    // The count still held the size of the other session's collection, so a 0 here must have been
    // written by the call.
    EXPECT_EQ(count, 0);
}

TEST_F(LoadedStore, PublishedPhysicalNames) {
    ComPtr<IIviSoftwareModule> module;
    ASSERT_EQ(store->GetSoftwareModule(bstr("kvx").Get(), module.GetAddressOf()), S_OK);
    ComPtr<IIviPhysicalNames> names;
    ASSERT_EQ(module->get_PhysicalNames(names.GetAddressOf()), S_OK);
    LONG count = 0;
    ASSERT_EQ(names->get_Count(&count), S_OK);
    // This must stop the test, because the loop uses count to index the expected table, which has
    // two entries.
    ASSERT_EQ(count, 2);
    const std::pair<const char*, const char*> expected[] = {{"TriggerSource!!LXI0", "TriggerSource"},
                                                            {"Channel5", "Channel"}};
    for (LONG i = 1; i <= count; ++i) {
        ComPtr<IIviPhysicalName> name;
        ASSERT_EQ(names->get_Item(*index(i).Get(), name.GetAddressOf()), S_OK);
        // Position i belongs to entry i - 1, since the collection counts from 1 and the array from
        // 0.
        EXPECT_EQ(text([&](BSTR* v) { return name->get_Name(v); }), expected[i - 1].first);
        EXPECT_EQ(text([&](BSTR* v) { return name->get_RCName(v); }), expected[i - 1].second);
    }
    ComPtr<IIviSoftwareModule> missing;
    // One different letter is enough to miss; no similar name is returned in its place.
    EXPECT_EQ(store->GetSoftwareModule(bstr("kvy").Get(), missing.GetAddressOf()), IVICONFIG_E_NOT_FOUND);
}

TEST_F(LoadedStore, CollectionItemRefusesBadIndexes) {
    auto s = session("BenchScanner");
    ComPtr<IIviVirtualNames> names;
    ASSERT_EQ(s->get_VirtualNames(names.GetAddressOf()), S_OK);
    ComPtr<IIviVirtualName> ch;
    // The virtual names can be fetched by name or position, while their ranges have only a
    // position. Each index below is tried on both collections to show the difference.
    ASSERT_EQ(names->get_Item(*index("CH").Get(), ch.GetAddressOf()), S_OK);
    ComPtr<IIviVirtualRanges> ranges;
    ASSERT_EQ(ch->get_VirtualRanges(ranges.GetAddressOf()), S_OK);

    // The value 1.0 would be a valid position, so the refusal can only come from its type.
    VariantHolder real;
    real->vt = VT_R8;
    real->dblVal = 1.0;
    VariantHolder shortIndex;
    shortIndex->vt = VT_I2;
    shortIndex->iVal = 2;
    // An index with the result expected from each of the two collections.
    struct Case {
        const char* what;
        const VARIANT* index;
        HRESULT names;
        HRESULT ranges;
    };
    // The cases keep only pointers into these holders, so the holders must be named variables that
    // live as long as the table.
    auto zero = index(0), three = index(3), two = index(2), unknown = index("nothing"), byName = index("ch");
    // Both collections hold two items, so 0 and 3 lie just outside the bounds and 2 is the last
    // valid position. A string is a wrong type for the ranges, whatever it says, but for the names
    // it is a key that may be unknown.
    const Case cases[] = {
        {"position 0", zero.Get(), DISP_E_BADINDEX, DISP_E_BADINDEX},
        {"position past the end", three.Get(), DISP_E_BADINDEX, DISP_E_BADINDEX},
        {"last position", two.Get(), S_OK, S_OK},
        {"16-bit position", shortIndex.Get(), S_OK, S_OK},
        {"unknown name", unknown.Get(), IVICONFIG_E_NOT_FOUND, DISP_E_TYPEMISMATCH},
        {"name", byName.Get(), S_OK, DISP_E_TYPEMISMATCH},
        {"real", real.Get(), DISP_E_TYPEMISMATCH, DISP_E_TYPEMISMATCH},
    };
    for (const Case& c : cases) {
        IIviVirtualName* name = reinterpret_cast<IIviVirtualName*>(1);
        EXPECT_EQ(names->get_Item(*c.index, &name), c.names) << c.what;
        // The pointer started as junk: it must be null exactly when the call is expected to fail.
        EXPECT_EQ(name == nullptr, FAILED(c.names)) << c.what;
        // A raw pointer carries a reference that has to be given back here. Checking the expected
        // result too keeps Release away from the junk value if a refused call leaves it in place.
        if (name && SUCCEEDED(c.names)) name->Release();
        IIviVirtualRange* range = reinterpret_cast<IIviVirtualRange*>(1);
        EXPECT_EQ(ranges->get_Item(*c.index, &range), c.ranges) << c.what;
        EXPECT_EQ(range == nullptr, FAILED(c.ranges)) << c.what;
        if (range && SUCCEEDED(c.ranges)) range->Release();
    }
    // The index is valid, so the missing out pointer is the only thing wrong.
    EXPECT_EQ(names->get_Item(*two.Get(), nullptr), E_POINTER);
    EXPECT_EQ(names->get_Count(nullptr), E_POINTER);
}

// Objects handed out stay valid and unchanged when the store object goes
// away or reads another file.
TEST_F(LoadedStore, ObjectsOutliveTheStoreAndItsReloads) {
    auto s = session("Scanner");
    ComPtr<IIviVirtualNames> names;
    ASSERT_EQ(s->get_VirtualNames(names.GetAddressOf()), S_OK);
    // This is a valid store with nothing in it, so Deserialize succeeds and replaces the contents,
    // unlike the failing locations that leave them alone.
    const std::string other = write("other.xml", "<IviConfigurationStore/>");
    ASSERT_EQ(store->Deserialize(bstr(other.c_str()).Get()), S_OK);
    ComPtr<IIviDriverSession> gone;
    // Confirms that the reload took effect; otherwise the checks on the older objects would prove
    // nothing.
    EXPECT_EQ(store->GetDriverSession(bstr("Scanner").Get(), gone.GetAddressOf()), IVICONFIG_E_NOT_FOUND);
    // Now only the session and the names collection are held, and they must keep the data of the
    // first store alive by themselves.
    store = nullptr;
    EXPECT_EQ(text([&](BSTR* v) { return s->get_DriverSetup(v); }), "Model=KX4048 & Trace=false");
    LONG count = 0;
    EXPECT_EQ(names->get_Count(&count), S_OK);
    EXPECT_EQ(count, 2);
}

TEST_F(LoadedStore, ModuleCanUnloadOnlyWhenNothingIsAlive) {
    auto s = session("Scanner");
    // The store and the session are both alive; they are let go one at a time to show that either
    // is enough to keep the module loaded.
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
    store = nullptr;
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE);  // the session is still held
    s = nullptr;
    EXPECT_EQ(DllCanUnloadNow(), S_OK);
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(DllGetClassObject(CLSID_IviConfigStore, IID_IClassFactory, reinterpret_cast<void**>(factory.GetAddressOf())),
              S_OK);
    ASSERT_EQ(factory->LockServer(TRUE), S_OK);
    // With the factory gone no object is left, so only the server lock can be what keeps the
    // module loaded.
    factory = nullptr;
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
    // The lock count belongs to the module, not to the factory that raised it, so a new factory
    // can undo it.
    ASSERT_EQ(DllGetClassObject(CLSID_IviConfigStore, IID_IClassFactory, reinterpret_cast<void**>(factory.GetAddressOf())),
              S_OK);
    // Each LockServer(TRUE) needs its LockServer(FALSE); one left over would keep DllCanUnloadNow
    // at S_FALSE for the rest of the process.
    ASSERT_EQ(factory->LockServer(FALSE), S_OK);
    factory = nullptr;
    EXPECT_EQ(DllCanUnloadNow(), S_OK);
}

}  // namespace
