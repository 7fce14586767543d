#include "vantrel/logic/ReadingsTable.h"

#include "fake/FakeKestly.h"
#include "vantrel/logic/MeasurementSession.h"

#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>
#include <vector>

namespace {

using vantrel::LineTexts;

std::vector<std::string> rowsOf(const std::string& table) {
    std::vector<std::string> rows;
    std::istringstream in(table);
    for (std::string row; std::getline(in, row);) {
        rows.push_back(row);
    }
    return rows;
}

constexpr const char* kHeader =
    "Line\tPort\tDuty Cycle\tFrequency\tLo Pulse Duration\tHi Pulse Duration";

TEST(ReadingsTableTest, HeaderThenOneRowPerLineWithItsPort) {
    std::array<LineTexts, 24> lines;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const std::string tag = std::to_string(n);
        lines[n] = {"d" + tag, "f" + tag, "l" + tag, "h" + tag};
    }
    const std::string table = vantrel::readingsTable(lines);

    ASSERT_EQ(table.back(), '\n');
    const std::vector<std::string> rows = rowsOf(table);
    ASSERT_EQ(rows.size(), 25u);
    EXPECT_EQ(rows[0], kHeader);
    EXPECT_EQ(rows[1], "0\tA0\td0\tf0\tl0\th0");
    EXPECT_EQ(rows[8], "7\tA7\td7\tf7\tl7\th7");
    EXPECT_EQ(rows[9], "8\tB0\td8\tf8\tl8\th8");
    EXPECT_EQ(rows[21], "20\tC4\td20\tf20\tl20\th20");
    EXPECT_EQ(rows[24], "23\tC7\td23\tf23\tl23\th23");
}

TEST(ReadingsTableTest, LineNotYetReadHasEmptyCells) {
    const std::array<LineTexts, 1> lines{};
    EXPECT_EQ(vantrel::readingsTable(lines), std::string(kHeader) + "\n0\tA0\t\t\t\t\n");
}

// The texts the panels show after a poll of a scripted card, copied: line 20
// carries the pulse output at 100 kHz, 50 %, every other line is idle.
TEST(ReadingsTableTest, ScriptedCardAsThePanelsShowIt) {
    fake::Reset();
    fake::script().reads = {
        {0x1530, 625}, {0x1534, 625}, {0x151C, 1250}, {0x1520, 1}, {0x1524, 126}};
    vantrel::MeasurementSession session(1);
    session.start();
    session.chooseCard(0);
    session.poll(",");

    const std::vector<std::string> rows = rowsOf(vantrel::readingsTable(session.lineTexts()));

    ASSERT_EQ(rows.size(), 25u);
    EXPECT_EQ(rows[21], "20\tC4\t50,00%\t100 KHz\t8\u00b5s\t1ms");
    EXPECT_EQ(rows[1], "0\tA0\t- -\t- -\t0\u00b5s\t0\u00b5s");
}

} // namespace
