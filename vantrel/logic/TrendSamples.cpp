#include "vantrel/logic/TrendSamples.h"

#include "card/LinePins.h"
#include "card/Sample.h"

namespace vantrel {

namespace {

constexpr std::chrono::milliseconds kHalfTick(500);

void appendNumber(std::string& row, std::optional<double> value) {
    row.push_back(',');
    if (value) {
        row.append(brenlow::numberText(*value));
    }
}

} // namespace

std::chrono::system_clock::time_point
clockTimeOf(std::chrono::milliseconds tickTime, std::chrono::milliseconds newestTick,
            std::chrono::system_clock::time_point newestClock) {
    return newestClock - (newestTick - tickTime);
}

std::string trendCsv(const TrendHistory& history, int line, std::size_t firstTick,
                     std::chrono::system_clock::time_point newestClock) {
    std::string text = "time,card,line,pin,period,low_pulse,high_pulse,duty_low,duty_high,"
                       "duty_percent,frequency_hz,low_s,high_s\r\n";
    if (history.isEmpty()) {
        return text;
    }
    const std::chrono::milliseconds newest = history.time(history.size() - 1);
    const std::string pin = brenlow::pinName(line);
    brenlow::IsoTimeText times;
    history.visitTicks(firstTick, line,
                       [&](std::size_t tick, std::chrono::milliseconds time, TickJoin,
                           const brenlow::LineCounts& counts) {
                           text.append(times.text(clockTimeOf(time, newest, newestClock)));
                           for (const auto number : {int64_t{history.card(tick)}, int64_t{line}}) {
                               text.push_back(',');
                               text.append(std::to_string(number));
                           }
                           text.push_back(',');
                           text.append(pin);
                           for (const uint32_t count :
                                {counts.period, uint32_t{counts.lowPulse},
                                 uint32_t{counts.highPulse}, uint32_t{counts.dutyLow},
                                 uint32_t{counts.dutyHigh}}) {
                               text.push_back(',');
                               text.append(std::to_string(count));
                           }
                           const brenlow::LineValues values = brenlow::lineValues(counts);
                           appendNumber(text, values.dutyPercent);
                           appendNumber(text, values.frequencyHz);
                           appendNumber(text, values.lowSeconds);
                           appendNumber(text, values.highSeconds);
                           text.append("\r\n");
                       });
    return text;
}

std::optional<TrendReadout> trendReadoutAt(const TrendHistory& history, int line,
                                           std::chrono::milliseconds time) {
    if (history.isEmpty()) {
        return std::nullopt;
    }
    const auto sampleAt = [&](std::size_t tick) {
        return TrendReadout{history.time(tick), history.sample(tick, line)};
    };
    const std::size_t after = history.firstTickFrom(time);
    if (after == history.size()) {
        const std::size_t newest = history.size() - 1;
        return time - history.time(newest) <= kHalfTick ? std::optional(sampleAt(newest))
                                                        : std::nullopt;
    }
    if (history.time(after) - time <= kHalfTick) {
        if (after == 0 || history.join(after) != TickJoin::Continues ||
            history.time(after) - time <= time - history.time(after - 1)) {
            return sampleAt(after);
        }
        return sampleAt(after - 1);
    }
    if (after == 0) {
        return std::nullopt;
    }
    if (time - history.time(after - 1) <= kHalfTick || history.join(after) == TickJoin::Continues) {
        return sampleAt(after - 1);
    }
    return TrendReadout{time, std::nullopt};
}

} // namespace vantrel
