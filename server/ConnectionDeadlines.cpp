#include "server/ConnectionDeadlines.h"

#include <sys/socket.h>

#include <algorithm>
#include <utility>

namespace brenlow::server {

ConnectionDeadlines::ConnectionDeadlines(Expired onExpired)
    : expired(std::move(onExpired))
    , thread([this] { run(); }) {}

ConnectionDeadlines::~ConnectionDeadlines() {
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    changed.notify_all();
    thread.join();
}

void ConnectionDeadlines::watch(const void* key, int fd, Clock::time_point deadline,
                                std::string peer, std::string reason) {
    bool sooner = false;
    {
        std::lock_guard lock(mutex);
        deadlines.insert_or_assign(key, Deadline{fd, deadline, std::move(peer), std::move(reason)});
        sooner = deadline < wakeAt;
    }
    // Woken only for a deadline before the one it sleeps until: a scrape
    // sets two, and each wake-up is a switch between threads.
    if (sooner) {
        changed.notify_all();
    }
}

void ConnectionDeadlines::clear(const void* key) {
    std::lock_guard lock(mutex);
    deadlines.erase(key);
}

void ConnectionDeadlines::run() {
    std::unique_lock lock(mutex);
    while (!stopping) {
        const auto next =
            std::min_element(deadlines.begin(), deadlines.end(), [](const auto& a, const auto& b) {
                return a.second.at < b.second.at;
            });
        if (next == deadlines.end()) {
            wakeAt = Clock::time_point::max();
            changed.wait(lock);
            continue;
        }
        // A copy: the wait lets the others change the deadlines.
        wakeAt = next->second.at;
        if (Clock::now() < wakeAt) {
            changed.wait_until(lock, wakeAt);
            continue;
        }
        // Under the lock, so that the library cannot close the socket and
        // hand its number to another connection in between.
        ::shutdown(next->second.fd, SHUT_RDWR);
        const Deadline due = std::move(next->second);
        deadlines.erase(next);
        lock.unlock();
        expired(due.peer, due.reason);
        lock.lock();
    }
}

} // namespace brenlow::server
