// The state file of a shared card: its bytes, its name, and the checks that
// tell whether a file holds a usable card. The file is a header followed by
// the SimCard; its name carries the layout version, so builds of different
// layouts never map each other's files. The checks are plain functions over
// bytes so that tests reach every case.
#pragma once

#include "kestly/SimCard.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <type_traits>

namespace sim {

inline constexpr uint32_t kStateMagic = 0x4D49534B; // "KSIM" at the start of the file

struct StateHeader {
    uint32_t magic;
    uint32_t version;
    uint32_t cardSize; // sizeof(SimCard)
    int32_t card;      // the card number the file holds
    uint32_t checksum; // of the other fields (headerChecksum)
    // Drawn at random when the file is made: a file copied over another in
    // place keeps the name and the inode, but not this.
    uint32_t identity;
};

struct StateFile {
    StateHeader header;
    SimCard card;
};
static_assert(std::is_trivially_copyable_v<StateFile> && std::is_standard_layout_v<StateFile>);
inline constexpr std::size_t kStateFileSize = sizeof(StateFile);

// FNV-1a over numbers, each as 8 little-endian bytes.
constexpr uint32_t layoutHash(std::initializer_list<uint64_t> numbers) {
    uint32_t hash = 2166136261u;
    for (const uint64_t number : numbers) {
        for (int i = 0; i < 8; ++i) {
            hash ^= static_cast<uint32_t>((number >> (8 * i)) & 0xFF);
            hash *= 16777619u;
        }
    }
    return hash;
}

// The layout version: a hash of the size and offset of every field of the
// file, so that any change of StateFile or SimCard changes it without anyone
// having to remember. It is part of the file's name, so that a process of
// another build never maps this build's file as its own, and is checked again
// in the header.
inline constexpr uint32_t kStateVersion = layoutHash({
    kStateMagic,
    sizeof(StateFile),
    offsetof(StateFile, header),
    offsetof(StateFile, card),
    sizeof(StateHeader),
    offsetof(StateHeader, magic),
    offsetof(StateHeader, version),
    offsetof(StateHeader, cardSize),
    offsetof(StateHeader, card),
    offsetof(StateHeader, checksum),
    offsetof(StateHeader, identity),
    sizeof(SimCard),
    offsetof(SimCard, ident),
    offsetof(SimCard, name),
    sizeof(SimCard::name),
    offsetof(SimCard, memory),
    sizeof(SimCard::memory),
    offsetof(SimCard, io),
    sizeof(SimCard::io),
});

// A layout version as the file name and the messages show it: 8 hexadecimal
// digits, lower case.
std::string versionText(uint32_t version);

// FNV-1a over magic, version, cardSize, card and identity, in that order.
uint32_t headerChecksum(const StateHeader& header);

// The header of a valid file of this card, with a new random identity.
StateHeader makeHeader(int32_t card);

// Why a state file of `size` bytes that starts with `bytes` is not a usable
// state of card `card`; nothing when it is. Only the header is read: bytes
// holds at least min(size, sizeof(StateHeader)) bytes. The reason completes
// the sentence "<file>: ...", e.g. "truncated (12 of 262248 bytes)" or
// "layout version 00000002, not 5c0e8a1f".
std::optional<std::string> stateProblem(const void* bytes, std::size_t size, int32_t card);

// Writes a fresh card `card` with its header.
void initStateFile(StateFile& file, int32_t card);

// The name of card `card`'s file, "card<N>.v<layout version>.state" (the
// version as versionText shows it), and its path in the state folder `folder`.
std::string stateFileName(int32_t card);
std::string statePath(const std::string& folder, int32_t card);

} // namespace sim
