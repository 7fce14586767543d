#include "server/CardScraper.h"

#include "server/CardMetrics.h"

#include <asio/post.hpp>

#include <memory>

namespace brenlow::server {

CardScraper::CardScraper(asio::io_context& context, int32_t cardNumber)
    : io(context)
    , card(cardNumber) {}

std::optional<std::string> CardScraper::scrape(std::chrono::steady_clock::time_point deadline) {
    const auto start = std::chrono::steady_clock::now();
    // Shared with the posted read, which may finish after this scrape gave
    // up on it.
    const auto result = std::make_shared<std::optional<CardScrape>>();
    {
        std::lock_guard lock(mutex);
        if (closed) {
            ++readErrors;
            return std::nullopt;
        }
    }
    asio::post(io, [this, result] {
        CardScrape read = readCardScrape(card);
        std::lock_guard lock(mutex);
        *result = std::move(read);
        readDone.notify_all();
    });

    std::unique_lock lock(mutex);
    readDone.wait_until(lock, deadline, [&] { return result->has_value() || closed; });
    if (!result->has_value()) {
        ++readErrors;
        return std::nullopt;
    }
    const CardScrape read = std::move(**result);
    lock.unlock();

    if (!read.query.ok) {
        ++readErrors;
    }
    const ScrapeStatus status{
        .readErrors = readErrors.load(),
        .durationSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()};
    return expositionText(cardMetricFamilies(card, read, status));
}

void CardScraper::close() {
    std::lock_guard lock(mutex);
    closed = true;
    readDone.notify_all();
}

} // namespace brenlow::server
