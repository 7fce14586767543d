// Deadlines by which a connection's request must have arrived whole. The
// HTTP library closes a connection only after a stretch of silence, so a
// client that sends its headers a byte every few seconds would hold its
// slot for ever; this closes such a connection at its deadline, whatever
// it sends, by shutting its socket down: the library then sees the end of
// the stream and closes the connection itself.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace brenlow::server {

class ConnectionDeadlines {
public:
    using Clock = std::chrono::steady_clock;
    // Told, from the deadlines' own thread, which connection was closed
    // and the reason it was watched for.
    using Expired = std::function<void(const std::string& peer, const std::string& reason)>;

    explicit ConnectionDeadlines(Expired expired);
    ~ConnectionDeadlines();
    ConnectionDeadlines(const ConnectionDeadlines&) = delete;
    ConnectionDeadlines& operator=(const ConnectionDeadlines&) = delete;

    // Gives the connection (any key unique while it is open) a deadline,
    // in place of any it had. fd stays the connection's socket until
    // clear(key) returns.
    void watch(const void* key, int fd, Clock::time_point deadline, std::string peer,
               std::string reason);
    // No deadline, until the next watch() or for good when the connection
    // closes: its socket is not touched once this returns.
    void clear(const void* key);

private:
    struct Deadline {
        int fd;
        Clock::time_point at;
        std::string peer;
        std::string reason;
    };

    void run();

    Expired expired;
    std::mutex mutex;
    std::condition_variable changed;
    std::map<const void*, Deadline> deadlines;
    // The deadline the thread sleeps until; a cleared one may have been it,
    // which wakes the thread early for nothing, never late.
    Clock::time_point wakeAt = Clock::time_point::max();
    bool stopping = false;
    std::thread thread;
};

} // namespace brenlow::server
