/*
 * Reads the card's lines as a connection's setup asks and keeps the trigger state around those
 * readings. Immediate and triggered readings both end in one private step, which reads the lines
 * in turn, converts their counts, has the limit test judge them and stores the result as the last
 * reading. Configuring drops that result and ends a pending wait, so a stored reading belongs to
 * the setup in force. The free functions translate a line function into its value, name, unit and
 * limit quantity, and write setups and readings as reply text.
 */
#include "server/Counter.h"

#include "card/CardRegisters.h"
#include "server/CardStatus.h"
#include "server/NumericReply.h"

#include <array>
#include <utility>

namespace brenlow::server {

namespace {

std::vector<int> everyLine() {
    std::vector<int> lines;
    for (int line = 0; line < kLineCount; ++line) {
        lines.push_back(line);
    }
    return lines;
}

// The QUEStionable condition a function's reading keeps; 0 for none.
uint16_t conditionOf(LineFunction function) {
    switch (function) {
    case LineFunction::Frequency:
    case LineFunction::Period:
        // Frequency and period share one condition, so a reading of either sets or clears what the
        // other left.
        return cardStatus::kNoSignal;
    case LineFunction::DutyCycle:
        return cardStatus::kNoDutyCycle;
    case LineFunction::HighTime:
    case LineFunction::LowTime:
        return 0;
    }
    return 0;
}

std::string parameterText(const NumericParameter& parameter) {
    // The number stored beside MIN, MAX or DEF is ignored; only a Value parameter is written from
    // it.
    switch (parameter.kind) {
    case NumericParameter::Kind::Minimum:
        return "MIN";
    case NumericParameter::Kind::Maximum:
        return "MAX";
    case NumericParameter::Kind::Default:
        return "DEF";
    case NumericParameter::Kind::Value:
        break;
    }
    return nr3Text(parameter.value);
}

// A channel list with runs of three or more lines as ranges: (@0:23),
// (@20,21), (@3:1).
std::string channelListText(const std::vector<int>& lines) {
    std::string text = "(@";
    std::size_t at = 0;
    while (at < lines.size()) {
        std::size_t end = at + 1;
        // The first two lines fix the run's direction: 0,1,2,5 starts with step 1, runs to 2 and
        // gives (@0:2,5). A repeated line has step 0 and is written singly.
        const int step = end < lines.size() ? lines[end] - lines[at] : 0;
        if (step == 1 || step == -1) {
            while (end < lines.size() && lines[end] - lines[end - 1] == step) {
                ++end;
            }
        }
        text += at == 0 ? "" : ",";
        if (end - at >= 3) {
            text += std::to_string(lines[at]) + ":" + std::to_string(lines[end - 1]);
        } else {
            // A run of two gives up its second line, which may start a longer run: 5,4,5,6 becomes
            // (@5,4:6).
            end = at + 1;
            text += std::to_string(lines[at]);
        }
        at = end;
    }
    return text + ")";
}

} // namespace

std::optional<double> lineValue(LineFunction function, const LineCounts& counts) {
    switch (function) {
    case LineFunction::Frequency:
        return lineValues(counts).frequencyHz;
    case LineFunction::Period:
        if (counts.period == 0) {
            return std::nullopt;
        }
        return ticksToMicroseconds(counts.period) / 1e6;
    case LineFunction::HighTime:
        return pulseSeconds(counts.highPulse);
    case LineFunction::LowTime:
        return pulseSeconds(counts.lowPulse);
    case LineFunction::DutyCycle:
        // As a ratio of the percentage the other tools show, so that it is
        // that figure to the last bit.
        if (const auto percent = lineValues(counts).dutyPercent) {
            return *percent / 100.0;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

std::string_view functionName(LineFunction function) {
    constexpr std::array<std::string_view, 5> kNames{"FREQ", "PER", "PWID", "NWID", "DCYC"};
    // Indexed by the enumerator's value, so the names must keep the order of LineFunction, and a
    // new function needs its name here or the index runs past the end.
    return kNames[static_cast<std::size_t>(function)];
}

Unit unitOf(LineFunction function) {
    switch (function) {
    case LineFunction::Frequency:
        return Unit::Hertz;
    case LineFunction::Period:
    case LineFunction::HighTime:
    case LineFunction::LowTime:
        return Unit::Second;
    case LineFunction::DutyCycle:
        return Unit::None;
    }
    return Unit::None;
}

LineQuantity quantityOf(LineFunction function) {
    switch (function) {
    case LineFunction::Frequency:
        return LineQuantity::Frequency;
    case LineFunction::Period:
        return LineQuantity::Period;
    case LineFunction::HighTime:
        return LineQuantity::HighPulse;
    case LineFunction::LowTime:
        return LineQuantity::LowPulse;
    case LineFunction::DutyCycle:
        break;
    }
    return LineQuantity::Duty;
}

int basePowerOfTen(LineFunction function) {
    // A duty cycle of 0.25 times 10^2 is 25 %, the figure its limits are held against.
    return function == LineFunction::DutyCycle ? 2 : 0;
}

std::string setupText(const MeasurementSetup& setup) {
    return "\"" + std::string(functionName(setup.function)) + " " + parameterText(setup.expected) +
           "," + parameterText(setup.resolution) + "," + channelListText(setup.lines) + "\"";
}

std::string readingText(const LineReading& reading) {
    std::string text;
    for (const auto& value : reading.values) {
        // The comma is left out only while the text is empty, so each entry has to write at least
        // one character.
        text += text.empty() ? "" : ",";
        text += value ? nr3Text(*value) : std::string(kNotANumber);
    }
    return text;
}

Counter::Counter(int32_t cardNumber)
    : card(cardNumber) {
    // A default setup holds no lines, which would make a reading empty.
    measurement.lines = everyLine();
}

const LineReading& Counter::measure(MeasurementSetup setup, StatusRegisters& status) {
    configure(std::move(setup), status);
    take(status);
    // Refers to the stored reading, so it holds only until the next configure, initiate or reset
    // drops or replaces that.
    return *reading;
}

void Counter::configure(MeasurementSetup setup, StatusRegisters& status) {
    measurement = std::move(setup);
    triggerFrom = TriggerSource::Immediate;
    reading.reset();
    setWaiting(false, status);
}

bool Counter::initiate(StatusRegisters& status) {
    if (waitingForTrigger) {
        return false;
    }
    // Dropped before the new one is taken: if take leaves by an exception, no older reading can be
    // fetched in its place.
    reading.reset();
    if (triggerFrom == TriggerSource::Immediate) {
        take(status);
    } else {
        setWaiting(true, status);
    }
    return true;
}

bool Counter::trigger(StatusRegisters& status) {
    if (!waitingForTrigger) {
        return false;
    }
    // The wait ends before the lines are read, so a reading that fails by an exception does not
    // stay pending.
    setWaiting(false, status);
    take(status);
    return true;
}

void Counter::abort(StatusRegisters& status) {
    // The last reading is left alone; after an initiate that waited there is none, since initiate
    // dropped it.
    setWaiting(false, status);
}

void Counter::reset(StatusRegisters& status) {
    MeasurementSetup start;
    start.lines = everyLine();
    configure(std::move(start), status);
    // The limit test has state of its own that configure does not touch.
    limitTest.reset(status);
}

void Counter::take(StatusRegisters& status) {
    LineReading taken;
    taken.function = measurement.function;
    taken.values.reserve(measurement.lines.size());
    const LineQuantity quantity = quantityOf(measurement.function);
    bool missing = false;
    uint16_t failures = 0;
    for (const int line : measurement.lines) {
        const LineCounts counts = readLineCounts(card, line);
        const auto value = lineValue(measurement.function, counts);
        // One line without a value is enough to raise the condition; it clears only when every
        // line read has one.
        missing = missing || !value;
        failures |= limitTest.judge(line, quantity, counts);
        taken.values.push_back(value);
    }
    // Pulse widths skip this, so a condition from an earlier frequency or duty cycle reading
    // stands.
    if (const uint16_t condition = conditionOf(measurement.function); condition != 0) {
        status.questionable.setCondition(condition, missing);
    }
    limitTest.showReading(quantity, failures, status);
    // Stored only once every line is read and judged, so a partly filled reading is never seen.
    reading = std::move(taken);
}

void Counter::setWaiting(bool on, StatusRegisters& status) {
    // The flag changes only here, which keeps it and the OPERation condition in step.
    waitingForTrigger = on;
    status.operation.setCondition(cardStatus::kWaitingForTrigger, on);
}

} // namespace brenlow::server
