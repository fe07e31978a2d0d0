// The LXI synchronisation functions: output pointers tested before the
// driver, the selection functions (expansion, resolution of every name before
// the first call, configuration in order up to the first failure), the name
// placeholders, and the event log's entries, held whole when the caller's
// buffer is too small.
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Kelvix.h"
#include "ivic/driver_lookup.h"
#include "support/c_session.h"
#include "support/message_codes.h"

namespace kvx::test {
namespace {

// Arm sources, trigger sources and events share this one text, which names neither the kind of
// collection nor the name that failed.
constexpr const char* kUnknownInstanceText = "Kelvix: Unknown physical repeated capability selector.";

// Adds nothing to its base; it gives these tests a suite name of their own. The session vi comes
// from the base fixture.
class LxiSyncTest : public IvicSimulatedTest {};

// A null output ends the call with its name before the driver is looked up:
// reaching the simulated time would succeed, and session 0 has no driver at all.
TEST_F(LxiSyncTest, NullTimeOutputsEndTheCallBeforeTheDriver) {
    // This is the non-null output in the cases that have one. Its value is checked after all the
    // calls, which shows that a refused call does not write the output that was valid.
    ViReal64 kept = 7.5;
    ExpectSessionErrors(vi, {
                   {"seconds", [&](ViSession v) { return kvx_IviLxiSync_GetSystemTime(v, nullptr, &kept); },
                    kNullPointer, "Parameter TimeSeconds is VI_NULL."},
                   {"fraction", [&](ViSession v) { return kvx_IviLxiSync_GetSystemTime(v, &kept, nullptr); },
                    kNullPointer, "Parameter TimeFractional is VI_NULL."},
                   {"both: the first in parameter order",
                    [](ViSession v) { return kvx_IviLxiSync_GetSystemTime(v, nullptr, nullptr); }, kNullPointer,
                    "Parameter TimeSeconds is VI_NULL."},
               });
    EXPECT_EQ(kvx_IviLxiSync_GetSystemTime(0, &kept, nullptr), kNullPointer);
    // The error text can be read back under session 0, so the failure is recorded even when the
    // handle passed in belongs to no open session.
    EXPECT_EQ(ErrorOf(0).text, "Parameter TimeFractional is VI_NULL.");
    EXPECT_EQ(kept, 7.5);
}

// Against the driver: names are expanded and resolved by the collection of
// each kind. A selection that resolves configures its instances; one that
// does not resolve fails with the resolution's own error.
TEST_F(LxiSyncTest, SelectorsAreExpandedAndResolvedPerCollection) {
    // Each helper returns a call that still needs its session, the form the error table takes. The
    // lambda keeps the bare pointer, so pass string literals or other text that outlives the
    // table.
    const auto armSource = [](const char* name) {
        return [name](ViSession v) { return kvx_IviLxiSync_ConfigureArmSource(v, name, VI_TRUE, 0); };
    };
    const auto triggerSource = [](const char* name) {
        return [name](ViSession v) { return kvx_IviLxiSync_ConfigureTriggerSource(v, name, 0.5, 1); };
    };
    for (const char* name : {"LAN0,LXI3", "LXI0-LXI2"}) EXPECT_EQ(armSource(name)(vi), VI_SUCCESS) << name;
    EXPECT_EQ(triggerSource("LAN2,LXI1")(vi), VI_SUCCESS);
    // The rows fail at different stages. "[LAN0,LAN1" fails on syntax and "LXI2-LXI0" on
    // expansion, because the range runs downwards. "LXI5-LXI8" is well formed and ascending, so it
    // expands and fails later as an unknown name, not as an invalid range. INT is unknown to the
    // arm sources but does resolve among the trigger sources, where the error comes from
    // configuring it.
    ExpectSessionErrors(vi, {
                   {"a range running past the sources", armSource("LXI5-LXI8"), kUnknownInstance,
                    kUnknownInstanceText},
                   {"an unknown name after a known one", armSource("LAN0,NoSuchSource"), kUnknownInstance,
                    kUnknownInstanceText},
                   {"bad selector syntax", armSource("[LAN0,LAN1"), kBadlyFormedSelector,
                    "The repeated capability selector is badly-formed."},
                   {"a backward range", triggerSource("LXI2-LXI0"), kInvalidRange,
                    "Invalid range specified in repeated capability selector."},
                   {"INT is no arm source", armSource("INT"), kUnknownInstance, kUnknownInstanceText},
                   {"the internal source has no detection", triggerSource("LAN1,INT"),
                    KVX_ERROR_REP_CAP_PROPERTY_NOT_SUPPORTED,
                    "Kelvix: The repeated capability INT does not support this feature: property Detection."},
               });
}

TEST_F(LxiSyncTest, AnEmptyNameSelectsOnlyTheSingleAlarm) {
    // The empty selector is not a syntax error: it gets as far as resolution and fails there as an
    // unknown instance. In the event row only the first selector is empty by intent to fail; no
    // event exists for it to match.
    ExpectSessionErrors(vi, {
                   {"arm source", [](ViSession v) { return kvx_IviLxiSync_ConfigureArmSource(v, "", VI_TRUE, 0); },
                    kUnknownInstance, kUnknownInstanceText},
                   {"trigger source",
                    [](ViSession v) { return kvx_IviLxiSync_ConfigureTriggerSource(v, "", 0, 0); }, kUnknownInstance,
                    kUnknownInstanceText},
                   {"event (none exist)",
                    [](ViSession v) { return kvx_IviLxiSync_ConfigureEvent(v, "", 0, "LAN0", "", 0); },
                    kUnknownInstance, kUnknownInstanceText},
               });
    // The alarm's Enabled is simulated with the records; its timing is the
    // instrument's even while simulating, so only the enable is tried here.
    EXPECT_EQ(kvx_SetAttributeViBoolean(vi, "", KVX_ATTR_LXISYNC_ARM_ALARM_ENABLED, VI_TRUE), VI_SUCCESS);
    // The trigger alarm is reached by name here, while the arm alarm above is reached by the empty
    // string. Both ways of addressing an alarm have to work.
    EXPECT_EQ(kvx_SetAttributeViBoolean(vi, "alarm0", KVX_ATTR_LXISYNC_TRIGGER_ALARM_ENABLED, VI_TRUE), VI_SUCCESS);
    // Starts at the opposite of the expected value, so a getter that reports success without
    // writing is caught.
    ViBoolean on = VI_FALSE;
    EXPECT_EQ(kvx_GetAttributeViBoolean(vi, "", KVX_ATTR_LXISYNC_ARM_ALARM_ENABLED, &on), VI_SUCCESS);
    EXPECT_EQ(on, VI_TRUE);
}

// What the driver does not support says so, naming the member.
TEST_F(LxiSyncTest, UnsupportedMembersNameThemselves) {
    // Builds the expected text from the driver's member name, not the C function's. AddArmSource
    // and AddArmAlarm therefore both expect 'Add', and DisableAllEvents expects 'DisableAll'.
    const auto method = [](const char* name) {
        return std::string("Kelvix: Does not support this class-compliant feature: method '") + name + "'.";
    };
    // The getter needs somewhere to write, so that the unsupported property is what ends the call
    // and not a null output. The value itself is not checked.
    ViInt32 mode = 0;
    ExpectSessionErrors(vi, {
                   {"add arm source", [](ViSession v) { return kvx_IviLxiSync_AddArmSource(v, "X"); },
                    kMethodNotSupported, method("Add")},
                   {"remove trigger source", [](ViSession v) { return kvx_IviLxiSync_RemoveTriggerSource(v, "LAN0"); },
                    kMethodNotSupported, method("Remove")},
                   {"remove all custom arm sources",
                    [](ViSession v) { return kvx_IviLxiSync_RemoveAllCustomArmSources(v); }, kMethodNotSupported,
                    method("RemoveAllCustomArmSources")},
                   {"remove all custom trigger sources",
                    [](ViSession v) { return kvx_IviLxiSync_RemoveAllCustomTriggerSources(v); }, kMethodNotSupported,
                    method("RemoveAllCustomTriggerSources")},
                   {"add arm alarm", [](ViSession v) { return kvx_IviLxiSync_AddArmAlarm(v, "A"); },
                    kMethodNotSupported, method("Add")},
                   {"remove all custom arm alarms", [](ViSession v) { return kvx_IviLxiSync_RemoveAllCustomArmAlarms(v); },
                    kMethodNotSupported, method("RemoveAllCustomArmAlarms")},
                   {"remove all trigger alarms", [](ViSession v) { return kvx_IviLxiSync_RemoveAllTriggerAlarms(v); },
                    kMethodNotSupported, method("RemoveAllTriggerAlarms")},
                   {"disable all events", [](ViSession v) { return kvx_IviLxiSync_DisableAllEvents(v); },
                    kMethodNotSupported, method("DisableAll")},
                   {"remove all custom events", [](ViSession v) { return kvx_IviLxiSync_RemoveAllCustomEvents(v); },
                    kMethodNotSupported, method("RemoveAllCustomEvents")},
                   {"wired-OR bias mode",
                    [&](ViSession v) {
                        return kvx_GetAttributeViInt32(v, "", KVX_ATTR_LXISYNC_EVENT_WIRED_OR_BIAS_MODE, &mode);
                    },
                    KVX_ERROR_PROPERTY_NOT_SUPPORTED,
                    "Kelvix: Does not support this class-compliant feature: property 'WiredOrBiasMode'."},
                   {"ORed arm sources",
                    [](ViSession v) { return kvx_SetAttributeViBoolean(v, "", KVX_ATTR_LXISYNC_ARM_OR_ENABLED, VI_TRUE); },
                    KVX_ERROR_PROPERTY_NOT_SUPPORTED,
                    "Kelvix: Does not support this class-compliant feature: property 'OrEnabled'."},
               });
    // Only turning the feature on is refused. Writing VI_FALSE asks for nothing the driver lacks
    // and succeeds, so the setter depends on the value and does not reject the attribute outright.
    EXPECT_EQ(kvx_SetAttributeViBoolean(vi, "", KVX_ATTR_LXISYNC_ARM_OR_ENABLED, VI_FALSE), VI_SUCCESS);
}

// Simulated, the log is empty and off, and the clock reads zero.
TEST_F(LxiSyncTest, SimulatedLogAndTime) {
    // The old content makes the write visible: an empty log is reported as success with an empty
    // string, not as an error or an untouched buffer.
    ViChar entry[16] = "keep";
    EXPECT_EQ(kvx_IviLxiSync_GetNextEventLogEntry(vi, sizeof entry, entry), VI_SUCCESS);
    EXPECT_STREQ(entry, "");
    EXPECT_EQ(kvx_IviLxiSync_ClearEventLog(vi), VI_SUCCESS);
    // While simulating, this write is accepted but has no effect: the read below still gives
    // VI_FALSE. The variables for the reads start at VI_TRUE and -1, values that the expected
    // results cannot be confused with.
    EXPECT_EQ(kvx_SetAttributeViBoolean(vi, "", KVX_ATTR_LXISYNC_EVENT_LOG_ENABLED, VI_TRUE), VI_SUCCESS);
    ViBoolean on = VI_TRUE;
    ViInt32 count = -1;
    EXPECT_EQ(kvx_GetAttributeViBoolean(vi, "", KVX_ATTR_LXISYNC_EVENT_LOG_ENABLED, &on), VI_SUCCESS);
    EXPECT_EQ(kvx_GetAttributeViInt32(vi, "", KVX_ATTR_LXISYNC_EVENT_LOG_ENTRY_COUNT, &count), VI_SUCCESS);
    EXPECT_EQ(on, VI_FALSE);
    EXPECT_EQ(count, 0);
    ViReal64 seconds = 5, fraction = 5;
    EXPECT_EQ(kvx_IviLxiSync_GetSystemTime(vi, &seconds, &fraction), VI_SUCCESS);
    EXPECT_EQ(seconds, 0.0);
    EXPECT_EQ(fraction, 0.0);
}

// Live: reading an entry removes it from the instrument. An entry that does
// not fit (a size query included) is held and delivered whole next time.
class LxiSyncLiveTest : public IvicTest {
protected:
    // The log is switched on before the two events are raised, so both are waiting when a test
    // starts. They differ in line (LAN3, LAN5) and text, which lets a test tell which entry it
    // received. A failed ASSERT here keeps the test body from running.
    void SetUp() override {
        IvicTest::SetUp();
        vi = OpenLive();
        ASSERT_EQ(kvx_SetAttributeViBoolean(vi, "", KVX_ATTR_LXISYNC_EVENT_LOG_ENABLED, VI_TRUE), VI_SUCCESS);
        ASSERT_EQ(kvxhw_emu_lan_event(Resource(), 3, "first-event"), KVXHW_SUCCESS);
        ASSERT_EQ(kvxhw_emu_lan_event(Resource(), 5, "second"), KVXHW_SUCCESS);
    }
    // Takes the next entry from the session in vi, and returns an empty string once the log is
    // empty. A successful call consumes the entry, so the order of calls matters. It expects
    // VI_SUCCESS, so it suits only sizes that hold the whole entry; a buffer that is too small
    // returns a positive size instead.
    std::string Next(ViInt32 size = 256) {
        std::vector<ViChar> buffer(static_cast<std::size_t>(size) + 1, 'x');
        const ViStatus st = kvx_IviLxiSync_GetNextEventLogEntry(vi, size, buffer.data());
        EXPECT_EQ(st, VI_SUCCESS) << ErrorText(vi);
        return buffer.data();
    }
    ViSession vi = 0;
};

TEST_F(LxiSyncLiveTest, AnEntryTooLongForTheBufferIsKeptWhole) {
    // Size 0 with a null buffer is a size query. The positive result counts the terminating null,
    // as the comparison with first.size() + 1 below confirms.
    const ViStatus needed = kvx_IviLxiSync_GetNextEventLogEntry(vi, 0, nullptr);
    ASSERT_GT(needed, 0) << "the size needed";
    ViChar small[8];
    // The entry contains " LAN3 first-event", 17 characters, so it needs at least 18 with its null
    // and cannot fit in 8. The call fills in 7 characters and a null, and returns the same size as
    // the query because nothing was consumed.
    EXPECT_EQ(kvx_IviLxiSync_GetNextEventLogEntry(vi, sizeof small, small), needed) << "still held after a query";
    EXPECT_EQ(std::string(small).size(), sizeof small - 1);
    // Exactly the reported size must be enough. This is the boundary case, and finding the event's
    // text at the end shows that the short read took nothing away.
    const std::string first = Next(needed);
    EXPECT_EQ(first.size() + 1, static_cast<std::size_t>(needed));
    EXPECT_NE(first.find(" LAN3 first-event"), std::string::npos) << first;
    EXPECT_NE(Next().find(" LAN5 second"), std::string::npos);
    EXPECT_EQ(Next(), "") << "the log is empty now";
}

TEST_F(LxiSyncLiveTest, ClearingTheLogDropsTheHeldEntry) {
    // The query moves the first entry out of the instrument and into the session, while the second
    // stays in the instrument. Clearing has to empty both places: if it reached only the
    // instrument, Next() would still deliver the LAN3 entry.
    ASSERT_GT(kvx_IviLxiSync_GetNextEventLogEntry(vi, 0, nullptr), 0);
    ASSERT_EQ(kvx_IviLxiSync_ClearEventLog(vi), VI_SUCCESS);
    EXPECT_EQ(Next(), "");
    ViInt32 count = -1;
    EXPECT_EQ(kvx_GetAttributeViInt32(vi, "", KVX_ATTR_LXISYNC_EVENT_LOG_ENTRY_COUNT, &count), VI_SUCCESS);
    EXPECT_EQ(count, 0);
}

// A held entry belongs to its session: another session reads the instrument.
TEST_F(LxiSyncLiveTest, AHeldEntryStaysWithItsSession) {
    // Takes the LAN3 entry out of the instrument and leaves it held by the first session. That is
    // why the second session below gets LAN5 as its first entry.
    ASSERT_GT(kvx_IviLxiSync_GetNextEventLogEntry(vi, 0, nullptr), 0);
    const ViSession other = OpenLive();
    ViChar entry[256];
    ASSERT_EQ(kvx_IviLxiSync_GetNextEventLogEntry(other, sizeof entry, entry), VI_SUCCESS);
    EXPECT_NE(std::string(entry).find(" LAN5 second"), std::string::npos) << entry;
    ASSERT_EQ(kvx_close(vi), VI_SUCCESS);
    // Next() reads through vi, which must stop naming the session just closed. The empty result
    // then shows that the held LAN3 entry was not handed back to the instrument.
    vi = other;
    EXPECT_EQ(Next(), "") << "closing the first session let its held entry go";
}

TEST_F(LxiSyncTest, NamePlaceholdersTouchNothing) {
    using Placeholder = ViStatus (*)(ViSession, ViInt32, ViInt32, ViChar[]);
    // All five functions share one signature, so a single loop over function pointers covers them.
    for (const Placeholder p : {kvx_IviLxiSync_GetArmSourceName, kvx_IviLxiSync_GetArmAlarmName,
                                kvx_IviLxiSync_GetTriggerSourceName, kvx_IviLxiSync_GetTriggerAlarmName,
                                kvx_IviLxiSync_GetEventName}) {
        ViChar name[8] = "keepme";
        EXPECT_EQ(p(vi, 1, sizeof name, name), VI_SUCCESS);
        // An arbitrary handle, negative numbers and a null buffer still give success, so the
        // arguments are not checked at all.
        EXPECT_EQ(p(0xDEAD, -1, -1, nullptr), VI_SUCCESS) << "no session, nothing read";
        EXPECT_STREQ(name, "keepme");
    }
    // The calls must also leave no error behind, neither on the real session nor under session 0.
    EXPECT_EQ(ErrorOf(vi).code, VI_SUCCESS);
    EXPECT_EQ(ErrorOf(0).code, VI_SUCCESS);
}

// ---- the walk over the selected instances, seen from a driver of the test's own

// Arm sources that log each Configure and answer with the status set for
// their name. Objects live as long as the fixture; counts are not kept.
struct Call {
    std::string name;
    // Kept in its COM form so that the conversion from ViBoolean can be checked: VARIANT_TRUE is
    // -1, not 1.
    VARIANT_BOOL enabled;
    LONG detection;
    // Member-by-member equality lets a test compare a whole log, order included, with one expected
    // vector.
    bool operator==(const Call&) const = default;
};

// Stubs a method that the walk is not expected to use; if it were called, it would answer
// E_NOTIMPL. The argument is the method name with its parameter list, whose parentheses keep a
// comma, as in get_Name(LONG, BSTR*), from splitting the macro argument.
#define KVX_NOT_HERE(decl) \
    STDMETHOD(decl) override { return E_NOTIMPL; }

class FakeSource : public IIviLxiSyncArmSource {
public:
    FakeSource(std::string name, std::vector<Call>* log) : name_(std::move(name)), log_(log) {}
    // What Configure returns. A test changes it for one source to make the walk meet an error or a
    // warning there.
    HRESULT answer = S_OK;
    const std::string& name() const { return name_; }

    STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override {
        // The comma expression clears the output before returning the error, since COM requires a
        // null pointer when an interface is refused.
        if (riid != IID_IUnknown && riid != IID_IIviLxiSyncArmSource) return *ppv = nullptr, E_NOINTERFACE;
        *ppv = this;
        return S_OK;
    }
    // Fixed non-zero counts: callers may add and release references as usual, and no release
    // destroys the object, which belongs to the fixture's vector.
    STDMETHOD_(ULONG, AddRef)() override { return 2; }
    STDMETHOD_(ULONG, Release)() override { return 1; }
    STDMETHOD(Configure)(VARIANT_BOOL enabled, LONG detection) override {
        // The call is logged before the answer is given, so a source that fails still appears in
        // the log.
        log_->push_back({name_, enabled, detection});
        return answer;
    }
    KVX_NOT_HERE(get_Detection(LONG*))
    KVX_NOT_HERE(put_Detection(LONG))
    KVX_NOT_HERE(get_Enabled(VARIANT_BOOL*))
    KVX_NOT_HERE(put_Enabled(VARIANT_BOOL))
    KVX_NOT_HERE(get_EventId(BSTR*))
    KVX_NOT_HERE(put_EventId(BSTR))
    KVX_NOT_HERE(get_Filter(BSTR*))
    KVX_NOT_HERE(put_Filter(BSTR))

private:
    std::string name_;
    // Not owned. The log must outlive the source.
    std::vector<Call>* log_;
};

class FakeSources : public IIviLxiSyncArmSources {
public:
    // Keeps the vector's address and looks at its contents on each lookup, so the collection can
    // be built while the vector is still empty, as the fixture does.
    explicit FakeSources(std::vector<FakeSource>* sources) : sources_(sources) {}
    STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override {
        if (riid != IID_IUnknown && riid != IID_IIviLxiSyncArmSources) return *ppv = nullptr, E_NOINTERFACE;
        *ppv = this;
        return S_OK;
    }
    STDMETHOD_(ULONG, AddRef)() override { return 2; }
    STDMETHOD_(ULONG, Release)() override { return 1; }
    STDMETHOD(get_Item)(BSTR name, IIviLxiSyncArmSource** item) override {
        // By COM convention a null BSTR means the empty string, so it is looked up as "" and not
        // dereferenced.
        const std::string wanted = com::Utf16ToUtf8(name != nullptr ? std::u16string_view(name) : u"");
        // The match is exact, and the pointer handed out is the address of a vector element. The
        // vector must not grow while a caller holds one.
        for (FakeSource& s : *sources_)
            if (s.name() == wanted) return *item = &s, S_OK;
        // An unknown name is a plain E_INVALIDARG here, which the C layer reports as kUnmapped,
        // unlike the unknown-instance error seen with the simulated driver.
        return *item = nullptr, E_INVALIDARG;
    }
    KVX_NOT_HERE(get_Count(LONG*))
    KVX_NOT_HERE(get_Name(LONG, BSTR*))
    KVX_NOT_HERE(Add(BSTR))
    KVX_NOT_HERE(Remove(BSTR))
    KVX_NOT_HERE(DisableAll())
    KVX_NOT_HERE(RemoveAllCustomArmSources())
    KVX_NOT_HERE(get_OrEnabled(VARIANT_BOOL*))
    KVX_NOT_HERE(put_OrEnabled(VARIANT_BOOL))

private:
    std::vector<FakeSource>* sources_;
};
#undef KVX_NOT_HERE

// A C session whose driver object is the fake collection.
class WalkTest : public IvicTest {
protected:
    // Each step needs the one before: COM first, then the global interface table, then the cookie
    // for the collection, and last the link that ties that cookie to a new session.
    void SetUp() override {
        IvicTest::SetUp();
        for (const char* n : {"S1", "S2", "S3"}) sources.emplace_back(n, &log);
        // SUCCEEDED also accepts S_FALSE, which means COM was already initialised on this thread.
        // That result must be balanced by CoUninitialize as well.
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
        ASSERT_EQ(ivic::GlobalInterfaceTable(&git), S_OK);
        ASSERT_EQ(git->RegisterInterfaceInGlobal(&collection, IID_IUnknown, &cookie), S_OK);
        ASSERT_EQ(IviSession_New(&vi), VI_SUCCESS);
        link = std::make_unique<ivic::SessionLink>(cookie);
        // The session receives a bare pointer, and the fixture keeps ownership of the link.
        ASSERT_EQ(IviSession_SetDataPtr(vi, link.get()), VI_SUCCESS);
    }
    // Undoes SetUp in reverse. The session goes before the link it points to, and the table
    // pointer is released before COM shuts down; left to the member's destructor, that release
    // would come too late. The checks matter because TearDown also runs after a SetUp that stopped
    // halfway.
    void TearDown() override {
        if (vi != 0) IviSession_Dispose(vi);
        link.reset();
        if (git) git->RevokeInterfaceFromGlobal(cookie);
        git.Reset();
        CoUninitialize();
        IvicTest::TearDown();
    }
    // Returns the stored source itself, so a change to its answer reaches the driver side. An
    // unknown name is a mistake in the test and throws.
    FakeSource& Source(const char* name) {
        for (FakeSource& s : sources)
            if (s.name() == name) return s;
        throw std::logic_error(name);
    }

