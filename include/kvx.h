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
/* Read and written with kvx_GetAttribute<Type> / kvx_SetAttribute<Type>; the
 * comment gives the C type and R (readable) / W (writable). Attributes marked
 * "per instance" belong to repeated-capability instances, which the
 * RepCapIdentifier selects ("Channel5", "LXI0-LXI3", virtual names); the
 * others ignore it. */

/* Inherent: operation options (ViBoolean RW unless marked) */
#define KVX_ATTR_RANGE_CHECK 1050002
#define KVX_ATTR_QUERY_INSTRUMENT_STATUS 1050003
#define KVX_ATTR_CACHE 1050004
#define KVX_ATTR_SIMULATE 1050005
#define KVX_ATTR_RECORD_COERCIONS 1050006
#define KVX_ATTR_DRIVER_SETUP 1050007 /* ViString R */
#define KVX_ATTR_INTERCHANGE_CHECK 1050021
#define KVX_ATTR_IO_RESOURCE_DESCRIPTOR 1050304 /* ViString R */
#define KVX_ATTR_LOGICAL_NAME 1050305           /* ViString R */
/* Inherent: identity (read-only). Those marked "no session" can be read
 * with vi 0, before any session is opened. */
#define KVX_ATTR_SPECIFIC_DRIVER_PREFIX 1050302                 /* ViString, "kvx", no session */
#define KVX_ATTR_SUPPORTED_INSTRUMENT_MODELS 1050327            /* ViString, no session */
#define KVX_ATTR_GROUP_CAPABILITIES 1050401                     /* ViString; vi 0 fails (not initialised) */
#define KVX_ATTR_INSTRUMENT_FIRMWARE_REVISION 1050510           /* ViString */
#define KVX_ATTR_INSTRUMENT_MANUFACTURER 1050511                /* ViString */
#define KVX_ATTR_INSTRUMENT_MODEL 1050512                       /* ViString */
#define KVX_ATTR_SPECIFIC_DRIVER_VENDOR 1050513                 /* ViString, no session */
#define KVX_ATTR_SPECIFIC_DRIVER_DESCRIPTION 1050514            /* ViString, no session */
#define KVX_ATTR_SPECIFIC_DRIVER_CLASS_SPEC_MAJOR_VERSION 1050515 /* ViInt32, no session */
#define KVX_ATTR_SPECIFIC_DRIVER_CLASS_SPEC_MINOR_VERSION 1050516 /* ViInt32, no session */
#define KVX_ATTR_SPECIFIC_DRIVER_REVISION 1050551               /* ViString, no session */

/* Arm and trigger layers */
#define KVX_ATTR_ARM_TIMER_ENABLED 1150001      /* ViBoolean RW */
#define KVX_ATTR_ARM_TIMER_INTERVAL 1150002     /* ViReal64 RW, seconds */
#define KVX_ATTR_ARM_IMMEDIATE 1150003          /* ViBoolean RW */
#define KVX_ATTR_TRIGGER_DELAY 1150004          /* ViReal64 RW, seconds */
#define KVX_ATTR_TRIGGER_INFINITE 1150005       /* ViBoolean RW */
#define KVX_ATTR_TRIGGER_TIMER_ENABLED 1150006  /* ViBoolean RW */
#define KVX_ATTR_TRIGGER_TIMER_INTERVAL 1150007 /* ViReal64 RW, seconds */
#define KVX_ATTR_TRIGGER_IMMEDIATE 1150008      /* ViBoolean RW */
#define KVX_ATTR_ARM_INFINITE 1150042           /* ViBoolean RW */
#define KVX_ATTR_TRIGGER_SOURCE_TIMER 1150054   /* ViReal64 W: timer as the only trigger source */
#define KVX_ATTR_TRIGGER_LAN_EVENTLOG_OVERFLOW_MODE 1150056 /* ViInt32 RW */

