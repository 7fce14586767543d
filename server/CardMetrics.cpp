#include "server/CardMetrics.h"

#include "card/CardRegisters.h"
#include "card/LinePins.h"
#include "core/TextFormat.h"
#include "core/Utf8Text.h"

#include <prometheus/text_serializer.h>

#include <sstream>

namespace brenlow::server {

namespace {

using prometheus::ClientMetric;
using prometheus::MetricFamily;
using prometheus::MetricType;

MetricFamily family(std::string name, std::string help, MetricType type = MetricType::Gauge) {
    return {.name = std::move(name), .help = std::move(help), .type = type, .metric = {}};
}

ClientMetric gauge(std::vector<ClientMetric::Label> labels, double value) {
    ClientMetric metric;
    metric.label = std::move(labels);
    metric.gauge.value = value;
    return metric;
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

std::vector<MetricFamily> cardMetricFamilies(int32_t card, const CardScrape& scrape,
                                             const ScrapeStatus& status) {
    const std::string cardLabel = decimalText(card);
    const bool up = scrape.query.ok;
    std::vector<MetricFamily> families;

    families.push_back(family("brenlow_up", "1 when the card answered its query in this scrape, 0 "
                                            "when it could not be queried (then no line series)"));
    families.back().metric.push_back(gauge({{"card", cardLabel}}, up ? 1 : 0));

    if (up) {
        families.push_back(family("brenlow_card_info",
                                  "The card's name and identification as its driver reports "
                                  "them (always 1)"));
        families.back().metric.push_back(gauge({{"card", cardLabel},
                                                {"name", validUtf8(scrape.query.name)},
                                                {"identification", hexText(scrape.query.ident, 4)}},
                                               1));

        MetricFamily frequency = family("brenlow_line_frequency_hertz",
                                        "Frequency of the line's signal; no series while the "
                                        "line has no signal");
        MetricFamily duty = family("brenlow_line_duty_cycle_ratio",
                                   "High share of the line's period, 0 to 1; no series while the "
                                   "line has no signal");
        MetricFamily high =
            family("brenlow_line_high_duration_seconds", "Duration of the line's high pulse");
        MetricFamily low =
            family("brenlow_line_low_duration_seconds", "Duration of the line's low pulse");
        for (std::size_t index = 0; index < scrape.lines.size(); ++index) {
            const int line = static_cast<int>(index);
            const LineCounts& counts = scrape.lines[index];
            const std::vector<ClientMetric::Label> labels{
                {"card", cardLabel}, {"line", decimalText(line)}, {"pin", pinName(line)}};
            if (counts.period != 0) {
                frequency.metric.push_back(gauge(labels, frequencyOfPeriod(counts.period)));
            }
            if (const auto ratio = dutyCycleRatio(counts.dutyLow, counts.dutyHigh)) {
                duty.metric.push_back(gauge(labels, *ratio));
            }
            high.metric.push_back(gauge(labels, pulseSeconds(counts.highPulse)));
            low.metric.push_back(gauge(labels, pulseSeconds(counts.lowPulse)));
        }
        for (MetricFamily* lineFamily : {&frequency, &duty, &high, &low}) {
            // A family without series would leave HELP and TYPE lines alone.
            if (!lineFamily->metric.empty()) {
                families.push_back(std::move(*lineFamily));
            }
        }
    }

    families.push_back(family("brenlow_scrape_duration_seconds",
                              "Time this scrape took to reach and read the card"));
    families.back().metric.push_back(gauge({}, status.durationSeconds));

    families.push_back(family("brenlow_read_errors_total",
                              "Scrapes in which the card could not be queried or was not reached "
                              "within the scraper's timeout, since the server started",
                              MetricType::Counter));
    ClientMetric errors;
    errors.label = {{"card", cardLabel}};
    errors.counter.value = static_cast<double>(status.readErrors);
    families.back().metric.push_back(std::move(errors));
    return families;
}

std::string expositionText(const std::vector<MetricFamily>& families) {
    std::ostringstream text;
    prometheus::TextSerializer().Serialize(text, families);
    return std::move(text).str();
}

} // namespace brenlow::server
