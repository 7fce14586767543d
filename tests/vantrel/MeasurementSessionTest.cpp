#include "vantrel/logic/MeasurementSession.h"

#include "fake/FakeKestly.h"
#include "support/ScriptedLine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <vector>

namespace {

using namespace vantrel;
using std::chrono::milliseconds;

class MeasurementSessionTest : public testing::Test {
protected:
    void SetUp() override {
        fake::Reset();
        fake::script().answer = [](const fake::Call& call) { return lineCount(call.offset); };
    }

    MeasurementSession session{4};
};

constexpr unsigned kAllTexts = 0xF;

TEST_F(MeasurementSessionTest, PollReadsEveryLineInOrderAndRecordsWhatItRead) {
    const ChangedTexts changed = session.poll(1, ".", milliseconds(7000));

    std::vector<fake::Call> expected;
    for (uint32_t line = 0; line < 24; ++line) {
        const uint32_t base = (line + 1) * 0x100;
        const auto count16 = [base](uint32_t offset) {
            return static_cast<uint16_t>(lineCount(base + offset));
        };
        const std::vector<fake::Call> reads =
            lineReads(1, base, count16(0x30), count16(0x34), lineCount(base + 0x1C), count16(0x20),
                      count16(0x24));
        expected.insert(expected.end(), reads.begin(), reads.end());
    }
    EXPECT_EQ(fake::calls(), expected);
    const TrendHistory& history = session.history();
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history.time(0), milliseconds(7000));
    EXPECT_EQ(history.card(0), 1);
    for (int line = 0; line < 24; ++line) {
        SCOPED_TRACE(line);
        const auto n = static_cast<uint16_t>(line);
        const brenlow::LineCounts counts{static_cast<uint32_t>((n + 1) * 125), 10, 200,
                                         static_cast<uint16_t>(n + 1),
                                         static_cast<uint16_t>(2 * n + 1)};
        EXPECT_EQ(history.sample(0, line), counts);
        EXPECT_EQ(session.line(line).counts(), counts);
        EXPECT_EQ(changed[static_cast<std::size_t>(line)], kAllTexts);
    }
    EXPECT_EQ(session.line(1).text(LineText::Frequency), "500 KHz");
    EXPECT_EQ(session.lineTexts()[23], (LineTexts{"66.20%", "41.667 KHz", "80\u00b5s", "2ms"}));
}

TEST_F(MeasurementSessionTest, ChangesAreReportedForTheirLineOnly) {
    session.poll(0, ".", milliseconds(0));
    fake::script().answer = [](const fake::Call& call) {
        return call.offset == kLine9Block + 0x1C ? 125 : lineCount(call.offset);
    };

    const ChangedTexts changed = session.poll(0, ".", milliseconds(1000));

    for (std::size_t line = 0; line < changed.size(); ++line) {
        SCOPED_TRACE(line);
        EXPECT_EQ(changed[line], line == 9 ? LineMonitor::bit(LineText::Frequency) : 0u);
    }
    EXPECT_EQ(session.line(9).text(LineText::Frequency), "1 MHz");
    EXPECT_EQ(session.history().size(), 2u);
}

TEST_F(MeasurementSessionTest, TicksJoinAsTheReadingWent) {
    struct Row {
        const char* name;
        bool pause;
        int32_t nextCard;
        TickJoin join;
    };
    const Row rows[] = {
        {"next poll continues", false, 0, TickJoin::Continues},
        {"pause leaves a gap", true, 0, TickJoin::AfterPause},
        {"another card starts a new history", false, 1, TickJoin::NewCard},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MeasurementSession fresh(4);
        fresh.poll(0, ".", milliseconds(0));
        if (row.pause) {
            fresh.pause();
        }

        fresh.poll(row.nextCard, ".", milliseconds(1000));

        ASSERT_EQ(fresh.history().size(), 2u);
        EXPECT_EQ(fresh.history().join(0), TickJoin::NewCard);
        EXPECT_EQ(fresh.history().join(1), row.join);
        EXPECT_EQ(fresh.history().card(1), row.nextCard);
    }
}

} // namespace
