#include "kestly/SimPulseOutput.h"

namespace sim {

std::optional<MeasurementBlock> drivenBlock(uint32_t enable, uint32_t periodCount, int line) {
    int pulseLine = 0;
    switch (enable & kPairMask) {
    case kPairC4C5:
        pulseLine = 20;
        break;
    case kPairC6C7:
        pulseLine = 22;
        break;
    default:
        return std::nullopt;
    }
    if (line == pulseLine) {
        // The output toggles on the 8 ns clock: an odd period gives its extra
        // tick to the high half, so that a one-tick period reads 100.00%
        // rather than no duty cycle at all.
        const uint64_t ticks = periodCount;
        return measure({ticks * kPeriodTickNs, (ticks - ticks / 2) * kPeriodTickNs});
    }
    if (line == pulseLine + 1) {
        return measure({0, (enable & kDirectionBit) != 0 ? 1u : 0u});
    }
    return std::nullopt;
}

} // namespace sim