/* Measurement and FIFO */
#define KVX_ATTR_SCAN_COUNT 1150009          /* ViInt32 R */
#define KVX_ATTR_CONTINUOUS_INITIATE 1150010 /* ViBoolean RW */
#define KVX_ATTR_REPORT_TIMESTAMPS 1150011   /* ViBoolean RW */
#define KVX_ATTR_REPORT_CJC 1150012          /* ViBoolean RW */
#define KVX_ATTR_TEMPERATURE_UNITS 1150013   /* ViInt32 RW, KVX_VAL_TEMPERATURE_UNITS_* */
#define KVX_ATTR_BLOCKING 1150014            /* ViBoolean RW */

/* Self-calibration */
#define KVX_ATTR_SELF_CALIBRATION_STORED_DATA_EXISTS 1150015 /* ViBoolean R */
#define KVX_ATTR_SELF_CALIBRATION_RUNNING 1150048            /* ViBoolean R */

/* Trigger bus: the port as line masks, and its lines (LXI0..LXI7) per instance */
#define KVX_ATTR_TRIGGER_BUS_INPUT_STATE 1150016              /* ViInt32 R */
#define KVX_ATTR_TRIGGER_BUS_OUTPUT_STATE 1150017             /* ViInt32 RW */
#define KVX_ATTR_TRIGGER_BUS_OUTPUT_ENABLED 1150018           /* ViInt32 RW */
#define KVX_ATTR_TRIGGER_BUS_WIRED_OR_STATE 1150019           /* ViInt32 RW */
#define KVX_ATTR_TRIGGER_BUS_WIRED_OR_BIAS 1150055            /* ViInt32 RW */
#define KVX_ATTR_TRIGGER_BUS_CHANNEL_INPUT_STATE 1150020      /* ViBoolean R, per instance */
#define KVX_ATTR_TRIGGER_BUS_CHANNEL_OUTPUT_ENABLED 1150021   /* ViBoolean RW, per instance */
#define KVX_ATTR_TRIGGER_BUS_CHANNEL_OUTPUT_STATE 1150022     /* ViBoolean RW, per instance */
#define KVX_ATTR_TRIGGER_BUS_CHANNEL_WIRED_OR_STATE 1150023   /* ViBoolean RW, per instance */

/* Digital I/O: the port as line masks, and its lines (DIO0..DIO7) per instance */
#define KVX_ATTR_DIGITAL_IO_OUTPUT_ENABLED 1150024               /* ViInt32 RW */
#define KVX_ATTR_DIGITAL_IO_OUTPUT_STATE 1150025                 /* ViInt32 RW */
#define KVX_ATTR_DIGITAL_IO_INPUT_STATE 1150026                  /* ViInt32 R */
#define KVX_ATTR_DIGITAL_IO_CHANNEL_INPUT_STATE 1150027          /* ViBoolean R, per instance */
#define KVX_ATTR_DIGITAL_IO_CHANNEL_OUTPUT_STATE 1150028         /* ViBoolean RW, per instance */
#define KVX_ATTR_DIGITAL_IO_CHANNEL_OUTPUT_ENABLED 1150029       /* ViBoolean RW, per instance */
#define KVX_ATTR_DIGITAL_IO_CHANNEL_LIMIT_EVENT_INVERT 1150030   /* ViBoolean RW, per instance */
#define KVX_ATTR_DIGITAL_IO_CHANNEL_LIMIT_EVENT_LATCH 1150031    /* ViBoolean RW, per instance */

/* Input channels (Channel0..Channel50), per instance */
#define KVX_ATTR_CHANNEL_ENABLED 1150032                      /* ViBoolean RW */
#define KVX_ATTR_CHANNEL_CONVERSION 1150033                   /* ViInt32 RW */
#define KVX_ATTR_CHANNEL_FILTER_FREQUENCY 1150034             /* ViInt32 RW */
#define KVX_ATTR_CHANNEL_USER_CJC_TEMPERATURE_ENABLED 1150035 /* ViBoolean RW */
#define KVX_ATTR_CHANNEL_USER_CJC_TEMPERATURE 1150036         /* ViReal64 RW */
#define KVX_ATTR_CHANNEL_SET0_MANUAL_LIMITS_ENABLED 1150037   /* ViBoolean RW */
#define KVX_ATTR_CHANNEL_SET0_LOWER_LIMIT 1150038             /* ViReal64 RW */
#define KVX_ATTR_CHANNEL_SET1_LOWER_LIMIT 1150039             /* ViReal64 RW */
#define KVX_ATTR_CHANNEL_SET1_UPPER_LIMIT 1150040             /* ViReal64 RW */
#define KVX_ATTR_CHANNEL_SET0_UPPER_LIMIT 1150041             /* ViReal64 RW */
#define KVX_ATTR_CHANNEL_LINEAR_CORRECTION_GAIN 1150045       /* ViReal64 RW */
#define KVX_ATTR_CHANNEL_LINEAR_CORRECTION_OFFSET 1150046     /* ViReal64 RW */
#define KVX_ATTR_CHANNEL_TYPE 1150047                         /* ViInt32 R */
#define KVX_ATTR_CHANNEL_RANGE 1150049                        /* ViReal64 RW, volts */
#define KVX_ATTR_CHANNEL_OTD_ENABLED 1150053                  /* ViBoolean RW */

