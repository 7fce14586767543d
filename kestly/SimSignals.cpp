#include "SimSignals.h"

#include <algorithm>

namespace sim {

// Chosen so that the 24 lines between them show every unit and branch of
// Vantrel's readings. Each comment gives the signal and the
// texts Vantrel shows for it: duty cycle, frequency, low and high duration.
// Port A: MHz and the 1 MHz threshold. Port B: KHz and the 1000µs / 1ms
// boundary. Port C: the 1 KHz threshold, Hz, saturated counts, no signal.
const std::array<LineSignal, kLineCount> kLineSignals = {{
    {1, 1},                // A0  125 MHz, all high: 100.00%  125 MHz  0µs  8µs
    {3, 2},                // A1  41.7 MHz, 2/3: 66.67%  41.667 MHz  8µs  16µs
    {10, 3},               // A2  12.5 MHz, 30%: 30.00%  12.5 MHz  56µs  24µs
    {16, 8},               // A3  7.8125 MHz, 50%: 50.00%  7.812 MHz (to even)  64µs  64µs
    {32, 1},               // A4  3.9 MHz, 1/32: 3.13% (3.125 away)  3.906 MHz  248µs  8µs
    {125, 25},             // A5  1 MHz, 20%: 20.00%  1 MHz (threshold)  800µs  200µs
    {126, 42},             // A6  992 kHz, 1/3: 33.33%  992.063 KHz  672µs  336µs
    {128, 32},             // A7  977 kHz, 25%: 25.00%  976.562 KHz (to even)  768µs  256µs
    {250, 125},            // B0  500 kHz, 50%: 50.00%  500 KHz  1000µs  1000µs
    {251, 126},            // B1  498 kHz: 50.20%  498.008 KHz  1000µs  1ms
    {376, 188},            // B2  332 kHz, 50%: 50.00%  332.447 KHz  2ms  2ms
    {1250, 125},           // B3  100 kHz, 10%: 10.00%  100 KHz  9ms  1000µs
    {12500, 8750},         // B4  10 kHz, 70%: 70.00%  10 KHz  30ms  70ms
    {40000, 39999},        // B5  3.125 kHz, one tick low: 100.00%  3.125 KHz  8µs  320ms
    {50000, 12345},        // B6  2.5 kHz: 24.69%  2.5 KHz  301ms  99ms
    {65535, 1},            // B7  1.9 kHz, one tick high: 0.00%  1.907 KHz  524ms  8µs
    {125000, 93750},       // C0  1 kHz, 75%: 75.00%  1 KHz (threshold)  250ms  524ms (H saturated)
    {125001, 62500},       // C1  999.992 Hz: 50.00%  1000 Hz  500ms  500ms
    {400000, 100000},      // C2  312.5 Hz, 25%: 25.00%  312 Hz (to even)  524ms  524ms
    {2500000, 250000},     // C3  50 Hz, 10%: 10.00%  50 Hz  524ms  524ms
    {125000000, 41666667}, // C4  1 Hz, 1/3: 33.33%  1 Hz  524ms  524ms
    {0xFFFFFFFF, 0x80000000}, // C5  0.03 Hz, 50%: 50.00%  0 Hz  524ms  524ms
    {0, 0},                   // C6  held low: - -  - -  0µs  0µs
    {0, 1},                   // C7  held high: 100.00%  - -  0µs  0µs
}};

MeasurementBlock Measure(LineSignal signal) {
    if (signal.period == 0) {
        const bool held = signal.high != 0;
        return {0, 0, 0, static_cast<uint16_t>(held ? 0 : 0xFFFF),
                static_cast<uint16_t>(held ? 0xFFFF : 0)};
    }
    const uint32_t high = std::min(signal.high, signal.period);
    const uint32_t low = signal.period - high;
    const auto saturate = [](uint32_t ticks) {
        return static_cast<uint16_t>(std::min<uint32_t>(ticks, 0xFFFF));
    };
    unsigned shift = 0;
    while ((signal.period >> shift) > 0xFFFF) {
        ++shift;
    }
    return {signal.period, saturate(low), saturate(high), static_cast<uint16_t>(low >> shift),
            static_cast<uint16_t>(high >> shift)};
}

} // namespace sim
