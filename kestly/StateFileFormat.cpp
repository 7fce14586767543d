#include "kestly/StateFileFormat.h"

#include <sys/random.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace sim {
namespace {

// A new file's identity: random, so that two files never share one.
uint32_t newIdentity() {
    uint32_t identity = 0;
    if (getrandom(&identity, sizeof identity, GRND_NONBLOCK) != sizeof identity) {
        timespec ts{};
        clock_gettime(CLOCK_REALTIME, &ts);
        identity = static_cast<uint32_t>(ts.tv_nsec) ^ static_cast<uint32_t>(getpid() << 16);
    }
    return identity;
}

} // namespace

std::string versionText(uint32_t version) {
    char text[9];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(version));
    return text;
}

uint32_t headerChecksum(const StateHeader& header) {
    const uint32_t fields[] = {header.magic, header.version, header.cardSize,
                               static_cast<uint32_t>(header.card), header.identity};
    uint32_t hash = 2166136261u;
    for (const uint32_t field : fields) {
        for (int i = 0; i < 4; ++i) {
            hash ^= (field >> (8 * i)) & 0xFF;
            hash *= 16777619u;
        }
    }
    return hash;
}

StateHeader makeHeader(int32_t card) {
    StateHeader header{kStateMagic, kStateVersion, sizeof(SimCard), card, 0, newIdentity()};
    header.checksum = headerChecksum(header);
    return header;
}

std::optional<std::string> stateProblem(const void* bytes, std::size_t size, int32_t card) {
    const std::string expected = std::to_string(kStateFileSize);
    if (size == 0) {
        return "empty";
    }
    if (size < sizeof(StateHeader)) {
        return "truncated (" + std::to_string(size) + " of " + expected + " bytes)";
    }
    StateHeader header{};
    std::memcpy(&header, bytes, sizeof header);
    if (header.magic != kStateMagic) {
        return "not a card state file";
    }
    if (header.checksum != headerChecksum(header)) {
        return "corrupt (header checksum)";
    }
    if (header.version != kStateVersion) {
        return "layout version " + versionText(header.version) + ", not " +
               versionText(kStateVersion);
    }
    if (header.cardSize != sizeof(SimCard)) {
        return "card state of " + std::to_string(header.cardSize) + " bytes, not " +
               std::to_string(sizeof(SimCard));
    }
    if (header.card != card) {
        return "holds card " + std::to_string(header.card);
    }
    if (size < kStateFileSize) {
        return "truncated (" + std::to_string(size) + " of " + expected + " bytes)";
    }
    if (size > kStateFileSize) {
        return std::to_string(size) + " bytes, not " + expected;
    }
    return std::nullopt;
}

void initStateFile(StateFile& file, int32_t card) {
    initCard(file.card, card);
    file.header = makeHeader(card);
}

std::string stateFileName(int32_t card) {
    return "card" + std::to_string(card) + ".v" + versionText(kStateVersion) + ".state";
}

std::string statePath(const std::string& folder, int32_t card) {
    return folder + "/" + stateFileName(card);
}

} // namespace sim
