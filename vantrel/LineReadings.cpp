/*
 * Turns a line's raw register counts into the texts shown for it. The work is layered: the
 * formatting functions take plain numbers and never touch the card, the count readers only fetch,
 * and LineMonitor::Update joins the two while remembering the last counts and texts. An update
 * reads all its registers first, then formats only what changed, and Store filters out new counts
 * whose text came out the same.
 */
#include "LineReadings.h"

#include "TextFormat.h"
#include "kestly.h"

#include <utility>

namespace {

// Offsets within a line's measurement block.
constexpr uint32_t PeriodOffset = 0x1C;
constexpr uint32_t LowPulseOffset = 0x20;
constexpr uint32_t HighPulseOffset = 0x24;
constexpr uint32_t DutyAOffset = 0x30;
constexpr uint32_t DutyBOffset = 0x34;

const char* const NoReading = "- -";

std::string WithUnit(std::string number, std::string_view unit) {
    number += unit;
    return number;
}

} // namespace

uint32_t BitRegisterBase(int n) {
    return static_cast<uint32_t>(n + 1) * 0x100u;
}

char PortLetter(int n) {
    return static_cast<char>('A' + n / 8);
}

double CountToFrequency(uint32_t period) {
    if (period == 0) {
        return 0.0;
    }
    return 125'000'000.0 / static_cast<double>(period);
}

std::string DutyCycleText(uint16_t dutyA, uint16_t dutyB, std::string_view decimalSep) {
    // This also rules out a zero sum below. With A = 300 and B = 100 the value is 100 / 400 * 100
    // = 25 percent.
    if (dutyB == 0) {
        return NoReading;
    }
    // The sum is an integer (it cannot overflow: both are 16-bit); the rest is
    // floating point, divided before it is scaled: the other order can differ
    // in the last bit and so tip a value that lies on a half at two decimals.
    const int sum = dutyA + dutyB;
    const double value = static_cast<double>(dutyB) / static_cast<double>(sum) * 100.0;
    return WithUnit(brenlow::fixedFloatText(value, 2, decimalSep), "%");
}

std::string FrequencyText(uint32_t period, std::string_view decimalSep) {
    const double f = CountToFrequency(period);
    // The exact comparison holds because only a zero period gives 0.0; the longest period still
    // gives about 0.029 Hz, which rounds to 0 Hz instead of showing the dashes.
    if (f == 0.0) {
        return NoReading;
    }
    // The unit is chosen from the unrounded frequency. A period of 120 gives 1,041,666.7 Hz,
    // rounded to 1042 kHz and shown as 1.042 MHz; a period of 125001 gives 999.992 Hz, which
    // rounds to 1000 but stays in Hz.
    if (f >= 1'000'000.0) {
        const double kHz = brenlow::roundHalfEven(f / 1000.0);
        return WithUnit(brenlow::generalFloatText(kHz / 1000.0, decimalSep), " MHz");
    }
    const double hz = brenlow::roundHalfEven(f);
    if (f >= 1000.0) {
        return WithUnit(brenlow::generalFloatText(hz / 1000.0, decimalSep), " KHz");
    }
    return WithUnit(brenlow::generalFloatText(hz, decimalSep), " Hz");
}

std::string PulseDurationText(uint16_t count) {
    // Whole microseconds, so the rounding to whole units is exact in integers
    // (and a duration never lies on a half millisecond): this runs for two
    // boxes of every changed line on every tick.
    const uint32_t us = count * 8u;
    // The largest count gives 65535 * 8 = 524280 us, far from overflow. A count of 125 is 1000 us
    // and stays in microseconds; 188 is 1504 us, and (1504 + 500) / 1000 gives 2 ms.
    if (us > 1000) {
        return WithUnit(brenlow::decimalText((us + 500) / 1000), "ms");
    }
    return WithUnit(brenlow::decimalText(us), "\u00b5s");
}

DutyCounts ReadDutyCounts(int32_t card, int n) {
    const uint32_t base = BitRegisterBase(n);
    DutyCounts counts;
    counts.a = RelInPort(card, base + DutyAOffset);
    counts.b = RelInPort(card, base + DutyBOffset);
    return counts;
}

uint32_t ReadPeriodCount(int32_t card, int n) {
    return RelInPortL(card, BitRegisterBase(n) + PeriodOffset);
}

PulseCounts ReadPulseCounts(int32_t card, int n) {
    const uint32_t base = BitRegisterBase(n);
    PulseCounts counts;
    counts.low = RelInPort(card, base + LowPulseOffset);
    counts.high = RelInPort(card, base + HighPulseOffset);
    return counts;
}

std::string ReadDutyCycle(int32_t card, int n, std::string_view decimalSep) {
    const DutyCounts counts = ReadDutyCounts(card, n);
    return DutyCycleText(counts.a, counts.b, decimalSep);
}

std::string ReadFrequency(int32_t card, int n, std::string_view decimalSep) {
    return FrequencyText(ReadPeriodCount(card, n), decimalSep);
}

PulseDurationTexts ReadPulseDurations(int32_t card, int n) {
    const PulseCounts counts = ReadPulseCounts(card, n);
    return {PulseDurationText(counts.low), PulseDurationText(counts.high)};
}

unsigned LineMonitor::Update(int32_t card, int n, std::string_view decimalSep) {
    const DutyCounts duty = ReadDutyCounts(card, n);
    const uint32_t period = ReadPeriodCount(card, n);
    const PulseCounts pulses = ReadPulseCounts(card, n);

    // Without fHaveCounts, a line whose first counts are all zero would equal the default members
    // and its texts would stay empty. Card and line need no such check, since the texts depend on
    // the counts and separator alone.
    const bool all = !fHaveCounts || decimalSep != fDecimalSep;
    if (all) {
        fDecimalSep.assign(decimalSep);
        fHaveCounts = true;
    }
    unsigned changed = 0;
    if (all || duty != fDuty) {
        fDuty = duty;
        changed |= Store(LineText::DutyCycle, DutyCycleText(duty.a, duty.b, decimalSep));
    }
    if (all || period != fPeriod) {
        fPeriod = period;
        changed |= Store(LineText::Frequency, FrequencyText(period, decimalSep));
    }
    if (all || pulses.low != fPulses.low) {
        changed |= Store(LineText::LoPulse, PulseDurationText(pulses.low));
    }
    if (all || pulses.high != fPulses.high) {
        changed |= Store(LineText::HiPulse, PulseDurationText(pulses.high));
    }
    // Stored only after both halves have been compared with the old pair.
    fPulses = pulses;
    return changed;
}

unsigned LineMonitor::Store(LineText which, std::string text) {
    std::string& shown = fTexts[static_cast<std::size_t>(which)];
    // Different counts can give the same text: 126 and 130 are 1008 and 1040 us, both 1 ms, so no
    // bit is set and the box is not touched.
    if (text == shown) {
        return 0;
    }
    shown = std::move(text);
    return Bit(which);
}
