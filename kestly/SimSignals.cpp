#include "kestly/SimSignals.h"

#include <algorithm>

namespace sim {

// Chosen so that the 24 lines between them show every unit and boundary of
// Vantrel's readings. Each comment gives the signal and the texts Vantrel
// shows for it: duty cycle, frequency, low and high duration.
// Port A: MHz, down to the 1 MHz threshold, and the first KHz; every pulse is
// shorter than the pulse counters' 8 µs tick. Port B: KHz down to the 1 KHz
// threshold, pulses in µs, and duty cycles that round to 100.00% and 0.00%.
// Port C: Hz, the 1000µs / 1ms boundary, ms, saturated pulse counts, 0 Hz and
// lines that do not toggle.
const std::array<LineSignal, kLineCount> kLineSignals = {{
    {16 * kNs, 8 * kNs},              // A0  62.5 MHz square: 50.00%  62.5 MHz  0µs  0µs
    {24 * kNs, 16 * kNs},             // A1  2/3 high: 66.67%  41.667 MHz  0µs  0µs
    withDuty(80 * kNs, 30),           // A2  30.00%  12.5 MHz  0µs  0µs
    {128 * kNs, 64 * kNs},            // A3  50.00%  7.812 MHz (7812.5 kHz to even)  0µs  0µs
    {256 * kNs, 8 * kNs},             // A4  one tick in 32 high: 3.13% (away from 0)  3.906 MHz
    withDuty(1 * kUs, 20),            // A5  20.00%  1 MHz (threshold)  0µs  0µs
    {1008 * kNs, 336 * kNs},          // A6  1/3 high: 33.33%  992.063 KHz  0µs  0µs
    withDuty(1024 * kNs, 25),         // A7  25.00%  976.562 KHz (to even)  0µs  0µs
    withDuty(2 * kUs, 50),            // B0  50.00%  500 KHz  0µs  0µs
    withDuty(10 * kUs, 10),           // B1  10.00%  100 KHz  8µs  0µs
    withDuty(100 * kUs, 70),          // B2  70.00%  10 KHz  24µs  64µs
    {320 * kUs, 320 * kUs - 8 * kNs}, // B3  one tick low: 100.00%  3.125 KHz  0µs  312µs
    {400 * kUs, 98760 * kNs},         // B4  24.69%  2.5 KHz  296µs  96µs
    {65535 * 8 * kNs, 8 * kNs},       // B5  one tick high: 0.00%  1.907 KHz  520µs  0µs
    withDuty(800 * kUs, 40),          // B6  40.00%  1.25 KHz  480µs  320µs
    withDuty(1 * kMs, 75),            // B7  75.00%  1 KHz (threshold)  248µs  744µs
    {1000008 * kNs, 500 * kUs},       // C0  999.992 Hz: 50.00%  1000 Hz  496µs  496µs
    {2008 * kUs, 1008 * kUs},         // C1  50.20%  498 Hz  1000µs  1ms
    {3200 * kUs, 1696 * kUs},         // C2  53.00%  312 Hz (to even)  2ms  2ms (1504 µs low)
    withDuty(20 * kMs, 10),           // C3  10.00%  50 Hz  18ms  2ms
    withDuty(1 * kS, 25),             // C4  25.00%  1 Hz  524ms (saturated)  250ms
    withDuty(10 * kS, 50),            // C5  50.00%  0 Hz  524ms  524ms
    {0, 0},                           // C6  held low: - -  - -  0µs  0µs
    {0, 1},                           // C7  held high: 100.00%  - -  0µs  0µs
}};

MeasurementBlock measure(LineSignal signal) {
    if (signal.periodNs == 0) {
        const bool held = signal.highNs != 0;
        return {0, 0, 0, static_cast<uint16_t>(held ? 0 : 0xFFFF),
                static_cast<uint16_t>(held ? 0xFFFF : 0)};
    }
    const uint64_t high = std::min(signal.highNs, signal.periodNs);
    const uint64_t low = signal.periodNs - high;
    const uint64_t period = signal.periodNs / kPeriodTickNs;
    const auto pulse = [](uint64_t ns) {
        return static_cast<uint16_t>(std::min<uint64_t>(ns / kPulseTickNs, 0xFFFF));
    };
    unsigned shift = 0;
    while ((period >> shift) > 0xFFFF) {
        ++shift;
    }
    return {static_cast<uint32_t>(std::min<uint64_t>(period, 0xFFFFFFFF)), pulse(low), pulse(high),
            static_cast<uint16_t>((low / kPeriodTickNs) >> shift),
            static_cast<uint16_t>((high / kPeriodTickNs) >> shift)};
}

} // namespace sim
