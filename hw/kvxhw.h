/* The Kelvix instrument library as the driver calls it: every kvxhw_*
 * function, usable from C and C++.
 *
 * Conventions shared by every function:
 * - The first argument is the session handle from kvxhw_init (except
 *   kvxhw_init itself). Handle 0, a closed or an unknown handle gives
 *   KVXHW_ERROR_INVALID_SESSION.
 * - The result is a status: 0 success, negative error, positive warning.
 *   kvxhw_error_message turns any status into a text.
 * - Texts are caller-owned narrow buffers. Where no size is passed the
 *   caller provides KVXHW_TEXT_BUFFER_SIZE (1024) characters.
 * - Flags are 16-bit: 0 or 1 going in (any non-zero value counts as 1),
 *   0 or 1 coming back.
 * - Channels are addressed by library channel index, 0 to 50; the
 *   instrument has KVXHW_CHANNEL_COUNT (48) of them.
 * - Line masks (trigger bus, digital I/O) are signed 32-bit with bit i for
 *   line i; only bits 0 to 7 are meaningful.
 */
#ifndef KVX_HW_KVXHW_H
#define KVX_HW_KVXHW_H

#include <ivi/ivitypes.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
/* Default visibility keeps these functions exported even when the library is built with
   -fvisibility=hidden. Without the attribute such a build would link, but callers would not find
   the symbols. Other compilers get an empty macro, so the declarations still parse. */
#define KVXHW_API __attribute__((visibility("default")))
#else
#define KVXHW_API
#endif

/* An array parameter reaches the library as a bare pointer, so a function without a size argument
   cannot tell how long the caller's buffer is. A shorter buffer is therefore not detected but
   overrun as soon as the text is long enough. */
#define KVXHW_TEXT_BUFFER_SIZE 1024
#define KVXHW_CHANNEL_COUNT 48
/* Library channel indexes run from 0 to 50, so a table indexed by channel needs 51 entries
   although the instrument has 48 channels. A loop that stops at KVXHW_CHANNEL_COUNT misses indexes
   48 to 50. */
#define KVXHW_CHANNEL_TABLE_SIZE 51
/* This is the stride of the CJC buffer in the Ex reads: scan k starts at cjc[k * 12]. Scan 2, for
   example, occupies cjc[24] to cjc[35]. */
#define KVXHW_CJC_SENSOR_COUNT 12
/* Both coefficient lists of a user conversion have this length. The literal 13 in the prototype of
   kvxhw_get_user_conversion has to stay equal to it. */
#define KVXHW_POLYNOMIAL_SIZE 13
#define KVXHW_LAN_EVENT_ID_MAX 16
#define KVXHW_LAN_FILTER_MAX 511

/* Channel types (kvxhw_get_channel_type). */
#define KVXHW_CHANNEL_TYPE_NONE 0
/* These numbers overlap with the conversion codes below, and both travel as plain ViInt32, so the
   compiler does not catch a mix-up: 1 is a TC channel here but type J as a conversion. */
#define KVXHW_CHANNEL_TYPE_TC 1
#define KVXHW_CHANNEL_TYPE_VOLTAGE 2

/* Engineering-unit conversions. */
#define KVXHW_CONVERSION_VOLTAGE 0
/* Codes 1 to 8 are the built-in thermocouple types, 0 is plain voltage, and 9 and 10 are the
   conversions whose coefficients the caller supplies. */
#define KVXHW_CONVERSION_TYPE_J 1
#define KVXHW_CONVERSION_TYPE_K 2
#define KVXHW_CONVERSION_TYPE_T 3
#define KVXHW_CONVERSION_TYPE_E 4
#define KVXHW_CONVERSION_TYPE_B 5
#define KVXHW_CONVERSION_TYPE_S 6
#define KVXHW_CONVERSION_TYPE_R 7
#define KVXHW_CONVERSION_TYPE_N 8
/* The functions for user conversions take this code itself, 9 or 10, and not a slot number 0 or 1. */
#define KVXHW_CONVERSION_USER0 9
#define KVXHW_CONVERSION_USER1 10

/* Indexes into the four 16-bit detection masks of one bus. */
#define KVXHW_MASK_RISE 0
/* The index selects the kind of detection and the bits inside the element select the sources. The
   elements are unsigned 16-bit, unlike the signed 32-bit line masks of the output functions, so
   the two cannot share a buffer. */
#define KVXHW_MASK_FALL 1
#define KVXHW_MASK_HIGH 2
#define KVXHW_MASK_LOW 3

/* Status codes. Values are fixed; texts come from kvxhw_error_message. */
#define KVXHW_SUCCESS ((ViStatus)0)

/* The top bit is clear in 0x3FFC0101, so as a signed 32-bit status the value is positive, a
   warning. Callers should test for failure with status < 0, because a test for non-zero would also
   reject these. */
