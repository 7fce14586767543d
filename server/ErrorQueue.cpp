/*
 * Keeps a connection's errors in order and writes them as SCPI replies. Details are made quotable
 * as they are queued, so the reply can later insert them between its quotes unchanged. The
 * standard text is looked up by code only when an entry is read.
 */
#include "server/ErrorQueue.h"

#include <string_view>

namespace brenlow::server {

namespace {

// Long enough for a header or a parameter that went wrong, short enough
// that a 4 KiB line of junk does not come back whole.
constexpr std::size_t kDetailLength = 64;

} // namespace

std::string_view errorText(int code) {
    switch (code) {
    // Not an error that is queued by name: popText asks for this text when the queue is empty.
    case 0:
        return "No error";
    case scpiError::kCommandError:
        return "Command error";
    case scpiError::kSyntaxError:
        return "Syntax error";
    case scpiError::kDataTypeError:
        return "Data type error";
    case scpiError::kParameterNotAllowed:
        return "Parameter not allowed";
    case scpiError::kMissingParameter:
        return "Missing parameter";
    case scpiError::kUndefinedHeader:
        return "Undefined header";
    case scpiError::kHeaderSuffixOutOfRange:
        return "Header suffix out of range";
    case scpiError::kInvalidSuffix:
        return "Invalid suffix";
    case scpiError::kSuffixNotAllowed:
        return "Suffix not allowed";
    case scpiError::kInvalidStringData:
        return "Invalid string data";
    case scpiError::kCommandProtected:
        return "Command protected";
    case scpiError::kTriggerIgnored:
        return "Trigger ignored";
    case scpiError::kInitIgnored:
        return "Init ignored";
    case scpiError::kTriggerDeadlock:
        return "Trigger deadlock";
    case scpiError::kDataOutOfRange:
        return "Data out of range";
    case scpiError::kIllegalParameterValue:
        return "Illegal parameter value";
    case scpiError::kDataCorruptOrStale:
        return "Data corrupt or stale";
    case scpiError::kHardwareError:
        return "Hardware error";
    case scpiError::kMassStorageError:
        return "Mass storage error";
    case scpiError::kMissingMassStorage:
        return "Missing mass storage";
    case scpiError::kFileNameNotFound:
        return "File name not found";
    case scpiError::kFileNameError:
        return "File name error";
    case scpiError::kSelfTestFailed:
        return "Self-test failed";
    case scpiError::kQueueOverflow:
        return "Queue overflow";
    case scpiError::kInputBufferOverrun:
        return "Input buffer overrun";
    case scpiError::kQueryDeadlocked:
        return "Query DEADLOCKED";
    default:
        return "Error";
    }
}

std::string quotableDetail(std::string_view text) {
    std::string quoted;
    // The cut counts characters of the input, before quotes are doubled, so a doubled quote is
    // never split; 64 quotes come back as 128 characters.
    for (const char c : text.substr(0, kDetailLength)) {
        const auto byte = static_cast<unsigned char>(c);
        // Tested byte by byte, so a character of several UTF-8 bytes becomes as many question
        // marks.
        if (byte < 0x20 || byte > 0x7E) {
            quoted += '?';
        } else if (c == '"') {
            quoted += "\"\"";
        } else {
            quoted += c;
        }
    }
    if (text.size() > kDetailLength) {
        quoted += "...";
    }
    return quoted;
}

bool ErrorQueue::push(int code, std::string_view detail) {
    // Counted before the capacity check, so that lost errors are in the total too.
    ++queued;
    if (entries.size() < kCapacity) {
        entries.push_back({code, quotableDetail(detail)});
        return true;
    }
    // With 20 entries held, the 21st error overwrites the 20th, so that one is lost as well.
    // Further errors write the same entry again until a pop or clear makes room, and the next
    // error then queues behind it.
    entries.back() = {scpiError::kQueueOverflow, {}};
    return false;
}

std::string ErrorQueue::popText() {
    // Starts as code 0 without detail, which is the reply for an empty queue.
    ScpiError error;
    if (!entries.empty()) {
        error = std::move(entries.front());
        entries.pop_front();
    }
    std::string text = std::to_string(error.code) + ",\"";
    text += errorText(error.code);
    // The semicolon appears only with a detail, so a bare code ends right after its standard text.
    if (!error.detail.empty()) {
        text += ';';
        text += error.detail;
    }
    text += '"';
    return text;
}

} // namespace brenlow::server
