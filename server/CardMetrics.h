// The card as Prometheus metrics: one read of the card at scrape time, and the
// metric families that read makes. The text itself is written by
// prometheus-cpp's serializer, so names, label escapes and HELP/TYPE lines
// follow the exposition format.
#pragma once

#include "card/CardList.h"
#include "card/LineCounts.h"

#include <prometheus/metric_family.h>

#include <cstdint>
#include <string>
#include <vector>

namespace brenlow::server {

// What one scrape read: the card's query and, when it answered, its lines.
struct CardScrape {
    CardQuery query;
    // Line 0 to 23; empty when the card could not be queried.
    std::vector<LineCounts> lines;
};

// Queries the card, then, when it answered, reads its 24 lines in order.
CardScrape readCardScrape(int32_t card);

// What a scrape reports besides the card's reading.
struct ScrapeStatus {
    // Scrapes so far, this one included, in which the card could not be
    // queried or was not reached in time.
    uint64_t readErrors = 0;
    double durationSeconds = 0;
};

// brenlow_up, brenlow_card_info and the line series for a card that
// answered; brenlow_up 0 and no card or line series for one that did not. A
// line without a signal has no frequency and no duty cycle series.
std::vector<prometheus::MetricFamily> cardMetricFamilies(int32_t card, const CardScrape& scrape,
                                                         const ScrapeStatus& status);

// The families in Prometheus' text exposition format (version 0.0.4).
std::string expositionText(const std::vector<prometheus::MetricFamily>& families);

// The Content-Type of expositionText.
inline constexpr const char* kExpositionContentType = "text/plain; version=0.0.4; charset=utf-8";

} // namespace brenlow::server