#define KVXHW_WARN_ID_QUERY_NOT_SUPPORTED ((ViStatus)0x3FFC0101)
#define KVXHW_WARN_RESET_NOT_SUPPORTED ((ViStatus)0x3FFC0102)
#define KVXHW_WARN_SELF_TEST_NOT_SUPPORTED ((ViStatus)0x3FFC0103)
#define KVXHW_WARN_ERROR_QUERY_NOT_SUPPORTED ((ViStatus)0x3FFC0104)
#define KVXHW_WARN_REVISION_QUERY_NOT_SUPPORTED ((ViStatus)0x3FFC0105)

/* The top bit of 0xBFFC0900 is set, so the cast to the signed ViStatus makes it negative:
   -1074001664. Without the cast the literal is an unsigned constant, and a test such as
   KVXHW_ERROR_INVALID_SESSION < 0 would be false. */
#define KVXHW_ERROR_INVALID_SESSION ((ViStatus)0xBFFC0900)
#define KVXHW_ERROR_RESOURCE_NOT_FOUND ((ViStatus)0xBFFC0901)
#define KVXHW_ERROR_NULL_POINTER ((ViStatus)0xBFFC0902)
#define KVXHW_ERROR_INVALID_CHANNEL ((ViStatus)0xBFFC0903)
#define KVXHW_ERROR_INVALID_COUNT ((ViStatus)0xBFFC0904)
#define KVXHW_ERROR_BUFFER_TOO_SMALL ((ViStatus)0xBFFC0905)
#define KVXHW_ERROR_INVALID_CONVERSION ((ViStatus)0xBFFC0906)
#define KVXHW_ERROR_CONVERSION_NOT_SUPPORTED ((ViStatus)0xBFFC0907)
#define KVXHW_ERROR_INVALID_FILTER ((ViStatus)0xBFFC0908)
#define KVXHW_ERROR_INVALID_LIMITS ((ViStatus)0xBFFC0909)
#define KVXHW_ERROR_RANGE_NOT_SUPPORTED ((ViStatus)0xBFFC090A)
#define KVXHW_ERROR_INVALID_RANGE ((ViStatus)0xBFFC090B)
#define KVXHW_ERROR_INVALID_VALUE ((ViStatus)0xBFFC090C)
#define KVXHW_ERROR_SCANLIST_EMPTY ((ViStatus)0xBFFC090D)
#define KVXHW_ERROR_SCANLIST_DUPLICATE ((ViStatus)0xBFFC090E)
#define KVXHW_ERROR_SCANLIST_KNOWN_BAD ((ViStatus)0xBFFC090F)
#define KVXHW_ERROR_ACQUISITION_ACTIVE ((ViStatus)0xBFFC0910)
#define KVXHW_ERROR_INVALID_POLYNOMIAL ((ViStatus)0xBFFC0911)
#define KVXHW_ERROR_ARM_COUNT ((ViStatus)0xBFFC0912)
#define KVXHW_ERROR_INVALID_MASK ((ViStatus)0xBFFC0913)
#define KVXHW_ERROR_INVALID_LINE ((ViStatus)0xBFFC0914)
#define KVXHW_ERROR_INVALID_LAN ((ViStatus)0xBFFC0915)
#define KVXHW_ERROR_EVENT_ID_TOO_LONG ((ViStatus)0xBFFC0916)
#define KVXHW_ERROR_FILTER_TOO_LONG ((ViStatus)0xBFFC0917)
#define KVXHW_ERROR_INVALID_ALARM ((ViStatus)0xBFFC0918)
#define KVXHW_ERROR_INVALID_OVERFLOW_MODE ((ViStatus)0xBFFC0919)
/* The numbering steps from 0xBFFC0919 to 0xBFFC091B. Since the values are fixed, closing the gap
   by renumbering would change the meaning of statuses that existing callers compare against. */
#define KVXHW_ERROR_LOCKED ((ViStatus)0xBFFC091B)
#define KVXHW_ERROR_NOT_LOCK_OWNER ((ViStatus)0xBFFC091C)
#define KVXHW_ERROR_INVALID_DOMAIN ((ViStatus)0xBFFC091D)
#define KVXHW_ERROR_NOT_SUPPORTED ((ViStatus)0xBFFC091E)
#define KVXHW_ERROR_INVALID_SHIELD_GND ((ViStatus)0xBFFC091F)
#define KVXHW_ERROR_INVALID_TIMEOUT ((ViStatus)0xBFFC0920)
#define KVXHW_ERROR_SELFCAL_RUNNING ((ViStatus)0xBFFC0921)
#define KVXHW_ERROR_NO_STORED_CAL ((ViStatus)0xBFFC0922)
#define KVXHW_ERROR_NO_CAL_DATA ((ViStatus)0xBFFC0923)
#define KVXHW_ERROR_INVALID_CAL_FILE ((ViStatus)0xBFFC0924)
#define KVXHW_ERROR_SELF_TEST_RUNNING ((ViStatus)0xBFFC0925)
#define KVXHW_ERROR_UNKNOWN_PROPERTY ((ViStatus)0xBFFC0926)
#define KVXHW_ERROR_INVALID_PROPERTY_VALUE ((ViStatus)0xBFFC0927)
#define KVXHW_ERROR_UNKNOWN_FUNCTION ((ViStatus)0xBFFC0928)
#define KVXHW_ERROR_CLOCK_NOT_VIRTUAL ((ViStatus)0xBFFC0929)
#define KVXHW_ERROR_INTERNAL ((ViStatus)0xBFFC092A)