/* System, time and platform */
#define KVX_ATTR_LXI_DOMAIN 1150043                  /* ViInt32 RW */
#define KVX_ATTR_FAN_RUNNING 1150050                 /* ViBoolean R */
#define KVX_ATTR_UTC_OFFSET 1150051                  /* ViInt32 R */
#define KVX_ATTR_SERIAL_NUMBER 1150052               /* ViString R */
#define KVX_ATTR_PLATFORM_MODEL 1150057              /* ViString R */
#define KVX_ATTR_PLATFORM_CONNECTION_TIMEOUT 1150058 /* ViInt32 W */
#define KVX_ATTR_PLATFORM_SHIELD_GND_CONFIG 1150059  /* ViInt32 RW */

/* LXI synchronisation: arm layer, its alarms (ALARM0) and sources per instance */
#define KVX_ATTR_LXISYNC_ARM_ALARM_COUNT 1950001         /* ViInt32 R */
#define KVX_ATTR_LXISYNC_ARM_ALARM_ENABLED 1950002       /* ViBoolean RW, per instance */
#define KVX_ATTR_LXISYNC_ARM_ALARM_PERIOD 1950003        /* ViReal64 RW, per instance */
#define KVX_ATTR_LXISYNC_ARM_ALARM_REPEAT_COUNT 1950004  /* ViInt32 RW, per instance */
#define KVX_ATTR_LXISYNC_ARM_ALARM_TIME_FRACTION 1950005 /* ViReal64 RW, per instance */
#define KVX_ATTR_LXISYNC_ARM_ALARM_TIME_SECONDS 1950006  /* ViReal64 RW, per instance */
#define KVX_ATTR_LXISYNC_ARM_COUNT 1950007               /* ViInt32 RW */
#define KVX_ATTR_LXISYNC_ARM_DELAY 1950008               /* ViReal64 RW */
#define KVX_ATTR_LXISYNC_ARM_SOURCE_COUNT 1950009        /* ViInt32 R */
#define KVX_ATTR_LXISYNC_ARM_SOURCE_ENABLED 1950011      /* ViBoolean RW, per instance */
#define KVX_ATTR_LXISYNC_ARM_SOURCE_EVENT_ID 1950012     /* ViString RW, per instance */
#define KVX_ATTR_LXISYNC_ARM_SOURCE_FILTER 1950013       /* ViString RW, per instance */
#define KVX_ATTR_LXISYNC_ARM_OR_ENABLED 1950014          /* ViBoolean RW */
/* LXI synchronisation: trigger layer, its alarms and sources */
#define KVX_ATTR_LXISYNC_TRIGGER_ALARM_COUNT 1950015         /* ViInt32 R */
#define KVX_ATTR_LXISYNC_TRIGGER_ALARM_ENABLED 1950016       /* ViBoolean RW, per instance */
#define KVX_ATTR_LXISYNC_TRIGGER_ALARM_PERIOD 1950017        /* ViReal64 RW, per instance */
#define KVX_ATTR_LXISYNC_TRIGGER_ALARM_REPEAT_COUNT 1950018  /* ViInt32 RW, per instance */
#define KVX_ATTR_LXISYNC_TRIGGER_ALARM_TIME_FRACTION 1950019 /* ViReal64 RW, per instance */
#define KVX_ATTR_LXISYNC_TRIGGER_ALARM_TIME_SECONDS 1950020  /* ViReal64 RW, per instance */
#define KVX_ATTR_LXISYNC_TRIGGER_COUNT 1950021               /* ViInt32 RW */
#define KVX_ATTR_LXISYNC_TRIGGER_SOURCE 1950022              /* ViString RW */
#define KVX_ATTR_LXISYNC_TRIGGER_SOURCE_COUNT 1950023        /* ViInt32 R */
#define KVX_ATTR_LXISYNC_TRIGGER_SOURCE_DELAY 1950024        /* ViReal64 RW, per instance */
#define KVX_ATTR_LXISYNC_TRIGGER_SOURCE_DETECTION 1950025    /* ViInt32 RW, per instance */
#define KVX_ATTR_LXISYNC_TRIGGER_SOURCE_EVENT_ID 1950026     /* ViString RW, per instance */
#define KVX_ATTR_LXISYNC_TRIGGER_SOURCE_FILTER 1950027       /* ViString RW, per instance */
/* LXI synchronisation: output events, event log and time */
#define KVX_ATTR_LXISYNC_EVENT_COUNT 1950028              /* ViInt32 R */
#define KVX_ATTR_LXISYNC_EVENT_DESTINATION_PATH 1950029   /* ViString RW, per instance */
#define KVX_ATTR_LXISYNC_EVENT_DRIVE_MODE 1950030         /* ViInt32 RW, per instance */
#define KVX_ATTR_LXISYNC_EVENT_SLOPE 1950031              /* ViInt32 RW, per instance */
#define KVX_ATTR_LXISYNC_EVENT_SOURCE 1950032             /* ViString RW, per instance */
#define KVX_ATTR_LXISYNC_EVENT_WIRED_OR_BIAS_MODE 1950033 /* ViInt32 RW */
#define KVX_ATTR_LXISYNC_EVENT_LOG_ENABLED 1950034        /* ViBoolean RW */
#define KVX_ATTR_LXISYNC_EVENT_LOG_ENTRY_COUNT 1950035    /* ViInt32 R */
#define KVX_ATTR_LXISYNC_IS_MASTER 1950036                /* ViBoolean R */
#define KVX_ATTR_LXISYNC_IS_SYNCHRONIZED 1950037          /* ViBoolean R */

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
/* Quiets the instrument: no arm or trigger source, channel 1 alone scanned, outputs off. */
KVX_API ViStatus kvx_Disable(ViSession vi) KVX_NOTHROW;
/* Resets the instrument and restores the operation options the session began with. */
KVX_API ViStatus kvx_ResetWithDefaults(ViSession vi) KVX_NOTHROW;
/* Forgets every cached setting, so that the next read asks the instrument. */
KVX_API ViStatus kvx_InvalidateAllAttributes(ViSession vi) KVX_NOTHROW;
/* Interchangeability checking is not supported: these fail with 0xBFFA0011. */
KVX_API ViStatus kvx_ResetInterchangeCheck(ViSession vi) KVX_NOTHROW;
KVX_API ViStatus kvx_ClearInterchangeWarnings(ViSession vi) KVX_NOTHROW;
KVX_API ViStatus kvx_GetNextInterchangeWarning(ViSession vi, ViInt32 ValBufferSize, ViChar Val[]) KVX_NOTHROW;
/* The oldest coercion record, removed; "" when none is kept or recording is off. */
KVX_API ViStatus kvx_GetNextCoercionRecord(ViSession vi, ViInt32 ValBufferSize, ViChar Val[]) KVX_NOTHROW;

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
/* Up to 13 forward and 13 inverse coefficients of user conversion
 * EuConversion (9 or 10); missing ones are 0, further ones ignored. */
