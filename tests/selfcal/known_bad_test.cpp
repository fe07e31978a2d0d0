// Known-bad channels live: what marking and unmarking send, the query of
// the marked channels, counts the driver must not believe, and the driver's
// cached scan list after a mark.
#include <cmath>
#include <string>

#include "selfcal_fixture.h"

namespace kvx::test {
namespace {

class KnownBadTest : public SelfCalTest {
protected:
    void SetUp() override {
        SelfCalTest::SetUp();
        OpenLive();
    }
    // channels is a copy of the caller's pointer, and the driver gets the address of that copy.
    // The holder in the test therefore stays the owner of the array, whatever the call does to the
    // pointer.
    HRESULT Mark(bool mark, SAFEARRAY* channels) {
        return mark ? SelfCal()->MarkChannelsKnownBad(&channels) : SelfCal()->UnMarkChannelsKnownBad(&channels);
    }
};

Numbers Repeated(LONG value, std::size_t count) { return Numbers(count, value); }

// Takes a by value, so the extension never reaches the caller's vector.
Numbers Concat(Numbers a, const Numbers& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Channel numbers count from 1 and the indexes sent from 0; sent shows the index list followed by
// its length. {3, 3, 0, 60, 1} loses 0 and 60, which lie outside 1 to 51, and the second 3; the
// rest is sorted to 1, 3 and sent as [0,2] 2. The cut to 51 elements comes before the filter:
// after fifty zeros only the 4 is still looked at, giving [3]. An empty result is still sent, with
// length 0.
TEST_F(KnownBadTest, MarksAreSentAsAscendingIndexesOfTheFirst51Elements) {
    struct Case {
        const char* what;
        Numbers numbers;
        LONG lower;
        const char* sent;
        HRESULT hr;  // the instrument has no channels 49 to 51
    } cases[] = {
        {"repeats once, out of range skipped", {3, 3, 0, 60, 1}, 0, "[0,2] 2", S_OK},
        {"edges", {51, 52, 1, -1}, 0, "[0,50] 2", kWrappedError},
        {"only out of range", {0, 52}, 0, "[] 0", S_OK},
        {"empty", {}, 0, "[] 0", S_OK},
        {"own lower bound", {7, 2}, -3, "[1,6] 2", S_OK},
        {"elements after the 51st ignored", Concat(Repeated(0, 50), {4, 5, 6, 7}), 0, "[3] 1", S_OK},
        {"70 elements", Concat(Repeated(9, 51), Repeated(10, 19)), 0, "[8] 1", S_OK},
    };
    for (bool mark : {true, false}) {
        const char* function = mark ? "kvxhw_mark_channels_as_known_bad" : "kvxhw_unmark_channels_as_known_bad";
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(function) + ": " + c.what);
            // Without this, Sent would also return the calls of the previous cases.
            ClearLog();
            com::SafeArrayHolder a = NumberArray(c.numbers, c.lower);
            EXPECT_EQ(Mark(mark, a.Get()), c.hr);
            EXPECT_EQ(Sent(function), std::vector<std::string>{c.sent});
        }
    }
}

// Even VT_I2 is refused, so integers of another width are not converted. The call count of 0 shows
// that the array is tested before the library is reached.
TEST_F(KnownBadTest, ArraysOfAnotherTypeAreRefusedUnsent) {
    com::SafeArrayHolder reals(SafeArrayCreateVector(VT_R8, 0, 2));
    com::SafeArrayHolder shorts(SafeArrayCreateVector(VT_I2, 0, 2));
    for (SAFEARRAY* a : {reals.Get(), shorts.Get(), static_cast<SAFEARRAY*>(nullptr)}) {
        EXPECT_EQ(Mark(true, a), E_INVALIDARG);
        EXPECT_EQ(Mark(false, a), E_INVALIDARG);
    }
    EXPECT_EQ(Calls("*"), 0);
}

// Marks given as 8, 5, 30 are read back in ascending order, and unmarking removes only the
// channels it names.
TEST_F(KnownBadTest, MarkedChannelsAreQueriedAsNumbers) {
    com::SafeArrayHolder marks = NumberArray({8, 5, 30});
    ASSERT_EQ(Mark(true, marks.Get()), S_OK);
    com::SafeArrayHolder marked;
    ASSERT_EQ(SelfCal()->QueryKnownBadChannels(marked.Out()), S_OK);
    EXPECT_EQ(Elements(marked.Get()), (Numbers{5, 8, 30}));

    com::SafeArrayHolder unmarks = NumberArray({5, 30});
    ASSERT_EQ(Mark(false, unmarks.Get()), S_OK);
    ASSERT_EQ(SelfCal()->QueryKnownBadChannels(marked.Out()), S_OK);
    EXPECT_EQ(Elements(marked.Get()), (Numbers{8}));

    Fail("kvxhw_get_known_bad_channels");
    // The failing query gets a pointer to an array that marked still owns. The pointer must come
    // back unchanged, or marked would later free an array the driver had already replaced.
    SAFEARRAY* kept = marked.Get();
    EXPECT_EQ(SelfCal()->QueryKnownBadChannels(&kept), kWrappedError);
    EXPECT_EQ(kept, marked.Get());
}

// Entries 7 and 4 become channels 8 and 5 and are not sorted, unlike the indexes sent when
// marking. The emulated instrument answers in ascending order, so an injected answer is needed to
// show this.
TEST_F(KnownBadTest, ListsAreTheLibraryEntriesPlusOneInItsOrder) {
    LibraryAnswers::knownBad = [](ViInt32 channels[51], ViInt32* count) {
        channels[0] = 7;
        channels[1] = 4;
        channels[2] = 99;  // beyond the count: not read
        *count = 2;
        return VI_SUCCESS;
    };
    com::SafeArrayHolder list;
    ASSERT_EQ(SelfCal()->QueryKnownBadChannels(list.Out()), S_OK);
    EXPECT_EQ(Elements(list.Get()), (Numbers{8, 5}));
}

TEST_F(KnownBadTest, CountsOutside0To51AreRefusedWithNothingWritten) {
    struct Case {
        ViInt32 count;
        HRESULT hr;
        std::size_t length;
    } cases[] = {{52, kUnexpectedResponse, 0}, {-1, kUnexpectedResponse, 0}, {51, S_OK, 51}, {0, S_OK, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        // Captures count by value because the stored callback outlives this pass of the loop. It
        // fills exactly 51 entries whatever count it reports, so the false counts never cause a
        // write beyond the buffer.
        const auto answer = [count = c.count](ViInt32 channels[51], ViInt32* n) {
            for (int k = 0; k < 51; ++k) channels[k] = k;
            *n = count;
            return VI_SUCCESS;
        };
        LibraryAnswers::knownBad = answer;
        LibraryAnswers::failed = answer;
        // Both queries have to follow the same rule: 51 is the largest count accepted, and 52 or
        // -1 is refused.
        for (bool known : {true, false}) {
            com::SafeArrayHolder given = NumberArray({1});
            SAFEARRAY* p = given.Get();
            const HRESULT hr =
                known ? SelfCal()->QueryKnownBadChannels(&p) : SelfCal()->QueryFailedChannels(&p);
            EXPECT_EQ(hr, c.hr);
            if (FAILED(hr)) {
                // On a refusal the client's array must be the same one with its element intact,
                // and given still frees it.
                EXPECT_EQ(p, given.Get());
                EXPECT_EQ(Elements(p), Numbers{1});
                EXPECT_NE(TakeErrorInfo().description.find("Unexpected response"), std::string::npos);
            } else {
                (void)given.Release();
                // On success p holds a new array and the driver has freed the old one. given has
                // to let go of its pointer first, or the old array would be freed twice.
                com::SafeArrayHolder got(p);
                EXPECT_EQ(Elements(p).size(), c.length);
            }
        }
    }
}

// Marking a channel of the scan list drops it from the instrument's list;
// a fetch must then lay each scan out for the list the instrument scans.
TEST_F(KnownBadTest, AFetchAfterMarkingAScanListChannelReadsTheRemainingChannels) {
    // The emulator's keys count from 0, so temperature.1 belongs to channel 2. Each channel gets a
    // different value, which makes a reading laid out under the wrong channel visible.
    Emulate("temperature.0", "100");
    Emulate("temperature.1", "200");
    Emulate("temperature.2", "300");
    Emulate("cjc_temperature", "25");
    com::SafeArrayHolder list = NumberArray({1, 2, 3});
    SAFEARRAY* p = list.Get();
    ASSERT_EQ(Get<IKelvixChannels>()->Configure(&p), S_OK);

    com::SafeArrayHolder bad = NumberArray({2});
    ASSERT_EQ(Mark(true, bad.Get()), S_OK);
    // The configured list was 1, 2, 3; answering from a copy kept since Configure would still show
    // channel 2.
    com::SafeArrayHolder scanList;
    ASSERT_EQ(Get<IKelvixChannels>()->Query(scanList.Out()), S_OK);
    EXPECT_EQ(Elements(scanList.Get()), (Numbers{1, 3}));

    auto m = Get<IKelvixMeasurement2>();
    ASSERT_EQ(m->Initiate(), S_OK);
    SAFEARRAY *seconds = nullptr, *fractions = nullptr, *samples = nullptr;
    LONG actual = 0, scans = 0;
    ASSERT_EQ(m->FetchEx(1, 1, &seconds, &fractions, &samples, &actual, &scans), S_OK);
    // The holders take over the three arrays at once, so they are freed even if an assertion below
    // ends the test. samples stays usable because a keeps its array alive.
    com::SafeArrayHolder s(seconds), f(fractions), a(samples);
    ASSERT_EQ(scans, 1);
    ASSERT_EQ(actual, 2);
    const double* values = static_cast<const double*>(samples->pvData);
    EXPECT_NEAR(values[0], 100.0, 0.05);
    // Position 1 now belongs to channel 3. A layout for the old list would expect channel 2 here
    // and three values per scan.
    EXPECT_NEAR(values[1], 300.0, 0.05);

    // Unmarking gives the instrument its say again, too.
    ASSERT_EQ(kvxhw_emu_advance(Resource(), 1.0), 0);  // the acquisition ends
    ASSERT_EQ(Mark(false, bad.Get()), S_OK) << TakeErrorInfo().description;
    ClearLog();
    ASSERT_EQ(Get<IKelvixChannels>()->Query(scanList.Out()), S_OK);
    // Exactly one library call shows that the list was fetched again after the unmark and not
    // taken from the cache.
    EXPECT_EQ(Calls("kvxhw_get_scanlist"), 1);
}

}  // namespace
}  // namespace kvx::test
