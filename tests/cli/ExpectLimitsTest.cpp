// --expect limits through the whole command line against the scripted fake
// driver: a reading on a limit keeps to it for every quantity, unit and form
// of tolerance; one just outside breaks it, with a message whose value and
// bounds are the numbers compared. And --lines naming all lines or a range
// of pins.
#include "tests/cli/CommandLineFixture.h"

#include "fake/FakeKestly.h"
#include "support/FakeClock.h"
#include "support/RowName.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <numeric>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Line 20's (C4's) measurement block.
constexpr uint32_t kLine20 = 0x1500;

struct Counts {
    uint32_t dutyLow;
    uint32_t dutyHigh;
    uint32_t period;
    uint32_t lowPulse;
    uint32_t highPulse;
};

// 11 of 20 duty counts high (55 %), 125 KHz, low 40 us, high 0 us.
constexpr Counts kOnLimits{9, 11, 1000, 5, 0};

struct LimitCase {
    const char* name;
    Counts counts;
    const char* rule;
    // Empty: the limit is kept; else the line brenlow writes about it.
    std::string breach;
};

std::ostream& operator<<(std::ostream& os, const LimitCase& c) {
    return os << c.name;
}

class BrenlowExpect : public testing::TestWithParam<LimitCase> {
protected:
    void SetUp() override {
        fake::Reset();
        fake::script().numCards = 1;
    }

    int runArgs(const std::vector<std::string>& args) {
        return cli_tests::runBrenlow(args, out, err, clock);
    }

    std::ostringstream out;
    std::ostringstream err;
    FakeClock clock;
};

