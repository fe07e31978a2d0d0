// Library statuses become driver results: warnings quietly, allocation
// failure as the driver's own message, anything else with the library's text.
#include <gtest/gtest.h>

#include <kvxcom/comptr.hpp>

#include <cstdint>
#include <string>

#include "framework/errors.h"
#include "framework/library_status.h"
#include "framework/text_util.h"

namespace kvx {
namespace {

// {5B1D7E20-93A4-4C6F-8E12-0A9B8C7D6E5F}
const CLSID kClass = {0x5B1D7E20, 0x93A4, 0x4C6F, {0x8E, 0x12, 0x0A, 0x9B, 0x8C, 0x7D, 0x6E, 0x5F}};

// Fetching the thread's error object also removes it, so a second call finds nothing unless an
// error was published in between. The flag present tells a missing object apart from one whose
// description is empty.
std::string TakeDescription(bool& present) {
    com::ComPtr<IErrorInfo> info;
    present = GetErrorInfo(0, info.GetAddressOf()) == S_OK && info;
    if (!present) return {};
    com::BStr text;
    info->GetDescription(text.Out());
    return text.ToUtf8();
}

class LibraryStatusTest : public testing::Test {
protected:
    // The error object belongs to the thread and outlives a test, so one left behind earlier would
    // be taken for one published here.
    void SetUp() override { SetErrorInfo(0, nullptr); }
    CKelvixErrorReporter reporter{kClass, nullptr};
};

TEST_F(LibraryStatusTest, SuccessAndWarningsPublishNothing) {
    struct Case {
        std::uint32_t status, hr;
    };
    for (const Case& c : {Case{0, 0}, Case{0x3FFC0101u, 0x00047065u}, Case{0x3FFC0102u, 0x00047066u},
                          Case{0x3FFC0103u, 0x00047067u}, Case{0x3FFC0104u, 0x00047068u},
                          Case{0x3FFC0105u, 0x00047069u}}) {
        EXPECT_EQ(ConvertLibraryStatus(static_cast<ViStatus>(c.status), 0, reporter), static_cast<HRESULT>(c.hr))
            << std::hex << c.status;
        // Starting from true makes the check depend on TakeDescription really writing false.
        bool present = true;
        TakeDescription(present);
        EXPECT_FALSE(present) << std::hex << c.status;
    }
}

TEST_F(LibraryStatusTest, AllocationFailureBecomesTheDriversMemoryError) {
    EXPECT_EQ(ConvertLibraryStatus(static_cast<ViStatus>(0xBFFC09F7u), 0, reporter), static_cast<HRESULT>(0x80047056));
    bool present = false;
    EXPECT_EQ(TakeDescription(present), "Kelvix: Could not allocate necessary memory.");
    EXPECT_TRUE(present);
}

TEST_F(LibraryStatusTest, OtherStatusesCarryTheLibrarysText) {
    // 0x3FFC0106 lies one past the last warning accepted above, so it counts as an error although
    // its top bit is clear.
    for (std::uint32_t raw : {0xBFFC0903u, 0xBFFC0900u, 0x3FFC0106u, 0x80000000u}) {
        const auto status = static_cast<ViStatus>(raw);
        ViChar text[KVXHW_TEXT_BUFFER_SIZE] = {};
        kvxhw_error_message(0, status, text);
        // The status is printed as a signed decimal, so 0x80000000 appears as -2147483648.
        // Trimming matters when the library text is empty or ends in blanks, since ". " would
        // leave a blank at the end.
        const std::string expected =
            std::string(TrimBlanks("Kelvix: Error in call to wrapped driver: ViStatus = " + std::to_string(status) +
                                   ". " + std::string(text)));
        EXPECT_EQ(ConvertLibraryStatus(status, 0, reporter), static_cast<HRESULT>(0x80044218)) << std::hex << raw;
        bool present = false;
        EXPECT_EQ(TakeDescription(present), expected);
    }
}

}  // namespace
}  // namespace kvx