/* From here on the codes are no longer consecutive with the block above, so a range check from the
   first to the last error would also accept numbers that have no name here. */
#define KVXHW_ERROR_ALLOC ((ViStatus)0xBFFC09F7)
#define KVXHW_ERROR_QUEUE_EMPTY ((ViStatus)0xBFFC09F8)
#define KVXHW_ERROR_TIMER_INTERVAL ((ViStatus)0xBFFC09FE)
#define KVXHW_ERROR_TRIGGER_COUNT ((ViStatus)0xBFFC09FF)
#define KVXHW_ERROR_TRIGGER_DELAY ((ViStatus)0xBFFC0A00)
#define KVXHW_ERROR_ARM_DELAY ((ViStatus)0xBFFC0A01)
#define KVXHW_ERROR_SELFCAL_WARMUP ((ViStatus)0xBFFC0A15)

/* ---- Session and inherent operations ---------------------------------- */
KVXHW_API ViStatus kvxhw_init(ViConstString resource, ViBoolean id_query, ViBoolean reset, ViSession* vi);
/* The handle is unknown after this, so a second close with the same value gives
   KVXHW_ERROR_INVALID_SESSION, as does a later call that still uses it. */
KVXHW_API ViStatus kvxhw_close(ViSession vi);
KVXHW_API ViStatus kvxhw_reset(ViSession vi);
/* There are two outcomes to check: the returned status tells whether the call itself worked, and
   result carries the verdict of the test. A success status alone does not mean that the instrument
   passed. */
KVXHW_API ViStatus kvxhw_self_test(ViSession vi, ViInt16* result, ViChar message[]);
/* The instrument's own error comes back through code, apart from the returned status, which
   concerns the query itself. Check the status first, then code. */
KVXHW_API ViStatus kvxhw_error_query(ViSession vi, ViInt32* code, ViChar message[]);
KVXHW_API ViStatus kvxhw_error_message(ViSession vi, ViStatus status, ViChar message[]);
/* Neither text has a size argument, so each of the two buffers needs KVXHW_TEXT_BUFFER_SIZE
   characters of its own. */
KVXHW_API ViStatus kvxhw_revision_query(ViSession vi, ViChar driver_revision[], ViChar firmware_revision[]);
/* Unlike the serial number below, the model comes with a buffer size, so the 1024-character rule
   does not apply here. */
KVXHW_API ViStatus kvxhw_get_model(ViSession vi, ViInt32 size, ViChar model[]);
KVXHW_API ViStatus kvxhw_get_serialNumber(ViSession vi, ViChar serial[]);
/* The unit is milliseconds, while the FIFO reads take their waiting time in whole seconds. Five
   seconds are 5000 here and 5 there. */
KVXHW_API ViStatus kvxhw_set_communication_timeout(ViSession vi, ViInt32 milliseconds);

/* ---- Channels -------------------------------------------------------------
 * Setters take an array of `count` library channel indexes and apply one
 * value to all of them; a refused value changes no channel. */
KVXHW_API ViStatus kvxhw_get_channel_count(ViSession vi, ViInt32* count);
KVXHW_API ViStatus kvxhw_get_channel_type(ViSession vi, ViInt32 channel, ViInt32* type);
KVXHW_API ViStatus kvxhw_get_channel_conversion(ViSession vi, ViInt32 channel, ViInt32* conversion);
/* count is the number of elements in channels, not the last index: type K on channels 0 to 9 takes
   ten entries, count 10 and conversion 2. Channels that need different conversions take separate
   calls, and a refusal of a later call does not undo an earlier one. */
KVXHW_API ViStatus kvxhw_set_channel_conversion(ViSession vi, const ViInt32 channels[], ViInt32 count, ViInt32 conversion);
KVXHW_API ViStatus kvxhw_get_filt_freq(ViSession vi, ViInt32 channel, ViReal64* hertz);
KVXHW_API ViStatus kvxhw_set_filt_freq(ViSession vi, const ViInt32 channels[], ViInt32 count, ViReal64 hertz);
KVXHW_API ViStatus kvxhw_get_user_cjc_enable(ViSession vi, ViInt32 channel, ViBoolean* enabled);
KVXHW_API ViStatus kvxhw_set_user_cjc_enable(ViSession vi, const ViInt32 channels[], ViInt32 count, ViBoolean enabled);
KVXHW_API ViStatus kvxhw_get_user_cjc_temp(ViSession vi, ViInt32 channel, ViReal64* celsius);
/* The temperature and the enable flag are separate settings with separate calls, so a caller who
   wants a user-supplied temperature has to take care of both. The value here is in degrees
   Celsius. */
