// Scrapes reach the card on the server's io_context thread, one at a time
// with the SCPI commands, whichever thread asks for them.
#pragma once

#include <asio/io_context.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace brenlow::server {

class CardScraper {
public:
    CardScraper(asio::io_context& io, int32_t card);

    // Reads the card on the io_context's thread and returns the metrics in
    // the text exposition format; nothing (a read error) when the card was
    // not reached before deadline or the scraper is closed. Called from any
    // thread but the io_context's.
    std::optional<std::string> scrape(std::chrono::steady_clock::time_point deadline);

    // Wakes the scrapes that wait and turns away new ones, so that the
    // io_context can stop before the HTTP side does.
    void close();

private:
    asio::io_context& io;
    int32_t card;
    std::mutex mutex;
    std::condition_variable readDone;
    bool closed = false;
    std::atomic<uint64_t> readErrors = 0;
};

} // namespace brenlow::server
