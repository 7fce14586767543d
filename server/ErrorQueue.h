// A connection's SCPI error queue: first in, first out, bounded. The event
// status bits its errors set are the status registers' (StatusRegisters.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

namespace brenlow::server {

// The SCPI error and event numbers the server queues.
namespace scpiError {
inline constexpr int kCommandError = -100;
inline constexpr int kSyntaxError = -102;
inline constexpr int kDataTypeError = -104;
inline constexpr int kParameterNotAllowed = -108;
inline constexpr int kMissingParameter = -109;
inline constexpr int kUndefinedHeader = -113;
inline constexpr int kHeaderSuffixOutOfRange = -114;
inline constexpr int kInvalidSuffix = -131;
inline constexpr int kSuffixNotAllowed = -138;
inline constexpr int kInvalidStringData = -151;
inline constexpr int kCommandProtected = -203;
inline constexpr int kTriggerIgnored = -211;
inline constexpr int kInitIgnored = -213;
inline constexpr int kTriggerDeadlock = -214;
inline constexpr int kDataOutOfRange = -222;
inline constexpr int kIllegalParameterValue = -224;
inline constexpr int kDataCorruptOrStale = -230;
inline constexpr int kHardwareError = -240;
inline constexpr int kMassStorageError = -250;
inline constexpr int kMissingMassStorage = -251;
inline constexpr int kFileNameNotFound = -256;
inline constexpr int kFileNameError = -257;
inline constexpr int kSelfTestFailed = -330;
inline constexpr int kQueueOverflow = -350;
inline constexpr int kInputBufferOverrun = -363;
inline constexpr int kQueryDeadlocked = -430;
} // namespace scpiError

// The standard text of a code ("Undefined header" for -113), "Error" for a
// code the server never queues.
std::string_view errorText(int code);

struct ScpiError {
    int code = 0;
    // Device-dependent detail after the standard text, printable ASCII.
    std::string detail;
};

class ErrorQueue {
public:
    // Entries kept; once full, the newest becomes -350 and later errors are
    // lost, as SCPI asks, so a client that never reads errors costs bounded
    // memory.
    static constexpr std::size_t kCapacity = 20;

    // Queues an error; false when the queue was full and it was lost, the
    // newest entry now -350.
    bool push(int code, std::string_view detail = {});

    // The oldest error as SYSTem:ERRor? answers it, removed:
    // -113,"Undefined header;FOO" or 0,"No error" when empty.
    std::string popText();

    std::size_t count() const { return entries.size(); }
    const std::deque<ScpiError>& errors() const { return entries; }

    // Errors queued since the session began, lost ones and cleared ones too.
    uint64_t queuedTotal() const { return queued; }

    void clear() { entries.clear(); }

private:
    std::deque<ScpiError> entries;
    uint64_t queued = 0;
};

// The detail as it can stand in a quoted SCPI string: control and non-ASCII
// bytes as ?, a double quote doubled, cut after 64 characters and "...".
std::string quotableDetail(std::string_view text);

} // namespace brenlow::server
