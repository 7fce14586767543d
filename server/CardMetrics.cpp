#include "server/CardMetrics.h"

#include "card/CardRegisters.h"
#include "core/TextFormat.h"
#include "core/Utf8Text.h"

#include <optional>

namespace brenlow::server {

namespace {

// The families, in the order of the text.
const FamilyHead kUp("brenlow_up",
                     "1 when the card answered its query in this scrape, 0 when it could not be "
                     "queried (then no line series)",
                     MetricType::Gauge);
const FamilyHead kInfo("brenlow_card_info",
                       "The card's name and identification as its driver reports them (always 1)",
                       MetricType::Gauge);
const FamilyHead kSignal("brenlow_line_signal",
                         "1 while the card measures a period on the line, 0 while the line has no "
                         "signal (and then no frequency nor duty cycle series)",
                         MetricType::Gauge);
const FamilyHead
    kFrequency("brenlow_line_frequency_hertz",
               "Frequency of the line's signal; no series while the line has no signal",
               MetricType::Gauge);
const FamilyHead
    kDuty("brenlow_line_duty_cycle_ratio",
          "High share of the line's period, 0 to 1; no series while the line has no signal",
          MetricType::Gauge);
const FamilyHead kHigh("brenlow_line_high_duration_seconds", "Duration of the line's high pulse",
                       MetricType::Gauge);
const FamilyHead kLow("brenlow_line_low_duration_seconds", "Duration of the line's low pulse",
                      MetricType::Gauge);
const FamilyHead kDuration("brenlow_scrape_duration_seconds",
                           "Time this scrape took to reach and read the card", MetricType::Gauge);
const FamilyHead kReadErrors("brenlow_read_errors_total",
                             "Scrapes in which the card could not be queried or was not reached "
                             "within the scraper's timeout, since the server started",
                             MetricType::Counter);

// A family whose HELP and TYPE lines are written before its first sample,
// so that a family without samples leaves no lines.
class Family {
public:
    Family(ExpositionText& out, const FamilyHead& familyHead)
        : text(out)
        , head(familyHead) {}

    void sample(std::string_view labels, double value) {
        if (!started) {
            text.family(head);
            started = true;
        }
        text.sample(head.name, labels, value);
    }

private:
    ExpositionText& text;
    const FamilyHead& head;
    bool started = false;
};

bool answered(const CardReport& card) {
    return card.scrape->query.ok;
}

// One family of line series: for each card that answered, the value of each
// line that has one.
template <typename Value>
void writeLineFamily(ExpositionText& text, const FamilyHead& head,
                     std::span<const CardReport> cards, Value value) {
    Family family(text, head);
    for (const CardReport& card : cards) {
        if (!answered(card)) {
            continue;
        }
        for (std::size_t line = 0; line < card.scrape->lines.size(); ++line) {
            if (const std::optional<double> reading = value(card.scrape->lines[line])) {
                family.sample(card.labels->lineSets[line], *reading);
            }
        }
    }
}

// A line has a signal while the card measures its period.
bool hasSignal(const LineCounts& counts) {
    return counts.period != 0;
}

} // namespace

CardScrape readCardScrape(int32_t card) {
    CardScrape scrape;
    scrape.query = queryCard(card);
    if (scrape.query.ok) {
        scrape.lines.reserve(kLineCount);
        for (int line = 0; line < kLineCount; ++line) {
            scrape.lines.push_back(readLineCounts(card, line));
        }
    }
    return scrape;
}

CardLabels::CardLabels(int32_t cardNumber)
    : card(cardNumber)
    , cardText(decimalText(cardNumber))
    , cardSet(labelSet({{"card", cardText}})) {
    for (int line = 0; line < kLineCount; ++line) {
        lineSets[static_cast<std::size_t>(line)] =
            labelSet({{"card", cardText}, {"line", decimalText(line)}, {"pin", pinName(line)}});
    }
}

void writeCardMetrics(ExpositionText& text, std::span<const CardReport> cards,
                      double durationSeconds) {
    Family up(text, kUp);
    for (const CardReport& card : cards) {
        up.sample(card.labels->cardSet, answered(card) ? 1 : 0);
    }

    Family info(text, kInfo);
    for (const CardReport& card : cards) {
        if (answered(card)) {
            const CardQuery& query = card.scrape->query;
            info.sample(labelSet({{"card", card.labels->cardText},
                                  {"name", validUtf8(query.name)},
                                  {"identification", hexText(query.ident, 4)}}),
                        1);
        }
    }

    writeLineFamily(text, kSignal, cards, [](const LineCounts& counts) -> std::optional<double> {
        return hasSignal(counts) ? 1 : 0;
    });
    writeLineFamily(text, kFrequency, cards, [](const LineCounts& counts) -> std::optional<double> {
        if (!hasSignal(counts)) {
            return std::nullopt;
        }
        return frequencyOfPeriod(counts.period);
    });
    writeLineFamily(text, kDuty, cards, [](const LineCounts& counts) {
        return dutyCycleRatio(counts.dutyLow, counts.dutyHigh);
    });
    writeLineFamily(text, kHigh, cards, [](const LineCounts& counts) -> std::optional<double> {
        return pulseSeconds(counts.highPulse);
    });
    writeLineFamily(text, kLow, cards, [](const LineCounts& counts) -> std::optional<double> {
        return pulseSeconds(counts.lowPulse);
    });

    Family(text, kDuration).sample({}, durationSeconds);

    Family errors(text, kReadErrors);
    for (const CardReport& card : cards) {
        errors.sample(card.labels->cardSet, static_cast<double>(card.readErrors));
    }
}

} // namespace brenlow::server
