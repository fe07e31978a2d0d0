/* Kelvix IVI-C driver: the C interface of the Kelvix thermocouple/voltage
 * scanner driver (module libkvx). Usable from C and C++.
 *
 * Every function returns a ViStatus: 0 for success, negative for an error,
 * positive for a warning. The description of a failure is kept for the
 * session (for failures before a session exists: for the calling thread,
 * session 0) and read with kvx_GetError. kvx_error_message gives the
 * general text of a status code. Text outputs are copied into caller
 * buffers: a function given a buffer too small copies what fits and returns
 * the size it needs; array outputs report the number of elements copied. */
#ifndef KVX_H
#define KVX_H

#include <ivi/ivitypes.h>

#ifdef __cplusplus
extern "C" {
#define KVX_NOTHROW noexcept
#else
#define KVX_NOTHROW
#endif

#if defined(__GNUC__)
#define KVX_API __attribute__((visibility("default")))
#else
#define KVX_API
#endif

/* ==== Status codes ========================================================= */
#define KVX_ERROR_BASE ((ViStatus)0xBFFA0000)
#define KVX_ERROR_NULL_POINTER ((ViStatus)0xBFFA0058)
#define KVX_ERROR_INVALID_SESSION_HANDLE ((ViStatus)0xBFFA1190)
/* A COM status without an IVI-C counterpart. */
#define KVX_ERROR_UNMAPPED ((ViStatus)0x80000000)

/* ==== Attribute identifiers (KVX_ATTR_*) ==================================== */
/* (added with the attribute functions) */

/* ==== Attribute values (KVX_VAL_*) ========================================== */
/* (added with the functions that take them) */

/* ==== Session life cycle =================================================== */
/* Opens a session on a resource descriptor or an IVI logical name. A nonzero
 * IdQuery checks the instrument model, a nonzero Reset resets the instrument.
 * On failure *vi is 0 and the description is the calling thread's error. */
KVX_API ViStatus kvx_init(ViRsrc ResourceName, ViBoolean IdQuery, ViBoolean Reset, ViSession* vi) KVX_NOTHROW;
KVX_API ViStatus kvx_InitWithOptions(ViRsrc ResourceName, ViBoolean IdQuery, ViBoolean Reset,
                                     ViConstString OptionString, ViSession* vi) KVX_NOTHROW;
/* Closes the instrument session; the handle is invalid afterwards. */
KVX_API ViStatus kvx_close(ViSession vi) KVX_NOTHROW;

/* ==== Session utilities ==================================================== */
/* A re-entrant lock for sequences of calls from one thread. CallerHasLock may
 * be VI_NULL; otherwise it tracks whether this caller holds the lock. */
KVX_API ViStatus kvx_LockSession(ViSession vi, ViBoolean* CallerHasLock) KVX_NOTHROW;
KVX_API ViStatus kvx_UnlockSession(ViSession vi, ViBoolean* CallerHasLock) KVX_NOTHROW;
/* The last error of the session (vi 0: of the calling thread). Reading it
 * into a large enough buffer clears it; with buffer size 0 the result is the
 * size needed and the error is kept. */
KVX_API ViStatus kvx_GetError(ViSession vi, ViStatus* ErrorCode, ViInt32 ErrorDescriptionBufferSize,
                              ViChar ErrorDescription[]) KVX_NOTHROW;
KVX_API ViStatus kvx_ClearError(ViSession vi) KVX_NOTHROW;

/* ==== Utility functions (text buffers of 256 bytes) ======================== */
/* The text of a status code; vi is not used. Unknown codes give "". */
KVX_API ViStatus kvx_error_message(ViSession vi, ViStatus StatusCode, ViChar Message[]) KVX_NOTHROW;
KVX_API ViStatus kvx_error_query(ViSession vi, ViInt32* ErrorCode, ViChar ErrorMessage[]) KVX_NOTHROW;
KVX_API ViStatus kvx_self_test(ViSession vi, ViInt16* TestResult, ViChar TestMessage[]) KVX_NOTHROW;
KVX_API ViStatus kvx_revision_query(ViSession vi, ViChar DriverRev[], ViChar InstrRev[]) KVX_NOTHROW;
KVX_API ViStatus kvx_reset(ViSession vi) KVX_NOTHROW;

/* ==== Inherent operations ================================================== */
/* (kvx_Disable, kvx_ResetWithDefaults, kvx_InvalidateAllAttributes, ...) */

/* ==== Channels ============================================================= */
/* Channel numbers run from 1 to 51; Channels[] holds ChannelsBufferSize of
 * them. The scan list is a set: order and repeats are not kept, and numbers
 * outside 1..51 are skipped (the instrument then judges the list). */
KVX_API ViStatus kvx_ConfigureChannels(ViSession vi, ViInt32 ChannelsBufferSize, ViInt32 Channels[]) KVX_NOTHROW;
KVX_API ViStatus kvx_ConfigureAppendScanList(ViSession vi, ViInt32 ChannelsBufferSize,
                                             ViInt32 Channels[]) KVX_NOTHROW;
/* The scan list in ascending order; *RetValActualSize is the number copied. */
KVX_API ViStatus kvx_QueryChannels(ViSession vi, ViInt32 RetValBufferSize, ViInt32 RetVal[],
                                   ViInt32* RetValActualSize) KVX_NOTHROW;
/* One setting for every listed channel; a number outside 1..51 is refused
 * and nothing is sent. Conversion: 0 voltage, 1..8 thermocouple types J, K,
 * T, E, B, S, R, N, 9 and 10 user polynomials 0 and 1. FilterFrequency:
 * 0..5 for 4 Hz, 15 Hz, 40 Hz, 100 Hz, 500 Hz, 1 kHz (bypass). */
KVX_API ViStatus kvx_ConfigureChannelsConversions(ViSession vi, ViInt32 ChannelsBufferSize, ViInt32 Channels[],
                                                  ViInt32 Conversion) KVX_NOTHROW;
KVX_API ViStatus kvx_ConfigureChannelsFilterFrequencies(ViSession vi, ViInt32 ChannelsBufferSize,
                                                        ViInt32 Channels[], ViInt32 FilterFrequency) KVX_NOTHROW;
KVX_API ViStatus kvx_ConfigureChannelsUserCJCTemperatures(ViSession vi, ViInt32 ChannelsBufferSize,
                                                          ViInt32 Channels[], ViReal64 CJCTemperature) KVX_NOTHROW;
KVX_API ViStatus kvx_ConfigureChannelsUserCJCTemperaturesEnabled(ViSession vi, ViInt32 ChannelsBufferSize,
                                                                 ViInt32 Channels[], ViBoolean Enabled) KVX_NOTHROW;
KVX_API ViStatus kvx_ConfigureChannelsSet0ManualLimitsEnabled(ViSession vi, ViInt32 ChannelsBufferSize,
                                                              ViInt32 Channels[], ViBoolean Enabled) KVX_NOTHROW;
KVX_API ViStatus kvx_ConfigureChannelsSet0Limits(ViSession vi, ViInt32 ChannelsBufferSize, ViInt32 Channels[],
                                                 ViReal64 LowerLimit, ViReal64 UpperLimit) KVX_NOTHROW;
KVX_API ViStatus kvx_ConfigureChannelsSet1Limits(ViSession vi, ViInt32 ChannelsBufferSize, ViInt32 Channels[],
                                                 ViReal64 LowerLimit, ViReal64 UpperLimit) KVX_NOTHROW;
KVX_API ViStatus kvx_ChannelsConfigureLinearCorrection(ViSession vi, ViInt32 ChannelsBufferSize, ViInt32 Channels[],
                                                       ViReal64 Gain, ViReal64 Offset) KVX_NOTHROW;
KVX_API ViStatus kvx_ChannelsConfigureRange(ViSession vi, ViInt32 ChannelsBufferSize, ViInt32 Channels[],
                                            ViReal64 Range) KVX_NOTHROW;
KVX_API ViStatus kvx_ConfigureOTDEnabled(ViSession vi, ViInt32 ChannelsBufferSize, ViInt32 Channels[],
                                         ViBoolean Enabled) KVX_NOTHROW;

/* ==== Measurement and fetch ================================================ */
/* Acquisition control: start (leave the idle layer), software arm and
 * trigger events (accepted whatever the sources), stop, empty the FIFO. */
KVX_API ViStatus kvx_MeasurementInitiate(ViSession vi) KVX_NOTHROW;
KVX_API ViStatus kvx_MeasurementAbort(ViSession vi) KVX_NOTHROW;
KVX_API ViStatus kvx_MeasurementClear(ViSession vi) KVX_NOTHROW;
KVX_API ViStatus kvx_SoftwareArm(ViSession vi) KVX_NOTHROW;
KVX_API ViStatus kvx_SoftwareTrigger(ViSession vi) KVX_NOTHROW;

/* The FIFO data format. TemperatureUnits: KVX_VAL_TEMPERATURE_UNITS_*.
 * With ReportCJC on, every fetched scan carries 12 CJC values after its
 * channel readings. */
#define KVX_VAL_TEMPERATURE_UNITS_FAHRENHEIT 0
#define KVX_VAL_TEMPERATURE_UNITS_CELSIUS 1
KVX_API ViStatus kvx_ConfigureFIFOConfiguration(ViSession vi, ViBoolean ReportCJC, ViBoolean ReportTimestamp,
                                                ViInt32 TemperatureUnits, ViBoolean Blocking) KVX_NOTHROW;
KVX_API ViStatus kvx_QueryFIFOConfiguration(ViSession vi, ViBoolean* ReportCJC, ViBoolean* ReportTimestamp,
                                            ViInt32* TemperatureUnits, ViBoolean* Blocking) KVX_NOTHROW;

/* Fetch waits up to MaxTimeSeconds for RequestedScans scans and removes what
 * it delivers from the FIFO. Per requested scan: one start time (seconds and
 * fractional part) and C + J samples, the readings of the C scan-list
 * channels in ascending channel order, then J = 12 CJC values when CJC
 * reporting is on (else J = 0). Elements of scans not delivered read 0. *Val
 * is the number of scans delivered, *ActualSamples the number of readings
 * and CJC values delivered; each *ActualSize the number of elements copied
 * into its buffer (at most its BufferSize). kvx_FetchOTDEx reports open
 * inputs of channels with open-transducer detection as +/-Infinity. */
KVX_API ViStatus kvx_Fetch(ViSession vi, ViInt32 RequestedScans, ViInt32 StartTimesSecondsBufferSize,
                           ViReal64 StartTimesSeconds[], ViInt32* StartTimesSecondsActualSize,
                           ViInt32 StartTimesFractionsBufferSize, ViReal64 StartTimesFractions[],
                           ViInt32* StartTimesFractionsActualSize, ViInt32 SamplesBufferSize, ViReal64 Samples[],
                           ViInt32* SamplesActualSize, ViInt32* ActualSamples, ViInt32 MaxTimeSeconds,
                           ViInt32* Val) KVX_NOTHROW;
KVX_API ViStatus kvx_FetchEx(ViSession vi, ViInt32 MaxTimeSeconds, ViInt32 RequestedScans,
                             ViInt32 StartTimesSecondsBufferSize, ViReal64 StartTimesSeconds[],
                             ViInt32* StartTimesSecondsActualSize, ViInt32 StartTimesFractionsBufferSize,
                             ViReal64 StartTimesFractions[], ViInt32* StartTimesFractionsActualSize,
                             ViInt32 SamplesBufferSize, ViReal64 Samples[], ViInt32* SamplesActualSize,
                             ViInt32* ActualSamples, ViInt32* Val) KVX_NOTHROW;
KVX_API ViStatus kvx_FetchOTDEx(ViSession vi, ViInt32 MaxTimeSeconds, ViInt32 RequestedScans,
                                ViInt32 StartTimesSecondsBufferSize, ViReal64 StartTimesSeconds[],
                                ViInt32* StartTimesSecondsActualSize, ViInt32 StartTimesFractionsBufferSize,
                                ViReal64 StartTimesFractions[], ViInt32* StartTimesFractionsActualSize,
                                ViInt32 SamplesBufferSize, ViReal64 Samples[], ViInt32* SamplesActualSize,
                                ViInt32* ActualSamples, ViInt32* Val) KVX_NOTHROW;

/* ==== Arm and trigger ====================================================== */
/* The sources of the arm or trigger layer, written and read as one record.
 * Per bus (trigger bus lines, digital I/O lines, LAN events) up to 8
 * detections (KVX_VAL_DETECTION_*, clamped into that range) and enabled
 * flags for lines 0..7; lines not given are disabled. TimerEnabled makes the
 * timer a source; Immediate keeps the layer's event satisfied. The query
 * returns 8 elements per array. */
#define KVX_VAL_DETECTION_RISE 0
#define KVX_VAL_DETECTION_FALL 1
#define KVX_VAL_DETECTION_HIGH 2
#define KVX_VAL_DETECTION_LOW 3
KVX_API ViStatus kvx_ConfigureArmSources(ViSession vi, ViInt32 TriggerBusDetectionsBufferSize,
                                         ViInt32 TriggerBusDetections[], ViInt32 TriggerBusEnabledsBufferSize,
                                         ViBoolean TriggerBusEnableds[], ViInt32 DigitalIODetectionsBufferSize,
                                         ViInt32 DigitalIODetections[], ViInt32 DigitalIOEnabledsBufferSize,
                                         ViBoolean DigitalIOEnableds[], ViInt32 LANEventDetectionsBufferSize,
                                         ViInt32 LANEventDetections[], ViInt32 LANEventEnabledsBufferSize,
                                         ViBoolean LANEventEnableds[], ViBoolean TimerEnabled,
                                         ViBoolean Immediate) KVX_NOTHROW;
KVX_API ViStatus kvx_ConfigureTriggerSources(ViSession vi, ViInt32 TriggerBusDetectionsBufferSize,
                                             ViInt32 TriggerBusDetections[], ViInt32 TriggerBusEnabledsBufferSize,
                                             ViBoolean TriggerBusEnableds[], ViInt32 DigitalIODetectionsBufferSize,
                                             ViInt32 DigitalIODetections[], ViInt32 DigitalIOEnabledsBufferSize,
                                             ViBoolean DigitalIOEnableds[], ViInt32 LANEventDetectionsBufferSize,
                                             ViInt32 LANEventDetections[], ViInt32 LANEventEnabledsBufferSize,
                                             ViBoolean LANEventEnableds[], ViBoolean TimerEnabled,
                                             ViBoolean Immediate) KVX_NOTHROW;
KVX_API ViStatus kvx_QueryArmSources(ViSession vi, ViInt32 TriggerBusDetectionsBufferSize,
                                     ViInt32 TriggerBusDetections[], ViInt32* TriggerBusDetectionsActualSize,
                                     ViInt32 TriggerBusEnabledsBufferSize, ViBoolean TriggerBusEnableds[],
                                     ViInt32* TriggerBusEnabledsActualSize, ViInt32 DigitalIODetectionsBufferSize,
                                     ViInt32 DigitalIODetections[], ViInt32* DigitalIODetectionsActualSize,
                                     ViInt32 DigitalIOEnabledsBufferSize, ViBoolean DigitalIOEnableds[],
                                     ViInt32* DigitalIOEnabledsActualSize, ViInt32 LANEventDetectionsBufferSize,
                                     ViInt32 LANEventDetections[], ViInt32* LANEventDetectionsActualSize,
                                     ViInt32 LANEventEnabledsBufferSize, ViBoolean LANEventEnableds[],
                                     ViInt32* LANEventEnabledsActualSize, ViBoolean* TimerEnabled,
                                     ViBoolean* Immediate) KVX_NOTHROW;
KVX_API ViStatus kvx_QueryTriggerSources(ViSession vi, ViInt32 TriggerBusDetectionsBufferSize,
                                         ViInt32 TriggerBusDetections[], ViInt32* TriggerBusDetectionsActualSize,
                                         ViInt32 TriggerBusEnabledsBufferSize, ViBoolean TriggerBusEnableds[],
                                         ViInt32* TriggerBusEnabledsActualSize, ViInt32 DigitalIODetectionsBufferSize,
                                         ViInt32 DigitalIODetections[], ViInt32* DigitalIODetectionsActualSize,
                                         ViInt32 DigitalIOEnabledsBufferSize, ViBoolean DigitalIOEnableds[],
                                         ViInt32* DigitalIOEnabledsActualSize, ViInt32 LANEventDetectionsBufferSize,
                                         ViInt32 LANEventDetections[], ViInt32* LANEventDetectionsActualSize,
                                         ViInt32 LANEventEnabledsBufferSize, ViBoolean LANEventEnableds[],
                                         ViInt32* LANEventEnabledsActualSize, ViBoolean* TimerEnabled,
                                         ViBoolean* Immediate) KVX_NOTHROW;

/* ==== LXI synchronisation ================================================== */

/* ==== Self-calibration ===================================================== */

/* ==== Trigger bus and digital I/O ========================================== */

/* ==== System and platform ================================================== */

/* ==== Attribute access ===================================================== */

#ifdef __cplusplus
}
#endif

#endif
