// The values a trend's quantity must lie within, as its trend window draws
// them: every rule of the line and quantity kept at once (LimitsModel).
#pragma once

namespace vantrel {

// In the trend's units, Hz or %.
struct LimitBand {
    double low = 0.0;
    double high = 0.0;

    bool operator==(const LimitBand&) const = default;
};

} // namespace vantrel
