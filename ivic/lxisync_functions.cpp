// The C functions of LXI synchronisation: the collections of arm and trigger
// sources, alarms and output events, the configuration of the instances a
// selector names, the LAN event log and the instrument's 1588 time; and the
// disabling of every trigger source of the instrument's own trigger layer.
#include <kvx.h>

#include <new>
#include <string>
#include <vector>

#include "ivic/frame.h"
#include "ivic/held_entries.h"
#include "ivic/selection.h"

using namespace kvx::ivic;

namespace {

// A collection member taking one name (Add, Remove).
template <class Itf, HRESULT (STDMETHODCALLTYPE Itf::*Member)(BSTR)>
ViStatus Named(ViSession vi, ViConstString name) noexcept {
    Frame f(vi);
    InText n(f, name);
    return f.Call<Itf>([&](Itf* c) { return (c->*Member)(n.Get()); });
}

// Every instance the selector names is resolved before the first is
// configured, so a misspelt name later in the list changes nothing; the
// instances are then configured in selector order and the first status that
// is not success (a warning included) ends the walk and is the result.
// `configure(f, item)` makes one instance's call through the frame.
template <class Item, class Configure>
ViStatus ConfigureSelected(ViSession vi, ViConstString selector, Configure&& configure) noexcept {
    Frame f(vi);
    std::vector<kvx::com::ComPtr<Item>> items;
    if (const ViStatus st = SelectInstances(f, selector, true, items); st != VI_SUCCESS) return st;
    for (const kvx::com::ComPtr<Item>& item : items)
        if (const ViStatus st = configure(f, item.Get()); st != VI_SUCCESS) return st;
    return VI_SUCCESS;
}

}  // namespace

