#include "vantrel/logic/TrendSamples.h"

#include "records/CsvWriter.h"
#include "records/Sample.h"

#include <sstream>
#include <utility>

namespace vantrel {

namespace {

constexpr std::chrono::milliseconds kHalfTick(500);

} // namespace

std::chrono::system_clock::time_point
clockTimeOf(std::chrono::milliseconds tickTime, std::chrono::milliseconds newestTick,
            std::chrono::system_clock::time_point newestClock) {
    return newestClock - (newestTick - tickTime);
}

std::string trendCsv(const TrendHistory& history, int line, std::size_t firstTick,
                     std::chrono::system_clock::time_point newestClock) {
    std::ostringstream text;
    const auto writer = brenlow::makeCsvWriter(text, brenlow::CsvColumns::Counts);
    writer->begin();
    if (history.isEmpty()) {
        return std::move(text).str();
    }
    const std::chrono::milliseconds newest = history.time(history.size() - 1);
    history.visitTicks(firstTick, line,
                       [&](std::size_t tick, std::chrono::milliseconds time, TickJoin,
                           const brenlow::LineCounts& counts) {
                           brenlow::Sample sample =
                               brenlow::makeSample(history.card(tick), line, counts, {});
                           sample.time = clockTimeOf(time, newest, newestClock);
                           writer->write(sample);
                       });
    return std::move(text).str();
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
