#include "server/CardCommands.h"

#include "card/CardRegisters.h"
#include "card/LineCounts.h"
#include "card/LinePins.h"
#include "card/LoggedWriter.h"
#include "card/MotorControl.h"
#include "card/RegisterAccess.h"
#include "core/TextFormat.h"
#include "server/CardSession.h"
#include "server/CommandCall.h"
#include "server/CommonCommands.h"
#include "server/NumericReply.h"
#include "server/ScpiSession.h"

#include <array>
#include <cmath>

namespace brenlow::server {

namespace {

// Each register space spans 64 KiB.
constexpr int64_t kRegisterSpaceSize = 0x10000;

std::string booleanText(bool value) {
    return value ? "1" : "0";
}

// The card's side of the call's session. The rows below are only in
// cardCommandTree(), which is handed to sessions with a CardSession; handed
// to another, the cast throws rather than reach the wrong object.
CardSession& cardSession(CommandCall& call) {
    return dynamic_cast<CardSession&>(call.session.device());
}

// --- Measurements -----------------------------------------------------------

// A quantity of a line's counts; nothing where the line has no signal.
using Quantity = std::optional<double> (*)(const LineCounts& counts);

std::optional<double> frequency(const LineCounts& counts) {
    return lineValues(counts).frequencyHz;
}

std::optional<double> period(const LineCounts& counts) {
    if (counts.period == 0) {
        return std::nullopt;
    }
    return ticksToMicroseconds(counts.period) / 1e6;
}

std::optional<double> highTime(const LineCounts& counts) {
    return lineValues(counts).highSeconds;
}

std::optional<double> lowTime(const LineCounts& counts) {
    return lineValues(counts).lowSeconds;
}

std::optional<double> dutyRatio(const LineCounts& counts) {
    const auto percent = lineValues(counts).dutyPercent;
    if (!percent) {
        return std::nullopt;
    }
    return *percent / 100.0;
}

// Reads each line asked, as the measurement tool does, and answers the
// quantity of each in the order asked.
void measure(CommandCall& call, Quantity quantity) {
    const auto lines = call.channels(0, kLineCount);
    if (!lines) {
        return;
    }
    std::string reply;
    for (const int line : *lines) {
        const auto value = quantity(readLineCounts(cardSession(call).instrument().card(), line));
        reply += reply.empty() ? "" : ",";
        if (value) {
            reply += nr3Text(*value);
        } else {
            reply += kNotANumber;
            call.fail(scpiError::kDataCorruptOrStale,
                      "no signal on line " + std::to_string(line) + " (" + pinName(line) + ")");
        }
    }
    call.answer(std::move(reply));
}

void measureFrequency(CommandCall& call) {
    measure(call, frequency);
}
void measurePeriod(CommandCall& call) {
    measure(call, period);
}
void measureHighTime(CommandCall& call) {
    measure(call, highTime);
}
void measureLowTime(CommandCall& call) {
    measure(call, lowTime);
}
void measureDutyCycle(CommandCall& call) {
    measure(call, dutyRatio);
}

// --- Register access ----------------------------------------------------------

struct RegisterAddress {
    uint16_t offset = 0;
    int width = 32;
};

// The offset and the width (8, 16 or 32, at widthIndex when given), or
// nothing with -222 queued when the access would reach past the space.
std::optional<RegisterAddress> registerAddress(CommandCall& call, std::size_t widthIndex) {
    const auto offset = call.integer(0, 0, kRegisterSpaceSize - 1);
    if (!offset) {
        return std::nullopt;
    }
    RegisterAddress address;
    address.offset = static_cast<uint16_t>(*offset);
    if (call.hasParameter(widthIndex)) {
        const auto width = call.integer(widthIndex, 8, 32);
        if (!width) {
            return std::nullopt;
        }
        if (*width != 8 && *width != 16 && *width != 32) {
            call.fail(scpiError::kDataOutOfRange,
                      "width " + std::to_string(*width) + " is not 8, 16 or 32");
            return std::nullopt;
        }
        address.width = static_cast<int>(*width);
    }
    if (*offset + address.width / 8 > kRegisterSpaceSize) {
        call.fail(scpiError::kDataOutOfRange, std::to_string(address.width) + " bits at " +
                                                  std::to_string(*offset) +
                                                  " reach past the register space");
        return std::nullopt;
    }
    return address;
}

// Measurements read whichever space the card has selected, so an access in
// the I/O space selects the memory space again for the sessions after it.
void restoreMemorySpace(CommandCall& call, uint8_t space) {
    if (space != kIoSpace) {
        return;
    }
    Instrument& instrument = cardSession(call).instrument();
    const uint16_t status = selectRegisterSpace(instrument.card(), kMemorySpace);
    if (status != 0) {
        instrument.log(call.session.peer(),
                       "selecting the memory space again answered status " + hexText(status, 4));
    }
}

void readRegisterIn(CommandCall& call, uint8_t space) {
    const auto address = registerAddress(call, 1);
    if (!address) {
        return;
    }
    const int32_t card = cardSession(call).instrument().card();
    const uint16_t selection = selectRegisterSpace(card, space);
    if (selection != 0) {
        call.fail(scpiError::kHardwareError, "selecting the space answered status " +
                                                 hexText(selection, 4) + "; nothing was read");
        return;
    }
    uint32_t value = readSelectedRegister(card, address->offset, address->width);
    // The driver's 8-bit read answers 16 bits.
    if (address->width < 32) {
        value &= (1u << address->width) - 1u;
    }
    restoreMemorySpace(call, space);
    call.answer(std::to_string(value));
}

void writeRegisterIn(CommandCall& call, uint8_t space) {
    const auto address = registerAddress(call, 2);
    if (!address) {
        return;
    }
    const int64_t maximum = (int64_t{1} << address->width) - 1;
    const auto value = call.integer(1, 0, maximum);
    if (!value) {
        return;
    }
    Instrument& instrument = cardSession(call).instrument();
    const auto written = static_cast<uint32_t>(*value);
    const uint16_t status =
        writeRegister(instrument.card(), space, address->offset, written, address->width);
    instrument.log(call.session.peer(), logAccessText(space, AccessDirection::Write, address->width,
                                                      address->offset, written, status));
    restoreMemorySpace(call, space);
    if (status != 0) {
        call.fail(scpiError::kHardwareError, "the write answered status " + hexText(status, 4));
    }
}

void readMemory(CommandCall& call) {
    readRegisterIn(call, kMemorySpace);
}
void readIo(CommandCall& call) {
    readRegisterIn(call, kIoSpace);
}
void writeMemory(CommandCall& call) {
    writeRegisterIn(call, kMemorySpace);
}
void writeIo(CommandCall& call) {
    writeRegisterIn(call, kIoSpace);
}

// --- The pulse output -----------------------------------------------------------

// The pin pairs by the names the pulse commands give them.
constexpr std::array<std::pair<std::string_view, PinPair>, kPinPairCount> kPairNames{{
    {"C4C5", PinPair::C4C5},
    {"C6C7", PinPair::C6C7},
}};

void setPair(CommandCall& call) {
    const std::string_view text = call.parameters()[0];
    for (const auto& [name, pair] : kPairNames) {
        if (matchesKeyword(name, text)) {
            cardSession(call).pulseSettings().pinPair = pair;
            return;
        }
    }
    call.fail(scpiError::kDataOutOfRange, std::string(text) + " is not C4C5 or C6C7");
}

void pairQuery(CommandCall& call) {
    const auto pair = cardSession(call).pulseSettings().pinPair;
    for (const auto& [name, candidate] : kPairNames) {
        if (pair == candidate) {
            call.answer(std::string(name));
        }
    }
}

// The period register's range, in clock ticks.
constexpr int64_t kShortestPeriod = 1;
constexpr int64_t kLongestPeriod = 65535;

void setPeriodTicks(CommandCall& call) {
    if (const auto ticks = call.integer(0, kShortestPeriod, kLongestPeriod)) {
        cardSession(call).pulseSettings().period = static_cast<int32_t>(*ticks);
    }
}

void periodTicksQuery(CommandCall& call) {
    call.answer(std::to_string(cardSession(call).pulseSettings().period));
}

// A period in seconds, to the nearest whole tick of the card's clock.
void setPeriod(CommandCall& call) {
    const auto seconds = call.real(0);
    if (!seconds) {
        return;
    }
    const double tickSeconds = ticksToMicroseconds(1) / 1e6;
    const double ticks = std::round(*seconds / tickSeconds);
    if (!(ticks >= kShortestPeriod && ticks <= kLongestPeriod)) {
        call.fail(scpiError::kDataOutOfRange,
                  std::string(call.parameters()[0]) + " s is not 1 to 65535 clock ticks");
        return;
    }
    cardSession(call).pulseSettings().period = static_cast<int32_t>(ticks);
}

void periodQuery(CommandCall& call) {
    call.answer(nr3Text(ticksToMicroseconds(cardSession(call).pulseSettings().period) / 1e6));
}

void setCycles(CommandCall& call) {
    if (const auto pulses = call.integer(0, 1, 65535)) {
        cardSession(call).pulseSettings().pulseText = std::to_string(*pulses);
    }
}

void cyclesQuery(CommandCall& call) {
    call.answer(cardSession(call).pulseSettings().pulseText);
}

void setCount(CommandCall& call) {
    if (const auto count = call.integer(0, -32767, 32767)) {
        cardSession(call).pulseSettings().count = static_cast<int32_t>(*count);
    }
}

void countQuery(CommandCall& call) {
    call.answer(std::to_string(cardSession(call).pulseSettings().count));
}

template <bool MotorControlInputs::*Flag> void setFlag(CommandCall& call) {
    if (const auto value = call.boolean(0)) {
        cardSession(call).pulseSettings().*Flag = *value;
    }
}

template <bool MotorControlInputs::*Flag> void flagQuery(CommandCall& call) {
    call.answer(booleanText(cardSession(call).pulseSettings().*Flag));
}

// The motor-control update with the session's settings: the same five
// writes and log lines as the output tool, each log line behind the peer.
void update(CommandCall& call) {
    Instrument& instrument = cardSession(call).instrument();
    MotorControlInputs settings = cardSession(call).pulseSettings();
    settings.card = instrument.card();
    const std::string& peer = call.session.peer();
    LoggedWriter writer([&](const std::string& line) { instrument.log(peer, line); });
    const MotorControlOutcome outcome = runMotorControlUpdate(settings, writer);
    instrument.log(peer, outcome.summary);
    if (outcome.result != MotorControlResult::Written) {
        call.fail(scpiError::kHardwareError, outcome.summary);
    }
}

constexpr CommandRow kCommands[] = {
    {"MEASure:FREQuency?", 1, 1, false, measureFrequency},
    {"MEASure:PERiod?", 1, 1, false, measurePeriod},
    {"MEASure:PWIDth?", 1, 1, false, measureHighTime},
    {"MEASure:NWIDth?", 1, 1, false, measureLowTime},
    {"MEASure:DCYCle?", 1, 1, false, measureDutyCycle},
    {"DIAGnostic:REGister:MEMory?", 1, 2, false, readMemory},
    {"DIAGnostic:REGister:IO?", 1, 2, false, readIo},
    {"DIAGnostic:REGister:MEMory", 2, 3, true, writeMemory},
    {"DIAGnostic:REGister:IO", 2, 3, true, writeIo},
    {"[SOURce:]PULSe:PAIR", 1, 1, false, setPair},
    {"[SOURce:]PULSe:PAIR?", 0, 0, false, pairQuery},
    {"[SOURce:]PULSe:PERiod", 1, 1, false, setPeriod},
    {"[SOURce:]PULSe:PERiod?", 0, 0, false, periodQuery},
    {"[SOURce:]PULSe:PERiod:TICKs", 1, 1, false, setPeriodTicks},
    {"[SOURce:]PULSe:PERiod:TICKs?", 0, 0, false, periodTicksQuery},
    {"[SOURce:]PULSe:NCYCles", 1, 1, false, setCycles},
    {"[SOURce:]PULSe:NCYCles?", 0, 0, false, cyclesQuery},
    {"[SOURce:]PULSe:COUNt", 1, 1, false, setCount},
    {"[SOURce:]PULSe:COUNt?", 0, 0, false, countQuery},
    {"[SOURce:]PULSe:DIRection", 1, 1, false, setFlag<&MotorControlInputs::direction>},
    {"[SOURce:]PULSe:DIRection?", 0, 0, false, flagQuery<&MotorControlInputs::direction>},
    {"[SOURce:]PULSe:CTRL", 1, 1, false, setFlag<&MotorControlInputs::ctrl>},
    {"[SOURce:]PULSe:CTRL?", 0, 0, false, flagQuery<&MotorControlInputs::ctrl>},
    {"[SOURce:]PULSe:SELect", 1, 1, false, setFlag<&MotorControlInputs::select>},
    {"[SOURce:]PULSe:SELect?", 0, 0, false, flagQuery<&MotorControlInputs::select>},
    {"[SOURce:]PULSe:UPDate", 0, 0, true, update},
};

} // namespace

CommandTree cardCommandTree() {
    return CommandTree({commonCommands(), kCommands});
}

} // namespace brenlow::server
