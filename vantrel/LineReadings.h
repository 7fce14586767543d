// Line measurement readings: where each line's register block lies, which
// registers are read in which order, and how the raw counts become the four
// texts of a bit panel. Plain functions over the card library; the card
// number, the line and the decimal separator are always parameters.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// Number of digital lines of the card, 8 per port A, B and C.
inline constexpr int LineCount = 24;

// Start of line n's measurement block: (n + 1) * 0x100, so line 0 at 0x100 and
// line 23 at 0x1800.
uint32_t BitRegisterBase(int n);

// 'A' for lines 0-7, 'B' for 8-15, 'C' for 16-23.
char PortLetter(int n);

// Frequency in Hz of a period count P, one count being 8 ns; 0 when P is 0.
// Computed as 125,000,000 / P so that P = 125 gives exactly 1 MHz and
// P = 125000 exactly 1 kHz, which decides the unit.
double CountToFrequency(uint32_t period);

// "- -" when B is 0, else B / (A + B) * 100 with two decimals and "%".
std::string DutyCycleText(uint16_t dutyA, uint16_t dutyB, std::string_view decimalSep);

// "- -" for no frequency, else MHz from 1,000,000 Hz and KHz from 1000 Hz
// (both inclusive) with the kHz or Hz figure rounded to an integer halves to
// even, else whole Hz.
std::string FrequencyText(uint32_t period, std::string_view decimalSep);

// A pulse count is in units of 8 us: above 1000 us the duration is shown in
// whole ms (halves away from zero), otherwise in whole us ("µs", UTF-8). No
// decimals, so no separator.
std::string PulseDurationText(uint16_t count);

struct DutyCounts {
    uint16_t a = 0;
    uint16_t b = 0;
    bool operator==(const DutyCounts&) const = default;
};

struct PulseCounts {
    uint16_t low = 0;
    uint16_t high = 0;
    bool operator==(const PulseCounts&) const = default;
};

// The register reads of one line, in the order the card expects them:
// duty A (+0x30) then duty B (+0x34); the period (+0x1C, 32 bits); the low
// (+0x20) then the high pulse count (+0x24). No register space is selected.
DutyCounts ReadDutyCounts(int32_t card, int n);
uint32_t ReadPeriodCount(int32_t card, int n);
PulseCounts ReadPulseCounts(int32_t card, int n);

struct PulseDurationTexts {
    std::string low;
    std::string high;
};

// The three readings: read the line's registers, return the texts.
std::string ReadDutyCycle(int32_t card, int n, std::string_view decimalSep);
std::string ReadFrequency(int32_t card, int n, std::string_view decimalSep);
PulseDurationTexts ReadPulseDurations(int32_t card, int n);

// The four texts of a bit panel.
enum class LineText { DutyCycle, Frequency, LoPulse, HiPulse };

// Keeps one line's last counts and texts so that a tick whose counts did not
// change formats nothing and reports nothing to show: the panel refreshes
// once a second and most lines are steady, so the common tick is 5 reads and
// 5 compares.
class LineMonitor {
public:
    // Reads the line's registers (ReadDutyCounts, ReadPeriodCount, then
    // ReadPulseCounts), remakes the texts whose counts or
    // separator changed, and returns the texts that now differ from before as
    // bits (1 << LineText).
    unsigned Update(int32_t card, int n, std::string_view decimalSep);

    const std::string& Text(LineText which) const {
        return fTexts[static_cast<std::size_t>(which)];
    }

    static constexpr unsigned Bit(LineText which) { return 1u << static_cast<unsigned>(which); }

private:
    // Stores text as the new text of `which`; returns its bit when it differs.
    unsigned Store(LineText which, std::string text);

    bool fHaveCounts = false;
    std::string fDecimalSep;
    DutyCounts fDuty;
    uint32_t fPeriod = 0;
    PulseCounts fPulses;
    std::array<std::string, 4> fTexts;
};