extern "C" {

// ---- arm sources --------------------------------------------------------------

ViStatus kvx_IviLxiSync_AddArmSource(ViSession vi, ViConstString SourceName) noexcept {
    return Named<IIviLxiSyncArmSources, &IIviLxiSyncArmSources::Add>(vi, SourceName);
}
ViStatus kvx_IviLxiSync_RemoveArmSource(ViSession vi, ViConstString SourceName) noexcept {
    return Named<IIviLxiSyncArmSources, &IIviLxiSyncArmSources::Remove>(vi, SourceName);
}
ViStatus kvx_IviLxiSync_DisableAllArmSources(ViSession vi) noexcept {
    return CallWithoutArguments<IIviLxiSyncArmSources, &IIviLxiSyncArmSources::DisableAll>(vi);
}
ViStatus kvx_IviLxiSync_RemoveAllCustomArmSources(ViSession vi) noexcept {
    return CallWithoutArguments<IIviLxiSyncArmSources, &IIviLxiSyncArmSources::RemoveAllCustomArmSources>(vi);
}
ViStatus kvx_IviLxiSync_ConfigureArmSource(ViSession vi, ViConstString Name, ViBoolean Enabled,
                                           ViInt32 Detection) noexcept {
    return ConfigureSelected<IIviLxiSyncArmSource>(vi, Name, [&](Frame& f, IIviLxiSyncArmSource* s) {
        return f.Invoke(s, [&](IIviLxiSyncArmSource* p) { return p->Configure(Bool(Enabled), Detection); });
    });
}

// ---- arm alarms ---------------------------------------------------------------

ViStatus kvx_IviLxiSync_AddArmAlarm(ViSession vi, ViConstString AlarmName) noexcept {
    return Named<IIviLxiSyncArmAlarms, &IIviLxiSyncArmAlarms::Add>(vi, AlarmName);
}
ViStatus kvx_IviLxiSync_RemoveArmAlarm(ViSession vi, ViConstString AlarmName) noexcept {
    return Named<IIviLxiSyncArmAlarms, &IIviLxiSyncArmAlarms::Remove>(vi, AlarmName);
}
ViStatus kvx_IviLxiSync_DisableAllArmAlarms(ViSession vi) noexcept {
    return CallWithoutArguments<IIviLxiSyncArmAlarms, &IIviLxiSyncArmAlarms::DisableAll>(vi);
}
ViStatus kvx_IviLxiSync_RemoveAllCustomArmAlarms(ViSession vi) noexcept {
    return CallWithoutArguments<IIviLxiSyncArmAlarms, &IIviLxiSyncArmAlarms::RemoveAllCustomArmAlarms>(vi);
}
ViStatus kvx_IviLxiSync_ConfigureArmAlarm(ViSession vi, ViConstString Name, ViBoolean Enabled, ViReal64 TimeSeconds,
                                          ViReal64 TimeFraction, ViReal64 Period, ViInt32 RepeatCount) noexcept {
    return ConfigureSelected<IIviLxiSyncArmAlarm>(vi, Name, [&](Frame& f, IIviLxiSyncArmAlarm* a) {
        return f.Invoke(a, [&](IIviLxiSyncArmAlarm* p) {
            return p->Configure(Bool(Enabled), TimeSeconds, TimeFraction, Period, RepeatCount);
        });
    });
}

// ---- trigger sources ----------------------------------------------------------

ViStatus kvx_IviLxiSync_AddTriggerSource(ViSession vi, ViConstString SourceName) noexcept {
    return Named<IIviLxiSyncTriggerSources, &IIviLxiSyncTriggerSources::Add>(vi, SourceName);
}
ViStatus kvx_IviLxiSync_RemoveTriggerSource(ViSession vi, ViConstString SourceName) noexcept {
    return Named<IIviLxiSyncTriggerSources, &IIviLxiSyncTriggerSources::Remove>(vi, SourceName);
}
ViStatus kvx_IviLxiSync_RemoveAllCustomTriggerSources(ViSession vi) noexcept {
    return CallWithoutArguments<IIviLxiSyncTriggerSources, &IIviLxiSyncTriggerSources::RemoveAllCustomTriggerSources>(
        vi);
}
ViStatus kvx_IviLxiSync_ConfigureTriggerSource(ViSession vi, ViConstString Name, ViReal64 Delay,
                                               ViInt32 Detection) noexcept {
    return ConfigureSelected<IIviLxiSyncTriggerSource>(vi, Name, [&](Frame& f, IIviLxiSyncTriggerSource* s) {
        return f.Invoke(s, [&](IIviLxiSyncTriggerSource* p) { return p->Configure(Delay, Detection); });
    });
}

// The trigger sources of the instrument's own trigger layer.
ViStatus kvx_TriggerSourcesDisableAll(ViSession vi) noexcept {
    return CallWithoutArguments<IKelvixTriggerSources, &IKelvixTriggerSources::DisableAll>(vi);
}

// ---- trigger alarms -----------------------------------------------------------

ViStatus kvx_IviLxiSync_AddTriggerAlarm(ViSession vi, ViConstString AlarmName) noexcept {
    return Named<IIviLxiSyncTriggerAlarms, &IIviLxiSyncTriggerAlarms::Add>(vi, AlarmName);
}
ViStatus kvx_IviLxiSync_RemoveTriggerAlarm(ViSession vi, ViConstString AlarmName) noexcept {
    return Named<IIviLxiSyncTriggerAlarms, &IIviLxiSyncTriggerAlarms::Remove>(vi, AlarmName);
}
ViStatus kvx_IviLxiSync_DisableAllTriggerAlarms(ViSession vi) noexcept {
    return CallWithoutArguments<IIviLxiSyncTriggerAlarms, &IIviLxiSyncTriggerAlarms::DisableAll>(vi);
}
ViStatus kvx_IviLxiSync_RemoveAllTriggerAlarms(ViSession vi) noexcept {
    return CallWithoutArguments<IIviLxiSyncTriggerAlarms, &IIviLxiSyncTriggerAlarms::RemoveAllTriggerAlarms>(vi);
}
ViStatus kvx_IviLxiSync_ConfigureTriggerAlarm(ViSession vi, ViConstString Name, ViReal64 TimeSeconds,
                                              ViReal64 TimeFraction, ViReal64 Period, ViInt32 RepeatCount) noexcept {
    return ConfigureSelected<IIviLxiSyncTriggerAlarm>(vi, Name, [&](Frame& f, IIviLxiSyncTriggerAlarm* a) {
        return f.Invoke(a, [&](IIviLxiSyncTriggerAlarm* p) {
            return p->Configure(TimeSeconds, TimeFraction, Period, RepeatCount);
        });
    });
}

// ---- output events ------------------------------------------------------------

ViStatus kvx_IviLxiSync_AddEvent(ViSession vi, ViConstString EventName) noexcept {
    return Named<IIviLxiSyncEvents, &IIviLxiSyncEvents::Add>(vi, EventName);
}
ViStatus kvx_IviLxiSync_RemoveEvent(ViSession vi, ViConstString EventName) noexcept {
    return Named<IIviLxiSyncEvents, &IIviLxiSyncEvents::Remove>(vi, EventName);
}
ViStatus kvx_IviLxiSync_DisableAllEvents(ViSession vi) noexcept {
    return CallWithoutArguments<IIviLxiSyncEvents, &IIviLxiSyncEvents::DisableAll>(vi);
}
ViStatus kvx_IviLxiSync_RemoveAllCustomEvents(ViSession vi) noexcept {
    return CallWithoutArguments<IIviLxiSyncEvents, &IIviLxiSyncEvents::RemoveAllCustomEvents>(vi);
}
// Each instance gets texts of its own, so nothing one instance's call does
// with them can reach the next.
ViStatus kvx_IviLxiSync_ConfigureEvent(ViSession vi, ViConstString Name, ViInt32 DriveMode, ViConstString Source,
                                       ViConstString DestinationPath, ViInt32 Slope) noexcept {
    return ConfigureSelected<IIviLxiSyncEvent>(vi, Name, [&](Frame& f, IIviLxiSyncEvent* e) {
        InText source(f, Source);
        InText path(f, DestinationPath);
        return f.Invoke(e,
                        [&](IIviLxiSyncEvent* p) { return p->Configure(DriveMode, source.Get(), path.Get(), Slope); });
    });
}

// ---- event log and time -------------------------------------------------------

// A cleared log takes the entry the session holds with it.
ViStatus kvx_IviLxiSync_ClearEventLog(ViSession vi) noexcept {
    const ViStatus st = CallWithoutArguments<IIviLxiSyncEventLog, &IIviLxiSyncEventLog::Clear>(vi);
    if (st >= 0) DropHeldEntry(vi);
    return st;
}

// Reading an entry removes it from the instrument. One that does not fit
// the buffer is held for the session and comes first at its next read, so a
// size query followed by a read gets the entry whole. An empty entry (an
// empty log) is never held.
ViStatus kvx_IviLxiSync_GetNextEventLogEntry(ViSession vi, ViInt32 ValBufferSize, ViChar Val[]) noexcept {
    Frame f(vi);
    const auto outOfMemory = [&] {
        OutOfMemory(f);
        return f.status();
    };
    std::string text;
    if (TakeHeldEntry(vi, text)) {
        const ViStatus copied = CopyText(text, ValBufferSize, Val);
        if (copied > 0 && !HoldEntry(vi, std::move(text))) return outOfMemory();
        return copied;
    }
    kvx::com::BStr entry;
    const ViStatus st =
        f.Call<IIviLxiSyncEventLog>([&](IIviLxiSyncEventLog* log) { return log->GetNextEntry(entry.Out()); });
    if (st < 0) return st;
    if (entry.IsNull()) return st != VI_SUCCESS ? st : CopyBstr(nullptr, ValBufferSize, Val);
    try {
        text = entry.ToUtf8();
    } catch (const std::bad_alloc&) {
        return outOfMemory();
    }
    const ViStatus copied = CopyText(text, ValBufferSize, Val);
    if (copied > 0 && !text.empty() && !HoldEntry(vi, std::move(text))) return outOfMemory();
    return st != VI_SUCCESS ? st : copied;
}

ViStatus kvx_IviLxiSync_GetSystemTime(ViSession vi, ViReal64* TimeSeconds, ViReal64* TimeFractional) noexcept {
    Frame f(vi);
    f.Require(TimeSeconds, "TimeSeconds").Require(TimeFractional, "TimeFractional");
    OutValue<DOUBLE, ViReal64> seconds(TimeSeconds), fraction(TimeFractional);
    return f.Call<IIviLxiSyncTime>(
        [&](IIviLxiSyncTime* t) { return t->GetSystemTime(seconds.Addr(), fraction.Addr()); }, seconds, fraction);
}

// ---- name placeholders --------------------------------------------------------
// Kept for programs written against the class's full function list: they
// read no argument, reach no driver and succeed. Where a desktop exists they
// would put up an information box naming themselves; this platform has none
// to show it on, so they show no message at all.

ViStatus kvx_IviLxiSync_GetArmSourceName(ViSession, ViInt32, ViInt32, ViChar[]) noexcept { return VI_SUCCESS; }
ViStatus kvx_IviLxiSync_GetArmAlarmName(ViSession, ViInt32, ViInt32, ViChar[]) noexcept { return VI_SUCCESS; }
ViStatus kvx_IviLxiSync_GetTriggerSourceName(ViSession, ViInt32, ViInt32, ViChar[]) noexcept { return VI_SUCCESS; }
ViStatus kvx_IviLxiSync_GetTriggerAlarmName(ViSession, ViInt32, ViInt32, ViChar[]) noexcept { return VI_SUCCESS; }
ViStatus kvx_IviLxiSync_GetEventName(ViSession, ViInt32, ViInt32, ViChar[]) noexcept { return VI_SUCCESS; }

}  // extern "C"
