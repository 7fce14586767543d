// A state file mapped into this process, shared with every other process
// that maps it.
#pragma once

#include "kestly/StateFileFormat.h"

#include <utility>

namespace sim {

// A state file's shared mapping, unmapped when destroyed; a move hands it on.
class Mapping {
public:
    // Takes what mmap returned; MAP_FAILED makes an empty mapping.
    explicit Mapping(void* address);
    Mapping(Mapping&& other) noexcept
        : file(std::exchange(other.file, nullptr)) {}
    Mapping& operator=(Mapping&& other) noexcept;
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;
    ~Mapping();

    StateFile* get() const { return file; }
    // Gives the mapping up without unmapping it.
    StateFile* release() { return std::exchange(file, nullptr); }

private:
    StateFile* file;
};

// Maps the whole state file open on `fd`; empty (errno set) when it cannot.
Mapping mapStateFile(int fd);

// A mapping that the SIGBUS handler knows while it lasts (BusSignalGuard.h),
// so that an access to it after its file was cut short reads zeros instead of
// ending the process. The handler forgets it before it is unmapped.
class GuardedMapping {
public:
    explicit GuardedMapping(Mapping mapped);
    GuardedMapping(GuardedMapping&& other) noexcept
        : mapping(std::move(other.mapping))
        , guard(std::exchange(other.guard, -1)) {}
    GuardedMapping& operator=(GuardedMapping&& other) noexcept;
    GuardedMapping(const GuardedMapping&) = delete;
    GuardedMapping& operator=(const GuardedMapping&) = delete;
    ~GuardedMapping() { forget(); }

    StateFile* get() const { return mapping.get(); }
    // Whether an access faulted on this mapping because its file was cut
    // short. The mapping holds zero pages of this process from then on.
    bool faulted() const;

    // Moves the pages of `other` to this mapping's address in one step, so
    // that a thread reading through the address meanwhile sees either file,
    // never a hole; `other` is left empty. False (errno set) when the kernel
    // refuses: both stay as they were.
    bool takeOver(GuardedMapping& other);

private:
    void forget();

    Mapping mapping;
    int guard; // its entry among the mappings the handler knows, or -1
};

} // namespace sim