KVX_API ViStatus kvx_ConfigureUserConversionPolynomials(ViSession vi, ViInt32 EuConversion,
                                                        ViInt32 ForwardCoefficientsBufferSize,
                                                        ViReal64 ForwardCoefficients[],
                                                        ViInt32 InverseCoefficientsBufferSize,
                                                        ViReal64 InverseCoefficients[]) KVX_NOTHROW;
/* The 13 forward and 13 inverse coefficients of user conversion EuConversion. */
KVX_API ViStatus kvx_QueryUserConversionCoefficients(ViSession vi, ViInt32 EuConversion,
                                                     ViInt32 ForwardCoefficientsBufferSize,
                                                     ViReal64 ForwardCoefficients[],
                                                     ViInt32* ForwardCoefficientsActualSize,
                                                     ViInt32 InverseCoefficientsBufferSize,
                                                     ViReal64 InverseCoefficients[],
                                                     ViInt32* InverseCoefficientsActualSize) KVX_NOTHROW;
/* Per limit, 51 flags (element k for channel k + 1): the channel's data went past it. */
KVX_API ViStatus kvx_QueryChannelsAccumulatedLimitStatus(
    ViSession vi, ViInt32 Set0LowerStatusBufferSize, ViBoolean Set0LowerStatus[], ViInt32* Set0LowerStatusActualSize,
    ViInt32 Set0UpperStatusBufferSize, ViBoolean Set0UpperStatus[], ViInt32* Set0UpperStatusActualSize,
    ViInt32 Set1LowerStatusBufferSize, ViBoolean Set1LowerStatus[], ViInt32* Set1LowerStatusActualSize,
    ViInt32 Set1UpperStatusBufferSize, ViBoolean Set1UpperStatus[], ViInt32* Set1UpperStatusActualSize) KVX_NOTHROW;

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
/* Disables every source of the trigger layer. */
KVX_API ViStatus kvx_TriggerSourcesDisableAll(ViSession vi) KVX_NOTHROW;