TEST_P(BrenlowExpect, OnALimitKeepsToItJustOutsideBreaksIt) {
    const LimitCase& c = GetParam();
    fake::script().reads = {{kLine20 + 0x30, c.counts.dutyLow},
                            {kLine20 + 0x34, c.counts.dutyHigh},
                            {kLine20 + 0x1C, c.counts.period},
                            {kLine20 + 0x20, c.counts.lowPulse},
                            {kLine20 + 0x24, c.counts.highPulse}};
    const int status = runArgs({"measure", "--lines", "C4", "--expect", c.rule});
    if (c.breach.empty()) {
        EXPECT_EQ(err.str(), "");
        EXPECT_EQ(status, 0);
    } else {
        EXPECT_EQ(err.str(), "brenlow: 2024-05-01T12:00:00.000Z line 20 (C4): " + c.breach +
                                 "\nbrenlow: limits not kept on line 20 (C4)\n");
        EXPECT_EQ(status, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Duty, BrenlowExpect,
    testing::Values(LimitCase{"OnUpperAbsolute", kOnLimits, "C4:duty=50%±5", ""},
                    LimitCase{"OnUpperRelative", kOnLimits, "C4:duty=50%±10%", ""},
                    LimitCase{"OnLowerAbsolute", kOnLimits, "C4:duty=60%+-5", ""},
                    LimitCase{"OnExactlyPlusMinusZero", kOnLimits, "C4:duty=55%±0", ""},
                    LimitCase{"OnExactlyPlusMinusZeroPercent", kOnLimits, "C4:duty=55.00%±0%", ""},
                    LimitCase{"JustInside", kOnLimits, "C4:duty=50.01%±5", ""},
                    LimitCase{"LimitJustBelow", kOnLimits, "C4:duty=49.99%±5",
                              "duty 55 % (55.00%), expected C4:duty=49.99%±5 (44.99 to 54.99 %)"},
                    LimitCase{"OneCountAbove",
                              {8999, 11001, 1000, 5, 0},
                              "C4:duty=50%±5",
                              "duty 55.005 % (55.01%), expected C4:duty=50%±5 (45 to 55 %)"},
                    LimitCase{"PercentOfZero", kOnLimits, "C4:duty=0%±50%",
                              "duty 55 % (55.00%), expected C4:duty=0%±50% (0 to 0 %)"},
                    LimitCase{"NoReadingBreaksIt",
                              {0, 0, 0, 0, 0},
                              "C4:duty=50%±100",
                              "duty no reading (- -), expected C4:duty=50%±100 (-50 to 150 %)"}),
    rowName<LimitCase>);

// 125 MHz / 1000 ticks is 125 KHz.
INSTANTIATE_TEST_SUITE_P(
    Frequency, BrenlowExpect,
    testing::Values(LimitCase{"OnUpperInAnotherUnit", kOnLimits, "C4:freq=124.99999kHz±0.01Hz", ""},
                    LimitCase{"OnLowerInAnotherUnit", kOnLimits, "C4:freq=0.12501MHz±0.01kHz", ""},
                    LimitCase{"OnUpperRelative", kOnLimits, "C4:freq=100kHz±25%", ""},
                    LimitCase{"OnExactlyPlusMinusZero", kOnLimits, "C4:freq=125 KHz±0", ""},
                    LimitCase{"JustInside", kOnLimits, "C4:freq=125kHz±0.001Hz", ""},
                    LimitCase{"LimitJustAbove", kOnLimits, "C4:freq=125.00001kHz±0.009Hz",
                              "freq 125000 Hz (125 KHz), expected C4:freq=125.00001kHz±0.009Hz "
                              "(125000.001 to 125000.019 Hz)"},
                    // 125 MHz / 1251 = 99920.0639488409..., shown cut to ten digits
                    // downwards, below the range as the reading is.
                    LimitCase{"OneTickLongerBelowTheRange",
                              {1, 1, 1251, 0, 0},
                              "C4:freq=100kHz±0.07%",
                              "freq 99920.06394 Hz (99.92 KHz), expected C4:freq=100kHz±0.07% "
                              "(99930 to 100070 Hz)"},
                    // 125 MHz / 1249 = 100080.0640512409..., cut upwards.
                    LimitCase{"OneTickShorterAboveTheRange",
                              {1, 1, 1249, 0, 0},
                              "C4:freq=100kHz±0.08%",
                              "freq 100080.0641 Hz (100.08 KHz), expected C4:freq=100kHz±0.08% "
                              "(99920 to 100080 Hz)"},
                    LimitCase{"PercentOfZero", kOnLimits, "C4:freq=0Hz±10%",
                              "freq 125000 Hz (125 KHz), expected C4:freq=0Hz±10% (0 to 0 Hz)"}),
    rowName<LimitCase>);

// 5 pulse counts are 40 us; the high pulse is 0.
INSTANTIATE_TEST_SUITE_P(
    Pulses, BrenlowExpect,
    testing::Values(LimitCase{"OnExactlyPlusMinusZero", kOnLimits, "C4:low=40us±0", ""},
                    LimitCase{"OnExactlyPlusMinusZeroPercent", kOnLimits, "C4:low=40µs±0%", ""},
                    LimitCase{"OnExactlyInMilliseconds", kOnLimits, "C4:low=0.04ms±0", ""},
                    LimitCase{"OnUpperAbsolute", kOnLimits, "C4:low=35us±5us", ""},
                    LimitCase{"OnLowerRelative", kOnLimits, "C4:low=50us±20%", ""},
                    LimitCase{"OnLowerInSeconds", kOnLimits, "C4:low=45us±0.000005s", ""},
                    LimitCase{"JustInside", kOnLimits, "C4:low=40.001us±0.002us", ""},
                    LimitCase{"LimitJustBelow", kOnLimits, "C4:low=39.999us±0",
                              "low 0.00004 s (40µs), expected C4:low=39.999us±0 (0.000039999 to "
                              "0.000039999 s)"},
                    LimitCase{
                        "OneCountAbove",
                        {9, 11, 1000, 6, 0},
                        "C4:low=40us±7us",
                        "low 0.000048 s (48µs), expected C4:low=40us±7us (0.000033 to 0.000047 s)"},
                    LimitCase{"HighZeroOnPercentOfZero", kOnLimits, "C4:high=0us±5%", ""},
                    LimitCase{"HighOneCountOffPercentOfZero",
                              {9, 11, 1000, 5, 1},
                              "C4:high=0us±5%",
                              "high 0.000008 s (8µs), expected C4:high=0us±5% (0 to 0 s)"}),
    rowName<LimitCase>);

// brenlow's own texts of a reading, pasted back as a rule's value.
INSTANTIATE_TEST_SUITE_P(
    ValuesAsBrenlowWritesThem, BrenlowExpect,
    testing::Values(LimitCase{"KiloHertzWithSpace", kOnLimits, "C4:freq=125 KHz±1%", ""},
                    LimitCase{"LowerCaseUnit", kOnLimits, "C4:freq=125khz±1%", ""},
                    LimitCase{"Exponent", kOnLimits, "C4:freq=1.25e5Hz±1%", ""},
                    LimitCase{"DutyWithDecimals", kOnLimits, "C4:duty=55.00%±0.5", ""},
                    LimitCase{"MicroSign", kOnLimits, "C4:low=40µs±0", ""},
                    LimitCase{"QuantityInCapitals", kOnLimits, "c4:FREQ=0.125 MHz±1kHz", ""}),
    rowName<LimitCase>);

TEST_F(BrenlowExpect, RefusedValueSaysWhatIsWrongAndTouchesNoCard) {
    for (const auto& [rule, why] : std::vector<std::pair<std::string, std::string>>{
             {"C4:freq=100 kHzz±1%", "the value needs a unit of freq (Hz, kHz or MHz), not 'kHzz'"},
             {"C4:freq=1e99Hz±1%", "the value '1e99Hz' is out of range"},
             {"C4:freq=-5Hz±1%", "the value '-5Hz' is negative"}}) {
        SCOPED_TRACE(rule);
        fake::Reset();
        err.str("");
        EXPECT_EQ(runArgs({"measure", "--lines", "C4", "--expect", rule}), 2);
        EXPECT_NE(err.str().find("--expect: '" + rule + "': " + why), std::string::npos)
            << err.str();
        EXPECT_TRUE(fake::calls().empty());
    }
}

// The sample rows name the lines measured.
TEST_F(BrenlowExpect, LinesAllAndRangesOfPins) {
    std::vector<int> all(24);
    std::iota(all.begin(), all.end(), 0);
    for (const auto& [lines, measured] :
         std::vector<std::pair<std::string, std::vector<int>>>{{"all", all},
                                                               {"ALL", all},
                                                               {"C4-C7", {20, 21, 22, 23}},
                                                               {"B7-C0,C6-23", {15, 16, 22, 23}}}) {
        SCOPED_TRACE(lines);
        fake::Reset();
        fake::script().numCards = 1;
        out.str("");
        err.str("");
        EXPECT_EQ(runArgs({"measure", "--lines", lines, "--format", "jsonl"}), 0);
        EXPECT_EQ(err.str(), "");
        std::vector<int> sampled;
        std::istringstream rows(out.str());
        for (std::string row; std::getline(rows, row);) {
            sampled.push_back(nlohmann::json::parse(row).at("line").get<int>());
        }
        EXPECT_EQ(sampled, measured);
    }
}

} // namespace
