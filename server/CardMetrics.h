// The cards as Prometheus metrics: one read of each card at scrape time, and
// the families those reads make, every card's series of a family together
// and told apart by their card label.
#pragma once

#include "card/CardList.h"
#include "card/LineCounts.h"
#include "card/LinePins.h"
#include "server/ExpositionText.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace brenlow::server {

// What one scrape read of a card: its query and, when it answered, its lines.
struct CardScrape {
    CardQuery query;
    // Line 0 to 23; empty when the card could not be queried.
    std::vector<LineCounts> lines;
};

// Queries the card, then, when it answered, reads its 24 lines in order.
CardScrape readCardScrape(int32_t card);

// The label sets of a card's series, made once for all its scrapes.
struct CardLabels {
    explicit CardLabels(int32_t card);

    int32_t card = 0;
    // "0", the card label's value.
    std::string cardText;
    // {card="0"}
    std::string cardSet;
    // {card="0",line="20",pin="C4"}, for each line.
    std::array<std::string, kLineCount> lineSets;
};

// One card's part of a scrape.
struct CardReport {
    const CardLabels* labels = nullptr;
    const CardScrape* scrape = nullptr;
    // Scrapes so far, this one included, in which the card could not be
    // queried or was not reached in time.
    uint64_t readErrors = 0;
};

// brenlow_up of every card; for the cards that answered, brenlow_card_info
// and the line series; brenlow_scrape_duration_seconds of the scrape; and
// brenlow_read_errors_total of every card. A card that did not answer has no
// card or line series. A line without a signal has brenlow_line_signal 0 and
// no frequency nor duty cycle series. A family without series is left out.
void writeCardMetrics(ExpositionText& text, std::span<const CardReport> cards,
                      double durationSeconds);

} // namespace brenlow::server
