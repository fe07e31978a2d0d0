// One injected library failure at each library call of the common operations
// of the C interface. For every operation the instrument's call log tells
// which calls it makes; each call is then made to fail in turn on a fresh
// instrument. The operation must fail, leave a text naming the failure where
// kvx_GetError finds it, and afterwards every setting read through the
// session must equal what a fresh session (no cache) reads from the
// instrument.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ivic/frame.h"
#include "support/c_session.h"

namespace kvx::test {
namespace {

// Not mapped to any special message by the driver, so its text names it.
constexpr ViStatus kInjected = KVXHW_ERROR_INTERNAL;

// ---- reading every setting through a session ------------------------------------

class Snapshot {
public:
    // Keeps just the handle and does not own the session, so whoever opened it must also close it.
    // The readers below append one entry per setting.
    explicit Snapshot(ViSession vi) : vi_(vi) {}

    void Int(const char* sel, ViAttr id) {
        ViInt32 v = -12345;
        Add(sel, id, kvx_GetAttributeViInt32(vi_, sel, id, &v), std::to_string(v));
    }
    void Real(const char* sel, ViAttr id) {
        ViReal64 v = -12345;
        const ViStatus st = kvx_GetAttributeViReal64(vi_, sel, id, &v);
        char text[40];
        // Seventeen significant digits are enough to tell any two different doubles apart, so a
        // small drift between the session and the instrument cannot be hidden by rounding.
        std::snprintf(text, sizeof text, "%.17g", v);
        Add(sel, id, st, text);
    }
    void Bool(const char* sel, ViAttr id) {
        ViBoolean v = 7;
        Add(sel, id, kvx_GetAttributeViBoolean(vi_, sel, id, &v), std::to_string(v));
    }
    void String(const char* sel, ViAttr id) {
        ViChar v[600] = "";
        Add(sel, id, kvx_GetAttributeViString(vi_, sel, id, sizeof v, v), v);
    }
    // An entry holds the status and, unless the read failed, the value. For a failed read the
    // value is left out, because the variable then holds whatever it had before; two sessions that
    // fail in the same way therefore compare equal.
    void Text(const char* what, ViStatus st, const std::string& value) {
        entries_.push_back(std::string(what) + " -> " + std::to_string(st) + " " + (st < 0 ? "" : value));
    }
    const std::vector<std::string>& Entries() const { return entries_; }

private:
    // Labels an entry with the attribute number and the selector, such as a number followed by
    // [ALARM0], so that a mismatch in the test output shows which setting differs.
    void Add(const char* sel, ViAttr id, ViStatus st, const std::string& value) {
        Text((std::to_string(id) + "[" + sel + "]").c_str(), st, value);
    }
    ViSession vi_;
    std::vector<std::string> entries_;
};

// Writes the first n values separated by commas. With n at 0 the result is empty, which is what a
// query that reports no elements gives.
template <class T>
std::string Join(const T* values, ViInt32 n) {
    std::ostringstream out;
    for (ViInt32 i = 0; i < n; ++i) out << (i ? "," : "") << values[i];
    return out.str();
}

// Puts the complete arm or trigger source configuration into one string: the status, three groups
// of detections and enables for eight lines each, then the timer and immediate flags. The two C
// queries have the same signature, so one pointer serves for both layers.
std::string Sources(ViSession vi, bool arm) {
    ViInt32 d[3][8] = {};
    ViBoolean e[3][8] = {}, timer = 0, immediate = 0;
    ViInt32 sizes[3][2] = {};
    auto query = arm ? &kvx_QueryArmSources : &kvx_QueryTriggerSources;
    const ViStatus st = query(vi, 8, d[0], &sizes[0][0], 8, e[0], &sizes[0][1], 8, d[1], &sizes[1][0], 8, e[1],
                              &sizes[1][1], 8, d[2], &sizes[2][0], 8, e[2], &sizes[2][1], &timer, &immediate);
    std::string out = std::to_string(st);
    // After a failure the arrays and sizes are not to be relied on, so only the status is
    // compared.
    if (st < 0) return out;
    // The instrument holds no detection for a disabled source; the driver
    // reports the one it last stored, so only enabled ones are compared.
    for (int b = 0; b < 3; ++b) {
        // For enables 1,1,0,1,0,0,0,0 and detections 1,2,3,0,0,0,0,0 the text compared is
        // 1,2,-1,0,-1,-1,-1,-1. The 3 belongs to a disabled line and vanishes, while the 0 of the
        // fourth line stays because that line is enabled.
        for (int line = 0; line < 8; ++line)
            if (!e[b][line]) d[b][line] = -1;
        out += " [" + Join(d[b], sizes[b][0]) + "|" + Join(e[b], sizes[b][1]) + "]";
    }
    return out + " timer " + std::to_string(timer) + " immediate " + std::to_string(immediate);
}

// Every setting the driver reads or caches that does not change by itself.
std::vector<std::string> ReadSettings(ViSession vi) {
    // The entries are compared by position between two sessions, so this function must make the
    // same reads in the same order whatever the session answers. A read made only under some
    // condition would shift the entries that follow it.
    Snapshot s(vi);
    {
        ViInt32 list[51] = {}, n = 0;
        const ViStatus st = kvx_QueryChannels(vi, 51, list, &n);
        s.Text("scan list", st, Join(list, n));
        ViInt32 bad[51] = {};
        const ViStatus st2 = kvx_QueryKnownBadChannels(vi, 51, bad, &n);
        s.Text("known bad", st2, Join(bad, n));
    }
    // The status passed is 0 because the string from Sources already starts with its own; passing
    // a failure here would drop the string.
    s.Text("arm sources", 0, Sources(vi, true));
    s.Text("trigger sources", 0, Sources(vi, false));
    {
        ViBoolean cjc = 7, stamps = 7, blocking = 7;
        ViInt32 units = 7;
        const ViStatus st = kvx_QueryFIFOConfiguration(vi, &cjc, &stamps, &units, &blocking);
        s.Text("fifo", st,
               std::to_string(cjc) + " " + std::to_string(stamps) + " " + std::to_string(units) + " " +
                   std::to_string(blocking));
    }
    {
        ViReal64 fwd[13] = {}, inv[13] = {};
        ViInt32 nf = 0, ni = 0;
        // Conversion 9 is the one that the polynomial operation in the table writes. The two
        // numbers must stay the same, or a wrong coefficient after a failure would go unseen.
        const ViStatus st = kvx_QueryUserConversionCoefficients(vi, 9, 13, fwd, &nf, 13, inv, &ni);
        s.Text("user conversion 0", st, Join(fwd, nf) + "|" + Join(inv, ni));
    }
    {
        ViInt16 masks[51] = {};
        ViInt32 n = 0;
        const ViStatus st = kvx_DigitalIOQueryChannelLimitEvent(vi, 1, 51, masks, &n);
        s.Text("dio limit event 1", st, Join(masks, n));
    }
    for (ViAttr id : {KVX_ATTR_ARM_TIMER_ENABLED, KVX_ATTR_ARM_IMMEDIATE, KVX_ATTR_TRIGGER_TIMER_ENABLED,
                      KVX_ATTR_TRIGGER_IMMEDIATE, KVX_ATTR_TRIGGER_INFINITE, KVX_ATTR_ARM_INFINITE,
                      KVX_ATTR_CONTINUOUS_INITIATE, KVX_ATTR_REPORT_CJC, KVX_ATTR_REPORT_TIMESTAMPS, KVX_ATTR_BLOCKING,
                      KVX_ATTR_SELF_CALIBRATION_STORED_DATA_EXISTS})
        s.Bool("", id);
    for (ViAttr id : {KVX_ATTR_ARM_TIMER_INTERVAL, KVX_ATTR_TRIGGER_TIMER_INTERVAL, KVX_ATTR_TRIGGER_DELAY,
                      KVX_ATTR_LXISYNC_ARM_DELAY})
        s.Real("", id);
    for (ViAttr id : {KVX_ATTR_LXISYNC_ARM_COUNT, KVX_ATTR_LXISYNC_TRIGGER_COUNT, KVX_ATTR_TEMPERATURE_UNITS,
                      KVX_ATTR_TRIGGER_BUS_OUTPUT_STATE, KVX_ATTR_TRIGGER_BUS_OUTPUT_ENABLED,
                      KVX_ATTR_TRIGGER_BUS_WIRED_OR_STATE, KVX_ATTR_TRIGGER_BUS_WIRED_OR_BIAS,
                      KVX_ATTR_DIGITAL_IO_OUTPUT_ENABLED, KVX_ATTR_DIGITAL_IO_OUTPUT_STATE, KVX_ATTR_LXI_DOMAIN,
                      KVX_ATTR_PLATFORM_SHIELD_GND_CONFIG})
        s.Int("", id);
    // LXI synchronisation: the trigger layer's one source, the alarm (one
    // timing, an enable per layer), the LAN texts and the event log.
    s.String("", KVX_ATTR_LXISYNC_TRIGGER_SOURCE);
    s.Bool("ALARM0", KVX_ATTR_LXISYNC_ARM_ALARM_ENABLED);
    s.Bool("ALARM0", KVX_ATTR_LXISYNC_TRIGGER_ALARM_ENABLED);
    for (ViAttr id : {KVX_ATTR_LXISYNC_ARM_ALARM_TIME_SECONDS, KVX_ATTR_LXISYNC_ARM_ALARM_TIME_FRACTION,
                      KVX_ATTR_LXISYNC_ARM_ALARM_PERIOD})
        s.Real("ALARM0", id);
    s.Int("ALARM0", KVX_ATTR_LXISYNC_ARM_ALARM_REPEAT_COUNT);
    // LAN2 is the line whose event identifiers and filters are set by the operations, in the arm
    // layer and in the trigger layer.
    for (ViAttr id : {KVX_ATTR_LXISYNC_ARM_SOURCE_EVENT_ID, KVX_ATTR_LXISYNC_ARM_SOURCE_FILTER,
                      KVX_ATTR_LXISYNC_TRIGGER_SOURCE_EVENT_ID, KVX_ATTR_LXISYNC_TRIGGER_SOURCE_FILTER})
        s.String("LAN2", id);
    s.Bool("", KVX_ATTR_LXISYNC_EVENT_LOG_ENABLED);
    s.Int("", KVX_ATTR_TRIGGER_LAN_EVENTLOG_OVERFLOW_MODE);
    for (const char* line : {"DIO0", "DIO3"}) {
        for (ViAttr id : {KVX_ATTR_DIGITAL_IO_CHANNEL_LIMIT_EVENT_INVERT, KVX_ATTR_DIGITAL_IO_CHANNEL_LIMIT_EVENT_LATCH})
            s.Bool(line, id);
    }
    // Channel 1, 2, 5 (thermocouple) and 31 (voltage on the QN models).
    for (const char* ch : {"Channel0", "Channel1", "Channel4", "Channel30"}) {
        // The selectors count from 0 and the channel lists of the C functions from 1: Channel30
        // here is the 31 in kChannels.
        for (ViAttr id : {KVX_ATTR_CHANNEL_ENABLED, KVX_ATTR_CHANNEL_USER_CJC_TEMPERATURE_ENABLED,
                          KVX_ATTR_CHANNEL_SET0_MANUAL_LIMITS_ENABLED, KVX_ATTR_CHANNEL_OTD_ENABLED})
            s.Bool(ch, id);
        for (ViAttr id : {KVX_ATTR_CHANNEL_CONVERSION, KVX_ATTR_CHANNEL_FILTER_FREQUENCY}) s.Int(ch, id);
        for (ViAttr id : {KVX_ATTR_CHANNEL_USER_CJC_TEMPERATURE, KVX_ATTR_CHANNEL_SET0_LOWER_LIMIT,
                          KVX_ATTR_CHANNEL_SET0_UPPER_LIMIT, KVX_ATTR_CHANNEL_SET1_LOWER_LIMIT,
                          KVX_ATTR_CHANNEL_SET1_UPPER_LIMIT, KVX_ATTR_CHANNEL_LINEAR_CORRECTION_GAIN,
                          KVX_ATTR_CHANNEL_LINEAR_CORRECTION_OFFSET, KVX_ATTR_CHANNEL_RANGE})
            s.Real(ch, id);
    }
    return s.Entries();
}

// ---- the operations ----------------------------------------------------------------

using Run = std::function<ViStatus(ViSession)>;

// One entry of the sweep. The run function has to return the status of the call under test,
// because a negative result is how the sweep recognises the failure. An empty prepare means that
// the operation starts from the power-on state.
struct Operation {
    const char* name;
    Run run;
    Run prepare = nullptr;  // before the operation, on the same session; must succeed
};

// Not const, since the C functions take plain pointers. Parts of it are used as well: kList125 + 1
// with count 2 is {2, 5}, to which the append operation adds channel 1 from kList1, and with count
// 1 it is channel 2 alone.
ViInt32 kList125[] = {1, 2, 5};
ViInt32 kList1[] = {1};
// Mixes thermocouple channels with voltage channel 31. The range operation takes only the last
// one, as kChannels + 2 with count 1.
ViInt32 kChannels[] = {1, 2, 31};
// The third line has a detection of 3 but is disabled in kBusEnableds, so the sources include a
// line whose detection the instrument does not hold.
ViInt32 kBusDetections[] = {1, 2, 3, 0, 0, 0, 0, 0};
ViBoolean kBusEnableds[] = {1, 1, 0, 1, 0, 0, 0, 0};
ViReal64 kPolynomial[13] = {0.5, 1.25, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// Gives the same detections and enables to all three groups of lines. It serves both as an
// operation under test and as preparation, where only the timer and immediate flags vary: an
// operation that turns a source off is prepared with that source on.
ViStatus ConfigureSources(ViSession vi, bool arm, ViBoolean timer, ViBoolean immediate) {
    auto configure = arm ? &kvx_ConfigureArmSources : &kvx_ConfigureTriggerSources;
    return configure(vi, 8, kBusDetections, 8, kBusEnableds, 8, kBusDetections, 8, kBusEnableds, 8, kBusDetections, 8,
                     kBusEnableds, timer, immediate);
}

// The fetched data is dropped, because the sweep looks only at the status and at the settings
// afterwards. The operation is prepared with Initiated, so there is an acquisition to fetch from.
ViStatus Fetch(ViSession vi) {
    ViReal64 seconds[4], fractions[4], samples[64];
    ViInt32 n1 = 0, n2 = 0, n3 = 0, actual = 0, val = 0;
    return kvx_FetchEx(vi, 1, 2, 4, seconds, &n1, 4, fractions, &n2, 64, samples, &n3, &actual, &val);
}

// Preparation for the operations that act on a running measurement. A failure to set the scan list
// is returned at once, so that it is reported as a failed preparation and not as a failure of the
// operation.
ViStatus Initiated(ViSession vi) {
    const ViStatus st = kvx_ConfigureChannels(vi, 3, kList125);
    return st < 0 ? st : kvx_MeasurementInitiate(vi);
}

ViStatus SetBool(ViSession vi, const char* sel, ViAttr id, ViBoolean v) {
    return kvx_SetAttributeViBoolean(vi, sel, id, v);
}

ViStatus SetText(ViSession vi, const char* sel, ViAttr id, const char* v) {
    return kvx_SetAttributeViString(vi, sel, id, v);
}

// A member of one instance of a driver collection, called as a C function
// calls a driver member: through the session's frame, so that a failure
// leaves its status and text in the session's record. It reaches the
// instrument-specific source objects, which have no C function of their own.
template <class Collection, class Item, class Fn>
ViStatus OnItem(ViSession vi, const char* name, Fn&& fn) {
    // The frame has to live until the call returns, as it carries the session through which the
    // collection is reached and the error recorded.
    ivic::Frame f(vi);
    return f.Call<Collection>([&](Collection* c) -> HRESULT {
        com::ComPtr<Item> item;
        const com::BStr n = com::BStr::FromUtf8(name);
        const HRESULT hr = c->get_Item(n.Get(), item.GetAddressOf());
        // The function runs only when the item was found. Either HRESULT goes back through the
        // frame, so a failed lookup and a failed member call are reported in the same way.
        return FAILED(hr) ? hr : fn(item.Get());
    });
}
template <class Fn>
ViStatus OnArmSource(ViSession vi, const char* name, Fn&& fn) {
    return OnItem<IKelvixArmSources, IKelvixArmSource>(vi, name, fn);
}
template <class Fn>
ViStatus OnTriggerSource(ViSession vi, const char* name, Fn&& fn) {
    return OnItem<IKelvixTriggerSources, IKelvixTriggerSource>(vi, name, fn);
}
// "INT" and "ALARM0", hidden from the instrument-specific collection, as
// instrument-specific sources reached through the class-compliant one.
ViStatus PutHiddenTriggerSourceEnabled(ViSession vi, const char* name, VARIANT_BOOL on) {
    return OnItem<IIviLxiSyncTriggerSources, IIviLxiSyncTriggerSource>(vi, name, [&](IIviLxiSyncTriggerSource* s) {
        // The class-compliant source object is asked for its instrument-specific interface; if it
        // refuses, that HRESULT becomes the result and nothing is set.
        com::ComPtr<IKelvixTriggerSource> kelvix;
        const HRESULT hr = s->QueryInterface(IID_IKelvixTriggerSource, reinterpret_cast<void**>(kelvix.GetAddressOf()));
        return FAILED(hr) ? hr : kelvix->put_Enabled(on);
    });
}

// The table is built on first use and shared by the whole run. It does not say which library calls
// an operation makes, as the sweep learns that from the log. A new entry must succeed on a fresh
// instrument after its preparation, make at least one library call, and touch settings that
// ReadSettings covers if the comparison is to notice them.
const std::vector<Operation>& Operations() {
    static const std::vector<Operation> ops = {
        // Channels, their settings and the scan list.
        {"ConfigureChannels", [](ViSession vi) { return kvx_ConfigureChannels(vi, 3, kList125); }},
        {"ConfigureAppendScanList", [](ViSession vi) { return kvx_ConfigureAppendScanList(vi, 1, kList1); },
         [](ViSession vi) { return kvx_ConfigureChannels(vi, 2, kList125 + 1); }},
        {"Channel Enabled put", [](ViSession vi) { return SetBool(vi, "Channel2", KVX_ATTR_CHANNEL_ENABLED, 0); }},
        {"ConfigureChannelsConversions",
         [](ViSession vi) { return kvx_ConfigureChannelsConversions(vi, 2, kChannels, 3); }},
        {"ConfigureChannelsFilterFrequencies",
         [](ViSession vi) { return kvx_ConfigureChannelsFilterFrequencies(vi, 3, kChannels, 2); }},
        {"ConfigureChannelsUserCJCTemperatures",
         [](ViSession vi) { return kvx_ConfigureChannelsUserCJCTemperatures(vi, 3, kChannels, 30.5); }},
        {"ConfigureChannelsUserCJCTemperaturesEnabled",
         [](ViSession vi) { return kvx_ConfigureChannelsUserCJCTemperaturesEnabled(vi, 3, kChannels, 1); }},
        {"ConfigureChannelsSet0ManualLimitsEnabled",
         [](ViSession vi) { return kvx_ConfigureChannelsSet0ManualLimitsEnabled(vi, 3, kChannels, 1); }},
        {"ConfigureChannelsSet0Limits",
         [](ViSession vi) { return kvx_ConfigureChannelsSet0Limits(vi, 3, kChannels, -10, 50); }},
        {"ConfigureChannelsSet1Limits",
         [](ViSession vi) { return kvx_ConfigureChannelsSet1Limits(vi, 3, kChannels, 0, 40); }},
        {"ChannelsConfigureLinearCorrection",
         [](ViSession vi) { return kvx_ChannelsConfigureLinearCorrection(vi, 3, kChannels, 1.5, 0.25); }},
        {"ChannelsConfigureRange", [](ViSession vi) { return kvx_ChannelsConfigureRange(vi, 1, kChannels + 2, 1.0); }},
        {"ConfigureOTDEnabled", [](ViSession vi) { return kvx_ConfigureOTDEnabled(vi, 3, kChannels, 1); }},
        {"ConfigureUserConversionPolynomials",
         [](ViSession vi) { return kvx_ConfigureUserConversionPolynomials(vi, 9, 13, kPolynomial, 13, kPolynomial); }},
        {"Channel Set0LowerLimit put",
         [](ViSession vi) {
             // Changes one limit of a pair. ReadSettings reads both Set0 limits of Channel1, so a
             // failure that disturbs the other limit shows up too.
             return kvx_SetAttributeViReal64(vi, "Channel1", KVX_ATTR_CHANNEL_SET0_LOWER_LIMIT, -20.0);
         }},
        {"Channel LinearCorrectionOffset put",
         [](ViSession vi) {
             // Changes the offset alone; the gain of Channel0 is read back as well and must not
             // differ from the instrument's.
             return kvx_SetAttributeViReal64(vi, "Channel0", KVX_ATTR_CHANNEL_LINEAR_CORRECTION_OFFSET, 0.5);
         }},
        // FIFO.
        {"ConfigureFIFOConfiguration", [](ViSession vi) { return kvx_ConfigureFIFOConfiguration(vi, 1, 1, 0, 0); }},
        {"ReportCJC put", [](ViSession vi) { return SetBool(vi, "", KVX_ATTR_REPORT_CJC, 1); }},
        // Arm and trigger sources.
        {"ConfigureArmSources", [](ViSession vi) { return ConfigureSources(vi, true, 0, 0); }},
        {"ConfigureTriggerSources", [](ViSession vi) { return ConfigureSources(vi, false, 1, 0); }},
        {"Arm Immediate put", [](ViSession vi) { return SetBool(vi, "", KVX_ATTR_ARM_IMMEDIATE, 0); }},
        {"Trigger Immediate put", [](ViSession vi) { return SetBool(vi, "", KVX_ATTR_TRIGGER_IMMEDIATE, 1); },
         [](ViSession vi) { return ConfigureSources(vi, false, 0, 0); }},
        {"Arm TimerEnabled put", [](ViSession vi) { return SetBool(vi, "", KVX_ATTR_ARM_TIMER_ENABLED, 1); }},
        {"Trigger TimerEnabled put", [](ViSession vi) { return SetBool(vi, "", KVX_ATTR_TRIGGER_TIMER_ENABLED, 0); },
         [](ViSession vi) { return SetBool(vi, "", KVX_ATTR_TRIGGER_TIMER_ENABLED, 1); }},
        {"TriggerSourceTimer put",
         [](ViSession vi) { return kvx_SetAttributeViReal64(vi, "", KVX_ATTR_TRIGGER_SOURCE_TIMER, 0.5); }},
        {"ArmCount put", [](ViSession vi) { return kvx_SetAttributeViInt32(vi, "", KVX_ATTR_LXISYNC_ARM_COUNT, 3); }},
        {"TriggerDelay put",
         [](ViSession vi) { return kvx_SetAttributeViReal64(vi, "", KVX_ATTR_TRIGGER_DELAY, 0.25); }},
        // LXI synchronisation, class-compliant view.
        {"LxiSync ConfigureArmSource",
         [](ViSession vi) { return kvx_IviLxiSync_ConfigureArmSource(vi, "LAN2,DIO5", VI_TRUE, 2); }},
        {"LxiSync ArmSource Enabled put",
         [](ViSession vi) { return SetBool(vi, "LXI1", KVX_ATTR_LXISYNC_ARM_SOURCE_ENABLED, 1); }},
        {"LxiSync ArmSource EventId put",
         [](ViSession vi) { return SetText(vi, "LAN2", KVX_ATTR_LXISYNC_ARM_SOURCE_EVENT_ID, "start"); }},
        {"LxiSync ArmSource Filter put",
         [](ViSession vi) { return SetText(vi, "LAN2", KVX_ATTR_LXISYNC_ARM_SOURCE_FILTER, "domain 1"); }},
        {"LxiSync DisableAllArmSources", [](ViSession vi) { return kvx_IviLxiSync_DisableAllArmSources(vi); },
         [](ViSession vi) { return ConfigureSources(vi, true, 1, 0); }},
        {"LxiSync ConfigureTriggerSource",
         [](ViSession vi) { return kvx_IviLxiSync_ConfigureTriggerSource(vi, "LAN2,DIO5", 0.25, 1); }},
        {"LxiSync TriggerSource Detection put",
         [](ViSession vi) {
             return kvx_SetAttributeViInt32(vi, "DIO5", KVX_ATTR_LXISYNC_TRIGGER_SOURCE_DETECTION, 1);
         }},
        {"LxiSync TriggerSource EventId put",
         [](ViSession vi) { return SetText(vi, "LAN2", KVX_ATTR_LXISYNC_TRIGGER_SOURCE_EVENT_ID, "go"); }},
        {"LxiSync TriggerSource Filter put",
         [](ViSession vi) { return SetText(vi, "LAN2", KVX_ATTR_LXISYNC_TRIGGER_SOURCE_FILTER, "domain 2"); }},
        {"TriggerSourcesDisableAll", [](ViSession vi) { return kvx_TriggerSourcesDisableAll(vi); },
         [](ViSession vi) { return ConfigureSources(vi, false, 1, 0); }},
        {"LxiSync TriggerSource put LAN3",
         [](ViSession vi) { return SetText(vi, "", KVX_ATTR_LXISYNC_TRIGGER_SOURCE, "LAN3"); }},
        {"LxiSync TriggerSource put ALARM0",
         [](ViSession vi) { return SetText(vi, "", KVX_ATTR_LXISYNC_TRIGGER_SOURCE, "ALARM0"); }},
        {"LxiSync ConfigureArmAlarm",
         [](ViSession vi) { return kvx_IviLxiSync_ConfigureArmAlarm(vi, "", VI_TRUE, 1.8e9, 0.5, 2.0, 3); }},
        {"LxiSync ArmAlarm Enabled put",
         [](ViSession vi) { return SetBool(vi, "ALARM0", KVX_ATTR_LXISYNC_ARM_ALARM_ENABLED, 1); }},
        {"LxiSync ArmAlarm TimeSeconds put",
         [](ViSession vi) {
             // Changes the seconds alone, while the fraction, period and repeat count of the same
             // alarm are compared along with it.
             return kvx_SetAttributeViReal64(vi, "ALARM0", KVX_ATTR_LXISYNC_ARM_ALARM_TIME_SECONDS, 1.9e9);
         }},
        {"LxiSync DisableAllArmAlarms", [](ViSession vi) { return kvx_IviLxiSync_DisableAllArmAlarms(vi); },
         [](ViSession vi) { return SetBool(vi, "", KVX_ATTR_ARM_TIMER_ENABLED, 1); }},
        {"LxiSync ConfigureTriggerAlarm",
         [](ViSession vi) { return kvx_IviLxiSync_ConfigureTriggerAlarm(vi, "", 1.8e9, 0.25, 1.0, 2); }},
        {"LxiSync TriggerAlarm Enabled put",
         [](ViSession vi) { return SetBool(vi, "ALARM0", KVX_ATTR_LXISYNC_TRIGGER_ALARM_ENABLED, 1); }},
        {"LxiSync TriggerAlarm Period put",
         [](ViSession vi) {
             // The period is set through the trigger layer but read back through the arm layer,
             // which works because both share one alarm timing.
             return kvx_SetAttributeViReal64(vi, "ALARM0", KVX_ATTR_LXISYNC_TRIGGER_ALARM_PERIOD, 4.0);
         }},
        {"LxiSync DisableAllTriggerAlarms", [](ViSession vi) { return kvx_IviLxiSync_DisableAllTriggerAlarms(vi); },
         [](ViSession vi) { return SetBool(vi, "", KVX_ATTR_TRIGGER_TIMER_ENABLED, 1); }},
        {"LxiSync EventLog Enabled put",
         [](ViSession vi) { return SetBool(vi, "", KVX_ATTR_LXISYNC_EVENT_LOG_ENABLED, 1); }},
        {"LxiSync ClearEventLog", [](ViSession vi) { return kvx_IviLxiSync_ClearEventLog(vi); }},
        {"LanEventlogOverflowMode put",
         [](ViSession vi) { return kvx_SetAttributeViInt32(vi, "", KVX_ATTR_TRIGGER_LAN_EVENTLOG_OVERFLOW_MODE, 1); }},
        // LXI synchronisation, instrument-specific source objects.
        {"ArmSource Configure",
         [](ViSession vi) {
             // Sets enable and detection in one member call, so a failure part way could leave one
             // of them changed; both are compared afterwards.
             return OnArmSource(vi, "DIO5",
                                [](IKelvixArmSource* s) { return s->Configure(VARIANT_TRUE, KelvixDetectionLow); });
         }},
        {"ArmSource Detection put",
         [](ViSession vi) {
             return OnArmSource(vi, "LXI1", [](IKelvixArmSource* s) { return s->put_Detection(KelvixDetectionFall); });
         }},
        {"ArmSource Enabled put",
         [](ViSession vi) {
             return OnArmSource(vi, "LAN4", [](IKelvixArmSource* s) { return s->put_Enabled(VARIANT_TRUE); });
         }},
        {"ArmSources DisableAll",
         [](ViSession vi) {
             // DisableAll belongs to the collection itself, so the frame is used directly, without
             // looking up an item.
             ivic::Frame f(vi);
             return f.Call<IKelvixArmSources>([](IKelvixArmSources* s) { return s->DisableAll(); });
         },
         [](ViSession vi) { return ConfigureSources(vi, true, 0, 1); }},
        {"TriggerSource Detection put",
         [](ViSession vi) {
             return OnTriggerSource(vi, "LXI1",
                                    [](IKelvixTriggerSource* s) { return s->put_Detection(KelvixDetectionFall); });
         }},
        {"TriggerSource Enabled put",
         [](ViSession vi) {
             return OnTriggerSource(vi, "DIO2", [](IKelvixTriggerSource* s) { return s->put_Enabled(VARIANT_TRUE); });
         }},
        {"TriggerSource INT Enabled put on",
         [](ViSession vi) { return PutHiddenTriggerSourceEnabled(vi, "INT", VARIANT_TRUE); },
         [](ViSession vi) { return ConfigureSources(vi, false, 1, 0); }},
        {"TriggerSource INT Enabled put off",
         [](ViSession vi) { return PutHiddenTriggerSourceEnabled(vi, "INT", VARIANT_FALSE); },
         [](ViSession vi) { return ConfigureSources(vi, false, 0, 1); }},
        {"TriggerSource ALARM0 Enabled put off",
         [](ViSession vi) { return PutHiddenTriggerSourceEnabled(vi, "ALARM0", VARIANT_FALSE); },
         [](ViSession vi) { return ConfigureSources(vi, false, 1, 0); }},
        // Acquisition.
        {"MeasurementInitiate", [](ViSession vi) { return kvx_MeasurementInitiate(vi); }},
        {"SoftwareTrigger", [](ViSession vi) { return kvx_SoftwareTrigger(vi); }, Initiated},
        {"FetchEx", Fetch, Initiated},
        {"MeasurementAbort", [](ViSession vi) { return kvx_MeasurementAbort(vi); }, Initiated},
        {"MeasurementClear", [](ViSession vi) { return kvx_MeasurementClear(vi); }},
        // Inherent operations.
        {"reset", [](ViSession vi) { return kvx_reset(vi); },
         [](ViSession vi) { return ConfigureSources(vi, true, 1, 0); }},
        {"ResetWithDefaults", [](ViSession vi) { return kvx_ResetWithDefaults(vi); },
         [](ViSession vi) { return ConfigureSources(vi, false, 1, 0); }},
        {"Disable", [](ViSession vi) { return kvx_Disable(vi); },
         [](ViSession vi) { return ConfigureSources(vi, true, 0, 1); }},
        {"self_test",
         [](ViSession vi) {
             // The results go to locals that nobody reads; a failed library call has to show in
             // the returned status.
             ViInt16 result = 0;
             ViChar message[256];
             return kvx_self_test(vi, &result, message);
         }},
        {"error_query",
         [](ViSession vi) {
             ViInt32 code = 0;
             ViChar message[256];
             return kvx_error_query(vi, &code, message);
         }},
        {"revision_query",
         [](ViSession vi) {
             ViChar driver[256], instrument[256];
             return kvx_revision_query(vi, driver, instrument);
         }},
        // Ports.
        {"TriggerBus OutputEnabled put",
         [](ViSession vi) { return kvx_SetAttributeViInt32(vi, "", KVX_ATTR_TRIGGER_BUS_OUTPUT_ENABLED, 5); }},
        {"DigitalIO line OutputState put",
         [](ViSession vi) { return SetBool(vi, "DIO2", KVX_ATTR_DIGITAL_IO_CHANNEL_OUTPUT_STATE, 1); }},
        {"TriggerBusPulse", [](ViSession vi) { return kvx_TriggerBusPulse(vi, 3); }},
        {"DigitalIOConfigureChannelLimitEvent",
         [](ViSession vi) {
             ViInt16 masks[51] = {1, 2, 4, 8};
             return kvx_DigitalIOConfigureChannelLimitEvent(vi, 1, 51, masks);
         }},
        // Self-calibration.
        {"InitiateSelfCalibration", [](ViSession vi) { return kvx_InitiateSelfCalibration(vi, 1); }},
        {"StoreCurrentSelfCalibrationData", [](ViSession vi) { return kvx_StoreCurrentSelfCalibrationData(vi); }},
        {"MarkChannelsKnownBad", [](ViSession vi) { return kvx_MarkChannelsKnownBad(vi, 1, kList125 + 1); }},
        // System.
        {"SystemLock", [](ViSession vi) { return kvx_SystemLock(vi); }},
        {"SystemResetTriggerArm", [](ViSession vi) { return kvx_SystemResetTriggerArm(vi); },
         [](ViSession vi) { return ConfigureSources(vi, false, 1, 0); }},
        {"ShieldGndConfig put",
         [](ViSession vi) { return kvx_SetAttributeViInt32(vi, "", KVX_ATTR_PLATFORM_SHIELD_GND_CONFIG, 2); }},
        {"InitiateSelfTest", [](ViSession vi) { return kvx_InitiateSelfTest(vi); }},
    };
    return ops;
}

// ---- the sweep ---------------------------------------------------------------------

struct Call {
    // Names one library call within an operation. If the log shows A, B, A, the three calls are A
    // with skip 0, B with skip 0 and A with skip 1.
    std::string function;
    int skip;  // calls of the same function before it within the operation
};

// Turns an instrument log into the list of calls to fail, one per line and in order. The function
// name is the text before the first space; a line without a space is taken whole.
std::vector<Call> CallsOf(const std::string& log) {
    std::vector<Call> calls;
    std::map<std::string, int> seen;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        const std::string function = line.substr(0, line.find(' '));
        // A name not seen before starts at 0, and the value before the increment is the number of
        // earlier calls of that function, which is exactly the skip needed.
        calls.push_back({function, seen[function]++});
    }
    return calls;
}

// Holds no instrument of its own: each case builds a new one, so that an injected failure and its
// effects cannot reach the next case.
class FaultSweepTest : public ::testing::Test {
protected:
    // An error left in the thread's record by an earlier test could otherwise be mistaken for the
    // text of a failure expected here.
    void SetUp() override { kvx_ClearError(VI_NULL); }