    // The order of these members matters: sources point to log and collection points to sources,
    // so each is built after, and destroyed before, what it refers to.
    std::vector<Call> log;
    std::vector<FakeSource> sources;
    FakeSources collection{&sources};
    com::ComPtr<IGlobalInterfaceTable> git;
    DWORD cookie = 0;
    std::unique_ptr<ivic::SessionLink> link;
    ViSession vi = 0;
};

TEST_F(WalkTest, EverySelectedInstanceIsConfiguredInSelectorOrder) {
    // "S3,S1" must be walked as written, not in the collection's order. The 5 shows that any
    // non-zero ViBoolean reaches the driver as VARIANT_TRUE.
    ASSERT_EQ(kvx_IviLxiSync_ConfigureArmSource(vi, "S3,S1", 5, 3), VI_SUCCESS);
    EXPECT_EQ(log, (std::vector<Call>{{"S3", VARIANT_TRUE, 3}, {"S1", VARIANT_TRUE, 3}}));
    log.clear();
    ASSERT_EQ(kvx_IviLxiSync_ConfigureArmSource(vi, "S1-S3", VI_FALSE, 1), VI_SUCCESS);
    EXPECT_EQ(log, (std::vector<Call>{{"S1", VARIANT_FALSE, 1}, {"S2", VARIANT_FALSE, 1}, {"S3", VARIANT_FALSE, 1}}));
}

// S2 answers with the status under test, so the log must hold S1 and S2 but not S3. S1 keeps its
// configuration, as nothing is rolled back, and a warning stops the walk just as an error does.
TEST_F(WalkTest, TheFirstStatusOtherThanSuccessEndsTheWalk) {
    const struct {
        const char* what;
        HRESULT answer;
        ViStatus status;
    } cases[] = {
        {"an error", MessageHresult(MessageId::AlarmNotDefined), KVX_ERROR_ALARM_NOT_DEFINED},
        {"a warning", MessageHresult(MessageId::IdQueryNotSupported), KVX_WARN_ID_QUERY_NOT_SUPPORTED},
    };
    for (const auto& c : cases) {
        log.clear();
        // Only S2's answer is replaced on each pass; S1 and S3 keep S_OK throughout.
        Source("S2").answer = c.answer;
        EXPECT_EQ(kvx_IviLxiSync_ConfigureArmSource(vi, "S1-S3", VI_TRUE, 0), c.status) << c.what;
        EXPECT_EQ(log, (std::vector<Call>{{"S1", VARIANT_TRUE, 0}, {"S2", VARIANT_TRUE, 0}})) << c.what;
    }
}

TEST_F(WalkTest, AnUnknownNameAnywhereConfiguresNothing) {
    // The bad name comes last on purpose. If names were resolved one at a time during the walk, S1
    // and S2 would already be in the log when S9 failed.
    EXPECT_EQ(kvx_IviLxiSync_ConfigureArmSource(vi, "S1,S2,S9", VI_TRUE, 0), kUnmapped);
    EXPECT_TRUE(log.empty());
}

}  // namespace
}  // namespace kvx::test
