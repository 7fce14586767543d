#include "vantrel/logic/LineMonitor.h"

#include "fake/FakeKestly.h"
#include "support/ScriptedLine.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using namespace vantrel;
using fake::Call;

class LineMonitorTest : public testing::Test {
protected:
    void SetUp() override { fake::Reset(); }

    LineMonitor monitor;
};

constexpr unsigned kAllTexts = 0xF;

TEST_F(LineMonitorTest, FirstUpdateReadsInOrderAndReportsEveryText) {
    scriptLine9(1, 2, 128, 0, 65535);

    EXPECT_EQ(monitor.update(2, 9, "."), kAllTexts);

    EXPECT_EQ(fake::calls(), lineReads(2, kLine9Block, 1, 2, 128, 0, 65535));
    EXPECT_EQ(monitor.text(LineText::DutyCycle), "66.67%");
    EXPECT_EQ(monitor.text(LineText::Frequency), "976.562 KHz");
    EXPECT_EQ(monitor.text(LineText::LowPulse), "0\u00b5s");
    EXPECT_EQ(monitor.text(LineText::HighPulse), "524ms");
}

TEST_F(LineMonitorTest, FirstUpdateOfAnIdleLineReportsEveryText) {
    EXPECT_EQ(monitor.update(0, 0, "."), kAllTexts);
    EXPECT_EQ(monitor.text(LineText::DutyCycle), "- -");
    EXPECT_EQ(monitor.text(LineText::Frequency), "- -");
}

TEST_F(LineMonitorTest, SteadyLineStillReadsButReportsNothing) {
    scriptLine9(1, 2, 128, 10, 20);
    monitor.update(0, 9, ".");
    fake::calls().clear();

    EXPECT_EQ(monitor.update(0, 9, "."), 0u);

    EXPECT_EQ(fake::calls(), lineReads(0, kLine9Block, 1, 2, 128, 10, 20));
    EXPECT_EQ(monitor.text(LineText::Frequency), "976.562 KHz");
}

TEST_F(LineMonitorTest, EachRegisterChangesOnlyItsText) {
    struct Row {
        const char* name;
        uint32_t offset;
        uint32_t value;
        unsigned expected;
        LineText text;
        const char* shown;
    };
    const Row rows[] = {
        {"DutyLow", kLine9Block + 0x30, 3, LineMonitor::bit(LineText::DutyCycle),
         LineText::DutyCycle, "40.00%"},
        {"DutyHigh", kLine9Block + 0x34, 0, LineMonitor::bit(LineText::DutyCycle),
         LineText::DutyCycle, "- -"},
        {"Period", kLine9Block + 0x1C, 125, LineMonitor::bit(LineText::Frequency),
         LineText::Frequency, "1 MHz"},
        {"LowPulse", kLine9Block + 0x20, 126, LineMonitor::bit(LineText::LowPulse),
         LineText::LowPulse, "1ms"},
        {"HighPulse", kLine9Block + 0x24, 0, LineMonitor::bit(LineText::HighPulse),
         LineText::HighPulse, "0\u00b5s"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fake::Reset();
        LineMonitor fresh;
        scriptLine9(1, 2, 128, 10, 20);
        fresh.update(0, 9, ".");
        fake::script().reads[row.offset] = row.value;

        EXPECT_EQ(fresh.update(0, 9, "."), row.expected);
        EXPECT_EQ(fresh.text(row.text), row.shown);
    }
}

TEST_F(LineMonitorTest, CountChangeWithTheSameTextReportsNothing) {
    // 125 Hz and 124.9999 Hz both show as 125 Hz.
    scriptLine9(1, 1, 1000000, 1, 1);
    monitor.update(0, 9, ".");
    fake::script().reads[kLine9Block + 0x1C] = 1000001;

    EXPECT_EQ(monitor.update(0, 9, "."), 0u);
    EXPECT_EQ(monitor.text(LineText::Frequency), "125 Hz");
}

TEST_F(LineMonitorTest, NewSeparatorRemakesOnlyTextsWithDecimals) {
    scriptLine9(31, 1, 126, 126, 1);
    monitor.update(0, 9, ".");

    EXPECT_EQ(monitor.update(0, 9, ","),
              LineMonitor::bit(LineText::DutyCycle) | LineMonitor::bit(LineText::Frequency));
    EXPECT_EQ(monitor.text(LineText::DutyCycle), "3,13%");
    EXPECT_EQ(monitor.text(LineText::Frequency), "992,063 KHz");
    EXPECT_EQ(monitor.text(LineText::LowPulse), "1ms");
}

TEST_F(LineMonitorTest, CardChangeIsJustNewCounts) {
    fake::script().answer = [](const Call& call) -> uint32_t {
        return call.card == 1 && call.offset == kLine9Block + 0x34 ? 1 : 0;
    };
    monitor.update(0, 9, ".");

    EXPECT_EQ(monitor.update(1, 9, "."), LineMonitor::bit(LineText::DutyCycle));
    EXPECT_EQ(monitor.text(LineText::DutyCycle), "100.00%");
}

} // namespace