/* ==== LXI synchronisation ================================================== */
/* Collections of arm sources, arm alarms, trigger sources, trigger alarms and
 * output events: add or remove a named member, disable or remove them all. */
KVX_API ViStatus kvx_IviLxiSync_AddArmSource(ViSession vi, ViConstString SourceName) KVX_NOTHROW;
KVX_API ViStatus kvx_IviLxiSync_RemoveArmSource(ViSession vi, ViConstString SourceName) KVX_NOTHROW;
KVX_API ViStatus kvx_IviLxiSync_DisableAllArmSources(ViSession vi) KVX_NOTHROW;
KVX_API ViStatus kvx_IviLxiSync_RemoveAllCustomArmSources(ViSession vi) KVX_NOTHROW;
KVX_API ViStatus kvx_IviLxiSync_AddArmAlarm(ViSession vi, ViConstString AlarmName) KVX_NOTHROW;
KVX_API ViStatus kvx_IviLxiSync_RemoveArmAlarm(ViSession vi, ViConstString AlarmName) KVX_NOTHROW;
KVX_API ViStatus kvx_IviLxiSync_DisableAllArmAlarms(ViSession vi) KVX_NOTHROW;
KVX_API ViStatus kvx_IviLxiSync_RemoveAllCustomArmAlarms(ViSession vi) KVX_NOTHROW;
KVX_API ViStatus kvx_IviLxiSync_AddTriggerSource(ViSession vi, ViConstString SourceName) KVX_NOTHROW;
KVX_API ViStatus kvx_IviLxiSync_RemoveTriggerSource(ViSession vi, ViConstString SourceName) KVX_NOTHROW;
KVX_API ViStatus kvx_IviLxiSync_RemoveAllCustomTriggerSources(ViSession vi) KVX_NOTHROW;
KVX_API ViStatus kvx_IviLxiSync_AddTriggerAlarm(ViSession vi, ViConstString AlarmName) KVX_NOTHROW;
KVX_API ViStatus kvx_IviLxiSync_RemoveTriggerAlarm(ViSession vi, ViConstString AlarmName) KVX_NOTHROW;
KVX_API ViStatus kvx_IviLxiSync_DisableAllTriggerAlarms(ViSession vi) KVX_NOTHROW;
KVX_API ViStatus kvx_IviLxiSync_RemoveAllTriggerAlarms(ViSession vi) KVX_NOTHROW;
KVX_API ViStatus kvx_IviLxiSync_AddEvent(ViSession vi, ViConstString EventName) KVX_NOTHROW;
KVX_API ViStatus kvx_IviLxiSync_RemoveEvent(ViSession vi, ViConstString EventName) KVX_NOTHROW;
KVX_API ViStatus kvx_IviLxiSync_DisableAllEvents(ViSession vi) KVX_NOTHROW;
KVX_API ViStatus kvx_IviLxiSync_RemoveAllCustomEvents(ViSession vi) KVX_NOTHROW;