KVXHW_API ViStatus kvxhw_set_user_cjc_temp(ViSession vi, const ViInt32 channels[], ViInt32 count, ViReal64 celsius);
KVXHW_API ViStatus kvxhw_get_limit_set0_manual(ViSession vi, ViInt32 channel, ViBoolean* manual);
/* This flag exists for limit set 0 and has no counterpart for set 1, so code that treats both sets
   alike has to handle it separately. */
KVXHW_API ViStatus kvxhw_set_limit_set0_manual(ViSession vi, const ViInt32 channels[], ViInt32 count, ViBoolean manual);
KVXHW_API ViStatus kvxhw_get_limit_set0(ViSession vi, ViInt32 channel, ViReal64* lower, ViReal64* upper);
/* Lower comes before upper. Both are ViReal64, so swapped arguments compile without a message. */
KVXHW_API ViStatus kvxhw_set_limit_set0(ViSession vi, const ViInt32 channels[], ViInt32 count, ViReal64 lower, ViReal64 upper);
KVXHW_API ViStatus kvxhw_get_limit_set1(ViSession vi, ViInt32 channel, ViReal64* lower, ViReal64* upper);
KVXHW_API ViStatus kvxhw_set_limit_set1(ViSession vi, const ViInt32 channels[], ViInt32 count, ViReal64 lower, ViReal64 upper);
KVXHW_API ViStatus kvxhw_get_linear_correction(ViSession vi, ViInt32 channel, ViReal64* gain, ViReal64* offset);
KVXHW_API ViStatus kvxhw_set_linear_correction(ViSession vi, const ViInt32 channels[], ViInt32 count, ViReal64 gain, ViReal64 offset);
KVXHW_API ViStatus kvxhw_get_channel_range(ViSession vi, ViInt32 channel, ViReal64* volts);
KVXHW_API ViStatus kvxhw_set_channel_range(ViSession vi, const ViInt32 channels[], ViInt32 count, ViReal64 volts);
KVXHW_API ViStatus kvxhw_get_OTD_enable(ViSession vi, ViInt32 channel, ViBoolean* enabled);
/* This is the open-transducer detection whose finding the _otd reads below deliver as +Infinity in
   place of a reading. */
KVXHW_API ViStatus kvxhw_set_OTD_enable(ViSession vi, const ViInt32 channels[], ViInt32 count, ViBoolean enabled);
/* User conversion 9 or 10; both lists hold exactly 13 coefficients. */
KVXHW_API ViStatus kvxhw_set_user_conversion(ViSession vi, ViInt32 conversion, const ViReal64 forward[], ViInt32 forward_count,
                                             const ViReal64 inverse[], ViInt32 inverse_count);
/* No counts are passed here, unlike in the setter. The 13 in the brackets is not enforced by the
   language, so the caller must provide two full arrays of 13 values. */
KVXHW_API ViStatus kvxhw_get_user_conversion(ViSession vi, ViInt32 conversion, ViReal64 forward[13], ViReal64 inverse[13]);
/* The four arrays come in the same order as bits 0 to 3 of the digital I/O limit-event table: set
   0 lower, set 0 upper, set 1 lower, set 1 upper. Each needs 51 entries, even for a short scan
   list. */
KVXHW_API ViStatus kvxhw_get_accum_limit_status(ViSession vi, ViBoolean set0_lower[51], ViBoolean set0_upper[51],
                                                ViBoolean set1_lower[51], ViBoolean set1_upper[51]);

/* ---- Scan list and FIFO ---------------------------------------------- */
KVXHW_API ViStatus kvxhw_get_scanlist(ViSession vi, ViInt32 channels[51], ViInt32* count);
/* The length set here is the C of the FIFO layout, so reading buffers have to be sized again after
   a change. With 10 channels a scan takes 10 readings, with 48 it takes 48. Empty lists,
   duplicates and known-bad channels have status codes of their own. */
KVXHW_API ViStatus kvxhw_set_scanlist(ViSession vi, const ViInt32 channels[], ViInt32 count);
KVXHW_API ViStatus kvxhw_get_fifo_config(ViSession vi, ViBoolean* report_cjc, ViBoolean* report_timestamp, ViBoolean* celsius,
                                         ViBoolean* blocking);
/* All four flags are written together. To change one, read the current four with
   kvxhw_get_fifo_config and pass the other three back, or they are overwritten. They share one
   type, so a wrong order compiles. */
