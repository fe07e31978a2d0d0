// The LXI synchronisation functions: output pointers tested before the
// driver, the selection functions (expansion, resolution of every name before
// the first call, configuration in order up to the first failure), the name
// placeholders, and members the driver does not offer yet.
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Kelvix.h"
#include "ivic/driver_lookup.h"
#include "support/c_session.h"
#include "support/message_codes.h"

namespace kvx::test {
namespace {

constexpr const char* kUnknownInstanceText = "Kelvix: Unknown physical repeated capability selector.";
// A member the driver does not offer yet answers E_NOTIMPL without a description.
constexpr const char* kNotBuiltText = "The driver answered COM status 0x80004001 without a description.";

class LxiSyncTest : public IvicSimulatedTest {};

// A null output ends the call with its name before the driver is looked up:
// the time is not offered by the driver yet, so reaching it would give
// another status, and session 0 has no driver at all.
TEST_F(LxiSyncTest, NullTimeOutputsEndTheCallBeforeTheDriver) {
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
    EXPECT_EQ(ErrorOf(0).text, "Parameter TimeFractional is VI_NULL.");
    EXPECT_EQ(kept, 7.5);
}

// Against the driver: names are expanded and resolved by the collection of
// each kind. A selection that resolves reaches the instances' Configure,
// which the driver does not offer yet (unmapped status); one
// that does not resolve fails with the resolution's own error.
TEST_F(LxiSyncTest, SelectorsAreExpandedAndResolvedPerCollection) {
    const auto armSource = [](const char* name) {
        return [name](ViSession v) { return kvx_IviLxiSync_ConfigureArmSource(v, name, VI_TRUE, 0); };
    };
    const auto triggerSource = [](const char* name) {
        return [name](ViSession v) { return kvx_IviLxiSync_ConfigureTriggerSource(v, name, 0.5, 1); };
    };
    ExpectSessionErrors(vi, {
                   {"two known names", armSource("LAN0,LXI3"), kUnmapped, kNotBuiltText},
                   {"a range within the sources", armSource("LXI0-LXI2"), kUnmapped, kNotBuiltText},
                   {"a range running past the sources", armSource("LXI5-LXI8"), kUnknownInstance,
                    kUnknownInstanceText},
                   {"an unknown name after a known one", armSource("LAN0,NoSuchSource"), kUnknownInstance,
                    kUnknownInstanceText},
                   {"bad selector syntax", armSource("[LAN0,LAN1"), kBadlyFormedSelector,
                    "The repeated capability selector is badly-formed."},
                   {"a backward range", triggerSource("LXI2-LXI0"), kInvalidRange,
                    "Invalid range specified in repeated capability selector."},
                   {"trigger-only sources", triggerSource("INT,ALARM0"), kUnmapped, kNotBuiltText},
                   {"INT is no arm source", armSource("INT"), kUnknownInstance, kUnknownInstanceText},
               });
}

TEST_F(LxiSyncTest, AnEmptyNameSelectsOnlyTheSingleAlarm) {
    ExpectSessionErrors(vi, {
                   {"arm alarm",
                    [](ViSession v) { return kvx_IviLxiSync_ConfigureArmAlarm(v, "", VI_TRUE, 1, 0.5, 2, 3); },
                    kUnmapped, kNotBuiltText},
                   {"trigger alarm",
                    [](ViSession v) { return kvx_IviLxiSync_ConfigureTriggerAlarm(v, "", 1, 0.5, 2, 3); }, kUnmapped,
                    kNotBuiltText},
                   {"arm source", [](ViSession v) { return kvx_IviLxiSync_ConfigureArmSource(v, "", VI_TRUE, 0); },
                    kUnknownInstance, kUnknownInstanceText},
                   {"trigger source",
                    [](ViSession v) { return kvx_IviLxiSync_ConfigureTriggerSource(v, "", 0, 0); }, kUnknownInstance,
                    kUnknownInstanceText},
                   {"event (none exist)",
                    [](ViSession v) { return kvx_IviLxiSync_ConfigureEvent(v, "", 0, "LAN0", "", 0); },
                    kUnknownInstance, kUnknownInstanceText},
                   {"alarm by name", [](ViSession v) { return kvx_IviLxiSync_ConfigureArmAlarm(v, "alarm0", 0, 0, 0, 0, 0); },
                    kUnmapped, kNotBuiltText},
               });
}

// One representative of the members the driver does not offer yet.
TEST_F(LxiSyncTest, AMemberNotBuiltGivesTheUnmappedStatus) {
    EXPECT_EQ(kvx_IviLxiSync_ClearEventLog(vi), kUnmapped);
    const SessionErrorRecord e = ErrorOf(vi);
    EXPECT_EQ(e.code, kUnmapped);
    EXPECT_EQ(e.text, kNotBuiltText) << "the driver gives no description, the C layer names the status";
}

TEST_F(LxiSyncTest, NamePlaceholdersTouchNothing) {
    using Placeholder = ViStatus (*)(ViSession, ViInt32, ViInt32, ViChar[]);
    for (const Placeholder p : {kvx_IviLxiSync_GetArmSourceName, kvx_IviLxiSync_GetArmAlarmName,
                                kvx_IviLxiSync_GetTriggerSourceName, kvx_IviLxiSync_GetTriggerAlarmName,
                                kvx_IviLxiSync_GetEventName}) {
        ViChar name[8] = "keepme";
        EXPECT_EQ(p(vi, 1, sizeof name, name), VI_SUCCESS);
        EXPECT_EQ(p(0xDEAD, -1, -1, nullptr), VI_SUCCESS) << "no session, nothing read";
        EXPECT_STREQ(name, "keepme");
    }
    EXPECT_EQ(ErrorOf(vi).code, VI_SUCCESS);
    EXPECT_EQ(ErrorOf(0).code, VI_SUCCESS);
}

// ---- the walk over the selected instances, seen from a driver of the test's own

// Arm sources that log each Configure and answer with the status set for
// their name. Objects live as long as the fixture; counts are not kept.
struct Call {
    std::string name;
    VARIANT_BOOL enabled;
    LONG detection;
    bool operator==(const Call&) const = default;
};

#define KVX_NOT_HERE(decl) \
    STDMETHOD(decl) override { return E_NOTIMPL; }

class FakeSource : public IIviLxiSyncArmSource {
public:
    FakeSource(std::string name, std::vector<Call>* log) : name_(std::move(name)), log_(log) {}
    HRESULT answer = S_OK;
    const std::string& name() const { return name_; }

    STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override {
        if (riid != IID_IUnknown && riid != IID_IIviLxiSyncArmSource) return *ppv = nullptr, E_NOINTERFACE;
        *ppv = this;
        return S_OK;
    }
    STDMETHOD_(ULONG, AddRef)() override { return 2; }
    STDMETHOD_(ULONG, Release)() override { return 1; }
    STDMETHOD(Configure)(VARIANT_BOOL enabled, LONG detection) override {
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
    std::vector<Call>* log_;
};

class FakeSources : public IIviLxiSyncArmSources {
public:
    explicit FakeSources(std::vector<FakeSource>* sources) : sources_(sources) {}
    STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override {
        if (riid != IID_IUnknown && riid != IID_IIviLxiSyncArmSources) return *ppv = nullptr, E_NOINTERFACE;
        *ppv = this;
        return S_OK;
    }
    STDMETHOD_(ULONG, AddRef)() override { return 2; }
    STDMETHOD_(ULONG, Release)() override { return 1; }
    STDMETHOD(get_Item)(BSTR name, IIviLxiSyncArmSource** item) override {
        const std::string wanted = com::Utf16ToUtf8(name != nullptr ? std::u16string_view(name) : u"");
        for (FakeSource& s : *sources_)
            if (s.name() == wanted) return *item = &s, S_OK;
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
    void SetUp() override {
        IvicTest::SetUp();
        for (const char* n : {"S1", "S2", "S3"}) sources.emplace_back(n, &log);
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
        ASSERT_EQ(ivic::GlobalInterfaceTable(&git), S_OK);
        ASSERT_EQ(git->RegisterInterfaceInGlobal(&collection, IID_IUnknown, &cookie), S_OK);
        ASSERT_EQ(IviSession_New(&vi), VI_SUCCESS);
        ASSERT_EQ(IviSession_SetDataPtr(vi, ivic::CookieToData(cookie)), VI_SUCCESS);
    }
    void TearDown() override {
        if (vi != 0) IviSession_Dispose(vi);
        if (git) git->RevokeInterfaceFromGlobal(cookie);
        git.Reset();
        CoUninitialize();
        IvicTest::TearDown();
    }
    FakeSource& Source(const char* name) {
        for (FakeSource& s : sources)
            if (s.name() == name) return s;
        throw std::logic_error(name);
    }

    std::vector<Call> log;
    std::vector<FakeSource> sources;
    FakeSources collection{&sources};
    com::ComPtr<IGlobalInterfaceTable> git;
    DWORD cookie = 0;
    ViSession vi = 0;
};

TEST_F(WalkTest, EverySelectedInstanceIsConfiguredInSelectorOrder) {
    ASSERT_EQ(kvx_IviLxiSync_ConfigureArmSource(vi, "S3,S1", 5, 3), VI_SUCCESS);
    EXPECT_EQ(log, (std::vector<Call>{{"S3", VARIANT_TRUE, 3}, {"S1", VARIANT_TRUE, 3}}));
    log.clear();
    ASSERT_EQ(kvx_IviLxiSync_ConfigureArmSource(vi, "S1-S3", VI_FALSE, 1), VI_SUCCESS);
    EXPECT_EQ(log, (std::vector<Call>{{"S1", VARIANT_FALSE, 1}, {"S2", VARIANT_FALSE, 1}, {"S3", VARIANT_FALSE, 1}}));
}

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
        Source("S2").answer = c.answer;
        EXPECT_EQ(kvx_IviLxiSync_ConfigureArmSource(vi, "S1-S3", VI_TRUE, 0), c.status) << c.what;
        EXPECT_EQ(log, (std::vector<Call>{{"S1", VARIANT_TRUE, 0}, {"S2", VARIANT_TRUE, 0}})) << c.what;
    }
}

TEST_F(WalkTest, AnUnknownNameAnywhereConfiguresNothing) {
    EXPECT_EQ(kvx_IviLxiSync_ConfigureArmSource(vi, "S1,S2,S9", VI_TRUE, 0), kUnmapped);
    EXPECT_TRUE(log.empty());
}

}  // namespace
}  // namespace kvx::test
