// One table of limit rules and readings with the verdict each must give, for
// every front end that judges readings against limits (the card layer itself,
// brenlow check and measure, Vantrel's limits model): a reading exactly on a
// bound passes, for every quantity, unit and form of tolerance, and one just
// beside it does not. A front end scripts the counts on the rule's line and
// must come to the row's verdict. Every rule names line 20 (C4), by number
// or pin.
#pragma once

#include "card/LimitRule.h"
#include "card/LineCounts.h"

#include <ostream>
#include <vector>

struct LimitVerdictRow {
    const char* name;
    const char* rule;
    // The rule's line reads these.
    brenlow::LineCounts counts;
    brenlow::LimitVerdict verdict;
};

inline std::ostream& operator<<(std::ostream& os, const LimitVerdictRow& row) {
    return os << row.name;
}

// 11 of 20 duty counts high (55 %, whose double is 55.00000000000001), 1000
// ticks (125 KHz), low 5 counts (40 us), high 0.
inline constexpr brenlow::LineCounts kOnLimits{
    .period = 1000, .lowPulse = 5, .highPulse = 0, .dutyLow = 9, .dutyHigh = 11};

inline const std::vector<LimitVerdictRow>& limitVerdictRows() {
    using brenlow::LimitVerdict;
    using brenlow::LineCounts;
    constexpr LimitVerdict kPass = LimitVerdict::Pass;
    constexpr LimitVerdict kBelow = LimitVerdict::Below;
    constexpr LimitVerdict kAbove = LimitVerdict::Above;
    constexpr LimitVerdict kNone = LimitVerdict::NoReading;
    // 1024 ticks are exactly 122070.3125 Hz, 2^20 ticks 119.20928955078125 Hz;
    // 1251 ticks 99920.0639488409... Hz.
    constexpr LineCounts kBinaryPeriod{.period = 1024, .dutyLow = 1, .dutyHigh = 1};
    constexpr LineCounts kPeriod1251{.period = 1251, .dutyLow = 1, .dutyHigh = 1};
    // One high count in three: 33.333... %.
    constexpr LineCounts kThird{.period = 3, .dutyLow = 2, .dutyHigh = 1};
    // Held high: a duty of 100 % and a frequency of 0 ticks.
    constexpr LineCounts kHeldHigh{.period = 0, .dutyLow = 0, .dutyHigh = 1};
    constexpr LineCounts kNoSignal{};
    constexpr LineCounts kLongestPulses{.period = 0xFFFFFFFF,
                                        .lowPulse = 0xFFFF,
                                        .highPulse = 0xFFFF,
                                        .dutyLow = 0xFFFF,
                                        .dutyHigh = 0xFFFF};
    static const std::vector<LimitVerdictRow> rows{
        // Frequency.
        {"FreqOnUpperInKilohertz", "C4:freq=124.99999kHz±0.01Hz", kOnLimits, kPass},
        {"FreqOnLowerInMegahertz", "C4:freq=0.12501MHz±0.01kHz", kOnLimits, kPass},
        {"FreqOnUpperRelative", "C4:freq=100kHz±25%", kOnLimits, kPass},
        {"FreqOnLowerRelative", "20:freq=156.25kHz+-20%", kOnLimits, kPass},
        {"FreqExactlyInHertz", "20:freq=125000Hz±0", kOnLimits, kPass},
        {"FreqExactlyAsPanelShowsIt", "c4:FREQ=125 KHz±0", kOnLimits, kPass},
        {"FreqExactlyWithExponent", "C4:freq=1.25e5Hz±0%", kOnLimits, kPass},
        {"FreqJustAboveUpper", "C4:freq=124.99999kHz±0.009Hz", kOnLimits, kAbove},
        {"FreqJustBelowLower", "C4:freq=125.00001kHz±0.009Hz", kOnLimits, kBelow},
        {"FreqBinaryFractionOnLimit", "C4:freq=122070.3125Hz±0", kBinaryPeriod, kPass},
        {"FreqBinaryFractionJustBelow", "C4:freq=122070.3126Hz±0.00005Hz", kBinaryPeriod, kBelow},
        {"FreqRepeatingFractionBelow", "C4:freq=100kHz±0.07%", kPeriod1251, kBelow},
        {"FreqRepeatingFractionInside", "C4:freq=100kHz±0.08%", kPeriod1251, kPass},
        {"FreqFastestOnLimit", "C4:freq=125MHz±0", {.period = 1}, kPass},
        {"FreqSeventeenDigitsOnLimit",
         "C4:freq=119.20928955078125Hz±0",
         {.period = 1 << 20},
         kPass},
        {"FreqSlowestInside", "C4:freq=0.0291Hz±0.0001Hz", kLongestPulses, kPass},
        {"FreqHeldHighHasNone", "C4:freq=0Hz±1MHz", kHeldHigh, kNone},
        // Duty cycle.
        {"DutyOnUpperAbsolute", "C4:duty=50%±5", kOnLimits, kPass},
        {"DutyOnUpperRelative", "C4:duty=50%±10%", kOnLimits, kPass},
        {"DutyOnLowerAbsolute", "C4:duty=60%+-5", kOnLimits, kPass},
        {"DutyExactly", "C4:duty=55%±0", kOnLimits, kPass},
        {"DutyExactlyPercentOfIt", "C4:Duty=55.00%±0%", kOnLimits, kPass},
        {"DutyLimitJustBelow", "C4:duty=49.99%±5", kOnLimits, kAbove},
        {"DutyLimitJustAbove", "C4:duty=60.01%±5", kOnLimits, kBelow},
        {"DutyOneCountAbove", "C4:duty=50%±5", {.dutyLow = 8999, .dutyHigh = 11001}, kAbove},
        {"DutyThirdInside", "C4:duty=33.34%±0.0067", kThird, kPass},
        {"DutyThirdAbove", "C4:duty=33.33%±0.0033", kThird, kAbove},
        {"DutyHeldHighExactly", "C4:duty=100%±0", kHeldHigh, kPass},
        {"DutyPercentOfZero", "C4:duty=0%±50%", kOnLimits, kAbove},
        {"DutyNoSignalHasNone", "C4:duty=50%±100", kNoSignal, kNone},
        // Low and high pulses, in every time unit.
        {"LowExactlyMicroseconds", "C4:low=40us±0", kOnLimits, kPass},
        {"LowExactlyMicroSign", "C4:low=40µs±0%", kOnLimits, kPass},
        {"LowExactlyGreekMu", "C4:lOw=40μs±0", kOnLimits, kPass},
        {"LowExactlyMilliseconds", "C4:low=0.04ms±0", kOnLimits, kPass},
        {"LowExactlySeconds", "C4:low=4e-5s±0", kOnLimits, kPass},
        {"LowOnUpperAbsolute", "C4:low=35us±5us", kOnLimits, kPass},
        {"LowOnLowerRelative", "C4:low=50us±20%", kOnLimits, kPass},
        {"LowOnLowerInSeconds", "C4:low=45us±0.000005s", kOnLimits, kPass},
        {"LowLimitJustBelow", "C4:low=39.999us±0", kOnLimits, kAbove},
        {"LowLimitJustAbove", "C4:low=40.001us±0", kOnLimits, kBelow},
        {"LowWithoutSignalIsZero", "C4:low=0s±0", kNoSignal, kPass},
        {"HighZeroOnPercentOfZero", "C4:high=0us±5%", kOnLimits, kPass},
        {"HighOneCountOffPercentOfZero", "C4:high=0us±5%", {.highPulse = 1}, kAbove},
        {"HighLongestExactly", "C4:HIGH=524.28ms±0", kLongestPulses, kPass},
        {"HighLongestJustAbove", "C4:high=524.27ms±0.009ms", kLongestPulses, kAbove},
    };
    return rows;
}
