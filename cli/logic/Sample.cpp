#include "Sample.h"

#include "CardRegisters.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <ctime>

namespace brenlow::cli {

namespace {

// A pulse count C is C * 8 us; dividing the whole microseconds gives the
// double nearest the exact decimal (625 counts: exactly "0.005").
double pulseSeconds(uint16_t count) {
    return count * kPulseStepMicroseconds / 1e6;
}

} // namespace

Sample makeSample(int32_t card, int line, const LineCounts& counts, const LineTexts& texts) {
    Sample sample;
    sample.card = card;
    sample.line = line;
    sample.texts = texts;
    if (counts.dutyHigh != 0) {
        sample.dutyPercent = static_cast<double>(counts.dutyHigh) /
                             static_cast<double>(counts.dutyLow + counts.dutyHigh) * 100.0;
    }
    if (counts.period != 0) {
        sample.frequencyHz = frequencyOfPeriod(counts.period);
    }
    sample.lowSeconds = pulseSeconds(counts.lowPulse);
    sample.highSeconds = pulseSeconds(counts.highPulse);
    return sample;
}

const std::string& IsoTimeText::text(std::chrono::system_clock::time_point time) {
    using namespace std::chrono;
    const auto sinceEpoch = floor<milliseconds>(time.time_since_epoch());
    const auto wholeSeconds = floor<seconds>(sinceEpoch);
    if (!haveSecond || wholeSeconds.count() != second) {
        const std::time_t seconds = wholeSeconds.count();
        std::tm utc{};
        gmtime_r(&seconds, &utc);
        std::array<char, 64> prefix{};
        const int length = std::snprintf(
            prefix.data(), prefix.size(), "%04d-%02d-%02dT%02d:%02d:%02d.000Z", utc.tm_year + 1900,
            utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
        shown.assign(prefix.data(), static_cast<size_t>(length));
        second = wholeSeconds.count();
        haveSecond = true;
    }
    // The three digits before the closing "Z".
    auto milliseconds = static_cast<int>((sinceEpoch - wholeSeconds).count());
    for (size_t place = 2; place <= 4; ++place) {
        shown[shown.size() - place] = static_cast<char>('0' + milliseconds % 10);
        milliseconds /= 10;
    }
    return shown;
}

std::string isoTime(std::chrono::system_clock::time_point time) {
    return IsoTimeText().text(time);
}

std::string numberText(double value) {
    std::array<char, 32> text{};
    const auto result =
        std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    return std::string(text.data(), result.ptr);
}

} // namespace brenlow::cli
