// Drives the C interface as a hostile caller would: an input is a program of
// calls of kvx_* functions, attribute reads and writes with any identifier,
// selector and size, on simulated and emulated sessions, on stale and made-up
// handles, from the main thread and from up to two more threads, with
// sessions closed while other threads use them. Every output is filled with
// a sentinel first; a call that does not fail must have written what it
// reports, and nothing past it. A failing call on the main thread, while no
// other thread runs, must leave its status and a text where kvx_GetError
// finds it. Sessions are closed and instruments forgotten after each input,
// so that leaks show.
#include <kvx.h>
#include <kvxcom/registry.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "emulator/kvxhw_emu.h"

namespace {

constexpr const char* kResource = "TCPIP::fuzz::INSTR";
constexpr int kSlots = 3;
constexpr ViInt32 kIntSentinel = -559038737;  // 0xDEADBEEF
// The 16-bit sentinels are neither 0 nor 1, so a boolean that was left untouched cannot pass for a
// valid answer.
constexpr ViInt16 kShortSentinel = 0x5A5A;
constexpr ViBoolean kBoolSentinel = 0x5A5A;
constexpr char kCharSentinel = 'Z';
constexpr double kRealSentinel = -7.7e300;

// Aborting makes the fuzzer stop and keep the current input, so each broken promise of the
// interface shows up as a crash with the function and status printed first.
[[noreturn]] void Fault(const char* what, const char* function, ViStatus status) {
    std::fprintf(stderr, "api_fuzz: %s: %s (status 0x%08X)\n", function, what, static_cast<unsigned>(status));
    std::abort();
}

// Reads the program: each call takes what it needs; an exhausted input reads zeros.
class Input {
public:
    // The bytes are borrowed, not copied; they must outlive the Input object.
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool Done() const { return pos_ >= size_; }
    uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    bool Flag() { return (Byte() & 1) != 0; }
    // Takes no byte when there is nothing to choose, otherwise one. A single byte reaches every
    // choice only while `n` is at most 256.
    int Pick(int n) { return n <= 1 ? 0 : Byte() % n; }
    ViInt32 Int() {
        // One byte selects the kind of value, so that the edge values 0, 1, -1 and both 32-bit
        // limits come up often. The other kinds read one or four bytes more. An exhausted input
        // selects case 0 and gives 0.
        switch (Byte() % 8) {
            case 0: return 0;
            case 1: return 1;
            case 2: return -1;
            case 3: return static_cast<ViInt32>(Byte());
            case 4: return static_cast<ViInt32>(Byte()) - 128;
            case 5: return 2147483647;
            // Written as a subtraction because 2147483648 does not fit an int, so its negation
            // would not be an int literal.
            case 6: return -2147483647 - 1;
            default: {
                uint32_t v = 0;
                for (int i = 0; i < 4; ++i) v = v << 8 | Byte();
                return static_cast<ViInt32>(v);
            }
        }
    }
    double Real() {
        static constexpr double kValues[] = {0.0, 1.0, -1.0, 0.5, 25.0, 1e-3, 4294.0, 1e300, -1e300, 9.9e37};
        switch (Byte() % 4) {
            case 0: return kValues[Byte() % (sizeof kValues / sizeof kValues[0])];
            case 1: return std::nan("");
            case 2: return Byte() % 2 ? HUGE_VAL : -HUGE_VAL;
            default: {
                // Eight raw bytes become the bit pattern of the double, which reaches denormals,
                // negative zero and NaNs with any payload. memcpy does this without breaking the
                // aliasing rules.
                uint64_t bits = 0;
                for (int i = 0; i < 8; ++i) bits = bits << 8 | Byte();
                double d;
                std::memcpy(&d, &bits, sizeof d);
                return d;
            }
        }
    }
    // A buffer size: mostly small, sometimes zero or negative.
    ViInt32 Size(ViInt32 max) {
        // Bytes 0 to 15 give -1 to -16, bytes 16 to 31 give 0, and the rest wrap into 0 to `max`:
        // with `max` 60, byte 200 gives 200 % 61 = 17. An exhausted input therefore gives -1, not
        // 0. As one byte is read, no size exceeds 255, even when `max` is 300.
        const uint8_t b = Byte();
        if (b < 16) return -static_cast<ViInt32>(b) - 1;
        if (b < 32) return 0;
        return static_cast<ViInt32>(b) % (max + 1);
    }
    std::string Text(size_t max) {
        const size_t n = Byte() % (max + 1);
        std::string s;
        for (size_t i = 0; i < n; ++i) {
            const char c = static_cast<char>(Byte());
            // A zero byte becomes a space, since the text is passed on through c_str() and would
            // otherwise end early.
            s += c == 0 ? ' ' : c;
        }
        return s;
    }
    std::string Selector() {
        static const char* const kNames[] = {"",       "Channel0", "Channel0-Channel3", "Channel2,Channel5", "Channel50",
                                             "LAN0",   "DIO0",     "DIO3-DIO5",         "LXI1",              "ALARM0",
                                             "bogus",  "[",        "Channel0:Channel1", "channel1",          "LXI0-LXI7",
                                             "LAN7"};
        const uint8_t b = Byte();
        // 240 is a multiple of the 16 names, so each is equally likely. The remaining 16 byte
        // values give free text of at most 12 characters.
        if (b < 240) return kNames[b % (sizeof kNames / sizeof kNames[0])];
        return Text(12);
    }
    // A copy of the next `n` bytes as a program of its own.
    std::vector<uint8_t> Take(size_t n) {
        // Clamps the request to what is left, so asking for 200 bytes with 30 remaining returns 30
        // and leaves this input exhausted.
        n = std::min(n, size_ - std::min(pos_, size_));
        std::vector<uint8_t> out(data_ + pos_, data_ + pos_ + n);
        pos_ += n;
        return out;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// ---- outputs with their sentinels ---------------------------------------------------

template <class T>
constexpr T SentinelOf() {
    // Picks by exact type, because ViInt16 and ViBoolean have the same width but differ in
    // signedness. Types not named here, such as ViInt32 and ViSession, share the 32-bit pattern.
    if constexpr (std::is_same_v<T, double>) return kRealSentinel;
    else if constexpr (std::is_same_v<T, ViInt16>) return kShortSentinel;
    else if constexpr (std::is_same_v<T, ViBoolean>) return kBoolSentinel;
    else if constexpr (std::is_same_v<T, char>) return kCharSentinel;
    else return static_cast<T>(kIntSentinel);
}

template <class T>
bool IsSentinel(T v) {
    // Doubles are compared bit by bit, so just the exact pattern counts as untouched; a NaN
    // written by the call counts as written.
    if constexpr (std::is_same_v<T, double>) return std::memcmp(&v, &kRealSentinel, sizeof v) == 0;
    else return v == SentinelOf<T>();
}

// A scalar output, or a null pointer.
template <class T>
struct Scalar {
    T value = SentinelOf<T>();
    bool null = false;
    // One byte value in 256 makes the pointer null, but an exhausted input reads 0 and so gives
    // null as well.
    explicit Scalar(Input& in) : null(in.Byte() == 0) {}
    T* Ptr() { return null ? nullptr : &value; }
    void Check(const char* function, ViStatus st) const {
        // A null scalar pointer is accepted with either outcome here. Callers that require a
        // failure for null must test that themselves, as the kvx_InitiateEx case does.
        if (st < 0 || null) return;
        if (IsSentinel(value)) Fault("success without writing a scalar output", function, st);
        if constexpr (std::is_same_v<T, ViBoolean>) {
            if (value != 0 && value != 1) Fault("a boolean output is neither 0 nor 1", function, st);
        }
    }
};

// An array output with its buffer size and actual-size pointer.
template <class T>
struct Array {
    std::vector<T> data;
    ViInt32 size;
    ViInt32 actual = kIntSentinel;
    bool nullData, nullActual;
    Array(Input& in, ViInt32 max) : size(in.Size(max)) {
        // The buffer has four elements more than the size told to the call. They keep their
        // sentinels unless the call writes past its limit, and they give a negative size a real
        // buffer to point at.
        data.assign(static_cast<size_t>(std::max<ViInt32>(size, 0)) + 4, SentinelOf<T>());
        const uint8_t b = in.Byte();
        // At most one of the two pointers is null for a given byte, so the call's test of each
        // pointer is exercised separately.
        nullData = b == 1;
        nullActual = b == 2;
    }
    T* Ptr() { return nullData ? nullptr : data.data(); }
    ViInt32* ActualPtr() { return nullActual ? nullptr : &actual; }
    void Check(const char* function, ViStatus st) const {
        if (nullActual || nullData) {
            // Unlike a null scalar, a null here must make the call fail, even when the size is 0.
            if (st >= 0) Fault("success with a null array or actual-size pointer", function, st);
            return;
        }
        if (st < 0) return;
        const ViInt32 room = std::max<ViInt32>(size, 0);
        // This test must come first: the loops below index `data` by `actual`, and a false count
        // would make them read outside the vector.
        if (actual < 0 || actual > room) Fault("actual size outside 0..buffer size", function, st);
        for (ViInt32 i = 0; i < actual; ++i)
            if (IsSentinel(data[static_cast<size_t>(i)])) Fault("success without writing an array element", function, st);
        // Covers the unused part of the buffer as well as the four extra elements. With size 5 and
        // actual 3 the vector has 9 elements, and elements 3 to 8 must still hold the sentinel.
        for (size_t i = static_cast<size_t>(actual); i < data.size(); ++i)
            if (!IsSentinel(data[i])) Fault("an element past the actual size was written", function, st);
        if constexpr (std::is_same_v<T, ViBoolean>) {
            // ViBoolean is unsigned, so one comparison excludes everything but 0 and 1.
            for (ViInt32 i = 0; i < actual; ++i)
                if (data[static_cast<size_t>(i)] > 1) Fault("a boolean element is neither 0 nor 1", function, st);
        }
    }
};

// An array the caller passes in: `size` as given (negative included), the
// buffer holding max(size, 0) elements, or null.
template <class T>
struct InArray {
    std::vector<T> data;
    ViInt32 size;
    bool null;
    InArray(Input& in, ViInt32 max, T (*element)(Input&)) : size(in.Size(max)) {
        for (ViInt32 i = 0; i < std::max<ViInt32>(size, 0); ++i) data.push_back(element(in));
        // The extra element keeps the vector from being empty, for which data() may return null. A
        // null pointer is thus passed only when `null` says so, also with a size of zero or less.
        data.push_back(T{});
        null = in.Byte() == 1;
    }
    T* Ptr() { return null ? nullptr : data.data(); }
};

// Mostly 0 to 52, so that many calls name plausible channels; one choice in eight takes any
// integer instead. Repeated numbers in a list are possible and intended for the call to handle.
ViInt32 ChannelNumber(Input& in) { return in.Pick(8) == 0 ? in.Int() : in.Pick(53); }
// Gives -1 to 4, so a negative value turns up among small ones.
ViInt32 SmallInt(Input& in) { return in.Pick(6) - 1; }
// Besides 0 and 1 this passes 0xFFFF, a value a C caller can put into a 16-bit boolean.
ViBoolean AnyBool(Input& in) { return static_cast<ViBoolean>(in.Pick(4) == 3 ? 0xFFFF : in.Pick(2)); }
ViReal64 AnyReal(Input& in) { return in.Real(); }
// Keeps the low 16 bits: 2147483647 becomes -1 and the smallest 32-bit integer becomes 0.
ViInt16 AnyShort(Input& in) { return static_cast<ViInt16>(in.Int()); }

// A text output: buffer of `size` characters (a null buffer only with size 0).
struct TextOut {
    std::vector<char> data;
    ViInt32 size;
    bool null;
    TextOut(Input& in, ViInt32 max) : size(in.Size(max)) {
        // The flag byte is read only when the size is zero or negative, so a positive size always
        // comes with a buffer.
        null = size <= 0 && in.Flag();
        // A negative size is passed on only together with a null pointer. With a real buffer it is
        // changed to 0, because a call that trusts the promise could write past the few elements
        // allocated below.
        if (size < 0 && !null) size = 0;  // a negative size promises room for any text
        data.assign(static_cast<size_t>(std::max<ViInt32>(size, 0)) + 4, kCharSentinel);
    }
    ViChar* Ptr() { return null ? nullptr : data.data(); }
    void Check(const char* function, ViStatus st) const {
        if (st < 0 || null || size <= 0) return;
        // The terminator must lie within the size told to the call; one found in the four spare
        // characters would not count.
        if (std::memchr(data.data(), 0, static_cast<size_t>(size)) == nullptr)
            Fault("success without a terminated text in the buffer", function, st);
        for (size_t i = static_cast<size_t>(size); i < data.size(); ++i)
            if (data[i] != kCharSentinel) Fault("a text was written past its buffer size", function, st);
    }
};

// A fixed 256-character text output of the classic functions.
struct Text256 {
    // Holds 256 characters for the call and four spare ones that reveal a write past the end.
    // These calls take no size argument, so 256 is the limit they must know by themselves.
    std::array<char, 260> data;
    Text256() { data.fill(kCharSentinel); }
    ViChar* Ptr() { return data.data(); }
    void Check(const char* function, ViStatus st) const {
        if (st < 0) return;
        if (std::memchr(data.data(), 0, 256) == nullptr) Fault("success without a terminated text", function, st);
        for (size_t i = 256; i < data.size(); ++i)
            if (data[i] != kCharSentinel) Fault("a text was written past 256 characters", function, st);
    }
};

// Every attribute identifier of the table, and a few that are not.
constexpr ViAttr kAttributes[] = {
    1050002, 1050003, 1050004, 1050005, 1050006, 1050007, 1050021, 1050302, 1050304, 1050305, 1050327, 1050401,
    1050510, 1050511, 1050512, 1050513, 1050514, 1050515, 1050516, 1050551, 1150001, 1150002, 1150003, 1150004,
    1150005, 1150006, 1150007, 1150008, 1150009, 1150010, 1150011, 1150012, 1150013, 1150014, 1150015, 1150016,
    1150017, 1150018, 1150019, 1150020, 1150021, 1150022, 1150023, 1150024, 1150025, 1150026, 1150027, 1150028,
    1150029, 1150030, 1150031, 1150032, 1150033, 1150034, 1150035, 1150036, 1150037, 1150038, 1150039, 1150040,
    1150041, 1150042, 1150043, 1150045, 1150046, 1150047, 1150048, 1150049, 1150050, 1150051, 1150052, 1150053,
    1150054, 1150055, 1150056, 1150057, 1150058, 1150059, 1950001, 1950002, 1950003, 1950004, 1950005, 1950006,
    1950007, 1950008, 1950009, 1950011, 1950012, 1950013, 1950014, 1950015, 1950016, 1950017, 1950018, 1950019,
    1950020, 1950021, 1950022, 1950023, 1950024, 1950025, 1950026, 1950027, 1950028, 1950029, 1950030, 1950031,
    1950032, 1950033, 1950034, 1950035, 1950036, 1950037, 0, 1150044, 1950010, 0xFFFFFFFF};

// ---- the program --------------------------------------------------------------------

struct Sessions {
    // Holds the last handle opened in each slot. It is kept after a close, so later calls can
    // still use the stale handle; `open` tells whether the session is live.
    ViSession slot[kSlots] = {};
    bool open[kSlots] = {};
};

// Interprets input bytes as calls. One instance runs on the main thread, and each extra thread has
// one with its own input and its own copy of the sessions. The main instance alone opens and
// closes sessions and checks error records.
class Program {
public:
    Program(Input& in, Sessions& sessions, bool mainThread) : in_(in), s_(sessions), main_(mainThread) {}

    // Runs until the input ends or `steps` calls were made.
    void Run(int steps, std::vector<std::thread>* threads) {
        for (int i = 0; i < steps && !in_.Done(); ++i) Step(threads);
    }

private:
    // The handle a call goes to: an open or closed slot, 0, or a made-up one.
    ViSession Handle() {
        // Bytes below 200 choose a slot, which holds 0 if nothing was opened there or a stale
        // handle if it was closed. Bytes 200 to 219 give 0, and the rest an integer of any kind.
        const uint8_t b = in_.Byte();
        if (b < 200) return s_.slot[b % kSlots];
        if (b < 220) return 0;
        return static_cast<ViSession>(in_.Int());
    }

    void Open(int k) {
        // Extra threads work on a copy of the slots, so a session opened there would be unknown to
        // the main thread and would not be closed at the end. A slot in use is skipped too, since
        // overwriting its handle would lose the session.
        if (!main_ || s_.open[k]) return;
        static const char* const kOptions[] = {"", "Cache=false", "RangeCheck=false, QueryInstrStatus=true",
                                               "Simulate=true", "Simulate=true, Cache=false", "DriverSetup=Model:QN-1"};
        const bool live = in_.Flag();
        // Read even when the session is simulated and the choice goes unused, so both kinds of
        // session consume the same bytes up to here.
        const char* options = kOptions[in_.Pick(6)];
        ViSession vi = 0;
        const char* resource = live ? kResource : "SimulatedKelvix";
        // One open in 16 names arbitrary text instead of the resource, which exercises the
        // handling of unknown resource names.
        const std::string given = in_.Pick(16) == 0 ? in_.Text(20) : std::string(resource);
        const ViStatus st = kvx_InitWithOptions(const_cast<ViRsrc>(given.c_str()), in_.Flag(), in_.Flag(),
                                                live ? options : "Simulate=true", &vi);
        if (st >= 0) {
            if (vi == 0) Fault("success without a session", "kvx_InitWithOptions", st);
            s_.slot[k] = vi;
            s_.open[k] = true;
        } else {
            // `vi` started as 0, so any other value after a failure means that the call handed out
            // a handle nobody would close.
            if (vi != 0) Fault("a failure left a session", "kvx_InitWithOptions", st);
            // A failed open has no session to hold the error, so it is looked up under handle 0.
            ExpectError(0, st, "kvx_InitWithOptions");
        }
    }

    void Close(int k) {
        if (!main_ || !s_.open[k]) return;
        const ViStatus st = kvx_close(s_.slot[k]);
        // The slot counts as closed even if the call failed, so the session is not closed a second
        // time at the end. The handle value stays for later use as a stale one.
        s_.open[k] = false;
        // The session's own record cannot be asked after the close, so the status is looked up
        // under handle 0.
        if (st < 0) ExpectError(0, st, "kvx_close");
    }

    bool IsOpen(ViSession vi) const {
        for (int k = 0; k < kSlots; ++k)
            if (s_.open[k] && s_.slot[k] == vi) return true;
        return false;
    }

    // Only the main thread with no other thread running can tell whose
    // record a failure went to.
    void ExpectError(ViSession vi, ViStatus st, const char* function) {
        // Extra threads stop at the first test. The main thread stops at the second one while
        // threads it started have not been joined, because their failures could replace the record
        // between the call and this check.
        if (!main_ || !alone_) return;
        ViStatus code = 0;
        char text[2048];
        // Filling the buffer first lets the last test tell a text that was written from one that
        // was not: without a written terminator, memchr finds none.
        std::memset(text, kCharSentinel, sizeof text);
        // A stale or made-up handle has no session, so the record of handle 0 must hold its
        // failure. A handle in an open slot is asked for its own record.
        const ViSession record = IsOpen(vi) ? vi : 0;
        if (kvx_GetError(record, &code, sizeof text, text) != VI_SUCCESS) Fault("kvx_GetError failed", function, st);
        if (code != st) {
            std::fprintf(stderr, "api_fuzz: session %u, record of %u: 0x%08X '%s'\n", static_cast<unsigned>(vi),
                         static_cast<unsigned>(record), static_cast<unsigned>(code), text);
            Fault("the error record holds another status", function, st);
        }
        if (text[0] == 0 || std::memchr(text, 0, sizeof text) == nullptr) Fault("a failure without a text", function, st);
    }

    // Must follow the call directly, before another kvx_ call can change the error record that it
    // reads. Successful calls, and warnings with positive status, are not looked up.
    void After(ViSession vi, ViStatus st, const char* function) {
        if (st < 0) ExpectError(vi, st, function);
    }

    void Step(std::vector<std::thread>* threads);
    void Attribute(ViSession vi);
    void Function(ViSession vi);

    Input& in_;
    Sessions& s_;
    bool main_;

public:
    // True while no thread started by this instance is still to be joined; Step clears it on
    // starting a thread and sets it again after the join.
    bool alone_ = true;
};

// Calls the function on `vi` and checks its error record. It declares `fn` and `st` in the
// surrounding scope, where the output checks use them, so each use needs a block of its own.
#define CALL(name, ...)                        \
    const char* fn = #name;                    \
    const ViStatus st = name(vi, __VA_ARGS__); \
    After(vi, st, fn)
// The form for functions that take nothing but the session; CALL with an empty argument list would
// leave a trailing comma.
#define CALL0(name)               \
    const char* fn = #name;       \
    const ViStatus st = name(vi); \
    After(vi, st, fn)

// Makes one typed attribute read or write. The type is chosen without regard to the identifier, so
// many calls ask for an attribute through the wrong type and must be refused with a proper error.
void Program::Attribute(ViSession vi) {
    // The table has fewer than 256 entries, so one byte can reach each of them.
    const ViAttr id = kAttributes[in_.Byte() % (sizeof kAttributes / sizeof kAttributes[0])];
    const std::string sel = in_.Selector();
    // A null selector is tried apart from the empty one, which is among the names Selector
    // returns. `sel` must outlive the call, as `rc` points into it.
    const ViConstString rc = in_.Pick(16) == 0 ? nullptr : sel.c_str();
    switch (in_.Pick(10)) {
        case 0: {
            Scalar<ViInt32> v(in_);
            CALL(kvx_GetAttributeViInt32, rc, id, v.Ptr());
            v.Check(fn, st);
            break;
        }
        case 1: {
            Scalar<double> v(in_);
            CALL(kvx_GetAttributeViReal64, rc, id, v.Ptr());
            v.Check(fn, st);
            break;
        }
        case 2: {
            Scalar<ViBoolean> v(in_);
            CALL(kvx_GetAttributeViBoolean, rc, id, v.Ptr());
            v.Check(fn, st);
            break;
        }
        case 3: {
            Scalar<ViSession> v(in_);
            CALL(kvx_GetAttributeViSession, rc, id, v.Ptr());
            // No identifier in the table may answer as a ViSession, so success is reported
            // whatever was written, and no output check is needed.
            if (st >= 0) Fault("a ViSession attribute answered", fn, st);
            break;
        }
        case 4: {
            // Text sizes come from one byte, so they reach 255 at most here, which includes
            // buffers too short for the value.
            TextOut t(in_, 300);
            CALL(kvx_GetAttributeViString, rc, id, t.size, t.Ptr());
            t.Check(fn, st);
            break;
        }
        case 5: {
            CALL(kvx_SetAttributeViInt32, rc, id, in_.Int());
            break;
        }
        case 6: {
            CALL(kvx_SetAttributeViReal64, rc, id, in_.Real());
            break;
        }
        case 7: {
            CALL(kvx_SetAttributeViBoolean, rc, id, AnyBool(in_));
            break;
        }
        case 8: {
            CALL(kvx_SetAttributeViSession, rc, id, static_cast<ViSession>(in_.Int()));
            if (st >= 0) Fault("a ViSession attribute was written", fn, st);
            break;
        }
        default: {
            const std::string value = in_.Text(40);
            // Half of the flag values pass null instead of the text. The text is read first either
            // way, so the bytes consumed do not depend on the choice.
            CALL(kvx_SetAttributeViString, rc, id, in_.Flag() ? value.c_str() : nullptr);
            break;
        }
    }
}

// Builds three pairs of number and enable arrays. Every array draws its own size and null choice,
// so the two arrays of a pair can differ in length, be negative in size or be missing.
ViStatus ConfigureSources(ViSession vi, Input& in, bool arm) {
    InArray<ViInt32> d1(in, 10, SmallInt), d2(in, 10, SmallInt), d3(in, 10, SmallInt);
    InArray<ViBoolean> e1(in, 10, AnyBool), e2(in, 10, AnyBool), e3(in, 10, AnyBool);
    // The arm and trigger functions share one signature, so a single argument list serves both.
    auto f = arm ? &kvx_ConfigureArmSources : &kvx_ConfigureTriggerSources;
    return f(vi, d1.size, d1.Ptr(), e1.size, e1.Ptr(), d2.size, d2.Ptr(), e2.size, e2.Ptr(), d3.size, d3.Ptr(),
             e3.size, e3.Ptr(), AnyBool(in), AnyBool(in));
}

// Makes one call, or one from a small group, chosen by a byte. Inputs and outputs are built before
// the call, so their bytes come first, and scalars written inside a call's argument list are read
// after them.
void Program::Function(ViSession vi) {
    switch (in_.Pick(48)) {
        case 0: {
            // Up to 60 numbers drawn mostly from 53 values, so long lists contain duplicates.
            InArray<ViInt32> c(in_, 60, ChannelNumber);
            CALL(kvx_ConfigureChannels, c.size, c.Ptr());
            break;
        }
        case 1: {
            InArray<ViInt32> c(in_, 60, ChannelNumber);
            CALL(kvx_ConfigureAppendScanList, c.size, c.Ptr());
            break;
        }
        case 2: {
            Array<ViInt32> r(in_, 60);
            CALL(kvx_QueryChannels, r.size, r.Ptr(), r.ActualPtr());
            r.Check(fn, st);
            break;
        }
        case 3: {
            InArray<ViInt32> c(in_, 8, ChannelNumber);
            // Ten functions share the channel list built above; the default branch is the tenth.
            switch (in_.Pick(10)) {
                case 0: {
                    CALL(kvx_ConfigureChannelsConversions, c.size, c.Ptr(), in_.Int());
                    break;
                }
                case 1: {
                    CALL(kvx_ConfigureChannelsFilterFrequencies, c.size, c.Ptr(), in_.Int());
                    break;
                }
                case 2: {
                    CALL(kvx_ConfigureChannelsUserCJCTemperatures, c.size, c.Ptr(), in_.Real());
                    break;
                }
                case 3: {
                    CALL(kvx_ConfigureChannelsUserCJCTemperaturesEnabled, c.size, c.Ptr(), AnyBool(in_));
                    break;
                }
                case 4: {
                    CALL(kvx_ConfigureChannelsSet0ManualLimitsEnabled, c.size, c.Ptr(), AnyBool(in_));
                    break;
                }
                case 5: {
                    CALL(kvx_ConfigureChannelsSet0Limits, c.size, c.Ptr(), in_.Real(), in_.Real());
                    break;
                }
                case 6: {
                    CALL(kvx_ConfigureChannelsSet1Limits, c.size, c.Ptr(), in_.Real(), in_.Real());
                    break;
                }
                case 7: {
                    CALL(kvx_ChannelsConfigureLinearCorrection, c.size, c.Ptr(), in_.Real(), in_.Real());
                    break;
                }
                case 8: {
                    CALL(kvx_ChannelsConfigureRange, c.size, c.Ptr(), in_.Real());
                    break;
                }
                default: {
                    CALL(kvx_ConfigureOTDEnabled, c.size, c.Ptr(), AnyBool(in_));
                    break;
                }
            }
            break;
        }
        case 4: {
            InArray<double> f(in_, 16, AnyReal), i(in_, 16, AnyReal);
            CALL(kvx_ConfigureUserConversionPolynomials, in_.Int(), f.size, f.Ptr(), i.size, i.Ptr());
            break;
        }
        case 5: {
            // Both arrays must be valid for success: a null pointer in either one makes its Check
            // demand a failure, even if the other is well formed.
            Array<double> f(in_, 16), i(in_, 16);
            CALL(kvx_QueryUserConversionCoefficients, in_.Int(), f.size, f.Ptr(), f.ActualPtr(), i.size, i.Ptr(),
                 i.ActualPtr());
            f.Check(fn, st);
            i.Check(fn, st);
            break;
        }
        case 6: {
            Array<ViBoolean> a(in_, 60), b(in_, 60), c(in_, 60), d(in_, 60);
            CALL(kvx_QueryChannelsAccumulatedLimitStatus, a.size, a.Ptr(), a.ActualPtr(), b.size, b.Ptr(),
                 b.ActualPtr(), c.size, c.Ptr(), c.ActualPtr(), d.size, d.Ptr(), d.ActualPtr());
            // Each array has its own size, so a call that mixes up two sizes writes past one
            // buffer or reports a count above its room.
            for (auto* x : {&a, &b, &c, &d}) x->Check(fn, st);
            break;
        }
        case 7: {
            CALL0(kvx_MeasurementInitiate);
            break;
        }
        case 8: {
            CALL0(kvx_MeasurementAbort);
            break;
        }
        case 9: {
            CALL0(kvx_MeasurementClear);
            break;
        }
        case 10: {
            CALL0(kvx_SoftwareArm);
            break;
        }
        case 11: {
            CALL0(kvx_SoftwareTrigger);
            break;
        }
        case 12: {
            // The third argument runs from -1 to 2, so it includes a negative value.
            CALL(kvx_ConfigureFIFOConfiguration, AnyBool(in_), AnyBool(in_), in_.Pick(4) - 1, AnyBool(in_));
            break;
        }
        case 13: {
            // The third output is the integer, so `c` is declared apart from the booleans; the
            // input bytes therefore go to a, b, d and then c.
            Scalar<ViBoolean> a(in_), b(in_), d(in_);
            Scalar<ViInt32> c(in_);
            CALL(kvx_QueryFIFOConfiguration, a.Ptr(), b.Ptr(), c.Ptr(), d.Ptr());
            a.Check(fn, st);
            b.Check(fn, st);
            c.Check(fn, st);
            d.Check(fn, st);
            break;
        }
        case 14: {
            // Requested scans: mostly a few, now and then any number up to
            // 131072. A fetch holds room for every scan asked for (up to
            // 16 GB for the largest counts), which is the caller's to
            // decide and not a fault to report here.
            ViInt32 requested = in_.Pick(8) == 0 ? in_.Int() : in_.Pick(6);
            // Limits large counts only: 2147483647 becomes 114688. Negative counts are left as
            // they are, so the call still meets them.
            if (requested > 131072) requested %= 131073;
            // The wait is mostly 0 to 2, but one choice in eight takes any integer, negative
            // values included.
            const ViInt32 maxTime = in_.Pick(8) == 0 ? in_.Int() : in_.Pick(3);
            Array<double> sec(in_, 8), frac(in_, 8), samples(in_, 200);
            Scalar<ViInt32> actual(in_), val(in_);
            // The three fetch functions differ in argument order and share one set of outputs, so
            // name and status are kept in variables instead of using CALL. Note that kvx_Fetch
            // takes the time near the end, the other two directly after the session.
            const char* fn = "kvx_FetchEx";
            ViStatus st;
            switch (in_.Pick(3)) {
                case 0:
                    fn = "kvx_Fetch";
                    st = kvx_Fetch(vi, requested, sec.size, sec.Ptr(), sec.ActualPtr(), frac.size, frac.Ptr(),
                                   frac.ActualPtr(), samples.size, samples.Ptr(), samples.ActualPtr(), actual.Ptr(),
                                   maxTime, val.Ptr());
                    break;
                case 1:
                    st = kvx_FetchEx(vi, maxTime, requested, sec.size, sec.Ptr(), sec.ActualPtr(), frac.size,
                                     frac.Ptr(), frac.ActualPtr(), samples.size, samples.Ptr(), samples.ActualPtr(),
                                     actual.Ptr(), val.Ptr());
                    break;
                default:
                    fn = "kvx_FetchOTDEx";
                    st = kvx_FetchOTDEx(vi, maxTime, requested, sec.size, sec.Ptr(), sec.ActualPtr(), frac.size,
                                        frac.Ptr(), frac.ActualPtr(), samples.size, samples.Ptr(),
                                        samples.ActualPtr(), actual.Ptr(), val.Ptr());
                    break;
            }
            // The error record is examined once, after whichever variant ran, and before the
            // outputs are checked.
            After(vi, st, fn);
            // Samples may legitimately hold what a reading is; the counts may not lie.
            sec.Check(fn, st);
            frac.Check(fn, st);
            samples.Check(fn, st);
            actual.Check(fn, st);
            val.Check(fn, st);
            break;
        }
        case 15: {
            const ViStatus st = ConfigureSources(vi, in_, in_.Flag());
            After(vi, st, "kvx_Configure...Sources");
            break;
        }
        case 16: {
            Array<ViInt32> d1(in_, 10), d2(in_, 10), d3(in_, 10);
            Array<ViBoolean> e1(in_, 10), e2(in_, 10), e3(in_, 10);
            Scalar<ViBoolean> timer(in_), immediate(in_);
            // Arm and trigger queries share a signature, as the configure functions do. The
            // outputs are already drawn, so the choice does not shift their bytes.
            auto f = in_.Flag() ? &kvx_QueryArmSources : &kvx_QueryTriggerSources;
            const char* fn = "kvx_Query...Sources";
            const ViStatus st = f(vi, d1.size, d1.Ptr(), d1.ActualPtr(), e1.size, e1.Ptr(), e1.ActualPtr(), d2.size,
                                  d2.Ptr(), d2.ActualPtr(), e2.size, e2.Ptr(), e2.ActualPtr(), d3.size, d3.Ptr(),
                                  d3.ActualPtr(), e3.size, e3.Ptr(), e3.ActualPtr(), timer.Ptr(), immediate.Ptr());
            After(vi, st, fn);
            // Two loops are needed because a braced list in a range-for must hold pointers of one
            // type.
            for (auto* a : {&d1, &d2, &d3}) a->Check(fn, st);
            for (auto* a : {&e1, &e2, &e3}) a->Check(fn, st);
            timer.Check(fn, st);
            immediate.Check(fn, st);
            break;
        }
        case 17: {
            CALL0(kvx_TriggerSourcesDisableAll);
            break;
        }
        case 18: {
            // The same selector texts serve as source, alarm and event names, so names of one kind
            // are also offered to functions that expect another.
            const std::string name = in_.Selector();
            switch (in_.Pick(8)) {
                case 0: {
                    CALL(kvx_IviLxiSync_ConfigureArmSource, name.c_str(), AnyBool(in_), in_.Int());
                    break;
                }
                case 1: {
                    CALL(kvx_IviLxiSync_ConfigureTriggerSource, name.c_str(), in_.Real(), in_.Int());
                    break;
                }
                case 2: {
                    CALL(kvx_IviLxiSync_ConfigureArmAlarm, name.c_str(), AnyBool(in_), in_.Real(), in_.Real(),
                         in_.Real(), in_.Int());
                    break;
                }
                case 3: {
                    CALL(kvx_IviLxiSync_ConfigureTriggerAlarm, name.c_str(), in_.Real(), in_.Real(), in_.Real(),
                         in_.Int());
                    break;
                }
                case 4: {
                    const std::string a = in_.Text(8), b = in_.Text(8);
                    CALL(kvx_IviLxiSync_ConfigureEvent, name.c_str(), in_.Int(), a.c_str(), b.c_str(), in_.Int());
                    break;
                }
                case 5: {
                    // Passes null half of the time; in the configure cases above the name is
                    // always a real string.
                    CALL(kvx_IviLxiSync_AddArmSource, in_.Flag() ? name.c_str() : nullptr);
                    break;
                }
                case 6: {
                    CALL(kvx_IviLxiSync_RemoveTriggerSource, in_.Flag() ? name.c_str() : nullptr);
                    break;
                }
                default: {
                    CALL(kvx_IviLxiSync_AddEvent, name.c_str());
                    break;
                }
            }
            break;
        }
        case 19: {
            switch (in_.Pick(6)) {
                // Groups calls without arguments under one number, so that together they take no
                // larger share of the program than a single call.
                case 0: {
                    CALL0(kvx_IviLxiSync_DisableAllArmSources);
                    break;
                }
                case 1: {
                    CALL0(kvx_IviLxiSync_DisableAllArmAlarms);
                    break;
                }
                case 2: {
                    CALL0(kvx_IviLxiSync_DisableAllEvents);
                    break;
                }
                case 3: {
                    CALL0(kvx_IviLxiSync_RemoveAllCustomEvents);
                    break;
                }
                case 4: {
                    CALL0(kvx_IviLxiSync_ClearEventLog);
                    break;
                }
                default: {
                    CALL0(kvx_IviLxiSync_RemoveAllTriggerAlarms);
                    break;
                }
            }
            break;
        }
        case 20: {
            TextOut t(in_, 100);
            CALL(kvx_IviLxiSync_GetNextEventLogEntry, t.size, t.Ptr());
            t.Check(fn, st);
            break;
        }
        case 21: {
            Scalar<double> a(in_), b(in_);
            CALL(kvx_IviLxiSync_GetSystemTime, a.Ptr(), b.Ptr());
            a.Check(fn, st);
            b.Check(fn, st);
            break;
        }
        case 22: {
            CALL(kvx_InitiateSelfCalibration, AnyBool(in_));
            break;
        }
        case 23: {
            Scalar<ViBoolean> force(in_);
            // This argument goes in as well as out, so the sentinel is replaced by a real input
            // value. For the same reason `force` is not given to Check afterwards: an untouched
            // value would be indistinguishable from an answer.
            force.value = AnyBool(in_);
            Scalar<ViInt32> up(in_);
            CALL(kvx_InitiateEx, force.Ptr(), up.Ptr());
            // Scalar::Check lets a null pointer pass, so the rule that both pointers are required
            // is tested here.
            if (force.null || up.null) {
                if (st >= 0) Fault("success with a null output", fn, st);
            }
            up.Check(fn, st);
            break;
        }
        case 24: {
            Scalar<ViInt32> r(in_);
            CALL(kvx_QuerySelfCalibrationStatus, r.Ptr());
            r.Check(fn, st);
            break;
        }
        case 25: {
            switch (in_.Pick(4)) {
                case 0: {
                    CALL0(kvx_ClearCurrentSelfCalibrationData);
                    break;
                }
                case 1: {
                    CALL0(kvx_ClearStoredSelfCalibrationData);
                    break;
                }
                case 2: {
                    CALL0(kvx_LoadStoredSelfCalibrationData);
                    break;
                }
                default: {
                    CALL0(kvx_StoreCurrentSelfCalibrationData);
                    break;
                }
            }
            break;
        }
        case 26: {
            TextOut t(in_, 255);
            // The first number runs from -1 to 3 and the second is any integer, so both negative
            // and very large selections occur.
            CALL(kvx_QueryCalibtationFile, in_.Pick(5) - 1, in_.Int(), t.size, t.Ptr());
            t.Check(fn, st);
            break;
        }
        case 27: {
            Array<ViInt32> c(in_, 60);
            CALL(kvx_QueryFailedChannels, in_.Int(), c.size, c.Ptr(), c.ActualPtr());
            c.Check(fn, st);
            break;
        }
        case 28: {
            Array<ViInt32> c(in_, 60);
            CALL(kvx_QueryKnownBadChannels, c.size, c.Ptr(), c.ActualPtr());
            c.Check(fn, st);
            break;
        }
        case 29: {
            InArray<ViInt32> c(in_, 8, ChannelNumber);
            // Both directions take the same kind of list, so channels can be marked by one step
            // and unmarked, or unmarked without having been marked, by another.
            if (in_.Flag()) {
                CALL(kvx_MarkChannelsKnownBad, c.size, c.Ptr());
            } else {
                CALL(kvx_UnMarkChannelsKnownBad, c.size, c.Ptr());
            }
            break;
        }
        case 30: {
            if (in_.Flag()) {
                CALL(kvx_TriggerBusPulse, in_.Int());
            } else {
                CALL(kvx_DigitalIOPulse, in_.Int());
            }
            break;
        }
        case 31: {
            Scalar<ViInt32> a(in_), b(in_);
            CALL(kvx_GetLanEventSourceState, a.Ptr(), b.Ptr());
            a.Check(fn, st);
            b.Check(fn, st);
            break;
        }
        case 32: {
            InArray<ViInt16> m(in_, 60, AnyShort);
            // Usually 0 to 9, and in one case of eight any integer. The array size is independent
            // of it.
            CALL(kvx_DigitalIOConfigureChannelLimitEvent, in_.Pick(8) == 0 ? in_.Int() : in_.Pick(10), m.size,
                 m.Ptr());
            break;
        }
        case 33: {
            Array<ViInt16> m(in_, 60);
            CALL(kvx_DigitalIOQueryChannelLimitEvent, in_.Pick(8) == 0 ? in_.Int() : in_.Pick(10), m.size, m.Ptr(),
                 m.ActualPtr());
            m.Check(fn, st);
            break;
        }
        case 34: {
            switch (in_.Pick(5)) {
                case 0: {
                    CALL0(kvx_SystemResetTriggerArm);
                    break;
                }
                case 1: {
                    CALL0(kvx_SystemLock);
                    break;
                }
                case 2: {
                    CALL0(kvx_SystemUnlock);
                    break;
                }
                case 3: {
                    CALL0(kvx_SystemBreakLock);
                    break;
                }
                default: {
                    CALL0(kvx_InitiateSelfTest);
                    break;
                }
            }
            break;
        }
        case 35: {
            Scalar<ViBoolean> a(in_), b(in_);
            CALL(kvx_SystemCheckLock, a.Ptr(), b.Ptr());
            a.Check(fn, st);
            b.Check(fn, st);
            break;
        }
        case 36: {
            Scalar<ViBoolean> a(in_);
            Scalar<ViInt32> b(in_);
            CALL(kvx_GetSelfTestStatus, a.Ptr(), b.Ptr());
            a.Check(fn, st);
            b.Check(fn, st);
            break;
        }
        case 37: {
            Scalar<ViInt32> r(in_);
            // The text buffer holds at most 100 characters, so a longer result has to be cut and
            // still be terminated.
            TextOut t(in_, 100);
            CALL(kvx_GetSelfTestResult, r.Ptr(), t.size, t.Ptr());
            r.Check(fn, st);
            t.Check(fn, st);
            break;
        }
        case 38: {
            Scalar<ViInt32> code(in_);
            // No size is passed with this buffer, so Check holds the function to the fixed limit
            // of 256 characters, terminator included.
            Text256 t;
            CALL(kvx_error_query, code.Ptr(), t.Ptr());
            code.Check(fn, st);
            t.Check(fn, st);
            break;
        }
        case 39: {
            Scalar<ViInt16> r(in_);
            Text256 t;
            CALL(kvx_self_test, r.Ptr(), t.Ptr());
            r.Check(fn, st);
            t.Check(fn, st);
            break;
        }
        case 40: {
            Text256 a, b;
            CALL(kvx_revision_query, a.Ptr(), b.Ptr());
            a.Check(fn, st);
            b.Check(fn, st);
            break;
        }
        case 41: {
            switch (in_.Pick(6)) {
                case 0: {
                    CALL0(kvx_reset);
                    break;
                }
                case 1: {
                    CALL0(kvx_Disable);
                    break;
                }
                case 2: {
                    CALL0(kvx_ResetWithDefaults);
                    break;
                }
                case 3: {
                    CALL0(kvx_InvalidateAllAttributes);
                    break;
                }
                case 4: {
                    CALL0(kvx_ResetInterchangeCheck);
                    break;
                }
                default: {
                    CALL0(kvx_ClearInterchangeWarnings);
                    break;
                }
            }
            break;
        }
        case 42: {
            TextOut t(in_, 100);
            if (in_.Flag()) {
                CALL(kvx_GetNextInterchangeWarning, t.size, t.Ptr());
                t.Check(fn, st);
            } else {
                CALL(kvx_GetNextCoercionRecord, t.size, t.Ptr());
                t.Check(fn, st);
            }
            break;
        }
        case 43: {
            Text256 t;
            // Any integer is a valid question here, known status or not; a successful answer must
            // still be a terminated text within 256 characters. The returned status is not
            // compared with the error record.
            const ViStatus code = in_.Int();
            const ViStatus st = kvx_error_message(vi, code, t.Ptr());
            t.Check("kvx_error_message", st);
            break;
        }
        case 44: {
            ViBoolean has = kBoolSentinel;
            // The state pointer is optional in this test: success is accepted with null, and what
            // the call writes to `has` is not examined.
            ViBoolean* p = in_.Flag() ? &has : nullptr;
            const bool lock = in_.Flag();
            const ViStatus st = lock ? kvx_LockSession(vi, p) : kvx_UnlockSession(vi, p);
            After(vi, st, lock ? "kvx_LockSession" : "kvx_UnlockSession");
            // A lock taken must be given back, or a later close would wait for it.
            if (lock && st >= 0) kvx_UnlockSession(vi, nullptr);
            break;
        }
        case 45: {
            // Checked by hand, because the code pointer is always given and the error record is
            // the very thing being read. After is left out for that reason: it would read the
            // record again through the same function.
            ViStatus code = kIntSentinel;
            TextOut t(in_, 300);
            const ViStatus st = kvx_GetError(vi, &code, t.size, t.Ptr());
            if (st >= 0 && code == kIntSentinel) Fault("success without writing the code", "kvx_GetError", st);
            t.Check("kvx_GetError", st);
            break;
        }
        case 46: {
            const ViStatus st = kvx_ClearError(vi);
            After(vi, st, "kvx_ClearError");
            break;
        }
        default: {
            // The temporary string lives until the end of the full expression, which is the call
            // itself, so the pointer stays valid for as long as the call runs.
            CALL(kvx_IviLxiSync_RemoveEvent, in_.Selector().c_str());
            break;
        }
    }
}

#undef CALL
#undef CALL0

// Takes the bytes and the sessions by value, so the thread shares no test data with the main one.
// Handles in its copy go stale when the main thread closes them, which gives calls on sessions
// that are closing or closed.
void RunThread(std::vector<uint8_t> program, Sessions sessions) {
    Input in(program.data(), program.size());
    // With `false`, opens and closes do nothing and error records are not checked.
    Program p(in, sessions, false);
    // Passing no thread list keeps this thread from starting others; in Step, the bytes that would
    // start or join threads then make attribute calls.
    p.Run(64, nullptr);
}

void Program::Step(std::vector<std::thread>* threads) {
    const uint8_t op = in_.Byte();
    // One byte decides the step: 0 to 15 open, 16 to 23 close, 24 to 27 start a thread, 28 and 29
    // join, up to 109 use an attribute, and the rest call a function. The thread branches also
    // have conditions, and a byte that fails them falls through. With two threads running, byte 25
    // therefore joins both; with none running, byte 28 makes an attribute call.
    if (op < 16) {
        Open(op % kSlots);
    } else if (op < 24) {
        Close(op % kSlots);
    } else if (op < 28 && threads != nullptr && threads->size() < 2) {
        // Another thread runs the next bytes on the sessions as they are now.
        std::vector<uint8_t> program = in_.Take(in_.Byte());
        // std::thread copies `s_` before its constructor returns, so the main thread may change
        // its slots at once. The bytes taken are gone from this input, and the main program goes
        // on after them.
        threads->emplace_back(RunThread, std::move(program), s_);
        alone_ = false;
    } else if (op < 30 && threads != nullptr && !threads->empty()) {
        for (std::thread& t : *threads) t.join();
        threads->clear();
        // Set only after every thread has been joined, so from here on a failure must again be
        // found in the error record.
        alone_ = true;
    } else if (op < 110) {
        Attribute(Handle());
    } else {
        Function(Handle());
    }
}

// A registry of our own, so that no configuration store renames the resources.
void UsePrivateRegistry() {
    // The static initialiser runs once per process, so later inputs reuse the same private
    // registry file.
    static const bool done = [] {
        static std::string file;
        // mkdtemp replaces the six X characters in place, so this must be a writable array, not a
        // string literal.
        char tmpl[] = "/tmp/kvx-api-fuzz-XXXXXX";
        if (const char* dir = mkdtemp(tmpl)) file = std::string(dir) + "/registry";
        KvxSetRegistryFile(file.c_str());
        // Registered after `file` was constructed, so the handler runs before that string is
        // destroyed. The handler cannot capture anything, since atexit takes a plain function
        // pointer; `file` is usable in it because it is static.
        std::atexit([] {
            KvxSetRegistryFile(nullptr);
            // The error_code overload reports a failed removal without throwing, which at exit
            // would end the process.
            std::error_code ec;
            std::filesystem::remove_all(std::filesystem::path(file).parent_path(), ec);
        });
        return true;
    }();
    (void)done;
}

}  // namespace

// The entry point libFuzzer calls for each input. Every input sets up its instrument, runs its
// program, joins, closes and resets, so that one input does not depend on those before it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    UsePrivateRegistry();
    // Longer inputs are skipped before anything is set up, so this return needs no cleanup.
    if (size > 4096) return 0;
    // A QN-1 (every feature) under the virtual clock: nothing waits for real time.
    kvxhw_emu_set(kResource, "model", "QN-1");
    kvxhw_emu_set(kResource, "clock", "virtual");
    // Clears the record of handle 0, where failures without a session are looked up, so the
    // program starts without an old error.
    kvx_ClearError(VI_NULL);

    Input in(data, size);
    Sessions sessions;
    std::vector<std::thread> threads;
    Program program(in, sessions, true);
    // At most 256 steps for the main program and 64 for each extra thread, which bounds the time
    // one input can take.
    program.Run(256, &threads);
    // Threads the program did not join are joined here. This must come before the sessions close,
    // and before `threads` is destroyed, as destroying a joinable std::thread terminates the
    // process.
    for (std::thread& t : threads) t.join();
    // Slots already closed are skipped; their handles are stale, and closing them again is left to
    // the program's other calls.
    for (int k = 0; k < kSlots; ++k)
        if (sessions.open[k]) kvx_close(sessions.slot[k]);
    kvx_ClearError(VI_NULL);
    // Comes after the closes, so no session opened here is still using the emulated instrument.
    // Its model and clock are therefore set again for the next input.
    kvxhw_emu_reset();
    return 0;
}
