// The names of the card's lines and output pins.
#pragma once

#include "card/CardRegisters.h"

#include <optional>
#include <string>
#include <string_view>

namespace brenlow {

// 'A' for lines 0-7, 'B' for 8-15, 'C' for 16-23.
constexpr char portLetter(int line) {
    return static_cast<char>('A' + line / kLinesPerPort);
}

// A line's pin within its port, 0-7.
constexpr int pinInPort(int line) {
    return line % kLinesPerPort;
}

// "C4" for line 20: the port letter and the pin within the port.
std::string pinName(int line);

// The line a text names, as a number or a pin: "20", "07" or "C4" (the port
// letter in either case); nothing when it names none.
std::optional<int> namedLine(std::string_view text);

// namedLine, or std::invalid_argument quoting the text.
int parseLine(std::string_view text);

// "C4 & C5" or "C6 & C7": the output pin pair's two pins.
std::string pinPairName(PinPair pair);

} // namespace brenlow
