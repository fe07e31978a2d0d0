// User conversion polynomials and the accumulated limit status through the
// channel collection: what reaches the library, the 13 coefficients each
// way, the shared simulated store, and readings of a channel converted by a
// user polynomial.
#include <string>
#include <vector>

#include "channels_fixture.h"

namespace kvx::test {
namespace {

using Reals = std::vector<double>;

// Fills the array through pvData, which points at the first element whatever the lower bound is,
// so k counts from 0 even when `lower` does not. An empty list gives an array of zero elements.
com::SafeArrayHolder RealArray(const Reals& values, LONG lower = 0) {
    com::SafeArrayHolder a(SafeArrayCreateVector(VT_R8, lower, static_cast<ULONG>(values.size())));
    for (std::size_t k = 0; k < values.size(); ++k) static_cast<double*>(a.Get()->pvData)[k] = values[k];
    return a;
}

// Copies the elements straight out of pvData without checking their type, so T must match the
// array's element type and `a` must not be null. Bounds 0 and 12 give 13 values.
template <class T>
std::vector<T> Values(SAFEARRAY* a) {
    LONG lower = -1, upper = -2;
    SafeArrayGetLBound(a, 1, &lower);
    SafeArrayGetUBound(a, 1, &upper);
    EXPECT_EQ(lower, 0);
    const T* data = static_cast<const T*>(a->pvData);
    return std::vector<T>(data, data + (upper - lower + 1));
}

// "[c0,c1,...]" as the call log writes a list of 13 coefficients.
std::string Logged(Reals values) {
    // The resize does both jobs of the driver's live path: a short list is padded with zeros and a
    // long one is cut. The 17 significant digits identify a double exactly, so equal text means
    // equal coefficients.
    values.resize(13, 0.0);
    std::string out = "[";
    for (std::size_t k = 0; k < values.size(); ++k) {
        char text[32];
        std::snprintf(text, sizeof text, "%.17g", values[k]);
        out += (k != 0 ? "," : "") + std::string(text);
    }
    return out + "]";
}

class PolynomialsTest : public ChannelsTest {
protected:
    // The pointers are taken by value and the addresses of these local copies are passed on, so a
    // test can hand in null for either array.
    HRESULT ConfigurePolynomials(KelvixEuConversionEnum conversion, SAFEARRAY* forward, SAFEARRAY* inverse) {
        return Channels()->ConfigureUserConversionPolynomials(conversion, &forward, &inverse);
    }
    // The holders own both arrays until the call has returned, so the raw pointers stay valid
    // throughout it.
    HRESULT ConfigurePolynomials(KelvixEuConversionEnum conversion, const Reals& forward, const Reals& inverse) {
        com::SafeArrayHolder f = RealArray(forward), i = RealArray(inverse);
        return ConfigurePolynomials(conversion, f.Get(), i.Get());
    }
    // The queried lists; both must have 13 elements.
    std::pair<Reals, Reals> QueryPolynomials(KelvixEuConversionEnum conversion) {
        com::SafeArrayHolder f, i;
        EXPECT_EQ(Channels()->QueryUserConversionPolynomials(conversion, f.Out(), i.Out()), S_OK);
        // A missing array yields two empty lists, which fail the caller's comparison instead of
        // dereferencing null.
        if (!f || !i) return {};
        return {Values<double>(f.Get()), Values<double>(i.Get())};
    }
};

TEST_F(PolynomialsTest, ListsAreSentAsThirteenCoefficientsEachWay) {
    OpenLive();
    Reals twenty;
    // The values run from 0.5 to 10.0; cutting to thirteen keeps 0.5 to 6.5.
    for (int k = 1; k <= 20; ++k) twenty.push_back(k * 0.5);
    struct Case {
        const char* what;
        Reals forward, inverse;
    } cases[] = {
        {"four padded with zeros", {1.5, -2, 3, 4e-5}, {7}},
        {"twenty cut to thirteen", twenty, twenty},
        {"empty sends zeros", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The log is emptied for each case so that the comparison sees the one call made by this
        // case.
        ClearLog();
        ASSERT_EQ(ConfigurePolynomials(KelvixEuConversionUser1, c.forward, c.inverse), S_OK);
        // The entry holds the conversion as the library receives it, then each list followed by
        // its length. The length is 13 even for the empty list, which goes out as thirteen zeros.
        EXPECT_EQ(Sent("kvxhw_set_user_conversion"),
                  std::vector<std::string>{"10 " + Logged(c.forward) + " 13 " + Logged(c.inverse) + " 13"});
        Reals forward = c.forward, inverse = c.inverse;
        forward.resize(13, 0.0);
        inverse.resize(13, 0.0);
        EXPECT_EQ(QueryPolynomials(KelvixEuConversionUser1), std::make_pair(forward, inverse));
    }
}

TEST_F(PolynomialsTest, OnlyArraysOfRealsAreTaken) {
    OpenLive();
    // ChannelArray makes an array of VT_I4. Each row below pairs one bad argument with a good one,
    // so both parameters are shown to be checked on their own.
    com::SafeArrayHolder reals = RealArray({1, 2}), numbers = ChannelArray({1, 2});
    struct Case {
        const char* what;
        SAFEARRAY *forward, *inverse;
    } cases[] = {
        {"integer forward", numbers.Get(), reals.Get()},
        {"integer inverse", reals.Get(), numbers.Get()},
        {"no forward", nullptr, reals.Get()},
        {"no inverse", reals.Get(), nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ConfigurePolynomials(KelvixEuConversionUser0, c.forward, c.inverse), E_INVALIDARG) << c.what;
    // The refusals above must come from the driver before it reaches the library. This has to be
    // counted before the next call, which does reach it and fails there.
    EXPECT_EQ(Calls("*"), 0);
    EXPECT_EQ(ConfigurePolynomials(KelvixEuConversionVoltage, {1}, {1}), kWrappedError)
        << "the library judges the conversion";
}

TEST_F(PolynomialsTest, FailedQueriesLeaveTheArraysAlone) {
    OpenLive();
    // The holders keep ownership while pa to pd are passed as out parameters. If a failing query
    // freed or replaced an array, the holder would later release memory it no longer owned, so the
    // pointers must come back unchanged.
    com::SafeArrayHolder a = RealArray({1}), b = RealArray({2}), c = RealArray({3}), d = RealArray({4});
    SAFEARRAY *pa = a.Get(), *pb = b.Get(), *pc = c.Get(), *pd = d.Get();
    Fail("kvxhw_get_user_conversion");
    EXPECT_EQ(Channels()->QueryUserConversionPolynomials(KelvixEuConversionUser0, &pa, &pb), kWrappedError);
    Fail("kvxhw_get_accum_limit_status");
    EXPECT_EQ(Channels()->QueryAccumulatedLimitStatus(&pa, &pb, &pc, &pd), kWrappedError);
    EXPECT_EQ((std::vector<SAFEARRAY*>{pa, pb, pc, pd}), (std::vector<SAFEARRAY*>{a.Get(), b.Get(), c.Get(), d.Get()}));
}

TEST_F(PolynomialsTest, SimulationKeepsOneStoreForBothConversions) {
    OpenSimulated();
    EXPECT_EQ(QueryPolynomials(KelvixEuConversionUser0), std::make_pair(Reals(13, 0.0), Reals(13, 0.0)));
    Reals thirteen;
    for (int k = 1; k <= 13; ++k) thirteen.push_back(k);
    // Fills all thirteen entries with 1 to 13, so that any entry the shorter lists below leave
    // alone can be recognised.
    ASSERT_EQ(ConfigurePolynomials(KelvixEuConversionUser0, thirteen, thirteen), S_OK);
    ASSERT_EQ(ConfigurePolynomials(KelvixEuConversionUser1, {-1, -2}, {-9}), S_OK);

    // Short lists are not padded in simulation, unlike in a live session. Forward becomes -1, -2,
    // 3 to 13 and inverse -9, 2 to 13, and both conversions read the same result because the store
    // is shared.
    Reals forward = thirteen, inverse = thirteen;
    forward[0] = -1;
    forward[1] = -2;
    inverse[0] = -9;
    EXPECT_EQ(QueryPolynomials(KelvixEuConversionUser0), std::make_pair(forward, inverse))
        << "only the given entries are overwritten";
    EXPECT_EQ(QueryPolynomials(KelvixEuConversionUser1), std::make_pair(forward, inverse));

    com::SafeArrayHolder numbers = ChannelArray({1});
    EXPECT_EQ(ConfigurePolynomials(KelvixEuConversionUser0, numbers.Get(), numbers.Get()), E_INVALIDARG);

    com::SafeArrayHolder s[4];
    ASSERT_EQ(Channels()->QueryAccumulatedLimitStatus(s[0].Out(), s[1].Out(), s[2].Out(), s[3].Out()), S_OK);
    // Without an instrument no limit is ever crossed, so each of the four arrays holds 51 zeros,
    // one for each channel.
    for (auto& a : s) EXPECT_EQ(Values<VARIANT_BOOL>(a.Get()), std::vector<VARIANT_BOOL>(51, 0));
}

// The whole road: polynomials configured, a channel set to the user
// conversion, limits crossed, an acquisition fetched.
class PolynomialAcquisitionTest : public PolynomialsTest {
protected:
    // The emulated values are set before the session opens. Temperature indexes 0 and 1 are
    // channels 1 and 2, both well above the compensation temperature of 25, so their inputs are
    // not zero. Configuring just these two channels fixes the size of every scan.
    void SetUp() override {
        PolynomialsTest::SetUp();
        Emulate("clock", "virtual");
        Emulate("temperature.0", "100");
        Emulate("temperature.1", "100");
        Emulate("cjc_temperature", "25");
        OpenLive();
        ASSERT_EQ(Configure({1, 2}), S_OK);
    }
    // The readings of one scan of channels 1 and 2.
    std::vector<double> Scan() {
        auto m = As<IKelvixMeasurement2>(driver_.Get());
        // The clock is virtual, so time is moved on by this call instead of by waiting.
        EXPECT_EQ(kvxhw_emu_advance(Resource(), 1.0), 0);
        EXPECT_EQ(m->Initiate(), S_OK);
        SAFEARRAY *seconds = nullptr, *fractions = nullptr, *samples = nullptr;
        LONG actual = 0, scans = 0;
        EXPECT_EQ(m->FetchEx(1, 1, &seconds, &fractions, &samples, &actual, &scans), S_OK);
        // The caller owns the arrays FetchEx returns. The holders take them over at once, so they
        // are freed even when a later expectation fails.
        com::SafeArrayHolder s(seconds), f(fractions), a(samples);
        // One scan of two channels gives two samples.
        EXPECT_EQ(actual, 2);
        return a ? Values<double>(a.Get()) : std::vector<double>{};
    }
    HRESULT Convert(const Numbers& channels, KelvixEuConversionEnum conversion) {
        com::SafeArrayHolder a = ChannelArray(channels);
        SAFEARRAY* p = a.Get();
        return Channels()->ConfigureConversions(&p, conversion);
    }
};

TEST_F(PolynomialAcquisitionTest, AUserConvertedChannelReadsThePolynomialOfItsInput) {
    // The first scan reads plain voltages to learn the input that the polynomials will be given
    // later. The emulated temperatures stay the same, so the second scan sees the same input.
    ASSERT_EQ(Convert({1, 2}, KelvixEuConversionVoltage), S_OK);
    const std::vector<double> volts = Scan();
    ASSERT_EQ(volts.size(), 2u);
    const double millivolts = volts[0] * 1000.0;
    ASSERT_GT(millivolts, 1.0) << "a hot junction";

    // forward(t) = 1 + 2t of the compensation temperature, inverse(x) = 0.5 + 3x - 0.25x^2.
    ASSERT_EQ(ConfigurePolynomials(KelvixEuConversionUser0, {1, 2}, {0.5, 3, -0.25}), S_OK);
    // A constant inverse makes channel 2 read -7 whatever its input is. That also shows that a
    // live session keeps the two user conversions apart, unlike simulation.
    ASSERT_EQ(ConfigurePolynomials(KelvixEuConversionUser1, {0}, {-7}), S_OK);
    ASSERT_EQ(Convert({1}, KelvixEuConversionUser0), S_OK);
    ASSERT_EQ(Convert({2}, KelvixEuConversionUser1), S_OK);
    const std::vector<double> user = Scan();
    ASSERT_EQ(user.size(), 2u);
    // The polynomials work in millivolts. Forward of 25 is 51, which is added to the input before
    // inverse is applied: an input of 4 mV would give x = 55 and a reading of 0.5 + 165 - 756.25 =
    // -590.75.
    const double x = millivolts + (1 + 2 * 25.0);
    EXPECT_NEAR(user[0], 0.5 + 3 * x - 0.25 * x * x, 1e-6);
    EXPECT_NEAR(user[1], -7.0, 1e-9);
}

TEST_F(PolynomialAcquisitionTest, LimitStatusComesAsTheLibraryGivesIt) {
    // Only channel 2 gets limits. Its emulated temperature of 100 lies above set 0's upper limit
    // of 50 and below set 1's lower limit of 150, so exactly those two of the four statuses are
    // raised for it.
    com::SafeArrayHolder one = ChannelArray({2});
    SAFEARRAY* p = one.Get();
    ASSERT_EQ(Channels()->ConfigureSet0ManualLimitsEnabled(&p, VARIANT_TRUE), S_OK);
    ASSERT_EQ(Channels()->ConfigureSet0Limits(&p, -10.0, 50.0), S_OK);
    ASSERT_EQ(Channels()->ConfigureSet1Limits(&p, 150.0, 200.0), S_OK);
    // The status builds up from readings, so a scan has to run after the limits are set and before
    // the query.
    Scan();
    com::SafeArrayHolder s[4];
    ASSERT_EQ(Channels()->QueryAccumulatedLimitStatus(s[0].Out(), s[1].Out(), s[2].Out(), s[3].Out()), S_OK);
    std::vector<VARIANT_BOOL> crossed(51, 0);
    crossed[1] = 1;  // channel 2, and 1 rather than VARIANT_TRUE
    EXPECT_EQ(Values<VARIANT_BOOL>(s[0].Get()), std::vector<VARIANT_BOOL>(51, 0)) << "set 0 lower";
    EXPECT_EQ(Values<VARIANT_BOOL>(s[1].Get()), crossed) << "set 0 upper";
    EXPECT_EQ(Values<VARIANT_BOOL>(s[2].Get()), crossed) << "set 1 lower";
    EXPECT_EQ(Values<VARIANT_BOOL>(s[3].Get()), std::vector<VARIANT_BOOL>(51, 0)) << "set 1 upper";
}

}  // namespace
}  // namespace kvx::test