    // A power-on QN-1 (self test, shield ground and voltage channels) under
    // the virtual clock, so that acquisitions run at once.
    static void FreshInstrument(const EmulatedInstrument& instrument) {
        instrument.Emulate("model", "QN-1");
        instrument.Emulate("clock", "virtual");
    }

    // A failure to open is noted but does not stop the test, so the handle returned may then name
    // no session. The cast is needed because the C function takes a resource name that is not
    // const.
    static ViSession Open(const EmulatedInstrument& instrument) {
        ViSession vi = 0;
        EXPECT_EQ(kvx_InitWithOptions(const_cast<ViRsrc>(instrument.Resource()), VI_FALSE, VI_FALSE, "", &vi),
                  VI_SUCCESS);
        return vi;
    }

    // Opens a session, prepares, reads every setting (filling the caches),
    // clears the log. The session is open on return.
    static ViSession Ready(const EmulatedInstrument& instrument, const Operation& op) {
        const ViSession vi = Open(instrument);
        if (op.prepare) {
            // Positive statuses are warnings and count as success here, as in the rest of the
            // sweep.
            EXPECT_GE(op.prepare(vi), 0) << op.name << ": preparation";
        }
        // Filling the caches is what gives the later comparison its force. With empty caches the
        // session would fetch its values from the instrument afterwards, and a cache that a failed
        // operation left wrong would not be noticed.
        ReadSettings(vi);
        // From here on the log contains only the operation's own calls. Both the list of calls to
        // fail and the later check that the failing call was reached count from this point.
        instrument.ClearLog();
        return vi;
    }