/* Configure every instance Name selects ("LAN0", "LAN0,LXI3", "LXI0-LXI2",
 * virtual names). All names are resolved first; the instances are then
 * configured in order and the first failure ends the call. An empty Name
 * selects the alarm of the one-alarm collections (ALARM0) and is refused by
 * the others. */
KVX_API ViStatus kvx_IviLxiSync_ConfigureArmSource(ViSession vi, ViConstString Name, ViBoolean Enabled,
                                                   ViInt32 Detection) KVX_NOTHROW;
KVX_API ViStatus kvx_IviLxiSync_ConfigureArmAlarm(ViSession vi, ViConstString Name, ViBoolean Enabled,
                                                  ViReal64 TimeSeconds, ViReal64 TimeFraction, ViReal64 Period,
                                                  ViInt32 RepeatCount) KVX_NOTHROW;
KVX_API ViStatus kvx_IviLxiSync_ConfigureTriggerSource(ViSession vi, ViConstString Name, ViReal64 Delay,
                                                       ViInt32 Detection) KVX_NOTHROW;
KVX_API ViStatus kvx_IviLxiSync_ConfigureTriggerAlarm(ViSession vi, ViConstString Name, ViReal64 TimeSeconds,
                                                      ViReal64 TimeFraction, ViReal64 Period,
                                                      ViInt32 RepeatCount) KVX_NOTHROW;
KVX_API ViStatus kvx_IviLxiSync_ConfigureEvent(ViSession vi, ViConstString Name, ViInt32 DriveMode,
                                               ViConstString Source, ViConstString DestinationPath,
                                               ViInt32 Slope) KVX_NOTHROW;

/* The LAN event log: empty it, or take its oldest entry into Val
 * (ValBufferSize bytes; a text that does not fit is cut and the result is
 * the size it needs). */
KVX_API ViStatus kvx_IviLxiSync_ClearEventLog(ViSession vi) KVX_NOTHROW;
KVX_API ViStatus kvx_IviLxiSync_GetNextEventLogEntry(ViSession vi, ViInt32 ValBufferSize, ViChar Val[]) KVX_NOTHROW;
/* The instrument's IEEE 1588 time: whole seconds and the fraction of a second. */
KVX_API ViStatus kvx_IviLxiSync_GetSystemTime(ViSession vi, ViReal64* TimeSeconds,
                                              ViReal64* TimeFractional) KVX_NOTHROW;

/* Placeholders of the class's function list: they read nothing, change
 * nothing and return 0. */
KVX_API ViStatus kvx_IviLxiSync_GetArmSourceName(ViSession vi, ViInt32 Index, ViInt32 NameBufferSize,
                                                 ViChar Name[]) KVX_NOTHROW;
KVX_API ViStatus kvx_IviLxiSync_GetArmAlarmName(ViSession vi, ViInt32 Index, ViInt32 NameBufferSize,
                                                ViChar Name[]) KVX_NOTHROW;
KVX_API ViStatus kvx_IviLxiSync_GetTriggerSourceName(ViSession vi, ViInt32 Index, ViInt32 NameBufferSize,
                                                     ViChar Name[]) KVX_NOTHROW;
KVX_API ViStatus kvx_IviLxiSync_GetTriggerAlarmName(ViSession vi, ViInt32 Index, ViInt32 NameBufferSize,
                                                    ViChar Name[]) KVX_NOTHROW;
KVX_API ViStatus kvx_IviLxiSync_GetEventName(ViSession vi, ViInt32 Index, ViInt32 NameBufferSize,
                                             ViChar Name[]) KVX_NOTHROW;

/* ==== Self-calibration ===================================================== */
/* Starts a self-calibration; a nonzero Force retries once when the
 * instrument refuses for lack of warm-up time. */
