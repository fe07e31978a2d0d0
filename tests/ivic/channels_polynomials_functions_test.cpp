// The C functions of the user conversion polynomials and the accumulated
// limit status: coefficients padded to 13 on the way in, 13 on the way
// out, 51 flags per limit.
#include <string>
#include <vector>

#include "support/c_session.h"

namespace kvx::test {
namespace {

// Writes user conversion polynomials and reads them back, on a live and on a simulated session,
// and reads the accumulated limit flags on both. The live test also checks the argument text that
// reaches the library.
class IvicPolynomialsTest : public IvicTest {};

TEST_F(IvicPolynomialsTest, CoefficientsArePaddedAndComeBackThirteen) {
    const ViSession vi = OpenLive();
    ClearLog();
    ViReal64 forward[] = {1, 2, 3, 4}, inverse[] = {-0.5};
    ASSERT_EQ(kvx_ConfigureUserConversionPolynomials(vi, 9, 4, forward, 1, inverse), VI_SUCCESS) << ErrorText(vi);
    // Conversion number, forward array with its length, inverse array with its length. Each array
    // is padded on its own, so 4 and 1 coefficients both go out as 13.
    EXPECT_EQ(Sent("kvxhw_set_user_conversion"),
              std::vector<std::string>{"9 [1,2,3,4,0,0,0,0,0,0,0,0,0] 13 [-0.5,0,0,0,0,0,0,0,0,0,0,0,0] 13"});

    // Larger than needed, so that the 13 reported must come from the driver and not from the
    // buffer size.
    ViReal64 f[20], i[20];
    ViInt32 fn = -1, in = -1;
    ASSERT_EQ(kvx_QueryUserConversionCoefficients(vi, 9, 20, f, &fn, 20, i, &in), VI_SUCCESS) << ErrorText(vi);
    EXPECT_EQ(fn, 13);
    EXPECT_EQ(in, 13);
    EXPECT_EQ(std::vector<double>(f, f + 13), (std::vector<double>{1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(std::vector<double>(i, i + 13), (std::vector<double>{-0.5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(IvicPolynomialsTest, SimulatedConversionsShareOneStore) {
    const ViSession vi = OpenSimulated();
    ViReal64 forward[] = {5, 6}, inverse[] = {7};
    ASSERT_EQ(kvx_ConfigureUserConversionPolynomials(vi, 9, 2, forward, 1, inverse), VI_SUCCESS);
    ViReal64 f[13], i[13];
    ViInt32 fn = -1, in = -1;
    // Written under conversion 9 but read under 10: in simulation both numbers give the same
    // coefficients.
    ASSERT_EQ(kvx_QueryUserConversionCoefficients(vi, 10, 13, f, &fn, 13, i, &in), VI_SUCCESS);
    EXPECT_EQ(std::vector<double>(f, f + 3), (std::vector<double>{5, 6, 0}));
    EXPECT_EQ(std::vector<double>(i, i + 2), (std::vector<double>{7, 0}));
}

TEST_F(IvicPolynomialsTest, LimitStatusHas51FlagsPerLimit) {
    for (bool simulated : {false, true}) {
        const ViSession vi = simulated ? OpenSimulated() : OpenLive();
        ViBoolean s[4][60];
        ViInt32 n[4] = {-1, -1, -1, -1};
        // The filler 9 is neither true nor false, so the 51 zeros expected below must have been
        // written by the query.
        for (auto& row : s)
            for (auto& v : row) v = 9;
        ASSERT_EQ(kvx_QueryChannelsAccumulatedLimitStatus(vi, 60, s[0], &n[0], 60, s[1], &n[1], 60, s[2], &n[2], 60,
                                                          s[3], &n[3]),
                  VI_SUCCESS)
            << ErrorText(vi);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(n[k], 51) << simulated;
            EXPECT_EQ(std::vector<ViBoolean>(s[k], s[k] + 51), std::vector<ViBoolean>(51, 0)) << simulated;
        }
    }
}

}  // namespace
}  // namespace kvx::test
