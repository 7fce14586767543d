#include "kestly/Descriptor.h"

#include <unistd.h>

namespace sim {

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
    if (this != &other) {
        Descriptor old(std::exchange(fd, other.release()));
    }
    return *this;
}

Descriptor::~Descriptor() {
    if (fd >= 0) {
        close(fd);
    }
}

} // namespace sim