KVXHW_API ViStatus kvxhw_set_fifo_config(ViSession vi, ViBoolean report_cjc, ViBoolean report_timestamp, ViBoolean celsius,
                                         ViBoolean blocking);
/* The count is in scans, not in readings: 3 scans of a 10-channel list are 30 readings, and the
   readings buffer must be sized for the latter. */
KVXHW_API ViStatus kvxhw_get_fifo_count(ViSession vi, ViInt32* scans);
KVXHW_API ViStatus kvxhw_reset_fifo(ViSession vi);
/* Reads up to `scans` scans, waiting at most `max_time_seconds` for them.
 * `readings_size` (and `cjc_size`) is the capacity of the readings (CJC)
 * buffer in values; scan k occupies readings[k*C .. k*C+C-1] with C the
 * scan-list length, and cjc[k*12 .. k*12+11]. The _otd variants deliver
 * +Infinity for a channel whose open-transducer detection found it open. */
KVXHW_API ViStatus kvxhw_read_fifo(ViSession vi, ViInt32 scans, ViReal64 seconds[], ViReal64 fractions[], ViInt32* scans_read,
                                   ViInt32 readings_size, ViReal64 readings[], ViInt32* readings_read, ViInt32 max_time_seconds);
/* For 20 scans of a 10-channel list, readings needs 20 * 10 = 200 values and cjc needs 20 * 12 =
   240. The seconds and fractions arrays have no capacity argument, so the caller sizes them by
   scans. Fewer scans than requested may arrive within the time limit, so use the returned counts
   and not the requested ones. */
KVXHW_API ViStatus kvxhw_read_fifoEx(ViSession vi, ViInt32 scans, ViReal64 seconds[], ViReal64 fractions[], ViInt32* scans_read,
                                     ViInt32 readings_size, ViReal64 readings[], ViInt32* readings_read, ViInt32 cjc_size,
                                     ViReal64 cjc[], ViInt32* cjc_read, ViInt32 max_time_seconds);
/* An open channel keeps its place in the scan, so reading j of scan k is still readings[k * C +
   j]. Test for infinity before doing arithmetic, since a single +Infinity makes a sum or mean
   infinite. */
KVXHW_API ViStatus kvxhw_read_fifo_otd(ViSession vi, ViInt32 scans, ViReal64 seconds[], ViReal64 fractions[], ViInt32* scans_read,
                                       ViInt32 readings_size, ViReal64 readings[], ViInt32* readings_read,
                                       ViInt32 max_time_seconds);
/* The CJC values follow the layout of kvxhw_read_fifoEx, and the infinity rule of the _otd read
   applies to the readings. The two sizes count values of their own buffers, so they usually
   differ. */
KVXHW_API ViStatus kvxhw_read_fifo_otdEx(ViSession vi, ViInt32 scans, ViReal64 seconds[], ViReal64 fractions[],
                                         ViInt32* scans_read, ViInt32 readings_size, ViReal64 readings[],
                                         ViInt32* readings_read, ViInt32 cjc_size, ViReal64 cjc[], ViInt32* cjc_read,
                                         ViInt32 max_time_seconds);

/* ---- Acquisition control ---------------------------------------------- */
KVXHW_API ViStatus kvxhw_init_imm(ViSession vi);
KVXHW_API ViStatus kvxhw_abort(ViSession vi);
KVXHW_API ViStatus kvxhw_soft_arm(ViSession vi);
KVXHW_API ViStatus kvxhw_soft_trigger(ViSession vi);
KVXHW_API ViStatus kvxhw_get_init_cont(ViSession vi, ViBoolean* continuous);
/* The flag takes 0 or 1, with other non-zero values counting as 1, so a value written as 5 should
   be expected back as 1. */
KVXHW_API ViStatus kvxhw_set_init_cont(ViSession vi, ViBoolean continuous);

/* ---- Arm and trigger layers --------------------------------------------
 * A bus is exchanged as four 16-bit detection masks (rise, fall, high, low),
 * in the order trigger bus, digital I/O, LAN. The fifth argument is
 * reserved (write 0; reads back 0). */
KVXHW_API ViStatus kvxhw_set_arm_sourceEx(ViSession vi, const ViUInt16 trigger_bus[4], const ViUInt16 digital_io[4],
                                          const ViUInt16 lan[4], ViBoolean reserved, ViBoolean immediate, ViBoolean timer);
/* The results have the types and order of the setter's arguments, and reserved reads back as 0,
   which is what the setter wants. The whole set can therefore be read, altered in one place and
   written back. */
KVXHW_API ViStatus kvxhw_get_arm_sourceEx(ViSession vi, ViUInt16 trigger_bus[4], ViUInt16 digital_io[4], ViUInt16 lan[4],
                                          ViBoolean* reserved, ViBoolean* immediate, ViBoolean* timer);
