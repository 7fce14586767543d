// A file descriptor that this process owns.
#pragma once

#include <utility>

namespace sim {

// Closes a file descriptor when destroyed; a move hands it on.
class Descriptor {
public:
    explicit Descriptor(int owned = -1)
        : fd(owned) {}
    Descriptor(Descriptor&& other) noexcept
        : fd(other.release()) {}
    Descriptor& operator=(Descriptor&& other) noexcept;
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor();

    int get() const { return fd; }
    int release() { return std::exchange(fd, -1); }

private:
    int fd;
};

} // namespace sim
