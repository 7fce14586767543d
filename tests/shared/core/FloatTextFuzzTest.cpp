// The fast float texts against the exact decimal expansion they replace: the
// same bytes for random doubles of every magnitude, for exact ties, and for
// every value the card's counts give, with every kind of decimal separator.
#include "card/LineCounts.h"
#include "core/TextFormat.h"

#include "support/ExactFloatText.h"
#include "support/RowName.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace {

constexpr std::array<std::string_view, 4> kSeparators = {".", ",", "\xC2\xB7", ""};

// Fixed decimals as readings, trend scales and tests use them, and beyond.
const std::vector<int> kAnyDecimals = {0, 1, 2, 3, 4, 6, 9, 15, 20};

// The texts to compare: the general text, and the fixed text with each of
// `decimals` in turn (none when empty).
struct Texts {
    bool general = true;
    std::vector<int> decimals = kAnyDecimals;
};

std::string hexFloat(double value) {
    std::array<char, 40> text{};
    std::snprintf(text.data(), text.size(), "%a", value);
    return text.data();
}

// The texts of every value, with each separator in turn, against the exact
// ones; stops reporting after a few differences.
void expectSameTexts(const std::vector<double>& values, const Texts& texts) {
    int differences = 0;
    for (size_t i = 0; i < values.size() && differences < 10; ++i) {
        const double value = values[i];
        const std::string_view sep = kSeparators[i % kSeparators.size()];
        SCOPED_TRACE(hexFloat(value) + " separator '" + std::string(sep) + "'");
        if (texts.general) {
            const std::string expected = exact::generalFloatText(value, sep);
            EXPECT_EQ(brenlow::generalFloatText(value, sep), expected);
            differences += brenlow::generalFloatText(value, sep) != expected ? 1 : 0;
        }
        if (!texts.decimals.empty()) {
            const int decimals = texts.decimals[i % texts.decimals.size()];
            SCOPED_TRACE("decimals " + std::to_string(decimals));
            const std::string expected = exact::fixedFloatText(value, decimals, sep);
            EXPECT_EQ(brenlow::fixedFloatText(value, decimals, sep), expected);
            differences += brenlow::fixedFloatText(value, decimals, sep) != expected ? 1 : 0;
        }
    }
}

// The same random values on every run, so a difference can be reproduced.
std::mt19937_64& generator() {
    static std::mt19937_64 engine(0x5EED'F10A'7E27ULL);
    return engine;
}

uint64_t randomBits() {
    return generator()();
}

template <class Number> Number randomIn(Number low, Number high) {
    if constexpr (std::is_floating_point_v<Number>) {
        return std::uniform_real_distribution<Number>(low, high)(generator());
    } else {
        return std::uniform_int_distribution<Number>(low, high)(generator());
    }
}

double withRandomSign(double value) {
    return (randomBits() & 1) != 0 ? -value : value;
}

// Any bit pattern: subnormals, the largest magnitudes and everything between.
std::vector<double> anyFiniteDouble() {
    std::vector<double> values;
    while (values.size() < 10000) {
        const double value = std::bit_cast<double>(randomBits());
        if (std::isfinite(value)) {
            values.push_back(value);
        }
    }
    return values;
}

// Every magnitude a reading or a caption can have, and a few decades more,
// with all 53 bits of the mantissa in use.
std::vector<double> everydayMagnitudes() {
    std::vector<double> values;
    for (int i = 0; i < 30000; ++i) {
        const double mantissa = randomIn(1.0, 10.0);
        values.push_back(withRandomSign(mantissa * std::pow(10.0, randomIn(-12, 18))));
    }
    return values;
}

