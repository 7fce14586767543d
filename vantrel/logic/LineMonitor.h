// Keeps one line's last counts and texts, so that a poll whose counts did not
// change formats nothing and reports nothing to show: the measurement session
// polls every line once a second and most lines are steady, so the common poll
// of a line is 5 reads and 5 compares.
#pragma once

#include "card/LineCounts.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vantrel {

// The four texts of a line panel.
enum class LineText { DutyCycle, Frequency, LowPulse, HighPulse };

// A line's four texts, at the indexes of LineText.
using LineTexts = std::array<std::string, 4>;

class LineMonitor {
public:
    // Reads the line's registers (brenlow::readLineCounts), remakes the texts whose counts or
    // separator changed, and returns the texts that now differ from before as bits (see bit()).
    unsigned update(int32_t card, int line, std::string_view decimalSeparator);

    const std::string& text(LineText which) const {
        return shownTexts[static_cast<std::size_t>(which)];
    }
    const LineTexts& texts() const { return shownTexts; }

    // The counts the last update read (all 0 before the first): what the
    // trend history records, so that it costs no card call of its own.
    const brenlow::LineCounts& counts() const { return last; }

    static constexpr unsigned bit(LineText which) { return 1u << static_cast<unsigned>(which); }

private:
    // Stores newText as the text of `which`; returns its bit when it differs.
    unsigned store(LineText which, std::string newText);

    bool haveCounts = false;
    std::string lastSeparator;
    brenlow::LineCounts last;
    LineTexts shownTexts;
};

} // namespace vantrel
