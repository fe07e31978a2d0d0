// Channel settings: types by model, defaults, validation, user polynomials.
#include <array>

#include "emu_fixture.h"

namespace kvx::emu::test {
namespace {

// Checks the settings each channel carries: its type, conversion, filter, limits, range, CJC and
// correction values, and the user polynomials shared by conversions. Values go in through setters
// that take a channel list and come back through getters for one channel, so a test can see which
// channels a call really changed. The model decides whether a channel is a thermocouple or a
// voltage input, and that in turn decides which conversions and ranges it accepts.
TEST_F(EmuTest, ChannelTypesFollowTheModel) {
  ViInt32 count = 0, type = -1;
  ASSERT_EQ(0, kvxhw_get_channel_count(vi_, &count));
  EXPECT_EQ(48, count);
  struct Case {
    const char* model;
    ViInt32 channel;
    ViInt32 type;
  } cases[] = {{"QM-1", 0, KVXHW_CHANNEL_TYPE_TC},  {"QM-1", 47, KVXHW_CHANNEL_TYPE_TC},
               {"QN-1", 23, KVXHW_CHANNEL_TYPE_TC}, {"QN-1", 24, KVXHW_CHANNEL_TYPE_VOLTAGE},
               {"QN-2", 47, KVXHW_CHANNEL_TYPE_VOLTAGE}};
  for (const Case& c : cases) {
    // Changing the model takes effect on the open session, so one handle serves all rows.
    Set("model", c.model);
    ASSERT_EQ(0, kvxhw_get_channel_type(vi_, c.channel, &type));
    EXPECT_EQ(c.type, type) << c.model << " " << c.channel;
  }
  // Channels run from 0 to 47; the numbers just outside both ends must be refused.
  for (ViInt32 missing : {-1, 48, 49, 50}) {
    EXPECT_EQ(KVXHW_ERROR_INVALID_CHANNEL, kvxhw_get_channel_type(vi_, missing, &type)) << missing;
    EXPECT_EQ(KVXHW_ERROR_INVALID_CHANNEL, kvxhw_get_channel_conversion(vi_, missing, &type)) << missing;
  }
  EXPECT_EQ(KVXHW_ERROR_NULL_POINTER, kvxhw_get_channel_type(vi_, 0, nullptr));
}

TEST_F(EmuTest, PowerOnDefaults) {
  // This model has both kinds of input, with channel 0 a thermocouple and channel 30 a voltage
  // input, so both sets of defaults can be read.
  Set("model", "QN-1");
  ViInt32 conv = -1;
  // The start values differ from the defaults expected below, for example offset 1 against 0, so a
  // getter that writes nothing is noticed.
  double hz = 0, cjc = 0, lo = 0, hi = 0, gain = 0, offset = 1, range = 0;
  ViBoolean flag = 7;
  ASSERT_EQ(0, kvxhw_get_channel_conversion(vi_, 0, &conv));
  EXPECT_EQ(KVXHW_CONVERSION_TYPE_K, conv);
  ASSERT_EQ(0, kvxhw_get_channel_conversion(vi_, 30, &conv));
  EXPECT_EQ(KVXHW_CONVERSION_VOLTAGE, conv);
  ASSERT_EQ(0, kvxhw_get_filt_freq(vi_, 5, &hz));
  EXPECT_EQ(4.0, hz);
  ASSERT_EQ(0, kvxhw_get_user_cjc_temp(vi_, 5, &cjc));
  EXPECT_EQ(25.0, cjc);
  ASSERT_EQ(0, kvxhw_get_user_cjc_enable(vi_, 5, &flag));
  EXPECT_EQ(0, flag);
  ASSERT_EQ(0, kvxhw_get_limit_set1(vi_, 5, &lo, &hi));
  // Limits begin practically open: no realistic reading lies beyond 1e30 either way.
  EXPECT_LT(lo, -1e30);
  EXPECT_GT(hi, 1e30);
  ASSERT_EQ(0, kvxhw_get_linear_correction(vi_, 5, &gain, &offset));
  EXPECT_EQ(1.0, gain);
  EXPECT_EQ(0.0, offset);
  ASSERT_EQ(0, kvxhw_get_channel_range(vi_, 30, &range));
  EXPECT_EQ(10.0, range);
  ASSERT_EQ(0, kvxhw_get_OTD_enable(vi_, 5, &flag));
  EXPECT_EQ(0, flag);
}

// Each row: a setter call on channels {0, 30} of a QN-1 and the status it
// must give. A refused call changes neither channel.
TEST_F(EmuTest, SettersValidateBeforeTheyChangeAnything) {
  Set("model", "QN-1");
  ViInt32 tc = 0, volt = 30;
  ViInt32 both[] = {tc, volt};
  ViInt32 bad_list[] = {tc, 48};
  // The setters run while this table is being built, in row order, and the loop below only
  // compares the saved statuses. Later rows therefore act on what earlier ones left, so moving a
  // row can change the final values checked at the end.
  struct Case {
    const char* what;
    ViStatus expected;
    ViStatus actual;
  } cases[] = {
      {"K on a voltage channel", KVXHW_ERROR_CONVERSION_NOT_SUPPORTED,
       kvxhw_set_channel_conversion(vi_, both, 2, KVXHW_CONVERSION_TYPE_K)},
      {"user conversion anywhere", 0, kvxhw_set_channel_conversion(vi_, &volt, 1, KVXHW_CONVERSION_USER1)},
      {"conversion 11", KVXHW_ERROR_INVALID_CONVERSION, kvxhw_set_channel_conversion(vi_, &tc, 1, 11)},
      {"channel 48 in the list", KVXHW_ERROR_INVALID_CHANNEL,
       kvxhw_set_channel_conversion(vi_, bad_list, 2, KVXHW_CONVERSION_TYPE_J)},
      {"negative count", KVXHW_ERROR_INVALID_COUNT, kvxhw_set_filt_freq(vi_, both, -1, 40.0)},
      {"null list", KVXHW_ERROR_NULL_POINTER, kvxhw_set_filt_freq(vi_, nullptr, 2, 40.0)},
      {"empty list", 0, kvxhw_set_filt_freq(vi_, nullptr, 0, 40.0)},
      {"filter 250 Hz", KVXHW_ERROR_INVALID_FILTER, kvxhw_set_filt_freq(vi_, both, 2, 250.0)},
      {"filter 500 Hz", 0, kvxhw_set_filt_freq(vi_, both, 2, 500.0)},
      {"lower above upper", KVXHW_ERROR_INVALID_LIMITS, kvxhw_set_limit_set0(vi_, both, 2, 5.0, -5.0)},
      {"NaN limit", KVXHW_ERROR_INVALID_LIMITS, kvxhw_set_limit_set1(vi_, both, 2, NAN, 1.0)},
      {"equal limits", 0, kvxhw_set_limit_set1(vi_, both, 2, 3.0, 3.0)},
      {"range on thermocouple", KVXHW_ERROR_RANGE_NOT_SUPPORTED, kvxhw_set_channel_range(vi_, both, 2, 1.0)},
      {"range 20 V", KVXHW_ERROR_INVALID_RANGE, kvxhw_set_channel_range(vi_, &volt, 1, 20.0)},
      {"range 0 V", KVXHW_ERROR_INVALID_RANGE, kvxhw_set_channel_range(vi_, &volt, 1, 0.0)},
      {"range 0.5 V", 0, kvxhw_set_channel_range(vi_, &volt, 1, 0.5)},
      {"user CJC 500 degC", KVXHW_ERROR_INVALID_VALUE, kvxhw_set_user_cjc_temp(vi_, both, 2, 500.0)},
      {"infinite gain", KVXHW_ERROR_INVALID_VALUE, kvxhw_set_linear_correction(vi_, both, 2, INFINITY, 0.0)},
  };
  // By now all calls have been made; the getters that follow show the combined outcome.
  for (const Case& c : cases) EXPECT_EQ(c.expected, c.actual) << c.what;

  ViInt32 conv = -1;
  double hz = 0, lo = 0, hi = 0, range = 0;
  ASSERT_EQ(0, kvxhw_get_channel_conversion(vi_, tc, &conv));
  EXPECT_EQ(KVXHW_CONVERSION_TYPE_K, conv);  // the mixed list changed nothing
  ASSERT_EQ(0, kvxhw_get_channel_conversion(vi_, volt, &conv));
  // A user conversion is allowed on a voltage input, unlike the thermocouple type K refused in the
  // first row.
  EXPECT_EQ(KVXHW_CONVERSION_USER1, conv);
  ASSERT_EQ(0, kvxhw_get_filt_freq(vi_, volt, &hz));
  // 500 Hz was the only filter call that both named channels and passed; the empty list with 40 Hz
  // changed nothing.
  EXPECT_EQ(500.0, hz);
  ASSERT_EQ(0, kvxhw_get_limit_set0(vi_, tc, &lo, &hi));
  // The refused pair 5, -5 must not have been stored, so the lower limit is still below the upper
  // one.
  EXPECT_LT(lo, hi);
  ASSERT_EQ(0, kvxhw_get_limit_set1(vi_, tc, &lo, &hi));
  // The pair 3, 3 was stored after the NaN was refused, so equal limits are valid.
  EXPECT_EQ(3.0, lo);
  ASSERT_EQ(0, kvxhw_get_channel_range(vi_, volt, &range));
  // The request was 0.5 V. The refused 20 V and 0 V left no trace.
  EXPECT_EQ(1.0, range);  // raised to the next range
  ASSERT_EQ(0, kvxhw_get_channel_range(vi_, tc, &range));
  EXPECT_EQ(0.1, range);  // a thermocouple input's fixed range
}

TEST_F(EmuTest, SettingsRoundTripPerChannel) {
  // Channel 7 appears twice on purpose: setters accept duplicates, whereas a scan list refuses
  // them.
  ViInt32 list[] = {3, 7, 7};
  ASSERT_EQ(0, kvxhw_set_user_cjc_temp(vi_, list, 3, 31.5));
  ASSERT_EQ(0, kvxhw_set_user_cjc_enable(vi_, list, 3, 5));  // any non-zero is on
  ASSERT_EQ(0, kvxhw_set_limit_set0_manual(vi_, list, 3, 1));
  ASSERT_EQ(0, kvxhw_set_limit_set0(vi_, list, 3, -5.0, 5.0));
  ASSERT_EQ(0, kvxhw_set_linear_correction(vi_, list, 3, 1.5, -0.25));
  ASSERT_EQ(0, kvxhw_set_OTD_enable(vi_, list, 3, 1));
  for (ViInt32 ch : {3, 7}) {
    double v = 0, a = 0, b = 0;
    ViBoolean f = 0;
    ASSERT_EQ(0, kvxhw_get_user_cjc_temp(vi_, ch, &v));
    EXPECT_EQ(31.5, v);
    ASSERT_EQ(0, kvxhw_get_user_cjc_enable(vi_, ch, &f));
    // The flag was set with 5 and reads back as 1, so the value is normalized.
    EXPECT_EQ(1, f);
    ASSERT_EQ(0, kvxhw_get_limit_set0_manual(vi_, ch, &f));
    EXPECT_EQ(1, f);
    ASSERT_EQ(0, kvxhw_get_limit_set0(vi_, ch, &a, &b));
    EXPECT_EQ(-5.0, a);
    EXPECT_EQ(5.0, b);
    ASSERT_EQ(0, kvxhw_get_linear_correction(vi_, ch, &a, &b));
    EXPECT_EQ(1.5, a);
    EXPECT_EQ(-0.25, b);
    ASSERT_EQ(0, kvxhw_get_OTD_enable(vi_, ch, &f));
    EXPECT_EQ(1, f);
  }
  // Channel 4 lies between the two listed channels and must keep its default, which shows that the
  // list is not taken as a range.
  double other = 0;
  ASSERT_EQ(0, kvxhw_get_user_cjc_temp(vi_, 4, &other));
  EXPECT_EQ(25.0, other);
}

TEST_F(EmuTest, UserPolynomialsHoldThirteenCoefficientsEach) {
  std::array<double, 13> fwd{}, inv{}, f{}, i{};
  for (int k = 0; k < 13; ++k) {
    // Forward terms run from 0.5 to 12.5 and inverse terms from 0 down to -12, so swapped arrays
    // or shifted entries would show in the comparison.
    fwd[k] = k + 0.5;
    inv[k] = -k;
  }
  ASSERT_EQ(0, kvxhw_set_user_conversion(vi_, KVXHW_CONVERSION_USER1, fwd.data(), 13, inv.data(), 13));
  ASSERT_EQ(0, kvxhw_get_user_conversion(vi_, KVXHW_CONVERSION_USER1, f.data(), i.data()));
  EXPECT_EQ(fwd, f);
  EXPECT_EQ(inv, i);
  // Each user conversion has its own polynomials: writing USER1 leaves USER0 at all zeros.
  ASSERT_EQ(0, kvxhw_get_user_conversion(vi_, KVXHW_CONVERSION_USER0, f.data(), i.data()));
  EXPECT_EQ((std::array<double, 13>{}), f);

  EXPECT_EQ(KVXHW_ERROR_INVALID_POLYNOMIAL,
            kvxhw_set_user_conversion(vi_, KVXHW_CONVERSION_TYPE_K, fwd.data(), 13, inv.data(), 13));
  EXPECT_EQ(KVXHW_ERROR_INVALID_POLYNOMIAL,
            kvxhw_set_user_conversion(vi_, KVXHW_CONVERSION_USER0, fwd.data(), 12, inv.data(), 13));
  EXPECT_EQ(KVXHW_ERROR_NULL_POINTER,
            kvxhw_set_user_conversion(vi_, KVXHW_CONVERSION_USER0, fwd.data(), 13, nullptr, 13));
  // The counts and pointers are valid again, so the one NaN among 13 coefficients is the sole
  // reason for the refusal.
  fwd[4] = NAN;
  EXPECT_EQ(KVXHW_ERROR_INVALID_POLYNOMIAL,
            kvxhw_set_user_conversion(vi_, KVXHW_CONVERSION_USER0, fwd.data(), 13, inv.data(), 13));
  // The getter also refuses a conversion that is not one of the user ones.
  EXPECT_EQ(KVXHW_ERROR_INVALID_POLYNOMIAL, kvxhw_get_user_conversion(vi_, 2, f.data(), i.data()));
}

}  // namespace
}  // namespace kvx::emu::test