// Values whose exact expansion is 16 significant digits ending in 5, halfway
// between two 15-digit texts, and their neighbours one unit in the last
// place away. An odd multiple of 2^-n (n <= 22) whose digits number 16, or an
// odd integer below 2^53 with 16 digits that ends in 5.
std::vector<double> exactTies() {
    std::vector<double> values;
    const auto addWithNeighbours = [&values](double tie) {
        for (const double value : {tie, std::nextafter(tie, 0.0), std::nextafter(tie, HUGE_VAL)}) {
            values.push_back(value);
            values.push_back(-value);
        }
    };
    constexpr uint64_t kSmallestSixteenDigits = 1'000'000'000'000'000;
    constexpr uint64_t kMantissaLimit = uint64_t{1} << 53;
    for (int halvings = 1; halvings <= 22; ++halvings) {
        const uint64_t fives = static_cast<uint64_t>(std::pow(5.0, halvings));
        const uint64_t lowest = kSmallestSixteenDigits / fives + 1;
        const uint64_t highest = std::min(10 * kSmallestSixteenDigits / fives, kMantissaLimit) - 1;
        for (int i = 0; i < 150; ++i) {
            const uint64_t odd = randomIn(lowest, highest) | 1;
            if (odd * fives < 10 * kSmallestSixteenDigits) {
                addWithNeighbours(std::ldexp(static_cast<double>(odd), -halvings));
            }
        }
    }
    for (int i = 0; i < 1500; ++i) {
        const uint64_t tens = randomIn(kSmallestSixteenDigits / 10, kMantissaLimit / 10 - 1);
        addWithNeighbours(static_cast<double>(tens * 10 + 5));
        // Times ten, the odd part times five still below 2^53.
        const uint64_t fewerTens = randomIn(kSmallestSixteenDigits / 10, kMantissaLimit / 50 - 1);
        addWithNeighbours(static_cast<double>((fewerTens * 10 + 5) * 10));
    }
    // A tie whose rounding carries through every digit.
    addWithNeighbours(999999999999999.5);
    return values;
}

// Values that are not numbers of an ordinary kind.
std::vector<double> specialValues() {
    using limits = std::numeric_limits<double>;
    return {0.0,
            -0.0,
            limits::denorm_min(),
            -limits::denorm_min(),
            limits::min(),
            limits::max(),
            -limits::max(),
            limits::epsilon(),
            limits::infinity(),
            -limits::infinity(),
            limits::quiet_NaN(),
            9223372036854775807.0,
            0.5,
            -0.5,
            0.05,
            0.005,
            1e-300,
            1e300};
}

// The duty cycles of every count against a high count of one, and of a
// low count of one, against the rest of the 16 bits, and of random pairs.
std::vector<double> cardDutyCycles() {
    std::vector<double> values;
    const auto add = [&values](uint32_t low, uint32_t high) {
        if (const auto duty = brenlow::dutyCyclePercent(static_cast<uint16_t>(low),
                                                        static_cast<uint16_t>(high))) {
            values.push_back(*duty);
        }
    };
    for (uint32_t count = 0; count <= 0xFFFF; ++count) {
        add(count, 1);
        add(1, count);
        add(count, 0xFFFF - count);
    }
    for (int i = 0; i < 5000; ++i) {
        add(randomIn(0u, 0xFFFFu), randomIn(1u, 0xFFFFu));
    }
    return values;
}

// Every period of 16 bits and random ones of 32, as the number each of their
// texts is made of: the reading's frequency in its unit, the frequency in kHz
// and the period's length in microseconds.
std::vector<double> cardPeriods() {
    std::vector<double> values;
    const auto add = [&values](uint32_t period) {
        const double hertz = brenlow::frequencyOfPeriod(period);
        if (hertz >= 1e6) {
            values.push_back(brenlow::roundHalfEven(hertz / 1000) / 1000);
        } else if (hertz >= 1000) {
            values.push_back(brenlow::roundHalfEven(hertz) / 1000);
        } else {
            values.push_back(brenlow::roundHalfEven(hertz));
        }
        values.push_back(brenlow::frequencyOfPeriod(period, 1000.0));
        values.push_back(brenlow::ticksToMicroseconds(period));
    };
    for (uint32_t period = 0; period <= 0xFFFF; ++period) {
        add(period);
    }
    for (int i = 0; i < 5000; ++i) {
        add(static_cast<uint32_t>(randomBits()));
    }
    return values;
}

struct FuzzCase {
    const char* name;
    std::function<std::vector<double>()> values;
    Texts texts;
};

std::ostream& operator<<(std::ostream& os, const FuzzCase& c) {
    return os << c.name;
}

class FloatTextFuzzTest : public testing::TestWithParam<FuzzCase> {};

TEST_P(FloatTextFuzzTest, SameTextsAsExactExpansion) {
    expectSameTexts(GetParam().values(), GetParam().texts);
}

INSTANTIATE_TEST_SUITE_P(Table, FloatTextFuzzTest,
                         testing::Values(FuzzCase{"AnyFiniteDouble", anyFiniteDouble, {}},
                                         FuzzCase{"EverydayMagnitudes", everydayMagnitudes, {}},
                                         FuzzCase{"ExactTies", exactTies, {}},
                                         FuzzCase{"SpecialValues", specialValues, {}},
                                         FuzzCase{"CardDutyCycles", cardDutyCycles, {false, {2}}},
                                         FuzzCase{"CardPeriods", cardPeriods, {true, {}}}),
                         rowName<FuzzCase>);

} // namespace
