// The texts of a record's time and number fields, the same in every format
// that writes them as text.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace brenlow {

// "2024-05-01T12:34:56.789Z": UTC, milliseconds (rounded down). Keeps the
// text of the last whole second, since a run writes many samples a second.
class IsoTimeText {
public:
    const std::string& text(std::chrono::system_clock::time_point time);

private:
    int64_t second = 0;
    bool haveSecond = false;
    std::string shown;
};

std::string isoTime(std::chrono::system_clock::time_point time);

// The shortest text without an exponent that reads back as the same double,
// "." as decimal point: "125000000", "0.000016".
std::string numberText(double value);

} // namespace brenlow
