// The C functions of the trigger bus, the digital I/O port, the system's
// host lock and the platform's self-test.
#include <kvx.h>

#include "ivic/frame.h"

using namespace kvx::ivic;

extern "C" {

// Channels is one integer handed to the member as it is, not a list or a selector string, so no
// array holder is needed.
ViStatus kvx_TriggerBusPulse(ViSession vi, ViInt32 Channels) noexcept {
    Frame f(vi);
    return f.Call<IKelvixTriggerBus>([&](IKelvixTriggerBus* b) { return b->Pulse(Channels); });
}

// Uses IKelvixTriggerBus2, not the interface that kvx_TriggerBusPulse calls. Both results have the
// same type, so swapping arm and trigger would compile and silently exchange the caller's values.
ViStatus kvx_GetLanEventSourceState(ViSession vi, ViInt32* ArmState, ViInt32* TriggerState) noexcept {
    Frame f(vi);
    f.Require(ArmState, "ArmState").Require(TriggerState, "TriggerState");
    OutValue<LONG, ViInt32> arm(ArmState, kZero), trigger(TriggerState, kZero);
    return f.Call<IKelvixTriggerBus2>(
        [&](IKelvixTriggerBus2* b) { return b->GetLanEventSourceState(arm.Addr(), trigger.Addr()); }, arm, trigger);
}

ViStatus kvx_DigitalIOPulse(ViSession vi, ViInt32 Channels) noexcept {
    Frame f(vi);
    return f.Call<IKelvixDigitalIO>([&](IKelvixDigitalIO* d) { return d->Pulse(Channels); });
}

ViStatus kvx_DigitalIOConfigureChannelLimitEvent(ViSession vi, ViInt32 Channel, ViInt32 LimitMasksBufferSize,
                                                 ViInt16 LimitMasks[]) noexcept {
    Frame f(vi);
    // The holder's element type is 16 bits wide to match LimitMasks, unlike the 32-bit channel
    // lists of the self-calibration functions.
    InArray<ViInt16> masks(f, "LimitMasksBufferSize", LimitMasksBufferSize, LimitMasks);
    return f.Call<IKelvixDigitalIO>(
        [&](IKelvixDigitalIO* d) { return d->ConfigureChannelLimitEvents(Channel, masks.Addr()); });
}

ViStatus kvx_DigitalIOQueryChannelLimitEvent(ViSession vi, ViInt32 Channel, ViInt32 RetValBufferSize,
                                             ViInt16 RetVal[], ViInt32* RetValActualSize) noexcept {
    Frame f(vi);
    // RetValActualSize is required here, while RetVal and its size are left to the array holder.
    f.Require(RetValActualSize, "RetValActualSize");
    OutArray<ViInt16> masks("RetVal", RetValBufferSize, RetVal, RetValActualSize);
    return f.Call<IKelvixDigitalIO>(
        [&](IKelvixDigitalIO* d) { return d->QueryChannelLimitEvents(Channel, masks.Addr()); }, masks);
}

ViStatus kvx_SystemResetTriggerArm(ViSession vi) noexcept {
    return CallWithoutArguments<IKelvixSystem, &IKelvixSystem::ResetTriggerArm>(vi);
}

// This lock is separate from kvx_LockSession: that one takes the session's lock in the registry,
// this one calls the driver's system interface. Neither function takes the other's lock.
ViStatus kvx_SystemLock(ViSession vi) noexcept {
    return CallWithoutArguments<IKelvixSystem, &IKelvixSystem::HostLock>(vi);
}

ViStatus kvx_SystemUnlock(ViSession vi) noexcept {
    return CallWithoutArguments<IKelvixSystem, &IKelvixSystem::HostUnlock>(vi);
}

// Breaking the lock is a member of its own, not a variant of HostUnlock with a flag. The two have
// the same signature, so only the name given here keeps them apart.
ViStatus kvx_SystemBreakLock(ViSession vi) noexcept {
    return CallWithoutArguments<IKelvixSystem, &IKelvixSystem::BreakHostLock>(vi);
}

// Both answers are VARIANT_BOOL on the COM side, so their order in the call, Locked then Mine, is
// not checked by the compiler.
ViStatus kvx_SystemCheckLock(ViSession vi, ViBoolean* Locked, ViBoolean* Mine) noexcept {
    Frame f(vi);
    f.Require(Locked, "Locked").Require(Mine, "Mine");
    OutValue<VARIANT_BOOL, ViBoolean> locked(Locked), mine(Mine);
    return f.Call<IKelvixSystem>([&](IKelvixSystem* s) { return s->CheckHostLock(locked.Addr(), mine.Addr()); },
                                 locked, mine);
}

// Returns only the status of the start request. Progress is read with kvx_GetSelfTestStatus and
// the outcome with kvx_GetSelfTestResult.
ViStatus kvx_InitiateSelfTest(ViSession vi) noexcept {
    return CallWithoutArguments<IKelvix2Platform, &IKelvix2Platform::InitiateSelfTest>(vi);
}

ViStatus kvx_GetSelfTestStatus(ViSession vi, ViBoolean* IsRunning, ViInt32* PercentComplete) noexcept {
    Frame f(vi);
    f.Require(IsRunning, "IsRunning").Require(PercentComplete, "PercentComplete");
    // The two results need separate declarations because their COM and C types differ; both
    // holders must still be listed after the lambda.
    OutValue<VARIANT_BOOL, ViBoolean> running(IsRunning, kZero);
    OutValue<LONG, ViInt32> percent(PercentComplete, kZero);
    return f.Call<IKelvix2Platform>(
        [&](IKelvix2Platform* p) { return p->GetSelfTestStatus(running.Addr(), percent.Addr()); }, running, percent);
}

// The outcome of the test is in TestResult; the returned status covers only the call that fetched
// it, so a caller has to look at both. Only TestResult is required here, and the message buffer
// goes to OutText as given.
ViStatus kvx_GetSelfTestResult(ViSession vi, ViInt32* TestResult, ViInt32 TestMessageBufferSize,
                               ViChar TestMessage[]) noexcept {
    Frame f(vi);
    f.Require(TestResult, "TestResult");
    OutValue<LONG, ViInt32> result(TestResult, kZero);
    OutText message(TestMessageBufferSize, TestMessage);
    return f.Call<IKelvix2Platform>(
        [&](IKelvix2Platform* p) { return p->GetSelfTestResult(result.Addr(), message.Addr()); }, result, message);
}

}  // extern "C"
