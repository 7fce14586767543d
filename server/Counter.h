// The counter model of one connection: what CONFigure set, the trigger's
// source and whether a reading waits for it, the last reading taken, and
// the limit test that judges every reading as it is taken.
// Each connection has its own, as it has its own error queue: reading the
// card changes nothing on it, so one client's readings never disturb
// another's. A reading reads each line's five registers in the
// measurement tool's order, in the order the lines were asked.
#pragma once

#include "card/LimitRule.h"
#include "card/LineCounts.h"
#include "server/LimitTest.h"
#include "server/NumericParameter.h"
#include "server/StatusRegisters.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brenlow::server {

// What a reading gives of each line.
enum class LineFunction { Frequency, Period, HighTime, LowTime, DutyCycle };

// The function's value of a line's counts: Hz, s, s, s and a ratio 0 to 1;
// nothing where the line has none (no signal: a period count of 0 for
// frequency and period, a high duty count of 0 for the duty cycle). Pulse
// widths always have one.
std::optional<double> lineValue(LineFunction function, const LineCounts& counts);

// The function's name as CONFigure? gives it: FREQ, PER, PWID, NWID, DCYC.
std::string_view functionName(LineFunction function);

// The unit of the function's numbers: hertz, seconds, or none for the
// duty cycle's ratio.
Unit unitOf(LineFunction function);

// The quantity of a line the function reads, as limits judge it, and the
// power of ten that turns the function's unit into the quantity's base
// unit: 2 for the duty cycle (a ratio against %), else 0.
LineQuantity quantityOf(LineFunction function);
int basePowerOfTen(LineFunction function);

struct MeasurementSetup {
    LineFunction function = LineFunction::Frequency;
    // As given, kept for CONFigure?: the card has one range and one
    // resolution, a tick of its clock, so they choose nothing.
    NumericParameter expected{NumericParameter::Kind::Default, 0};
    NumericParameter resolution{NumericParameter::Kind::Default, 0};
    // Every line, by default.
    std::vector<int> lines;
};

// CONFigure?'s reply, quoted: "FREQ DEF,DEF,(@0:23)".
std::string setupText(const MeasurementSetup& setup);

struct LineReading {
    LineFunction function = LineFunction::Frequency;
    std::vector<std::optional<double>> values;
};

// The values, comma-separated NR3, SCPI's not-a-number where a line has
// none.
std::string readingText(const LineReading& reading);

enum class TriggerSource { Immediate, Bus };

class Counter {
public:
    // Readings of card, the setup every line's frequency.
    explicit Counter(int32_t card);

    // Reads the lines now and keeps the reading; sets the QUEStionable
    // condition of its function, and the limit test's conditions of its
    // lines' verdicts.
    const LineReading& measure(MeasurementSetup setup, StatusRegisters& status);

    // CONFigure: the setup; the trigger source back to IMMediate, no
    // reading, none waiting.
    void configure(MeasurementSetup setup, StatusRegisters& status);
    const MeasurementSetup& setup() const { return measurement; }

    void setTriggerSource(TriggerSource source) { triggerFrom = source; }
    TriggerSource triggerSource() const { return triggerFrom; }

    // INITiate: drops the last reading, then takes one now (IMMediate) or
    // waits for *TRG (BUS). False, and nothing done, while one waits.
    bool initiate(StatusRegisters& status);
    // *TRG: takes the reading that waits; false when none does.
    bool trigger(StatusRegisters& status);
    // ABORt: no reading waits.
    void abort(StatusRegisters& status);
    bool waiting() const { return waitingForTrigger; }

    // FETCh?: the last reading taken, if any.
    const std::optional<LineReading>& lastReading() const { return reading; }

    LimitTest& limits() { return limitTest; }
    const LimitTest& limits() const { return limitTest; }

    // *RST: as at the start, the limit test too; the conditions of the
    // functions stay as the last readings left them.
    void reset(StatusRegisters& status);

private:
    void take(StatusRegisters& status);
    void setWaiting(bool on, StatusRegisters& status);

    int32_t card;
    MeasurementSetup measurement;
    TriggerSource triggerFrom = TriggerSource::Immediate;
    bool waitingForTrigger = false;
    std::optional<LineReading> reading;
    LimitTest limitTest;
};

} // namespace brenlow::server
