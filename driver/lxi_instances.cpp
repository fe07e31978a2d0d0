// The LXI source, alarm and event objects. A source is the position of its
// name in its collection: for the 24 hardware names, the source index of the
// layer's record (0-7 trigger bus, 8-15 LAN, 16-23 digital I/O). The trigger
// layer's "INT" and "ALARM0" stand for its immediate and alarm flags and
// address no hardware source. Where a member behaves as another, it calls
// that member through its COM entry, nested in its own frame.
#include "driver/lxi_instances.h"

#include <kvxcom/comptr.hpp>

#include <climits>
#include <new>
#include <string>
#include <string_view>

#include "driver/arm_trigger_area.h"
#include "driver/library_text.h"
#include "framework/text_util.h"

namespace kvx {
namespace {

// VARIANT_TRUE is -1, not 1, so a plain conversion of true would give a value that fails the
// comparisons with VARIANT_TRUE made further down.
VARIANT_BOOL Bool(bool b) noexcept { return b ? VARIANT_TRUE : VARIANT_FALSE; }

// f(CArmTriggerArea&, CNode& root) with the instance's driver object, held for the call.
template <class F>
HRESULT WithDriver(CRepCap& instance, F&& f) noexcept {
    // Declared before anything that uses the driver, so it is released last: the references handed
    // to f are valid until f returns and must not be kept beyond that.
    CHeldRoot root(instance);
    auto* records = root.As<CArmTriggerArea>();
    // Without the record area there is no driver to work on, so f does not run and the instance
    // reports the error through its own reporter.
    if (records == nullptr) return instance.Reporter().NotInitialized();
    return f(*records, *root.Get());
}

// f(Itf*) with an interface of the instance's driver object.
template <class Itf, class F>
HRESULT WithDriverInterface(CRepCap& instance, F&& f) noexcept {
    // The interface pointer lives inside the inner function, so it is released before the held
    // driver object is. A failure to get the interface is returned as it is, and f is not called.
    return WithDriver(instance, [&](CArmTriggerArea&, CNode& root) noexcept {
        com::ComPtr<Itf> itf;
        HRESULT hr = OwnInterface(root, itf);
        if (FAILED(hr)) return hr;
        return f(itf.Get());
    });
}

// Takes no layer because the name is special in both. Callers that must tell the arm alarm from
// the trigger alarm test the layer themselves.
bool IsAlarm(const CRepCap& source) noexcept { return EqualsNoCase(source.Name(), "ALARM0"); }
// On the arm layer the name has no special meaning and this gives false, so such a source would be
// handled through the record like a hardware one.
bool IsInternal(const CRepCap& source, SourceLayer layer) noexcept {
    return layer == SourceLayer::Trigger && EqualsNoCase(source.Name(), "INT");
}
// Zero-based, and directly the index into the layer's record: position 9, for example, lies in the
// 8-15 range and is the second LAN source. The order of the collection and of the record must
// therefore stay the same.
int PositionOf(const CRepCap& source) noexcept { return static_cast<int>(source.Index()); }

// ---- detection and enable of a source, as the instrument-specific members have them ----

HRESULT GetDetection(CRepCap& source, SourceLayer layer, LONG* val) noexcept {
    return WithDriver(source, [&](CArmTriggerArea& d, CNode&) noexcept {
        // These two names stand for flags, which have no detection setting. They are refused
        // before the record is fetched.
        if (IsAlarm(source) || IsInternal(source, layer))
            return d.Reporter().RepCapPropertyNotSupported(source.Name(), kCurrentMethod);
        // A local copy receives the record, so *val is written only after a successful read and
        // keeps its old content on failure.
        CSourcesState state;
        HRESULT hr = d.CurrentSources(layer, state);
        if (SUCCEEDED(hr)) *val = state.Detection(PositionOf(source));
        return hr;
    });
}

// The value is stored as given; the record packs anything above Low as Low.
HRESULT PutDetection(CRepCap& source, SourceLayer layer, LONG val) noexcept {
    return WithDriver(source, [&](CArmTriggerArea& d, CNode&) noexcept {
        if (IsAlarm(source) || IsInternal(source, layer))
            return d.Reporter().RepCapPropertyNotSupported(source.Name(), kCurrentMethod);
        const int at = PositionOf(source);
        const CSourcesStateCache& cache = d.SourcesCache(layer);
        // The write is skipped only when the cache is valid and already holds this value. With an
        // invalid cache nothing is known about the record, so the change has to go through even if
        // it turns out to alter nothing.
        if (cache.Valid() && cache.State().Detection(at) == val) return S_OK;
        // The first function edits the layer's record, the second brings the cache in line. The
        // second touches just this source's detection and leaves the other cached fields as they
        // are.
        return d.ChangeSources(
            layer, [&](CSourcesState& s) noexcept { s.SetDetection(at, val); },
            [&](CSourcesStateCache& c, const CSourcesState&) noexcept { c.SetDetection(at, val); });
    });
}

// Three routes to the answer: "INT" reads the trigger's immediate flag, "ALARM0" reads the timer
// flag of its own layer, and all other names read their enable from the layer's record at their
// position.
HRESULT GetEnabled(CRepCap& source, SourceLayer layer, VARIANT_BOOL* val) noexcept {
    if (IsInternal(source, layer))
        return WithDriverInterface<IKelvixTrigger>(source, [&](IKelvixTrigger* t) { return t->get_Immediate(val); });
    if (IsAlarm(source)) {
        // The arm layer's "ALARM0" belongs to the arm interface. The same name on the trigger
        // layer falls through to the trigger interface below.
        if (layer == SourceLayer::Arm)
            return WithDriverInterface<IKelvixArm>(source, [&](IKelvixArm* a) { return a->get_TimerEnabled(val); });
        return WithDriverInterface<IKelvixTrigger>(source, [&](IKelvixTrigger* t) { return t->get_TimerEnabled(val); });
    }
    // Only hardware sources get here, so the position is a valid source index of the record.
    return WithDriver(source, [&](CArmTriggerArea& d, CNode&) noexcept {
        CSourcesState state;
        HRESULT hr = d.CurrentSources(layer, state);
        if (SUCCEEDED(hr)) *val = Bool(state.Enabled(PositionOf(source)));
        return hr;
    });
}

// "INT" and "ALARM0" first switch the flag they stand for; a failure there
// is the result, so the caller never hears of a switch that did not happen.
// Then the source's own enable, which for them addresses no hardware and at
// most rewrites the record unchanged. Immediate is left alone.
HRESULT PutEnabled(CRepCap& source, SourceLayer layer, VARIANT_BOOL val) noexcept {
    // Only VARIANT_TRUE counts as on; any other value, 1 included, counts as off for the record
    // below.
    const bool on = val == VARIANT_TRUE;
    HRESULT hr = S_OK;
    // Tested with the layer first, because the next branch takes "ALARM0" without looking at the
    // layer and would send an arm alarm to the trigger interface.
    if (IsAlarm(source) && layer == SourceLayer::Arm) {
        hr = WithDriverInterface<IKelvixArm>(source, [&](IKelvixArm* a) { return a->put_TimerEnabled(val); });
    } else if (IsInternal(source, layer) || IsAlarm(source)) {
        if (on) {
            hr = WithDriverInterface<IKelvixTriggerSources>(source,
                                                            [](IKelvixTriggerSources* s) { return s->DisableAll(); });
        } else if (IsInternal(source, layer)) {
            // Switching "INT" off clears the trigger's immediate flag through its own entry,
            // leaving the timer to the branch for "ALARM0".
            hr = WithDriverInterface<IKelvixTrigger>(source, [&](IKelvixTrigger* t) { return t->put_Immediate(val); });
        } else {
            hr = WithDriverInterface<IKelvixTrigger>(source,
                                                     [&](IKelvixTrigger* t) { return t->put_TimerEnabled(val); });
        }
    }
    if (FAILED(hr)) return hr;
    return WithDriver(source, [&](CArmTriggerArea& d, CNode&) noexcept {
        const int at = PositionOf(source);
        const CSourcesStateCache& cache = d.SourcesCache(layer);
        // Same rule as for detection: no write when a valid cache already shows the wanted state.
        if (cache.Valid() && cache.State().Enabled(at) == on) return S_OK;
        return d.ChangeSources(
            layer, [&](CSourcesState& s) noexcept { s.SetEnabled(at, on); },
            [&](CSourcesStateCache& c, const CSourcesState&) noexcept { c.SetEnabled(at, on); });
    });
}

// ---- LAN event identifier and filter ------------------------------------------------

struct LanTextCalls {
    // A reader and its matching writer, so that GetLanText and PutLanText can serve each text of
    // either layer. The reader takes session, LAN number, buffer size and buffer; the writer takes
    // session, LAN number and a null-terminated text.
    ViStatus (*get)(ViSession, ViInt32, ViInt32, ViChar[]);
    ViStatus (*set)(ViSession, ViInt32, ViConstString);
};

// Arm and trigger have separate library calls, so the same LAN number has an identifier and a
// filter on each layer. Passing the wrong pair would compile and silently address the other layer.
constexpr LanTextCalls kArmEventId{&kvxhw_get_arm_lan_eventID, &kvxhw_set_arm_lan_eventID};
constexpr LanTextCalls kArmFilter{&kvxhw_get_arm_lan_filter, &kvxhw_set_arm_lan_filter};
constexpr LanTextCalls kTriggerEventId{&kvxhw_get_trig_lan_eventID, &kvxhw_set_trig_lan_eventID};
constexpr LanTextCalls kTriggerFilter{&kvxhw_get_trig_lan_filter, &kvxhw_set_trig_lan_filter};

// The buffers the library fills: an identifier has up to 16 characters, a
// filter up to 511.
constexpr std::size_t kEventIdSize = 17;
// One more than the longest text, for the terminating null; the identifier's 17 is made up the
// same way from 16.
constexpr std::size_t kFilterSize = 512;

// The decimal number after "LAN" (its leading digits; none gives 0).
ViInt32 LanNumber(std::string_view name) noexcept {
    ViInt32 n = 0;
    // The name must have at least three characters, or substr throws and this noexcept function
    // ends the program; callers check IsLan first. "LAN12" leaves "12", giving n = 1 and then 1 *
    // 10 + 2 = 12. A bare "LAN" leaves nothing and gives 0.
    for (char c : name.substr(3)) {
        if (c < '0' || c > '9') break;
        const int digit = c - '0';
        // Tested before multiplying, since signed overflow is undefined. With a 32-bit int, n =
        // 214748364 and digit 7 pass and give exactly 2147483647; with digit 8 the limit drops to
        // 214748363, so the result is held at INT_MAX.
        if (n > (INT_MAX - digit) / 10) return INT_MAX;
        n = n * 10 + digit;
    }
    return n;
}

// A prefix test that ignores case and does not look at what follows the three letters. A true
// result guarantees the length that LanNumber relies on.
bool IsLan(const CRepCap& source) noexcept {
    return source.Name().size() >= 3 && EqualsNoCase(std::string_view(source.Name()).substr(0, 3), "LAN");
}

// The library is called also while simulating: the driver keeps none of it.
template <std::size_t N>
HRESULT GetLanText(CRepCap& source, const LanTextCalls& calls, BSTR* val) noexcept {
    return WithDriver(source, [&](CArmTriggerArea& d, CNode&) noexcept {
        // Identifier and filter exist for LAN sources alone, so other names are refused before the
        // library is called; this also protects the substr in LanNumber.
        if (!IsLan(source)) return d.Reporter().RepCapPropertyNotSupported(source.Name(), kCurrentMethod);
        const ViInt32 lan = LanNumber(source.Name());
        // The first function fills a buffer of the size it is given, the second turns the
        // library's status into an HRESULT. Nothing is cached, so each read asks the library
        // again.
        return ReadLibraryText<N>(
            [&](ViInt32 size, ViChar* buffer) { return calls.get(d.SessionHandle(), lan, size, buffer); },
            [&](ViStatus status) { return d.ConvertStatus(status); }, val);
    });
}

// A null text is sent as the empty one.
HRESULT PutLanText(CRepCap& source, const LanTextCalls& calls, BSTR val) noexcept {
    return WithDriver(source, [&](CArmTriggerArea& d, CNode&) noexcept {
        if (!IsLan(source)) return d.Reporter().RepCapPropertyNotSupported(source.Name(), kCurrentMethod);
        // The conversion allocates, and the enclosing function is noexcept: an exception that left
        // it would end the program, so lack of memory is turned into a result here.
        try {
            // A null BSTR has length 0 for SysStringLen, but a string view needs a real pointer,
            // hence the substitute literal.
            const std::string text =
                com::Utf16ToUtf8(std::u16string_view(val == nullptr ? u"" : val, SysStringLen(val)));
            return d.ConvertStatus(calls.set(d.SessionHandle(), LanNumber(source.Name()), text.c_str()));
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
    });
}

// ---- the instrument's one alarm ---------------------------------------------------------

struct AlarmTiming {
    // The order of the fields matters: both Configure members fill this struct by position from
    // seconds, fraction, period and repeat count. Swapping two fields of the same type would
    // compile and exchange their values without any error.
    ViReal64 seconds = 0;
    ViReal64 fraction = 0;
    ViReal64 period = 0;
    ViInt32 repeatCount = 0;
};

// The library hands out the four values together, so even a single property needs this full read.
HRESULT ReadAlarm(CArmTriggerArea& d, AlarmTiming& t) noexcept {
    return d.ConvertStatus(kvxhw_get_alarm(d.SessionHandle(), &t.seconds, &t.fraction, &t.period, &t.repeatCount));
}

// All four values are replaced at once. A caller that wants to change one must first fill the
// others from ReadAlarm, or they go out as the zeros of a fresh AlarmTiming.
HRESULT WriteAlarm(CArmTriggerArea& d, const AlarmTiming& t) noexcept {
    return d.ConvertStatus(kvxhw_set_alarm(d.SessionHandle(), t.seconds, t.fraction, t.period, t.repeatCount));
}

// The member pointer picks the value to return: &AlarmTiming::period yields t.period. The alarm
// instance serves only to reach the driver; neither its name nor its index is used, so arm and
// trigger alarms read the same values.
template <class T, class Out>
HRESULT GetAlarmField(CRepCap& alarm, T AlarmTiming::*field, Out* val) noexcept {
    return WithDriver(alarm, [&](CArmTriggerArea& d, CNode&) noexcept {
        AlarmTiming t;
        HRESULT hr = ReadAlarm(d, t);
        if (SUCCEEDED(hr)) *val = t.*field;
        return hr;
    });
}

// Read-modify-write: a failed read writes nothing.
template <class T>
HRESULT PutAlarmField(CRepCap& alarm, T AlarmTiming::*field, T val) noexcept {
    // With an alarm of 10 s, fraction 0.5, period 2 and count 3, putting a period of 4 reads all
    // four and writes back 10, 0.5, 4 and 3.
    return WithDriver(alarm, [&](CArmTriggerArea& d, CNode&) noexcept {
        AlarmTiming t;
        HRESULT hr = ReadAlarm(d, t);
        if (FAILED(hr)) return hr;
        t.*field = val;
        return WriteAlarm(d, t);
    });
}

// Needs no read first, because the caller supplies all four values.
HRESULT ConfigureAlarm(CRepCap& alarm, const AlarmTiming& t) noexcept {
    return WithDriver(alarm, [&](CArmTriggerArea& d, CNode&) noexcept { return WriteAlarm(d, t); });
}

// The arm range is 0 to 3, the trigger range below just 0 and 1. The class-compliant members apply
// these both to values they are given and to values they read back; the instrument-specific
// members do not use them.
bool IsArmDetection(LONG v) noexcept { return v >= 0 && v <= 3; }
bool IsTriggerDetection(LONG v) noexcept { return v == 0 || v == 1; }

// For a stored detection that the class-compliant view cannot express. It goes through WithDriver
// to use the driver's reporter, so an instance without a driver gives the not-initialised error
// instead.
HRESULT UnexpectedResponse(CRepCap& instance) noexcept {
    return WithDriver(instance, [](CArmTriggerArea& d, CNode&) noexcept { return d.Reporter().UnexpectedResponse(); });
}

// The parameter name is passed in because it differs by caller: "Detection" for Configure, "val"
// for the property.
HRESULT InvalidDetection(CRepCap& instance, std::string_view param, LONG value) noexcept {
    return WithDriver(instance, [&](CArmTriggerArea& d, CNode&) noexcept {
        return d.Reporter().InvalidValueInt(kCurrentMethod, param, value, "%d");
    });
}

}  // namespace

// ---- arm source ------------------------------------------------------------------------

// The instrument-specific view leaves immediate alone, so that a source can
// be configured next to it.
HRESULT CArmSourceInstance::IKelvixArmSource_Configure(VARIANT_BOOL Enabled, KelvixDetectionEnum Detection) {
    CRepCap& source = Host();
    const bool on = Enabled == VARIANT_TRUE;
    const LONG detection = Detection;
    return WithDriver(source, [&](CArmTriggerArea& d, CNode&) noexcept {
        const int at = PositionOf(source);
        const CSourcesStateCache& cache = d.SourcesCache(SourceLayer::Arm);
        // Both settings must match before the write can be dropped; if just one differs, the
        // record is changed.
        if (cache.Valid() && cache.State().Enabled(at) == on && cache.State().Detection(at) == detection) return S_OK;
        // Enable and detection go into one change of the record, so the source is never left with
        // one new and one old setting between two writes.
        return d.ChangeSources(
            SourceLayer::Arm,
            [&](CSourcesState& s) noexcept {
                s.SetEnabled(at, on);
                s.SetDetection(at, detection);
            },
            [&](CSourcesStateCache& c, const CSourcesState&) noexcept {
                c.SetEnabled(at, on);
                c.SetDetection(at, detection);
            });
    });
}

HRESULT CArmSourceInstance::IKelvixArmSource_get_Detection(KelvixDetectionEnum* val) {
    LONG v = 0;
    HRESULT hr = GetDetection(Host(), SourceLayer::Arm, &v);
    if (SUCCEEDED(hr)) *val = static_cast<KelvixDetectionEnum>(v);
    return hr;
}
// Passes the value on without a range check, unlike the class-compliant property.
HRESULT CArmSourceInstance::IKelvixArmSource_put_Detection(KelvixDetectionEnum val) {
    return PutDetection(Host(), SourceLayer::Arm, val);
}
HRESULT CArmSourceInstance::IKelvixArmSource_get_Enabled(VARIANT_BOOL* val) {
    return GetEnabled(Host(), SourceLayer::Arm, val);
}
HRESULT CArmSourceInstance::IKelvixArmSource_put_Enabled(VARIANT_BOOL val) {
    return PutEnabled(Host(), SourceLayer::Arm, val);
}

// The class-compliant view keeps the arm layer startable: enabling a source
// clears immediate, disabling the last event sets it.
HRESULT CArmSourceInstance::ConfigureClassCompliant(bool on, const LONG* detection) noexcept {
    // A null detection means that the current one is kept; this is how the Enabled property shares
    // the path with Configure.
    CRepCap& source = Host();
    return WithDriver(source, [&](CArmTriggerArea& d, CNode&) noexcept {
        const int at = PositionOf(source);
        // There is no cache shortcut here. A source may already be in the wanted state while
        // immediate is not, for instance after the instrument-specific view enabled it next to a
        // set immediate flag, and the change must still correct that.
        return d.ChangeSources(
            SourceLayer::Arm,
            [&](CSourcesState& s) noexcept {
                s.SetEnabled(at, on);
                if (detection != nullptr) s.SetDetection(at, *detection);
                // Has to follow SetEnabled, because it depends on which events are left. If the
                // only enabled source is switched off and the alarm is off too, immediate becomes
                // true; if another source is still on, the layer goes on waiting for that.
                s.ImmediateAfterSwitch(on);
            },
            [&](CSourcesStateCache& c, const CSourcesState& s) noexcept {
                // Taken from the changed record and not from the argument: after a switch-off the
                // new flag depends on the other sources and the alarm.
                c.SetImmediate(s.immediate);
                c.SetEnabled(at, on);
                if (detection != nullptr) c.SetDetection(at, *detection);
            });
    });
}

HRESULT CArmSourceInstance::IIviLxiSyncArmSource_Configure(VARIANT_BOOL Enabled, LONG Detection) {
    // Checked before the record is touched, so a bad detection does not change the enable either.
    if (!IsArmDetection(Detection)) return InvalidDetection(Host(), "Detection", Detection);
    return ConfigureClassCompliant(Enabled == VARIANT_TRUE, &Detection);
}
HRESULT CArmSourceInstance::IIviLxiSyncArmSource_get_Enabled(VARIANT_BOOL* val) {
    // The same answer as the instrument-specific property, including the route to the arm timer
    // for "ALARM0".
    return static_cast<IKelvixArmSource*>(this)->get_Enabled(val);
}
HRESULT CArmSourceInstance::IIviLxiSyncArmSource_put_Enabled(VARIANT_BOOL val) {
    return ConfigureClassCompliant(val == VARIANT_TRUE, nullptr);
}
HRESULT CArmSourceInstance::IIviLxiSyncArmSource_get_Detection(LONG* val) {
    KelvixDetectionEnum v{};
    HRESULT hr = static_cast<IKelvixArmSource*>(this)->get_Detection(&v);
    if (FAILED(hr)) return hr;
    // *val is still unwritten at this point, so a caller gets either a value from 0 to 3 or an
    // error.
    if (!IsArmDetection(v)) return UnexpectedResponse(Host());
    *val = v;
    return hr;
}
HRESULT CArmSourceInstance::IIviLxiSyncArmSource_put_Detection(LONG val) {
    if (!IsArmDetection(val)) return InvalidDetection(Host(), "val", val);
    // After the range check this joins the instrument-specific property, and with it the refusal
    // of "ALARM0" and the cache shortcut.
    return static_cast<IKelvixArmSource*>(this)->put_Detection(static_cast<KelvixDetectionEnum>(val));
}
HRESULT CArmSourceInstance::IIviLxiSyncArmSource_get_EventId(BSTR* val) {
    // The template argument is the buffer size; it must fit the text that the chosen pair of calls
    // reads.
    return GetLanText<kEventIdSize>(Host(), kArmEventId, val);
}
HRESULT CArmSourceInstance::IIviLxiSyncArmSource_put_EventId(BSTR val) { return PutLanText(Host(), kArmEventId, val); }
HRESULT CArmSourceInstance::IIviLxiSyncArmSource_get_Filter(BSTR* val) {
    return GetLanText<kFilterSize>(Host(), kArmFilter, val);
}
HRESULT CArmSourceInstance::IIviLxiSyncArmSource_put_Filter(BSTR val) { return PutLanText(Host(), kArmFilter, val); }

// ---- trigger source ----------------------------------------------------------------------

HRESULT CTriggerSourceInstance::IKelvixTriggerSource_get_Detection(KelvixDetectionEnum* val) {
    LONG v = 0;
    HRESULT hr = GetDetection(Host(), SourceLayer::Trigger, &v);
    if (SUCCEEDED(hr)) *val = static_cast<KelvixDetectionEnum>(v);
    return hr;
}
HRESULT CTriggerSourceInstance::IKelvixTriggerSource_put_Detection(KelvixDetectionEnum val) {
    return PutDetection(Host(), SourceLayer::Trigger, val);
}
HRESULT CTriggerSourceInstance::IKelvixTriggerSource_get_Enabled(VARIANT_BOOL* val) {
    return GetEnabled(Host(), SourceLayer::Trigger, val);
}
HRESULT CTriggerSourceInstance::IKelvixTriggerSource_put_Enabled(VARIANT_BOOL val) {
    return PutEnabled(Host(), SourceLayer::Trigger, val);
}

HRESULT CTriggerSourceInstance::IIviLxiSyncTriggerSource_Configure(DOUBLE Delay, LONG Detection) {
    auto* self = static_cast<IIviLxiSyncTriggerSource*>(this);
    // Delay and detection are two separate changes. A failed delay stops before the detection; a
    // refused detection leaves the new delay in place. With (0.5, 2), the delay becomes 0.5 and
    // the call then fails, since 2 is outside the trigger range.
    HRESULT hr = self->put_Delay(Delay);
    if (FAILED(hr)) return hr;
    return self->put_Detection(Detection);
}
// One delay serves every trigger source: the trigger layer's.
HRESULT CTriggerSourceInstance::IIviLxiSyncTriggerSource_get_Delay(DOUBLE* val) {
    return WithDriverInterface<IKelvixTrigger>(Host(), [&](IKelvixTrigger* t) { return t->get_Delay(val); });
}
HRESULT CTriggerSourceInstance::IIviLxiSyncTriggerSource_put_Delay(DOUBLE val) {
    return WithDriverInterface<IKelvixTrigger>(Host(), [&](IKelvixTrigger* t) { return t->put_Delay(val); });
}
HRESULT CTriggerSourceInstance::IIviLxiSyncTriggerSource_get_Detection(LONG* val) {
    KelvixDetectionEnum v{};
    HRESULT hr = static_cast<IKelvixTriggerSource*>(this)->get_Detection(&v);
    if (FAILED(hr)) return hr;
    // The instrument-specific property accepts values that this view does not know. A source given
    // detection 2 there is reported as an unexpected response here.
    if (!IsTriggerDetection(v)) return UnexpectedResponse(Host());
    *val = v;
    return hr;
}
HRESULT CTriggerSourceInstance::IIviLxiSyncTriggerSource_put_Detection(LONG val) {
    if (!IsTriggerDetection(val)) return InvalidDetection(Host(), "val", val);
    return static_cast<IKelvixTriggerSource*>(this)->put_Detection(static_cast<KelvixDetectionEnum>(val));
}
HRESULT CTriggerSourceInstance::IIviLxiSyncTriggerSource_get_EventId(BSTR* val) {
    return GetLanText<kEventIdSize>(Host(), kTriggerEventId, val);
}
HRESULT CTriggerSourceInstance::IIviLxiSyncTriggerSource_put_EventId(BSTR val) {
    return PutLanText(Host(), kTriggerEventId, val);
}
HRESULT CTriggerSourceInstance::IIviLxiSyncTriggerSource_get_Filter(BSTR* val) {
    return GetLanText<kFilterSize>(Host(), kTriggerFilter, val);
}
HRESULT CTriggerSourceInstance::IIviLxiSyncTriggerSource_put_Filter(BSTR val) {
    return PutLanText(Host(), kTriggerFilter, val);
}

// ---- arm alarm ----------------------------------------------------------------------------
// Enabled is the arm record's alarm flag; the timing is the instrument's one
// alarm, shared with the trigger alarm.

HRESULT CArmAlarmInstance::IIviLxiSyncArmAlarm_Configure(VARIANT_BOOL Enabled, DOUBLE TimeSeconds,
                                                         DOUBLE TimeFraction, DOUBLE Period, LONG RepeatCount) {
    // Switches the alarm first, through the COM entry so that immediate is adjusted too, then
    // writes the timing. If the timing fails, the new enable stays.
    HRESULT hr = static_cast<IIviLxiSyncArmAlarm*>(this)->put_Enabled(Enabled);
    if (FAILED(hr)) return hr;
    return ConfigureAlarm(Host(), {TimeSeconds, TimeFraction, Period, RepeatCount});
}
HRESULT CArmAlarmInstance::IIviLxiSyncArmAlarm_get_Enabled(VARIANT_BOOL* val) {
    // The arm's timer flag, which is also what the arm source "ALARM0" reports as its Enabled.
    return WithDriverInterface<IKelvixArm>(Host(), [&](IKelvixArm* a) { return a->get_TimerEnabled(val); });
}
// The alarm on clears immediate; off with nothing else left sets it.
HRESULT CArmAlarmInstance::IIviLxiSyncArmAlarm_put_Enabled(VARIANT_BOOL val) {
    const bool on = val == VARIANT_TRUE;
    return WithDriver(Host(), [&](CArmTriggerArea& d, CNode&) noexcept {
        // Always goes to ChangeSources, since immediate may need correcting even when the alarm
        // flag already has the wanted value.
        return d.ChangeSources(
            SourceLayer::Arm,
            [&](CSourcesState& s) noexcept {
                s.alarmEnabled = on;
                // Must come after the alarm flag is set, because the alarm counts among the events
                // that decide whether immediate is needed.
                s.ImmediateAfterSwitch(on);
            },
            [&](CSourcesStateCache& c, const CSourcesState& s) noexcept {
                c.SetAlarmEnabled(on);
                c.SetImmediate(s.immediate);
            });
    });
}
HRESULT CArmAlarmInstance::IIviLxiSyncArmAlarm_get_TimeSeconds(DOUBLE* val) {
    return GetAlarmField(Host(), &AlarmTiming::seconds, val);
}
HRESULT CArmAlarmInstance::IIviLxiSyncArmAlarm_put_TimeSeconds(DOUBLE val) {
    // Each single put costs a read and a write of the whole alarm; Configure sets all four values
    // with one write.
    return PutAlarmField(Host(), &AlarmTiming::seconds, val);
}
HRESULT CArmAlarmInstance::IIviLxiSyncArmAlarm_get_TimeFraction(DOUBLE* val) {
    return GetAlarmField(Host(), &AlarmTiming::fraction, val);
}
HRESULT CArmAlarmInstance::IIviLxiSyncArmAlarm_put_TimeFraction(DOUBLE val) {
    return PutAlarmField(Host(), &AlarmTiming::fraction, val);
}
HRESULT CArmAlarmInstance::IIviLxiSyncArmAlarm_get_Period(DOUBLE* val) {
    return GetAlarmField(Host(), &AlarmTiming::period, val);
}
HRESULT CArmAlarmInstance::IIviLxiSyncArmAlarm_put_Period(DOUBLE val) {
    return PutAlarmField(Host(), &AlarmTiming::period, val);
}
HRESULT CArmAlarmInstance::IIviLxiSyncArmAlarm_get_RepeatCount(LONG* val) {
    return GetAlarmField(Host(), &AlarmTiming::repeatCount, val);
}
HRESULT CArmAlarmInstance::IIviLxiSyncArmAlarm_put_RepeatCount(LONG val) {
    // The template deduces one type from both the field and the value, so LONG is cast to the
    // field's type to make the two agree.
    return PutAlarmField(Host(), &AlarmTiming::repeatCount, static_cast<ViInt32>(val));
}

// ---- trigger alarm --------------------------------------------------------------------------
// Enabled is the trigger record's alarm flag alone: immediate and the timer
// flag stay as they are.

HRESULT CTriggerAlarmInstance::IIviLxiSyncTriggerAlarm_Configure(DOUBLE TimeSeconds, DOUBLE TimeFraction,
                                                                 DOUBLE Period, LONG RepeatCount) {
    // Writes the timing alone; unlike the arm alarm's Configure it has no enable to set. The arm
    // alarm sees the new timing as well.
    return ConfigureAlarm(Host(), {TimeSeconds, TimeFraction, Period, RepeatCount});
}
HRESULT CTriggerAlarmInstance::IIviLxiSyncTriggerAlarm_get_Enabled(VARIANT_BOOL* val) {
    // Read from the record's alarm flag directly, whereas the trigger source "ALARM0" asks the
    // trigger interface for its timer flag.
    return WithDriver(Host(), [&](CArmTriggerArea& d, CNode&) noexcept {
        CSourcesState state;
        HRESULT hr = d.CurrentSources(SourceLayer::Trigger, state);
        if (SUCCEEDED(hr)) *val = Bool(state.alarmEnabled);
        return hr;
    });
}
HRESULT CTriggerAlarmInstance::IIviLxiSyncTriggerAlarm_put_Enabled(VARIANT_BOOL val) {
    const bool on = val == VARIANT_TRUE;
    return WithDriver(Host(), [&](CArmTriggerArea& d, CNode&) noexcept {
        // No ImmediateAfterSwitch here, in contrast to the arm alarm, so the cache update also
        // covers just the alarm flag.
        return d.ChangeSources(
            SourceLayer::Trigger, [&](CSourcesState& s) noexcept { s.alarmEnabled = on; },
            [&](CSourcesStateCache& c, const CSourcesState&) noexcept { c.SetAlarmEnabled(on); });
    });
}
HRESULT CTriggerAlarmInstance::IIviLxiSyncTriggerAlarm_get_TimeSeconds(DOUBLE* val) {
    return GetAlarmField(Host(), &AlarmTiming::seconds, val);
}
HRESULT CTriggerAlarmInstance::IIviLxiSyncTriggerAlarm_put_TimeSeconds(DOUBLE val) {
    // Seconds set here are what the arm alarm's TimeSeconds returns afterwards, because both go to
    // the same stored timing.
    return PutAlarmField(Host(), &AlarmTiming::seconds, val);
}
HRESULT CTriggerAlarmInstance::IIviLxiSyncTriggerAlarm_get_TimeFraction(DOUBLE* val) {
    return GetAlarmField(Host(), &AlarmTiming::fraction, val);
}
HRESULT CTriggerAlarmInstance::IIviLxiSyncTriggerAlarm_put_TimeFraction(DOUBLE val) {
    return PutAlarmField(Host(), &AlarmTiming::fraction, val);
}
HRESULT CTriggerAlarmInstance::IIviLxiSyncTriggerAlarm_get_Period(DOUBLE* val) {
    return GetAlarmField(Host(), &AlarmTiming::period, val);
}
HRESULT CTriggerAlarmInstance::IIviLxiSyncTriggerAlarm_put_Period(DOUBLE val) {
    return PutAlarmField(Host(), &AlarmTiming::period, val);
}
HRESULT CTriggerAlarmInstance::IIviLxiSyncTriggerAlarm_get_RepeatCount(LONG* val) {
    return GetAlarmField(Host(), &AlarmTiming::repeatCount, val);
}
HRESULT CTriggerAlarmInstance::IIviLxiSyncTriggerAlarm_put_RepeatCount(LONG val) {
    return PutAlarmField(Host(), &AlarmTiming::repeatCount, static_cast<ViInt32>(val));
}

// ---- event -------------------------------------------------------------------------------

namespace {

// report(reporter) with the reporter of the instance's calls: its driver's
// while it has one, else its own.
template <class F>
HRESULT Report(CRepCap& instance, F&& report) noexcept {
    // The driver object is held while its reporter is in use. Unlike WithDriver, a missing driver
    // is no error here: the member is unsupported either way, so the answer stays the same and
    // only the reporter differs.
    CHeldRoot root(instance);
    return report(root.Get() != nullptr ? root.Get()->Reporter() : instance.Reporter());
}

}  // namespace

// kCurrentMethod supplies the name for the message, so the members that call this need not pass
// their own.
HRESULT CEventInstance::UnsupportedMethod() noexcept {
    return Report(Host(), [](IErrorReporter& r) noexcept { return r.MethodNotSupported(kCurrentMethod); });
}

// Kept apart from the method variant because the reporter has a separate message for properties.
HRESULT CEventInstance::UnsupportedProperty() noexcept {
    return Report(Host(), [](IErrorReporter& r) noexcept { return r.PropertyNotSupported(kCurrentMethod); });
}

}  // namespace kvx