/* One call describes the complete bus and flag selection of the trigger layer, so a single bit is
   changed by reading the set first. For falling-edge detection on digital I/O the bits go into
   digital_io[KVXHW_MASK_FALL], which is element 1. */
KVXHW_API ViStatus kvxhw_set_trigger_sourceEx(ViSession vi, const ViUInt16 trigger_bus[4], const ViUInt16 digital_io[4],
                                              const ViUInt16 lan[4], ViBoolean reserved, ViBoolean immediate, ViBoolean timer);
KVXHW_API ViStatus kvxhw_get_trigger_sourceEx(ViSession vi, ViUInt16 trigger_bus[4], ViUInt16 digital_io[4], ViUInt16 lan[4],
                                              ViBoolean* reserved, ViBoolean* immediate, ViBoolean* timer);
KVXHW_API ViStatus kvxhw_get_alarm_enable(ViSession vi, ViBoolean* enabled);
/* The alarm does not appear among the arguments of the source functions above, so saving or
   restoring the sources has to include this flag as a separate step. */
KVXHW_API ViStatus kvxhw_set_alarm_enable(ViSession vi, ViBoolean enabled);
KVXHW_API ViStatus kvxhw_get_arm_count(ViSession vi, ViInt32* count);
KVXHW_API ViStatus kvxhw_set_arm_count(ViSession vi, ViInt32 count);
KVXHW_API ViStatus kvxhw_get_trigger_count(ViSession vi, ViInt32* count);
/* The count and the infinite flag are separate settings. Code that saves or restores this layer
   has to carry both. */
KVXHW_API ViStatus kvxhw_set_trigger_count(ViSession vi, ViInt32 count);
KVXHW_API ViStatus kvxhw_get_arm_delay(ViSession vi, ViReal64* seconds);
KVXHW_API ViStatus kvxhw_set_arm_delay(ViSession vi, ViReal64 seconds);
KVXHW_API ViStatus kvxhw_get_trigger_delay(ViSession vi, ViReal64* seconds);
KVXHW_API ViStatus kvxhw_set_trigger_delay(ViSession vi, ViReal64 seconds);
KVXHW_API ViStatus kvxhw_get_arm_infinite(ViSession vi, ViBoolean* infinite);
KVXHW_API ViStatus kvxhw_set_arm_infinite(ViSession vi, ViBoolean infinite);
KVXHW_API ViStatus kvxhw_get_trigger_infinite(ViSession vi, ViBoolean* infinite);
KVXHW_API ViStatus kvxhw_set_trigger_infinite(ViSession vi, ViBoolean infinite);
KVXHW_API ViStatus kvxhw_get_trigger_timer(ViSession vi, ViReal64* seconds);
/* This sets the interval and leaves the choice of source to kvxhw_set_trigger_sourceEx. The
   function below does both and drops the other trigger sources. */
KVXHW_API ViStatus kvxhw_set_trigger_timer(ViSession vi, ViReal64 seconds);
/* Makes the timer the only trigger source and sets the timer interval. */
KVXHW_API ViStatus kvxhw_set_trig_source_timer(ViSession vi, ViReal64 seconds);

/* ---- LAN event identifiers and filters, per LAN source 0-7 and layer ---- */
KVXHW_API ViStatus kvxhw_get_arm_lan_eventID(ViSession vi, ViInt32 lan, ViInt32 size, ViChar event_id[]);
/* The arm and trigger layers have their own identifiers and filters for the same source number, so
   a setting meant for both layers takes two calls. */
KVXHW_API ViStatus kvxhw_set_arm_lan_eventID(ViSession vi, ViInt32 lan, ViConstString event_id);
KVXHW_API ViStatus kvxhw_get_arm_lan_filter(ViSession vi, ViInt32 lan, ViInt32 size, ViChar filter[]);
KVXHW_API ViStatus kvxhw_set_arm_lan_filter(ViSession vi, ViInt32 lan, ViConstString filter);
/* The getters take the buffer size, which must leave room for the terminating zero as well as the
   text. */
KVXHW_API ViStatus kvxhw_get_trig_lan_eventID(ViSession vi, ViInt32 lan, ViInt32 size, ViChar event_id[]);
KVXHW_API ViStatus kvxhw_set_trig_lan_eventID(ViSession vi, ViInt32 lan, ViConstString event_id);
KVXHW_API ViStatus kvxhw_get_trig_lan_filter(ViSession vi, ViInt32 lan, ViInt32 size, ViChar filter[]);
KVXHW_API ViStatus kvxhw_set_trig_lan_filter(ViSession vi, ViInt32 lan, ViConstString filter);

/* ---- Alarm ---------------------------------------------------------------- */
KVXHW_API ViStatus kvxhw_get_alarm(ViSession vi, ViReal64* time_seconds, ViReal64* time_fraction, ViReal64* period,
                                   ViInt32* repeat_count);
