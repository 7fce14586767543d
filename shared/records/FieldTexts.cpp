/*
 * Makes the time and number texts of a record. The calendar part of a time is formatted once for
 * each new second, and the milliseconds are then written over the same string.
 */
#include "records/FieldTexts.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <ctime>

namespace brenlow {

const std::string& IsoTimeText::text(std::chrono::system_clock::time_point time) {
    using namespace std::chrono;
    // Floor, not truncation, keeps the remainder at 0 to 999 before 1970 too: -1 ms is second -1
    // and 999 ms.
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
    // Place 1 from the end is the "Z", so digits go in from the last one back: 7 ms gives "007".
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

} // namespace brenlow
