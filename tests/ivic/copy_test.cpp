// The conversions of the C boundary: bounded text and array copies, arrays
// made from C buffers, the status conversion table and the status texts.
#include <kvxcom/comptr.hpp>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ivic/copy.h"
#include "ivic/status.h"
#include "support/c_session.h"
#include "support/message_codes.h"

// Checks how values cross between COM and C: texts and arrays are copied into buffers of many
// sizes, C arrays are turned into safe arrays and back, and COM statuses become C statuses with a
// text in an error record. Most checks are tables of cases run in a loop, with buffers and
// counters preset to values that no correct result contains. The status tests depend on the error
// information that COM keeps per thread, so they publish or clear it before converting. The
// function declared here is compiled as C and lets the last test call the driver through the
// public header from a C program.
extern "C" int kvx_c_client_error_message(ViStatus code, ViChar* text);

namespace kvx::test {
namespace {

using com::BStr;
using com::SafeArrayHolder;
using ivic::CopyArray;
using ivic::CopyBstr;
using ivic::kUnmappedStatus;
using ivic::MakeArray;

// Error codes such as 0xBFFA0005 exceed the positive range of the signed status type, so a braced
// initializer would reject them as narrowing without this cast.
constexpr ViStatus St(std::uint32_t bits) { return static_cast<ViStatus>(bits); }

TEST(BoundedTextCopyTest, CopiesWhatFitsAndReportsTheSizeNeeded) {
    const BStr ten = BStr::FromUtf8("0123456789");
    const struct {
        BSTR text;
        // A negative size means no limit: with -1 the whole text is written and the result is 0.
        // With size 0 nothing is written, not even a terminator.
        ViInt32 size;
        bool nullBuffer;
        // 0 when the text fits, otherwise the size needed with the terminator. The ten characters
        // need 11, so size 10 gives 11 and writes nine characters and a terminator. A null text
        // counts as empty and needs 1.
        ViStatus result;
        const char* written;  // null: the buffer is untouched
    } cases[] = {
        {ten.Get(), 10, false, 11, "012345678"},
        {ten.Get(), 11, false, 0, "0123456789"},
        {ten.Get(), 0, false, 11, nullptr},
        {ten.Get(), 1, false, 11, ""},
        {ten.Get(), -1, false, 0, "0123456789"},
        {ten.Get(), 256, true, 11, nullptr},
        {nullptr, 5, false, 0, ""},
        {nullptr, -1, false, 0, ""},
        {nullptr, 0, false, 1, nullptr},
        {nullptr, 5, true, 1, nullptr},
    };
    for (const auto& c : cases) {
        char buffer[32];
        std::memset(buffer, '#', sizeof buffer);
        SCOPED_TRACE(::testing::Message() << (c.text ? "text" : "null") << " into " << c.size);
        EXPECT_EQ(CopyBstr(c.text, c.size, c.nullBuffer ? nullptr : buffer), c.result);
        if (c.written != nullptr) {
            EXPECT_STREQ(buffer, c.written);
            // The index just after the terminator. For size 10 the text fills 0 to 8, the
            // terminator is at 9, and element 10 must still hold the filler.
            EXPECT_EQ(buffer[std::strlen(c.written) + 1], '#') << "nothing written past the terminator";
        } else {
            EXPECT_EQ(buffer[0], '#');
        }
    }
}

TEST(BoundedTextCopyTest, TextsAreNarrowedToUtf8) {
    const BStr text = BStr::FromUtf16(u"\u00b0C");
    char buffer[8];
    EXPECT_EQ(CopyBstr(text.Get(), sizeof buffer, buffer), VI_SUCCESS);
    // The literal is split because a hex escape takes every hex digit that follows it, and C is
    // one.
    EXPECT_STREQ(buffer, "\xc2\xb0" "C");
}

SafeArrayHolder LongArray(std::vector<LONG> values) {
    return SafeArrayHolder(MakeArray<ViInt32>(static_cast<ViInt32>(values.size()), values.data()));
}

TEST(BoundedArrayCopyTest, CopiesAtMostTheBufferSize) {
    const SafeArrayHolder five = LongArray({1, 2, 3, 4, 5});
    // The number copied is the smaller of the buffer size and the array length. Unlike the text
    // copy, a size of -1 copies nothing here.
    const struct {
        ViInt32 bufferSize;
        ViInt32 copied;
    } cases[] = {{2, 2}, {5, 5}, {8, 5}, {0, 0}, {-1, 0}};
    for (const auto& c : cases) {
        ViInt32 buffer[8] = {0, 0, 0, 0, 0, 0, 0, 0};
        ViInt32 actual = -7;
        EXPECT_EQ(CopyArray(five.Get(), c.bufferSize, buffer, &actual), VI_SUCCESS) << c.bufferSize;
        EXPECT_EQ(actual, c.copied);
        // The array holds 1 to 5, so element i must be i + 1; elements past the copied count must
        // keep their zero.
        for (ViInt32 i = 0; i < 8; ++i) EXPECT_EQ(buffer[i], i < c.copied ? i + 1 : 0) << c.bufferSize;
    }
}

TEST(BoundedArrayCopyTest, FailuresLeaveTheActualSizeAtZero) {
    const SafeArrayHolder five = LongArray({1, 2, 3, 4, 5});
    SafeArrayHolder doubles(SafeArrayCreateVector(VT_R8, 0, 3));
    ViInt32 buffer[8];
    ViInt32 actual = -7;
    // The element type is named because it cannot be deduced from a null buffer.
    EXPECT_EQ(CopyArray<ViInt32>(five.Get(), 8, nullptr, &actual), kUnmappedStatus);
    EXPECT_EQ(actual, 0);
    // Reset before each call, so that the zero checked afterwards comes from that call and not
    // from the one before.
    actual = -7;
    EXPECT_EQ(CopyArray(doubles.Get(), 8, buffer, &actual), kUnmappedStatus) << "element type differs";
    EXPECT_EQ(actual, 0);
    actual = -7;
    EXPECT_EQ(CopyArray<ViInt32>(nullptr, 8, buffer, &actual), VI_SUCCESS) << "no array: nothing to copy";
    EXPECT_EQ(actual, 0);
}

TEST(BoundedArrayCopyTest, AnArrayNotStartingAtZeroIsReadOnlyWithinItself) {
    SAFEARRAYBOUND bound{3, 2};  // elements 2..4
    SafeArrayHolder shifted(SafeArrayCreate(VT_I4, 1, &bound));
    ViInt32 buffer[8] = {};
    ViInt32 actual = 0;
    // The copy has to start at the array's own lower bound, 2, and stop after its 3 elements
    // although the buffer has room for 8.
    EXPECT_EQ(CopyArray(shifted.Get(), 8, buffer, &actual), VI_SUCCESS);
    EXPECT_EQ(actual, 3);
}

TEST(ArrayConversionTest, BooleansBecomeOneAndZeroAndTrueAndFalse) {
    // Any nonzero input counts as true: 7 is stored as VARIANT_TRUE, which is -1, and comes back
    // as VI_TRUE.
    const ViBoolean in[] = {VI_TRUE, VI_FALSE, 7};
    SafeArrayHolder a(MakeArray<ViBoolean>(3, in));
    ASSERT_TRUE(a);
    LONG lower = -1;
    EXPECT_EQ(SafeArrayGetLBound(a.Get(), 1, &lower), S_OK);
    EXPECT_EQ(lower, 0);
    VARIANT_BOOL* data = nullptr;
    ASSERT_EQ(SafeArrayAccessData(a.Get(), reinterpret_cast<void**>(&data)), S_OK);
    EXPECT_EQ(data[0], VARIANT_TRUE);
    EXPECT_EQ(data[1], VARIANT_FALSE);
    EXPECT_EQ(data[2], VARIANT_TRUE);
    // Access locks the array, and a locked array cannot be destroyed, so this must come before the
    // holder releases it.
    SafeArrayUnaccessData(a.Get());
    ViBoolean out[3] = {9, 9, 9};
    ViInt32 actual = 0;
    EXPECT_EQ(CopyArray(a.Get(), 3, out, &actual), VI_SUCCESS);
    EXPECT_EQ(out[0], VI_TRUE);
    EXPECT_EQ(out[1], VI_FALSE);
    EXPECT_EQ(out[2], VI_TRUE);
}

TEST(StatusConversionTest, MapsTheDriverCodesAndNothingElse) {
    const struct {
        // Both ends are inclusive, and the status moves in step with the HRESULT: 0x8004704A is
        // one past the start of its range and must give 0xBFFA004A.
        std::uint32_t firstHr, lastHr, firstStatus;
    } ranges[] = {
        {0x00000000, 0x00000000, 0x00000000}, {0x80047000, 0x80047004, 0xBFFA0000}, {0x8004700B, 0x8004700B, 0xBFFA000B},
        {0x80047010, 0x80047013, 0xBFFA0010}, {0x8004701D, 0x8004701D, 0xBFFA001D}, {0x80047020, 0x80047020, 0xBFFA0020},
        {0x80047023, 0x80047023, 0xBFFA0023}, {0x80047044, 0x80047044, 0xBFFA0044}, {0x80047049, 0x8004704C, 0xBFFA0049},
        {0x80047056, 0x80047059, 0xBFFA0056}, {0x8004705B, 0x80047067, 0xBFFA005B}, {0x80043001, 0x80043009, 0xBFFA2001},
        {0x80043010, 0x80043010, 0xBFFA2010}, {0x80044214, 0x80044216, 0xBFFA4214}, {0x80044218, 0x80044218, 0xBFFA4218},
        {0x80044001, 0x80044003, 0xBFFA4001}, {0x00047065, 0x00047069, 0x3FFA0065},
    };
    for (const auto& r : ranges)
        for (std::uint32_t hr = r.firstHr; hr <= r.lastHr; ++hr)
            EXPECT_EQ(ivic::StatusOfHresult(static_cast<HRESULT>(hr)), St(r.firstStatus + (hr - r.firstHr))) << std::hex
                                                                                                             << hr;
    // Mostly values right beside a mapped range or in a gap, such as 0x80047005 after 0x80047004
    // and 0x80044217 between 0x80044216 and 0x80044218, plus general COM failures.
    for (std::uint32_t hr : {0x00000001u, 0x80004005u, 0x80047005u, 0x80047068u, 0x00047064u, 0x80044217u,
                             0x8007000Eu, 0x80043011u})
        EXPECT_EQ(ivic::StatusOfHresult(static_cast<HRESULT>(hr)), kUnmappedStatus) << std::hex << hr;
}

// Sets the calling thread's COM error information, as a failing COM member does before it returns.
// An assertion that fails here leaves only this helper, not the test that called it.
void PublishErrorInfo(const char16_t* description) {
    com::ComPtr<ICreateErrorInfo> create;
    ASSERT_EQ(CreateErrorInfo(create.GetAddressOf()), S_OK);
    create->SetDescription(const_cast<LPOLESTR>(description));
    com::ComPtr<IErrorInfo> info;
    ASSERT_EQ(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(info.GetAddressOf())), S_OK);
    ASSERT_EQ(SetErrorInfo(0, info.Get()), S_OK);
}

TEST(StatusConversionTest, MovesTheErrorDescriptionIntoTheSessionRecord) {
    PublishErrorInfo(u"Kelvix: Unknown channel name.");
    EXPECT_EQ(ivic::ConvertStatus(0, MessageHresult(MessageId::UnknownChannelName)), KVX_ERROR_UNKNOWN_CHANNEL_NAME);
    const SessionErrorRecord e = ErrorOf(0);
    EXPECT_EQ(e.code, KVX_ERROR_UNKNOWN_CHANNEL_NAME);
    EXPECT_EQ(e.text, "Kelvix: Unknown channel name.");
    com::ComPtr<IErrorInfo> left;
    EXPECT_EQ(GetErrorInfo(0, left.GetAddressOf()), S_FALSE) << "the error information was consumed";

    // Left over from some other call, this description must not be attached to a conversion that
    // succeeds.
    PublishErrorInfo(u"from an unrelated call");
    EXPECT_EQ(ivic::ConvertStatus(0, S_OK), VI_SUCCESS);
    EXPECT_EQ(ErrorOf(0).code, VI_SUCCESS);
    EXPECT_EQ(GetErrorInfo(0, left.ReleaseAndGetAddressOf()), S_OK) << "success touches nothing";

    // The cases below need a thread without error information, or a leftover description would be
    // taken for theirs.
    ASSERT_EQ(SetErrorInfo(0, nullptr), S_OK);

    // Without error information a failure still has a text: the general one
    // of its status, or one naming a COM status that has no counterpart.
    const struct {
        // S_FALSE is a success code in COM, yet it has no counterpart among the statuses and so
        // ends as an unmapped failure.
        HRESULT hr;
        ViStatus status;
        const char* text;
    } undescribed[] = {
        {S_FALSE, kUnmappedStatus, "The driver answered COM status 0x00000001 without a description."},
        {E_NOTIMPL, kUnmappedStatus,
         "The driver answered COM status 0x80004001 without a description."},
        {MessageHresult(MessageId::UnknownChannelName), KVX_ERROR_UNKNOWN_CHANNEL_NAME, "Unknown channel name."},
    };
    for (const auto& c : undescribed) {
        EXPECT_EQ(ivic::ConvertStatus(0, c.hr), c.status) << c.text;
        const SessionErrorRecord r = ErrorOf(0);
        EXPECT_EQ(r.code, c.status);
        EXPECT_EQ(r.text, c.text);
    }
}

TEST(ErrorMessageTest, GivesTheTextOfAStatus) {
    const struct {
        ViStatus status;
        const char* text;
    } cases[] = {
        {KVX_ERROR_NOT_INITIALIZED, "A connection to the instrument has not been established."},
        {VI_SUCCESS, "Success."},
        {KVX_ERROR_INVALID_VALUE, "Invalid value (%1) for method %2, parameter %3."},
        {KVX_ERROR_INVALID_SESSION_HANDLE, "Invalid session handle."},
        {KVX_WARN_REVISION_QUERY_NOT_SUPPORTED, "Firmware revision query is not supported by this instrument."},
        {KVX_ERROR_WRAPPED_DRIVER_ERROR, "Error in call to wrapped driver: ViStatus = %1. %2"},
        {St(0x12345678), ""},  // codes no function returns
        {St(0xBFFA0005), ""},
    };
    for (const auto& c : cases) {
        // Prefilled so that the empty text expected for unknown codes must really be written.
        // Placeholders such as %1 stay in the result, since the call supplies no values for them.
        ViChar message[256] = "untouched";
        EXPECT_EQ(kvx_error_message(0, c.status, message), VI_SUCCESS) << std::hex << c.status;
        EXPECT_STREQ(message, c.text);
    }
    // The text has 23 characters, and the terminator makes 24.
    EXPECT_EQ(kvx_error_message(0, KVX_ERROR_INVALID_SESSION_HANDLE, nullptr), 24) << "no buffer: the size needed";
}

TEST(CHeaderTest, AProgramInCCallsTheDriver) {
    ViChar message[256] = {};
    EXPECT_EQ(kvx_c_client_error_message(KVX_ERROR_RESOURCE_UNKNOWN, message), 0);
    EXPECT_STREQ(message, "Unknown resource.");
}

}  // namespace
}  // namespace kvx::test
