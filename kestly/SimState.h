// One simulated card shared by every process of the user: the card's state
// lives in a file of the user's runtime directory, mapped into each process
// that uses the card, so what Ostrine writes Vantrel measures.
//
// The file is a header followed by the SimCard. A file that is missing,
// truncated, of another layout or corrupt is started afresh in place, with
// one line on stderr; a symbolic link or a file that is not the user's own
// at its path is removed first, never followed. The checks are plain
// functions over bytes so that tests reach every case.
#pragma once

#include "SimCard.h"

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sim {

inline constexpr uint32_t kStateMagic = 0x4D49534B; // "KSIM" at the start of the file
// Changes whenever the layout of StateFile or SimCard changes, so that a
// process of an older build never maps a newer file's bytes as its own.
inline constexpr uint32_t kStateVersion = 1;

struct StateHeader {
    uint32_t magic;
    uint32_t version;
    uint32_t cardSize; // sizeof(SimCard)
    int32_t card;      // the card number the file holds
    uint32_t checksum; // of the four fields above (HeaderChecksum)
    uint32_t reserved; // 0; keeps the card 8-byte aligned
};

struct StateFile {
    StateHeader header;
    SimCard card;
};
static_assert(std::is_trivially_copyable_v<StateFile> && std::is_standard_layout_v<StateFile>);
inline constexpr std::size_t kStateFileSize = sizeof(StateFile);

// FNV-1a over magic, version, cardSize and card, in that order.
uint32_t HeaderChecksum(const StateHeader& header);

// The header of a valid file of this card.
StateHeader MakeHeader(int32_t card);

// Why these bytes, the whole content of a state file, are not a usable state
// of card `card`; nothing when they are. The reason completes the sentence
// "<file>: ...", e.g. "truncated (12 of 262248 bytes)" or "layout version 2,
// not 1".
std::optional<std::string> StateProblem(const void* bytes, std::size_t size, int32_t card);

// Writes a fresh card `card` with its header.
void InitStateFile(StateFile& file, int32_t card);

// The file of card `card` in the state directory `dir`.
std::string StatePath(const std::string& dir, int32_t card);

// The state directory to use, created 0700 when missing: "<runtimeDir>/kestly-sim"
// when runtimeDir is an absolute path where that works, otherwise
// "<fallbackBase>/kestly-sim-<uid>". Either is used only when it is a real
// directory (no symbolic link), owned by uid, of mode 0700. Nothing when
// neither is: the cards are then private to the process. Appends one line to
// messages for each directory that is set but not usable.
std::optional<std::string> PrepareStateDirectory(const char* runtimeDir, uid_t uid,
                                                 const std::string& fallbackBase,
                                                 std::vector<std::string>& messages);

// A card's state file mapped into this process, shared with every other
// process that maps it. Unmapped when destroyed.
class MappedState {
public:
    // Opens, and where needed starts afresh, the file of card `card` in the
    // state directory `dir` (from PrepareStateDirectory). Appends one line to
    // messages when the card starts afresh, or when the file cannot be used;
    // nothing is returned then and the caller keeps a private card.
    static std::optional<MappedState> Open(const std::string& dir, int32_t card,
                                           std::vector<std::string>& messages);

    MappedState(MappedState&& other) noexcept;
    MappedState& operator=(MappedState&& other) noexcept;
    MappedState(const MappedState&) = delete;
    MappedState& operator=(const MappedState&) = delete;
    ~MappedState();

    SimCard& Card() { return fFile->card; }

private:
    explicit MappedState(StateFile* file)
        : fFile(file) {}

    StateFile* fFile;
};

} // namespace sim
