/*
 * Answers a metrics request by reading the cards on the io_context's thread and building the text
 * on the asking thread. The two meet in a shared PendingRead: the loop fills it and sets its flag
 * under the mutex, while the asker spins briefly, then sleeps until the flag, the deadline or
 * close(). Labels, reads and error counts are all indexed by a card's position in the
 * constructor's list, not by its number.
 */
#include "server/CardScraper.h"

#include <asio/post.hpp>

#include <algorithm>
#include <thread>

namespace brenlow::server {

namespace {

// How long a scrape waits for the loop without sleeping: a read of four
// cards and a little more.
constexpr auto kSpinTime = std::chrono::microseconds(100);

std::vector<CardLabels> labelsOf(const std::vector<int32_t>& cards) {
    std::vector<CardLabels> labels;
    labels.reserve(cards.size());
    for (const int32_t card : cards) {
        labels.emplace_back(card);
    }
    return labels;
}

} // namespace

std::string scrapeText(std::span<const CardReport> cards, double durationSeconds,
                       const ProcessStats& process, std::string_view version,
                       std::size_t expectedBytes) {
    ExpositionText text(expectedBytes);
    writeCardMetrics(text, cards, durationSeconds);
    writeProcessMetrics(text, process);
    writeBuildInfo(text, version);
    return text.take();
}

CardScraper::CardScraper(asio::io_context& context, const std::vector<int32_t>& cards,
                         std::string buildVersion)
    : io(context)
    , cardNumbers(std::make_shared<const std::vector<int32_t>>(cards))
    , labels(labelsOf(cards))
    , version(std::move(buildVersion))
    , readErrors(std::make_unique<std::atomic<uint64_t>[]>(cards.size())) {}

// Serves the scrapes that end without any reads. The counts are atomic because scrape() also
// raises them after it has let go of the mutex.
void CardScraper::countErrorOfEveryCard() {
    for (std::size_t card = 0; card < labels.size(); ++card) {
        ++readErrors[card];
    }
}

std::optional<std::string> CardScraper::scrape(std::chrono::steady_clock::time_point deadline) {
    const auto start = std::chrono::steady_clock::now();
    {
        std::lock_guard lock(mutex);
        if (closed) {
            countErrorOfEveryCard();
            return std::nullopt;
        }
    }
    // Shared with the posted read, which may finish after this scrape gave
    // up on it.
    const auto pending = std::make_shared<PendingRead>();
    asio::post(io, [this, pending, cards = cardNumbers] {
        pending->reads.reserve(cards->size());
        for (const int32_t card : *cards) {
            pending->reads.push_back(readCardScrape(card));
        }
        // Setting the flag under the mutex keeps a waiter from missing the wake-up between testing
        // the flag and falling asleep.
        std::lock_guard lock(mutex);
        pending->done = true;
        readDone.notify_all();
    });
    // Meanwhile: the process's figures need no card.
    const ProcessStats processStats = process.read();

    // An idle loop reads the cards within microseconds; asleep on the
    // condition, this thread would take longer than that to wake up again.
    const auto spinUntil = std::min(deadline, std::chrono::steady_clock::now() + kSpinTime);
    // With a deadline only 40 microseconds away the spin ends there, not after the full 100.
    while (!pending->done && std::chrono::steady_clock::now() < spinUntil) {
        std::this_thread::yield();
    }
    std::unique_lock lock(mutex);
    // The condition is tested before sleeping, so a read that finished during the spin returns at
    // once. If the read is done and the scraper closed, the read wins.
    readDone.wait_until(lock, deadline, [&] { return pending->done || closed; });
    if (!pending->done) {
        countErrorOfEveryCard();
        return std::nullopt;
    }
    // Once done is set the loop no longer touches reads, so the text is built without holding up
    // other scrapes.
    lock.unlock();
    const std::vector<CardScrape>& reads = pending->reads;

    std::vector<CardReport> reports;
    reports.reserve(reads.size());
    for (std::size_t card = 0; card < reads.size(); ++card) {
        if (!reads[card].query.ok) {
            ++readErrors[card];
        }
        // The report only points into labels and reads; both outlive the text made from it.
        reports.push_back({.labels = &labels[card],
                           .scrape = &reads[card],
                           .readErrors = readErrors[card].load()});
    }
    const double durationSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::string text =
        scrapeText(reports, durationSeconds, processStats, version, lastBytes.load());
    lastBytes = text.size();
    return text;
}

void CardScraper::close() {
    std::lock_guard lock(mutex);
    closed = true;
    readDone.notify_all();
}

} // namespace brenlow::server