KVX_API ViStatus kvx_InitiateSelfCalibration(ViSession vi, ViBoolean Force) KVX_NOTHROW;
/* As kvx_InitiateSelfCalibration; also reports the instrument's up-time. */
KVX_API ViStatus kvx_InitiateEx(ViSession vi, ViBoolean* Force, ViInt32* UpTime) KVX_NOTHROW;
/* The completion status of the self-calibration, as the instrument gives it. */
KVX_API ViStatus kvx_QuerySelfCalibrationStatus(ViSession vi, ViInt32* RetVal) KVX_NOTHROW;
/* Current (volatile) and stored (non-volatile) calibration data. */
KVX_API ViStatus kvx_ClearCurrentSelfCalibrationData(ViSession vi) KVX_NOTHROW;
KVX_API ViStatus kvx_ClearStoredSelfCalibrationData(ViSession vi) KVX_NOTHROW;
KVX_API ViStatus kvx_LoadStoredSelfCalibrationData(ViSession vi) KVX_NOTHROW;
KVX_API ViStatus kvx_StoreCurrentSelfCalibrationData(ViSession vi) KVX_NOTHROW;
/* A calibration file as text. FileType: 0 factory, 1 self-calibration, 2
 * stored self-calibration; BufferLength below 1 reads up to 1024 bytes. */
KVX_API ViStatus kvx_QueryCalibtationFile(ViSession vi, ViInt32 FileType, ViInt32 BufferLength,
                                          ViInt32 CalibrationDataBufferSize, ViChar CalibrationData[]) KVX_NOTHROW;
/* The channels that failed self-calibration; Reserved is not used. */
KVX_API ViStatus kvx_QueryFailedChannels(ViSession vi, ViInt32 Reserved, ViInt32 ChannelsBufferSize,
                                         ViInt32 Channels[], ViInt32* ChannelsActualSize) KVX_NOTHROW;
/* Known-bad channels (1..51) are kept out of every acquisition. */
KVX_API ViStatus kvx_QueryKnownBadChannels(ViSession vi, ViInt32 ChannelsBufferSize, ViInt32 Channels[],
                                           ViInt32* ChannelsActualSize) KVX_NOTHROW;
KVX_API ViStatus kvx_MarkChannelsKnownBad(ViSession vi, ViInt32 ChannelsBufferSize, ViInt32 Channels[]) KVX_NOTHROW;
KVX_API ViStatus kvx_UnMarkChannelsKnownBad(ViSession vi, ViInt32 ChannelsBufferSize,
                                            ViInt32 Channels[]) KVX_NOTHROW;

/* ==== Trigger bus and digital I/O ========================================== */
/* Pulses the lines of the line mask Channels (bit i for line i). */
KVX_API ViStatus kvx_TriggerBusPulse(ViSession vi, ViInt32 Channels) KVX_NOTHROW;
KVX_API ViStatus kvx_DigitalIOPulse(ViSession vi, ViInt32 Channels) KVX_NOTHROW;
/* The LAN event source states of the arm and trigger layers, as the instrument reports them. */
KVX_API ViStatus kvx_GetLanEventSourceState(ViSession vi, ViInt32* ArmState, ViInt32* TriggerState) KVX_NOTHROW;
/* The 51 limit-event masks of digital I/O line Channel (1..8). */
KVX_API ViStatus kvx_DigitalIOConfigureChannelLimitEvent(ViSession vi, ViInt32 Channel, ViInt32 LimitMasksBufferSize,
                                                         ViInt16 LimitMasks[]) KVX_NOTHROW;
KVX_API ViStatus kvx_DigitalIOQueryChannelLimitEvent(ViSession vi, ViInt32 Channel, ViInt32 RetValBufferSize,
                                                     ViInt16 RetVal[], ViInt32* RetValActualSize) KVX_NOTHROW;