    // Pass VI_NULL to look in the calling thread's record, as is done for opening and closing,
    // where no session is left to hold the text.
    static void ExpectFailureNamed(ViSession vi, ViStatus status, const std::string& what) {
        EXPECT_LT(status, 0) << what;
        const SessionErrorRecord e = ErrorOf(vi);
        EXPECT_EQ(e.code, status) << what;
        // The driver's text quotes the library status, so finding the injected code proves that
        // the operation failed because of this injection and not for some other reason.
        EXPECT_NE(e.text.find("ViStatus = " + std::to_string(kInjected)), std::string::npos)
            << what << ": text '" << e.text << "'";
    }

    // Every setting read through `vi` equals what a fresh session reads.
    static void ExpectSettingsAgree(const EmulatedInstrument& instrument, ViSession vi, const std::string& what) {
        // The session under test is read first, before a second session on the same instrument
        // exists and could influence what it reports.
        const std::vector<std::string> cached = ReadSettings(vi);
        const ViSession fresh = Open(instrument);
        const std::vector<std::string> truth = ReadSettings(fresh);
        EXPECT_EQ(kvx_close(fresh), VI_SUCCESS);
        // The loop below uses one index for both lists, so differing lengths must end the check
        // here.
        ASSERT_EQ(cached.size(), truth.size());
        for (std::size_t i = 0; i < cached.size(); ++i)
            EXPECT_EQ(cached[i], truth[i]) << what << ": the session disagrees with the instrument";
    }

