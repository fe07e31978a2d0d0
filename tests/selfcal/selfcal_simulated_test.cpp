// Self-calibration in simulation: the fixed answers, no library calls, the
// array type test of marking, and outputs left as the client passed them.
#include "selfcal_fixture.h"

namespace kvx::test {
namespace {

class SelfCalSimulatedTest : public SelfCalTest {
protected:
    void SetUp() override {
        SelfCalTest::SetUp();
        OpenSimulated();
    }
};

// The variables start with values other than the expected answers, so an answer that was never
// written cannot pass.
TEST_F(SelfCalSimulatedTest, AnswersWithoutTheInstrument) {
    auto s = SelfCal();
    LONG status = -1;
    VARIANT_BOOL stored = VARIANT_FALSE, running = VARIANT_TRUE;
    EXPECT_EQ(s->QueryStatus(&status), S_OK);
    EXPECT_EQ(status, 100);
    EXPECT_EQ(s->get_StoredDataExists(&stored), S_OK);
    EXPECT_EQ(stored, VARIANT_TRUE);
    EXPECT_EQ(s->get_Running(&running), S_OK);
    EXPECT_EQ(running, VARIANT_FALSE);
    EXPECT_EQ(s->Initiate(VARIANT_TRUE), S_OK);
    EXPECT_EQ(s->ClearCurrentData(), S_OK);
    EXPECT_EQ(s->ClearStoredData(), S_OK);
    EXPECT_EQ(s->LoadStoredData(), S_OK);
    EXPECT_EQ(s->StoreCurrentData(), S_OK);

    // Neither 7 nor -5 is a value the driver would report, so any write to the two outputs would
    // show.
    VARIANT_BOOL force = 7;
    LONG upTime = -5;
    EXPECT_EQ(s->InitiateEx(&force, &upTime), S_OK);
    EXPECT_EQ(force, 7);
    EXPECT_EQ(upTime, -5);

    // Unlike a successful live query, these calls leave the client's array in place, so given
    // keeps ownership and must not be released here.
    com::SafeArrayHolder given = NumberArray({4});
    SAFEARRAY* p = given.Get();
    EXPECT_EQ(s->QueryFailedChannels(&p), S_OK);
    EXPECT_EQ(s->QueryKnownBadChannels(&p), S_OK);
    EXPECT_EQ(p, given.Get()) << "channel lists untouched";
    // Stands last so that it covers all the calls above.
    EXPECT_EQ(Calls("*"), 0);
}

// The type is tested even though nothing is sent. Channel 99 does not exist, but numbers out of
// range are no error, just as in a live session.
TEST_F(SelfCalSimulatedTest, MarkingStillTestsTheArrayType) {
    auto s = SelfCal();
    com::SafeArrayHolder reals(SafeArrayCreateVector(VT_R8, 0, 1));
    com::SafeArrayHolder numbers = NumberArray({1, 99});
    SAFEARRAY* r = reals.Get();
    SAFEARRAY* n = numbers.Get();
    EXPECT_EQ(s->MarkChannelsKnownBad(&r), E_INVALIDARG);
    EXPECT_EQ(s->UnMarkChannelsKnownBad(&r), E_INVALIDARG);
    EXPECT_EQ(s->MarkChannelsKnownBad(&n), S_OK);
    EXPECT_EQ(s->UnMarkChannelsKnownBad(&n), S_OK);
}

// Success would hand the client a text that no instrument supplied, so the query fails and p still
// points to the string text owns.
TEST_F(SelfCalSimulatedTest, TheCalibrationFileHasNoSimulatedForm) {
    BStr text = Text("kept");
    BSTR p = text.Get();
    EXPECT_EQ(SelfCal()->QueryCalibtationFile(0, 0, &p), kWrappedError) << "the library has no session";
    EXPECT_EQ(p, text.Get());
}

}  // namespace
}  // namespace kvx::test