/* ==== System and platform ================================================== */
/* Resets the arm and trigger layers of the instrument. */
KVX_API ViStatus kvx_SystemResetTriggerArm(ViSession vi) KVX_NOTHROW;
/* The instrument's host lock: take, release, break another host's, inspect. */
KVX_API ViStatus kvx_SystemLock(ViSession vi) KVX_NOTHROW;
KVX_API ViStatus kvx_SystemUnlock(ViSession vi) KVX_NOTHROW;
KVX_API ViStatus kvx_SystemBreakLock(ViSession vi) KVX_NOTHROW;
KVX_API ViStatus kvx_SystemCheckLock(ViSession vi, ViBoolean* Locked, ViBoolean* Mine) KVX_NOTHROW;
/* The instrument's self-test, started and then polled for its outcome. */
KVX_API ViStatus kvx_InitiateSelfTest(ViSession vi) KVX_NOTHROW;
KVX_API ViStatus kvx_GetSelfTestStatus(ViSession vi, ViBoolean* IsRunning, ViInt32* PercentComplete) KVX_NOTHROW;
KVX_API ViStatus kvx_GetSelfTestResult(ViSession vi, ViInt32* TestResult, ViInt32 TestMessageBufferSize,
                                       ViChar TestMessage[]) KVX_NOTHROW;

/* ==== Attribute access ===================================================== */
/* Attributes are numbered (KVX_ATTR_*) and each has one C type; use the
 * accessor of that type. Failures of the access itself: an unknown
 * identifier (0xBFFA000C), the accessor of another type (0xBFFA0015), a
 * write of a read-only (0xBFFA000D) or a read of a write-only attribute
 * (0xBFFA000E). RepCapIdentifier selects the instances of per-instance
 * attributes: a read takes the first instance named, once every name given
 * is known (ranges such as "Channel0-Channel3" are refused); a write may name
 * several, ranges included, which are written in order until one fails.
 * Other attributes ignore it. No attribute has the type ViSession, so the
 * ViSession accessors always fail. */
KVX_API ViStatus kvx_GetAttributeViInt32(ViSession vi, ViConstString RepCapIdentifier, ViAttr AttributeID,
                                         ViInt32* AttributeValue) KVX_NOTHROW;
KVX_API ViStatus kvx_GetAttributeViReal64(ViSession vi, ViConstString RepCapIdentifier, ViAttr AttributeID,
                                          ViReal64* AttributeValue) KVX_NOTHROW;
/* The value read is VI_TRUE or VI_FALSE. */
KVX_API ViStatus kvx_GetAttributeViBoolean(ViSession vi, ViConstString RepCapIdentifier, ViAttr AttributeID,
                                           ViBoolean* AttributeValue) KVX_NOTHROW;
KVX_API ViStatus kvx_GetAttributeViSession(ViSession vi, ViConstString RepCapIdentifier, ViAttr AttributeID,
                                           ViSession* AttributeValue) KVX_NOTHROW;
/* Copies the text into AttributeValue (AttributeValueBufferSize bytes); a
 * text that does not fit is cut and the result is the size it needs. */
KVX_API ViStatus kvx_GetAttributeViString(ViSession vi, ViConstString RepCapIdentifier, ViAttr AttributeID,
                                          ViInt32 AttributeValueBufferSize, ViChar AttributeValue[]) KVX_NOTHROW;
KVX_API ViStatus kvx_SetAttributeViInt32(ViSession vi, ViConstString RepCapIdentifier, ViAttr AttributeID,
                                         ViInt32 AttributeValue) KVX_NOTHROW;
KVX_API ViStatus kvx_SetAttributeViReal64(ViSession vi, ViConstString RepCapIdentifier, ViAttr AttributeID,
                                          ViReal64 AttributeValue) KVX_NOTHROW;
/* Any nonzero value is true. */
KVX_API ViStatus kvx_SetAttributeViBoolean(ViSession vi, ViConstString RepCapIdentifier, ViAttr AttributeID,
                                           ViBoolean AttributeValue) KVX_NOTHROW;
KVX_API ViStatus kvx_SetAttributeViSession(ViSession vi, ViConstString RepCapIdentifier, ViAttr AttributeID,
                                           ViSession AttributeValue) KVX_NOTHROW;
KVX_API ViStatus kvx_SetAttributeViString(ViSession vi, ViConstString RepCapIdentifier, ViAttr AttributeID,
                                          ViConstString AttributeValue) KVX_NOTHROW;

#ifdef __cplusplus
}
#endif

#endif
