#include "kestly/GuardedMapping.h"

#include "kestly/BusSignalGuard.h"

#include <sys/mman.h>

namespace sim {

Mapping::Mapping(void* address)
    : file(address == MAP_FAILED ? nullptr : static_cast<StateFile*>(address)) {}

Mapping& Mapping::operator=(Mapping&& other) noexcept {
    if (this != &other) {
        Mapping old(std::move(*this));
        file = std::exchange(other.file, nullptr);
    }
    return *this;
}

Mapping::~Mapping() {
    if (file != nullptr) {
        munmap(file, kStateFileSize);
    }
}

Mapping mapStateFile(int fd) {
    return Mapping(mmap(nullptr, kStateFileSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
}

GuardedMapping::GuardedMapping(Mapping mapped)
    : mapping(std::move(mapped))
    , guard(mapping.get() != nullptr ? guardMapping(mapping.get()) : -1) {}

GuardedMapping& GuardedMapping::operator=(GuardedMapping&& other) noexcept {
    if (this != &other) {
        forget();
        mapping = std::move(other.mapping);
        guard = std::exchange(other.guard, -1);
    }
    return *this;
}

bool GuardedMapping::faulted() const {
    return guardFaulted(guard);
}

bool GuardedMapping::takeOver(GuardedMapping& other) {
    StateFile* here = mapping.get();
    if (mremap(other.mapping.get(), kStateFileSize, kStateFileSize, MREMAP_MAYMOVE | MREMAP_FIXED,
               here) == MAP_FAILED) {
        return false;
    }
    // The pages left other's address, which must neither be unmapped later
    // nor stay known to the handler.
    other.forget();
    other.mapping.release();
    clearGuardFault(guard);
    return true;
}

void GuardedMapping::forget() {
    // The handler forgets the range before it can hold anything else.
    forgetGuard(guard);
    guard = -1;
}

} // namespace sim
