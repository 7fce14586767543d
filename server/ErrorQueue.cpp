#include "server/ErrorQueue.h"

#include <string_view>

namespace brenlow::server {

namespace {

// Long enough for a header or a parameter that went wrong, short enough
// that a 4 KiB line of junk does not come back whole.
constexpr std::size_t kDetailLength = 64;

// IEEE 488.2 event status register bits, by the class of the error.
constexpr uint8_t kQueryErrorBit = 0x04;
constexpr uint8_t kDeviceErrorBit = 0x08;
constexpr uint8_t kExecutionErrorBit = 0x10;
constexpr uint8_t kCommandErrorBit = 0x20;

uint8_t eventBit(int code) {
    if (code <= -100 && code > -200) {
        return kCommandErrorBit;
    }
    if (code <= -200 && code > -300) {
        return kExecutionErrorBit;
    }
    if (code <= -400 && code > -500) {
        return kQueryErrorBit;
    }
    return kDeviceErrorBit;
}

} // namespace

std::string_view errorText(int code) {
    switch (code) {
    case 0:
        return "No error";
    case scpiError::kCommandError:
        return "Command error";
    case scpiError::kSyntaxError:
        return "Syntax error";
    case scpiError::kParameterNotAllowed:
        return "Parameter not allowed";
    case scpiError::kMissingParameter:
        return "Missing parameter";
    case scpiError::kUndefinedHeader:
        return "Undefined header";
    case scpiError::kCommandProtected:
        return "Command protected";
    case scpiError::kDataOutOfRange:
        return "Data out of range";
    case scpiError::kDataCorruptOrStale:
        return "Data corrupt or stale";
    case scpiError::kHardwareError:
        return "Hardware error";
    case scpiError::kQueueOverflow:
        return "Queue overflow";
    case scpiError::kInputBufferOverrun:
        return "Input buffer overrun";
    default:
        return "Error";
    }
}

std::string quotableDetail(std::string_view text) {
    std::string quoted;
    for (const char c : text.substr(0, kDetailLength)) {
        const auto byte = static_cast<unsigned char>(c);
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

void ErrorQueue::push(int code, std::string_view detail) {
    eventStatus |= eventBit(code);
    ++queued;
    if (entries.size() < kCapacity) {
        entries.push_back({code, quotableDetail(detail)});
        return;
    }
    entries.back() = {scpiError::kQueueOverflow, {}};
}

std::string ErrorQueue::popText() {
    ScpiError error;
    if (!entries.empty()) {
        error = std::move(entries.front());
        entries.pop_front();
    }
    std::string text = std::to_string(error.code) + ",\"";
    text += errorText(error.code);
    if (!error.detail.empty()) {
        text += ';';
        text += error.detail;
    }
    text += '"';
    return text;
}

uint8_t ErrorQueue::takeEventStatus() {
    const uint8_t status = eventStatus;
    eventStatus = 0;
    return status;
}

void ErrorQueue::clear() {
    entries.clear();
    eventStatus = 0;
}

} // namespace brenlow::server