    PrivateRegistry registry;  // no configuration store renames the resource
    int operations_ = 0;
    int calls_ = 0;
};

// Works in two passes for each operation. The first runs it undisturbed to learn its library
// calls; the second repeats it once per call, each time on a new instrument with that call made to
// fail. An operation with five library calls thus runs six times.
TEST_F(FaultSweepTest, EveryCallOfTheCommonOperationsFailsCleanly) {
    for (const Operation& op : Operations()) {
        std::vector<Call> calls;
        {
            // Kept in an inner scope so that this instrument is gone before the loop creates
            // others under the same resource name.
            EmulatedInstrument instrument(ResourceOfRunningTest());
            FreshInstrument(instrument);
            const ViSession vi = Ready(instrument, op);
            EXPECT_GE(op.run(vi), 0) << op.name << " without a failure: " << ErrorText(vi);
            // Taken before the session is closed, or the calls made by closing would be counted as
            // part of the operation and never be reached in the second pass.
            calls = CallsOf(instrument.Log());
            EXPECT_EQ(kvx_close(vi), VI_SUCCESS);
        }
        // Without this check an operation that makes no library call would skip the loop below and
        // pass without testing anything.
        EXPECT_FALSE(calls.empty()) << op.name << " makes no library call";
        ++operations_;
        calls_ += static_cast<int>(calls.size());
        for (const Call& call : calls) {
            const std::string what =
                std::string(op.name) + ", failing " + call.function + " #" + std::to_string(call.skip + 1);
            EmulatedInstrument instrument(ResourceOfRunningTest());
            FreshInstrument(instrument);
            // Repeats the steps of the first pass exactly. The operation must start from the same
            // state to make the same calls, otherwise the function name and skip would point at
            // another call or at none.
            const ViSession vi = Ready(instrument, op);
            // Armed only after the session is ready. Set any earlier, the failure could strike a
            // call made by opening, preparing or reading the settings.
            instrument.FailAfter(call.function.c_str(), call.skip, kInjected);
            ExpectFailureNamed(vi, op.run(vi), what);
            // The count must exceed skip: for the second call of a function skip is 1 and at least
            // 2 calls are needed. This has to come before the settings are compared, because those
            // reads add calls to the log.
            EXPECT_GT(instrument.Calls(call.function.c_str()), call.skip) << what << ": call not reached";
            ExpectSettingsAgree(instrument, vi, what);
            // A failed operation must leave the session in a state in which it can still be closed
            // normally.
            EXPECT_EQ(kvx_close(vi), VI_SUCCESS) << what;
        }
    }
    RecordProperty("operations", operations_);
    RecordProperty("library_calls", calls_);
    // The number of calls is printed twice on purpose, as there is one failure case for each
    // library call.
    std::printf("fault sweep: %d operations, %d library calls, %d failure cases\n", operations_, calls_, calls_);
}

// Opening and closing have no session before or after them: their failure
// text is the thread's.
TEST_F(FaultSweepTest, OpeningAndClosingFailCleanly) {
    std::vector<Call> opening, closing;
    {
        EmulatedInstrument instrument(ResourceOfRunningTest());
        FreshInstrument(instrument);
        const ViSession vi = Open(instrument);
        // The log is read here and then cleared, which separates the calls of opening from those
        // of closing.
        opening = CallsOf(instrument.Log());
        instrument.ClearLog();
        EXPECT_EQ(kvx_close(vi), VI_SUCCESS);
        closing = CallsOf(instrument.Log());
    }
    // An empty list would make its loop below pass without running a single case.
    ASSERT_FALSE(opening.empty());
    ASSERT_FALSE(closing.empty());
    for (const Call& call : opening) {
        const std::string what = "InitWithOptions, failing " + call.function + " #" + std::to_string(call.skip + 1);
        EmulatedInstrument instrument(ResourceOfRunningTest());
        FreshInstrument(instrument);
        // Unlike in the sweep above, the failure is armed before any session exists, because
        // opening is itself the operation under test.
        instrument.FailAfter(call.function.c_str(), call.skip, kInjected);
        // Any value but 0 will do: the check for 0 below then proves that a failed open clears the
        // caller's handle.
        ViSession vi = 77;
        const ViStatus st =
            kvx_InitWithOptions(const_cast<ViRsrc>(instrument.Resource()), VI_FALSE, VI_FALSE, "", &vi);
        ExpectFailureNamed(VI_NULL, st, what);
        EXPECT_EQ(vi, 0u) << what;
        // The instrument is untouched and a later session opens on it.
        const ViSession again = Open(instrument);
        EXPECT_EQ(kvx_close(again), VI_SUCCESS) << what;
    }
    for (const Call& call : closing) {
        const std::string what = "close, failing " + call.function + " #" + std::to_string(call.skip + 1);
        EmulatedInstrument instrument(ResourceOfRunningTest());
        FreshInstrument(instrument);
        const ViSession vi = Open(instrument);
        // Armed after opening, so that a call of the same function made while opening cannot use
        // up the failure meant for closing.
        instrument.FailAfter(call.function.c_str(), call.skip, kInjected);
        ExpectFailureNamed(VI_NULL, kvx_close(vi), what);
        // The session is released all the same.
        EXPECT_EQ(kvx_MeasurementAbort(vi), kInvalidSession) << what;
        // The abort on the released handle has put its own error into the thread's record. It is
        // read here and dropped, and nothing about it is checked.
        ErrorOf(VI_NULL);
    }
    std::printf("fault sweep: open %zu library calls, close %zu\n", opening.size(), closing.size());
}

}  // namespace
}  // namespace kvx::test
