// Scrapes reach the cards on the server's io_context thread, one at a time
// with the SCPI commands, whichever thread asks for them; the process's own
// figures are read meanwhile on the asking thread.
#pragma once

#include "server/CardMetrics.h"
#include "server/ProcessMetrics.h"

#include <asio/io_context.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brenlow::server {

// The whole text of a scrape: the cards' families, the process's and the
// build's. expectedBytes: room to make first.
std::string scrapeText(std::span<const CardReport> cards, double durationSeconds,
                       const ProcessStats& process, std::string_view version,
                       std::size_t expectedBytes = 0);

class CardScraper {
public:
    // cards: those the metrics export, each once, in the order of their
    // series; version: the build's, for brenlow_build_info.
    CardScraper(asio::io_context& io, const std::vector<int32_t>& cards, std::string version);

    // Reads the cards on the io_context's thread and returns the metrics in
    // the text exposition format; nothing (a read error of every card) when
    // the cards were not reached before deadline or the scraper is closed.
    // Called from any thread but the io_context's, from several at once too.
    std::optional<std::string> scrape(std::chrono::steady_clock::time_point deadline);

    // Wakes the scrapes that wait and turns away new ones, so that the
    // io_context can stop before the HTTP side does.
    void close();

private:
    // One scrape's read of the cards on the loop.
    struct PendingRead {
        // Set, under mutex, once reads holds every card's.
        std::atomic<bool> done = false;
        std::vector<CardScrape> reads;
    };

    void countErrorOfEveryCard();

    asio::io_context& io;
    const std::shared_ptr<const std::vector<int32_t>> cardNumbers;
    const std::vector<CardLabels> labels;
    const std::string version;
    std::mutex mutex;
    std::condition_variable readDone;
    bool closed = false;
    // One count a card.
    const std::unique_ptr<std::atomic<uint64_t>[]> readErrors;
    ProcessFigures process;
    // The length of the last text, which the next one most likely matches.
    std::atomic<std::size_t> lastBytes = 0;
};

} // namespace brenlow::server
