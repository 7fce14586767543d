/*
 * Checks how the driver's card count and card queries become list entries and error lines, with a
 * fake driver in place of the real one. A test fills fake::script() with a count, an errno or
 * cards, calls cardList or cardCount, and compares the entries, stderr or the calls the fake
 * recorded. Script and record are shared state, so the fixture resets them before each test, and
 * loops that script a new case reset them again in every round. cardList asks for the count once
 * and then queries the cards by number from 0; a failed query keeps its place in the list, and
 * CardQueryFailure chooses the text shown there.
 */
#include "card/CardList.h"

#include "fake/FakeKestly.h"
#include "support/RowName.h"

#include <gtest/gtest.h>

#include <limits>

#include <cerrno>
#include <string>
#include <vector>

namespace {

using Entries = std::vector<std::string>;

class CardListTest : public testing::Test {
protected:
    void SetUp() override { fake::Reset(); }

    // Leaves reportedSize alone. A test about a driver that misstates the size of the name sets it
    // in the script afterwards.
    static fake::CardInfo Card(uint32_t ident, std::string name) {
        fake::CardInfo info;
        info.ident = ident;
        info.nameBytes = std::move(name);
        return info;
    }

    // The error is what the driver leaves in errno when the query of this card fails.
    static fake::CardInfo FailingCard(int error) {
        fake::CardInfo info;
        info.ok = false;
        info.error = error;
        return info;
    }
};

TEST_F(CardListTest, NoCardsGivesNoEntriesAndNoQuery) {
    for (const int32_t count : {0, -1}) {
        SCOPED_TRACE(count);
        fake::Reset();
        fake::script().numCards = count;
        EXPECT_EQ(brenlow::cardList(brenlow::CardQueryFailure::ErrorCode).entries, Entries{});
        EXPECT_EQ(brenlow::cardList(brenlow::CardQueryFailure::Unknown).entries, Entries{});
        // cardList has run twice by now, so the count may be recorded more than once; what must
        // not appear is a call of another kind.
        for (const fake::Call& call : fake::calls()) {
            EXPECT_EQ(call.fn, fake::Fn::GetNumCards);
        }
    }
}

// A count below 0 is the driver failing: no card is used, no card queried,
// and the failure, with the errno the driver set (not one left from before),
// is part of the count and said in one line on stderr.
TEST_F(CardListTest, AFailedCountIsTheDriversFailureWithItsErrno) {
    struct Case {
        const char* name;
        int32_t reported;
        int error;
        // Without the line break, as cardCountFailure returns it; on stderr one is added.
        std::string line;
    };
    // An errno is put into words after a colon. With errno 0 there is nothing to put into words,
    // so the last row expects the driver's answer, -7, in the message instead.
    const Case cases[] = {
        {"-1 with EIO", -1, EIO, "the driver could not count the cards: Input/output error"},
        {"-2 with EACCES", -2, EACCES, "the driver could not count the cards: Permission denied"},
        {"the lowest count", std::numeric_limits<int32_t>::min(), ENODEV,
         "the driver could not count the cards: No such device"},
        {"no errno", -7, 0,
         "the driver could not count the cards (it answered -7 and gave no "
         "reason)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake::Reset();
        fake::script().numCards = c.reported;
        fake::script().countError = c.error;
        // A leftover that no row expects. The last row would catch it best: its error has to be 0,
        // not this value.
        errno = EBUSY;
        // Capturing has to start before the call and end with GetCapturedStderr before the next
        // round, since GoogleTest allows one capture of stderr at a time.
        testing::internal::CaptureStderr();
        const brenlow::CardList list = brenlow::cardList(brenlow::CardQueryFailure::ErrorCode);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line + "\n");
        EXPECT_EQ(list.entries, Entries{});
        EXPECT_TRUE(list.count.failed());
        // The driver's own number is kept as it came, down to the lowest int32_t, while the number
        // of cards to go through is 0.
        EXPECT_EQ(list.count.reported, c.reported);
        EXPECT_EQ(list.count.used, 0);
        EXPECT_EQ(list.count.error, c.error);
        EXPECT_EQ(brenlow::cardCountFailure(list.count), c.line);
        EXPECT_EQ(fake::calls().size(), 1u) << "the count, no query";
    }
}

// No cards, a count cut at the cap and the most cards are no failure.
TEST_F(CardListTest, ACountOfZeroOrMoreIsNoFailure) {
    for (const int32_t reported : {0, 1, brenlow::kMaxCards, std::numeric_limits<int32_t>::max()}) {
        SCOPED_TRACE(reported);
        fake::Reset();
        fake::script().numCards = reported;
        // Set although the count succeeds: error must still come out as 0, so an errno counts only
        // together with a negative count.
        fake::script().countError = EIO;
        const brenlow::CardCount count = brenlow::cardCount();
        EXPECT_FALSE(count.failed());
        EXPECT_EQ(count.error, 0);
        EXPECT_EQ(brenlow::cardCountFailure(count), "");
    }
}

// A PC holds a handful of cards: a count beyond kMaxCards is cut, said in
// one line, and queries and entries stop there.
TEST_F(CardListTest, AnImpossibleCardCountIsCutWithOneLine) {
    struct Case {
        const char* name;
        int32_t reported;
        std::size_t entries;
        std::string line;
    };
    // 65 is the first count to be cut and 64 the last to pass without a line, which pins the limit
    // from both sides.
    const Case cases[] = {
        {"2^31 - 1", std::numeric_limits<int32_t>::max(), 64,
         "the driver reports 2147483647 cards; only the first 64 are used (a PC holds a handful "
         "of cards)\n"},
        {"one too many", brenlow::kMaxCards + 1, 64,
         "the driver reports 65 cards; only the first 64 are used (a PC holds a handful of "
         "cards)\n"},
        {"exactly the most", brenlow::kMaxCards, 64, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake::Reset();
        fake::script().numCards = c.reported;
        testing::internal::CaptureStderr();
        const Entries entries = brenlow::cardList(brenlow::CardQueryFailure::Unknown).entries;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
        ASSERT_EQ(entries.size(), c.entries);
        // No card is scripted here, so each entry is a failed one. The last of 64 has number 63,
        // as numbering starts at 0.
        EXPECT_EQ(entries.back(), "[63] ???") << "unscripted cards fail their query";
        // For a reported 2147483647 that is 65 calls: the cut happens before the queries, not
        // after them.
        EXPECT_EQ(fake::calls().size(), 1 + c.entries) << "one count, one query per entry";
    }
}

TEST_F(CardListTest, QueriesEveryCardInOrderWithFullCapacity) {
    fake::script().numCards = 3;
    fake::script().cards = {{0, Card(1, "A")}, {1, Card(2, "B")}, {2, Card(3, "C")}};
    // The entries are of no interest here; the call is made for what the fake records.
    brenlow::cardList(brenlow::CardQueryFailure::Unknown).entries;
    // The card numbers run 0, 1, 2, and 256 is the room offered for each name. Since the whole
    // list is compared, a repeated query or a changed order fails too.
    const std::vector<fake::Call> expected = {
        {fake::Fn::GetNumCards, 0, 0, 0, 3},
        {fake::Fn::QueryCardInfo, 0, 0, 256, 1},
        {fake::Fn::QueryCardInfo, 1, 0, 256, 1},
        {fake::Fn::QueryCardInfo, 2, 0, 256, 1},
    };
    EXPECT_EQ(fake::calls(), expected);
}

TEST_F(CardListTest, EntryShowsNumberNameAndPaddedIdent) {
    fake::script().numCards = 1;
    // Three hex digits, so one zero is put in front: 0xC60 is shown as 0C60, in capitals.
    fake::script().cards = {{0, Card(0xC60, "XY")}};
    EXPECT_EQ(brenlow::cardList(brenlow::CardQueryFailure::ErrorCode).entries,
              Entries{"[0] XY [0C60]"});
}

TEST_F(CardListTest, NameSizeZeroGivesEmptyName) {
    fake::script().numCards = 4;
    fake::script().cards = {
        {0, Card(0, "a")}, {1, Card(0, "b")}, {2, Card(0, "c")}, {3, Card(0, "ignored")}};
    // Neither the bytes scripted for this card nor the name of the card before it may show. The
    // entry keeps the spaces on both sides of the empty name, hence the two in a row.
    fake::script().cards[3].reportedSize = 0;
    EXPECT_EQ(brenlow::cardList(brenlow::CardQueryFailure::Unknown).entries.at(3), "[3]  [0000]");
}

TEST_F(CardListTest, IdentIsPaddedToFourDigitsAndNeverCut) {
    fake::script().numCards = 3;
    // Four digits are the least width, not the greatest: 0x1A is filled up to 001A, while 0x12345
    // keeps its five digits and 0xFFFFFFFF its eight.
    fake::script().cards = {
        {0, Card(0x1A, "Small")}, {1, Card(0x12345, "Wide")}, {2, Card(0xFFFFFFFF, "Max")}};
    EXPECT_EQ(brenlow::cardList(brenlow::CardQueryFailure::Unknown).entries,
              (Entries{"[0] Small [001A]", "[1] Wide [12345]", "[2] Max [FFFFFFFF]"}));
}

struct FailureRow {
    const char* name;
    brenlow::CardQueryFailure failure;
    // The entry expected for card 1, the failing one between two good ones.
    const char* expectedMiddle;
};

// GoogleTest prints the parameter of a failed test with this.
std::ostream& operator<<(std::ostream& os, const FailureRow& row) {
    return os << row.name;
}

// Takes the reset and the card helpers from CardListTest. WithParamInterface adds only the
// parameter; TestWithParam would bring in testing::Test a second time.
class CardListFailureTest : public CardListTest, public testing::WithParamInterface<FailureRow> {};

TEST_P(CardListFailureTest, FailingCardKeepsItsPosition) {
    fake::script().numCards = 3;
    fake::script().cards = {
        {0, Card(0x10, "First")}, {1, FailingCard(EIO)}, {2, Card(0x30, "Third")}};
    EXPECT_EQ(brenlow::cardList(GetParam().failure).entries,
              (Entries{"[0] First [0010]", GetParam().expectedMiddle, "[2] Third [0030]"}));
}

// The same failure, EIO, in both styles: ErrorCode shows its number, which is 5 on Linux, and
// Unknown hides it.
INSTANTIATE_TEST_SUITE_P(
    Styles, CardListFailureTest,
    testing::Values(FailureRow{"MeasurementTool", brenlow::CardQueryFailure::ErrorCode,
                               "[1] Error 5 Querying Card"},
                    FailureRow{"MotorControlTool", brenlow::CardQueryFailure::Unknown, "[1] ???"}),
    rowName<FailureRow>);

TEST_F(CardListTest, ErrorCodeIsTheDriversErrnoOfThatCard) {
    // Codes no C library call would set, so only the driver's can show up.
    fake::script().numCards = 3;
    // Two different codes with a good card in between, so an errno read once for the whole list,
    // or only after the last query, would show the wrong number.
    fake::script().cards = {{0, FailingCard(4321)}, {1, Card(1, "Good")}, {2, FailingCard(8765)}};
    errno = 1234;
    EXPECT_EQ(brenlow::cardList(brenlow::CardQueryFailure::ErrorCode).entries,
              (Entries{"[0] Error 4321 Querying Card", "[1] Good [0001]",
                       "[2] Error 8765 Querying Card"}));
}

TEST_F(CardListTest, ErrorCodeIsShownUnsigned) {
    fake::script().numCards = 1;
    // As an unsigned 32-bit number, -1 is 4294967295.
    fake::script().cards = {{0, FailingCard(-1)}};
    EXPECT_EQ(brenlow::cardList(brenlow::CardQueryFailure::ErrorCode).entries,
              Entries{"[0] Error 4294967295 Querying Card"});
}

TEST_F(CardListTest, UnknownCardNumberFailsWithItsErrno) {
    // The fake answers ENODEV for a card it has no script for.
    fake::script().numCards = 2;
    // Card 1 is counted but has no script. Its entry still appears, with the number built from
    // ENODEV rather than written out.
    fake::script().cards = {{0, Card(0xC60, "XY")}};
    EXPECT_EQ(brenlow::cardList(brenlow::CardQueryFailure::ErrorCode).entries,
              (Entries{"[0] XY [0C60]", "[1] Error " + std::to_string(ENODEV) + " Querying Card"}));
}

// A driver that reports more than it wrote: the name ends at the first zero
// byte and never extends past the 256-byte buffer (AddressSanitizer would
// report the read otherwise).
TEST_F(CardListTest, OversizedReportedSizeStopsAtNamesEnd) {
    fake::script().numCards = 1;
    fake::script().cards = {{0, Card(0x1, "ABCDE")}};
    // Far beyond both the five letters and the buffer: the size is first held to the buffer's 256
    // bytes, then the zero after ABCDE ends the name.
    fake::script().cards[0].reportedSize = 100000;
    EXPECT_EQ(brenlow::cardList(brenlow::CardQueryFailure::Unknown).entries,
              Entries{"[0] ABCDE [0001]"});
}

TEST_F(CardListTest, ReportedSizeCutsAtEmbeddedZero) {
    fake::script().numCards = 1;
    // The length 5 is given because the string would otherwise be built only up to the zero, and
    // CD would never reach the driver's answer.
    fake::script().cards = {{0, Card(0x1, std::string("AB\0CD", 5))}};
    EXPECT_EQ(brenlow::cardList(brenlow::CardQueryFailure::Unknown).entries,
              Entries{"[0] AB [0001]"});
}

TEST_F(CardListTest, ReportedSizeShorterThanNameCutsIt) {
    fake::script().numCards = 1;
    fake::script().cards = {{0, Card(0x1, "ABCDE")}};
    // The reported size counts the closing zero: 3 leaves two letters, AB.
    fake::script().cards[0].reportedSize = 3;
    EXPECT_EQ(brenlow::cardList(brenlow::CardQueryFailure::Unknown).entries,
              Entries{"[0] AB [0001]"});
}

TEST_F(CardListTest, FullBufferWithoutZeroKeeps255Bytes) {
    // The exact size of the buffer, one more, and far more; the result must be the same for the
    // three.
    for (const uint32_t reported : {256u, 257u, 100000u}) {
        SCOPED_TRACE(reported);
        fake::Reset();
        fake::script().numCards = 1;
        // Fills the buffer to its last byte, so no zero ends the name. The last byte is given up
        // for one, which leaves 255 letters.
        fake::script().cards = {{0, Card(0x1, std::string(256, 'n'))}};
        fake::script().cards[0].reportedSize = reported;
        EXPECT_EQ(brenlow::cardList(brenlow::CardQueryFailure::Unknown).entries,
                  Entries{"[0] " + std::string(255, 'n') + " [0001]"});
    }
}

TEST_F(CardListTest, NameBytesArePassedOnRaw) {
    fake::script().numCards = 1;
    // Holds an é in UTF-8 (C3 A9) and a lone E9, which is not valid UTF-8. Both come out byte for
    // byte, so an entry may hold invalid UTF-8, and code that needs valid text has to convert it
    // first.
    fake::script().cards = {{0, Card(0x2, "Caf\xC3\xA9 \xE9")}};
    EXPECT_EQ(brenlow::cardList(brenlow::CardQueryFailure::Unknown).entries,
              Entries{"[0] Caf\xC3\xA9 \xE9 [0002]"});
}

} // namespace