/* The time is passed in two parts, such as 100 and 0.25 for 100.25 seconds. Adding them into one
   ViReal64 costs resolution: near 1.7e9 seconds neighbouring doubles are about 0.24 microseconds
   apart. */
KVXHW_API ViStatus kvxhw_set_alarm(ViSession vi, ViReal64 time_seconds, ViReal64 time_fraction, ViReal64 period,
                                   ViInt32 repeat_count);

/* ---- LAN event log, 1588 time ---------------------------------------- */
KVXHW_API ViStatus kvxhw_clear_lan_eventlog(ViSession vi);
/* Entries can be logged between two calls, so a count read beforehand may be out of date. A loop
   that drains the log should go by the returned status, for which KVXHW_ERROR_QUEUE_EMPTY exists. */
KVXHW_API ViStatus kvxhw_pop_logged_LAN_event(ViSession vi, ViInt32 size, ViChar entry[]);
KVXHW_API ViStatus kvxhw_get_lan_eventlog_enabled(ViSession vi, ViBoolean* enabled);
KVXHW_API ViStatus kvxhw_set_lan_eventlog_enabled(ViSession vi, ViBoolean enabled);
KVXHW_API ViStatus kvxhw_get_lan_eventlog_count(ViSession vi, ViInt32* count);
KVXHW_API ViStatus kvxhw_get_lan_eventlog_overflowmode(ViSession vi, ViInt32* mode);
KVXHW_API ViStatus kvxhw_set_lan_eventlog_overflowmode(ViSession vi, ViInt32 mode);
/* Keep the two parts separate when subtracting times: take the difference of the seconds and of
   the fractions, then add both, so the large common part cancels before it can cost precision. */
KVXHW_API ViStatus kvxhw_get_system_time(ViSession vi, ViReal64* seconds, ViReal64* fraction);
KVXHW_API ViStatus kvxhw_get_ptp_info(ViSession vi, ViBoolean* is_master, ViBoolean* is_synchronized);
KVXHW_API ViStatus kvxhw_get_utc_offset(ViSession vi, ViInt32* offset);

/* ---- Trigger bus (vtb) and digital I/O (dio) ------------------------- */
KVXHW_API ViStatus kvxhw_get_vtb_input(ViSession vi, ViInt32* mask);
KVXHW_API ViStatus kvxhw_get_vtb_output(ViSession vi, ViInt32* mask);
KVXHW_API ViStatus kvxhw_set_vtb_output(ViSession vi, ViInt32 mask);
KVXHW_API ViStatus kvxhw_get_vtb_output_enable(ViSession vi, ViInt32* mask);
/* Output level and output enable are separate masks, so setting a bit in one does not set it in
   the other. */
KVXHW_API ViStatus kvxhw_set_vtb_output_enable(ViSession vi, ViInt32 mask);
KVXHW_API ViStatus kvxhw_get_vtb_wiredor(ViSession vi, ViInt32* mask);
KVXHW_API ViStatus kvxhw_set_vtb_wiredor(ViSession vi, ViInt32 mask);
KVXHW_API ViStatus kvxhw_get_vtb_wiredor_bias(ViSession vi, ViInt32* mask);
KVXHW_API ViStatus kvxhw_set_vtb_wiredor_bias(ViSession vi, ViInt32 mask);
KVXHW_API ViStatus kvxhw_set_vtb_pulse(ViSession vi, ViInt32 mask);
KVXHW_API ViStatus kvxhw_get_dio_input(ViSession vi, ViInt32* mask);
KVXHW_API ViStatus kvxhw_get_dio_output(ViSession vi, ViInt32* mask);
KVXHW_API ViStatus kvxhw_set_dio_output(ViSession vi, ViInt32 mask);
KVXHW_API ViStatus kvxhw_get_dio_output_enable(ViSession vi, ViInt32* mask);
KVXHW_API ViStatus kvxhw_set_dio_output_enable(ViSession vi, ViInt32 mask);
KVXHW_API ViStatus kvxhw_set_dio_pulse(ViSession vi, ViInt32 mask);
/* Limit-event table of a digital I/O line (0-7): entry k belongs to channel
 * index k; bit 0 set-0 lower, bit 1 set-0 upper, bit 2 set-1 lower, bit 3
 * set-1 upper limit. */
KVXHW_API ViStatus kvxhw_get_dio_limit_event(ViSession vi, ViInt16 line, ViInt16 table[51]);
/* The whole table is replaced, so unaffected channels must be filled in too. An entry is the sum
   of its bits: table[5] = 3 ties both set 0 limits of channel index 5 to the line, and 12 ties
   both set 1 limits. */
