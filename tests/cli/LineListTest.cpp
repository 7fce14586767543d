#include "cli/logic/LineList.h"

#include "card/LinePins.h"

#include "support/RowName.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using brenlow::parseLine;
using brenlow::pinName;
using brenlow::cli::parseLineList;

struct ListCase {
    const char* name;
    const char* text;
    std::vector<int> lines;
};

std::ostream& operator<<(std::ostream& os, const ListCase& c) {
    return os << c.name;
}

const std::vector<int> kAllLines{0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                                 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23};

class LineListTest : public testing::TestWithParam<ListCase> {};

TEST_P(LineListTest, GivesLinesAscendingEachOnce) {
    EXPECT_EQ(parseLineList(GetParam().text), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LineListTest,
    testing::Values(ListCase{"OneNumber", "20", {20}}, ListCase{"FirstAndLast", "0,23", {0, 23}},
                    ListCase{"RangeAndNumber", "0-7,20", {0, 1, 2, 3, 4, 5, 6, 7, 20}},
                    ListCase{"OneLineRange", "5-5", {5}}, ListCase{"Pin", "C4", {20}},
                    ListCase{"LowerCasePin", "a0", {0}},
                    ListCase{"Port", "B", {8, 9, 10, 11, 12, 13, 14, 15}},
                    ListCase{"SortedAndOnce", "C5,20,C4,3,3", {3, 20, 21}},
                    ListCase{"PortAndItsOwnPin", "C,C7", {16, 17, 18, 19, 20, 21, 22, 23}},
                    ListCase{"LeadingZero", "07", {7}}, ListCase{"All", "all", kAllLines},
                    ListCase{"AllInCapitals", "ALL", kAllLines},
                    ListCase{"AllAndMore", "3,all", kAllLines},
                    ListCase{"RangeOfPins", "C4-C7", {20, 21, 22, 23}},
                    ListCase{"RangeOfPinsAcrossPorts", "a6-B1", {6, 7, 8, 9}},
                    ListCase{"RangeOfNumberAndPin", "16-C2", {16, 17, 18}}),
    rowName<ListCase>);

TEST(LineListErrors, NameTheItemThatIsNoLine) {
    for (const auto& [text, item] :
         std::vector<std::pair<std::string, std::string>>{{"24", "'24'"},
                                                          {"0-24", "'0-24'"},
                                                          {"9-3", "'9-3'"},
                                                          {"D0", "'D0'"},
                                                          {"C8", "'C8'"},
                                                          {"", "''"},
                                                          {"1,", "''"},
                                                          {"-3", "'-3'"},
                                                          {"1 ", "'1 '"},
                                                          {"C7-C4", "'C7-C4'"},
                                                          {"C4-C8", "'C4-C8'"},
                                                          {"C-C7", "'C-C7'"},
                                                          {"al", "'al'"},
                                                          {"all-C7", "'all-C7'"},
                                                          {"100", "'100'"}}) {
        SCOPED_TRACE(text);
        try {
            parseLineList(text);
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument& error) {
            EXPECT_EQ(std::string(error.what()).rfind(item, 0), 0u) << error.what();
        }
    }
}

TEST(LineList, SingleLineTakesNumbersAndPinsOnly) {
    EXPECT_EQ(parseLine("C4"), 20);
    EXPECT_EQ(parseLine("23"), 23);
    EXPECT_THROW(parseLine("C"), std::invalid_argument);
    EXPECT_THROW(parseLine("0-1"), std::invalid_argument);
}

// The names brenlow prints are the ones it reads back.
TEST(LineList, EveryPinNameReadsBackAsItsLine) {
    for (int line = 0; line < 24; ++line) {
        const std::string pin = brenlow::pinName(line);
        SCOPED_TRACE(pin);
        EXPECT_EQ(parseLine(pin), line);
        EXPECT_EQ(parseLineList(pin), std::vector<int>{line});
    }
}

} // namespace
