// The limit test of one connection (CALCulate:LIMit): for each line whether
// its test is on, a lower and an upper limit of each of its quantities, and
// whether a reading of it failed since the last CLEar. Each connection has
// its own, as it has its own counter: one client's limits never judge
// another's readings. Readings are judged with the card layer's exact
// evaluator, the one brenlow check and Vantrel judge them with, so a reading
// on a limit passes here as it does there.
#pragma once

#include "card/CardRegisters.h"
#include "card/Decimal.h"
#include "card/LimitRule.h"
#include "card/LimitsFile.h"
#include "card/LineCounts.h"
#include "server/StatusRegisters.h"

#include <array>
#include <cstdint>
#include <vector>

namespace brenlow::server {

// A range of a quantity, inclusive, in its base unit (Hz, %, s).
struct LimitRange {
    Decimal lower;
    Decimal upper;

    bool operator==(const LimitRange&) const = default;
};

class LimitTest {
public:
    // Every line's test off, every range its default.
    LimitTest();

    // What *RST and DEFault give: 0 to the quantity's highest value, the
    // widest range that still means something, so that setting one limit
    // alone leaves the other out of the way.
    static LimitRange defaultRange(LineQuantity quantity);

    const LimitRange& range(int line, LineQuantity quantity) const;
    void setLower(int line, LineQuantity quantity, Decimal lower);
    void setUpper(int line, LineQuantity quantity, Decimal upper);

    bool enabled(int line) const { return lines[index(line)].enabled; }
    void enable(int line, bool on) { lines[index(line)].enabled = on; }

    // A limits file's rules: each becomes its line's range of its quantity,
    // and the line's test is switched on. Rules of one line and quantity
    // share their range, the one every one of them accepts, so a line
    // fails here when brenlow check finds one of them failing.
    void load(const std::vector<FileLimit>& limits);

    // Judges a reading of the line's quantity when the line's test is on:
    // its QUEStionable limit bits (cardStatus), 0 when it passed or the test
    // is off, and a failure kept until clear(). Allocates nothing.
    uint16_t judge(int line, LineQuantity quantity, const LineCounts& counts);
    // After a reading of the quantity whose lines' bits were `failures`:
    // the QUEStionable limit conditions, each kept by the last reading of
    // every quantity, as the card's other conditions are by the last
    // reading of their functions.
    void showReading(LineQuantity quantity, uint16_t failures, StatusRegisters& status);

    // Whether a reading of the line failed since the last clear().
    bool failed(int line) const { return lines[index(line)].failed; }
    bool anyFailed() const;

    // CLEar: no reading failed; the limit conditions off.
    void clear(StatusRegisters& status);
    // *RST: every test off, every range its default, cleared.
    void reset(StatusRegisters& status);

private:
    static constexpr std::size_t kQuantities = 5;

    struct LineLimits {
        bool enabled = false;
        bool failed = false;
        std::array<LimitRange, kQuantities> ranges;
    };

    static std::size_t index(int line) { return static_cast<std::size_t>(line); }
    LimitRange& rangeOf(int line, LineQuantity quantity);
    void showConditions(StatusRegisters& status) const;

    std::array<LineLimits, kLineCount> lines;
    // The bits of the last reading of each quantity.
    std::array<uint16_t, kQuantities> lastFailures{};
};

} // namespace brenlow::server