KVXHW_API ViStatus kvxhw_set_dio_limit_event(ViSession vi, ViInt16 line, const ViInt16 table[51]);
KVXHW_API ViStatus kvxhw_get_dio_limit_event_invert(ViSession vi, ViInt16 line, ViBoolean* invert);
KVXHW_API ViStatus kvxhw_set_dio_limit_event_invert(ViSession vi, ViInt16 line, ViBoolean invert);
KVXHW_API ViStatus kvxhw_get_dio_limit_event_latch(ViSession vi, ViInt16 line, ViBoolean* latch);
KVXHW_API ViStatus kvxhw_set_dio_limit_event_latch(ViSession vi, ViInt16 line, ViBoolean latch);
KVXHW_API ViStatus kvxhw_get_lan_event_source_state(ViSession vi, ViInt32* arm_state, ViInt32* trigger_state);

/* ---- Self-calibration and known-bad channels ------------------------- */
KVXHW_API ViStatus kvxhw_self_cal_init(ViSession vi, ViInt32* duration_seconds);
/* Both values go through pointers to non-const ViInt32, so callers need variables rather than
   literals and must not count on them being unchanged afterwards. force is also a 32-bit integer
   here, not a ViBoolean. */
KVXHW_API ViStatus kvxhw_self_cal_init_ex(ViSession vi, ViInt32* force, ViInt32* uptime_minutes);
KVXHW_API ViStatus kvxhw_self_cal_get_status(ViSession vi, ViInt32* percent_complete);
KVXHW_API ViStatus kvxhw_self_cal_clear(ViSession vi);
/* The current and the stored self-calibration are separate, as file types 1 and 2 below show. This
   call is aimed at the stored one and the call above at the current one. */
KVXHW_API ViStatus kvxhw_self_cal_clear_stored(ViSession vi);
KVXHW_API ViStatus kvxhw_self_cal_load(ViSession vi);
KVXHW_API ViStatus kvxhw_self_cal_store(ViSession vi);
/* The answer is in stored, not in the returned status. Asking here first lets a caller avoid a
   load that has nothing to load. */
KVXHW_API ViStatus kvxhw_self_cal_is_stored(ViSession vi, ViBoolean* stored);
KVXHW_API ViStatus kvxhw_get_calibration_running(ViSession vi, ViBoolean* running);
/* File type 0 factory, 1 current self-calibration, 2 stored self-calibration. */
KVXHW_API ViStatus kvxhw_get_calibration_file(ViSession vi, ViInt32 file_type, ViInt32 size, ViChar text[]);
/* The array needs room for 51 entries because no capacity is passed. Read just the first count
   entries. */
KVXHW_API ViStatus kvxhw_get_selfcal_failed_channels(ViSession vi, ViInt32 channels[51], ViInt32* count);
KVXHW_API ViStatus kvxhw_get_known_bad_channels(ViSession vi, ViInt32 channels[51], ViInt32* count);
/* Marking affects scan lists too: KVXHW_ERROR_SCANLIST_KNOWN_BAD is the status for a list that
   names such a channel. */
KVXHW_API ViStatus kvxhw_mark_channels_as_known_bad(ViSession vi, const ViInt32 channels[], ViInt32 count);
KVXHW_API ViStatus kvxhw_unmark_channels_as_known_bad(ViSession vi, const ViInt32 channels[], ViInt32 count);

/* ---- System and platform --------------------------------------------- */
KVXHW_API ViStatus kvxhw_reset_trigger_arm(ViSession vi);
KVXHW_API ViStatus kvxhw_lock(ViSession vi);
KVXHW_API ViStatus kvxhw_unlock(ViSession vi);
KVXHW_API ViStatus kvxhw_break_lock(ViSession vi);
/* Both flags are needed to decide: locked set and mine clear means that another session holds the
   lock. */
KVXHW_API ViStatus kvxhw_check_lock(ViSession vi, ViBoolean* locked, ViBoolean* mine);
KVXHW_API ViStatus kvxhw_get_lan_event_domain(ViSession vi, ViInt32* domain);
KVXHW_API ViStatus kvxhw_set_lan_event_domain(ViSession vi, ViInt32 domain);
KVXHW_API ViStatus kvxhw_get_fan_running(ViSession vi, ViBoolean* running);
KVXHW_API ViStatus kvxhw_self_test_init(ViSession vi);
/* This is the polling step between kvxhw_self_test_init and kvxhw_get_self_test_result. Wait until
   running is 0 before asking for the result, for which KVXHW_ERROR_SELF_TEST_RUNNING exists. */
KVXHW_API ViStatus kvxhw_get_self_test_running(ViSession vi, ViBoolean* running, ViInt32* percent_complete);
/* As with kvxhw_self_test, the verdict is in result and not in the status, and message needs the
   full 1024 characters. */
KVXHW_API ViStatus kvxhw_get_self_test_result(ViSession vi, ViInt16* result, ViChar message[]);
KVXHW_API ViStatus kvxhw_get_shield_gnd_config(ViSession vi, ViInt32* config);
KVXHW_API ViStatus kvxhw_set_shield_gnd_config(ViSession vi, ViInt32 config);

#ifdef __cplusplus
}
#endif

#endif
