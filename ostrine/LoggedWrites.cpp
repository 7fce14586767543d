#include "LoggedWrites.h"

#include "TextFormat.h"
#include "kestly.h"

#include <utility>

namespace {

constexpr uint16_t kFailStatus = 0xAA55;

std::string LineBody(std::string_view space, uint16_t offset, const std::string& value,
                     std::string_view description) {
    std::string line;
    line.reserve(space.size() + 16 + value.size() + description.size());
    line.append(space).append(" +").append(brenlow::hexText(offset, 1)).append(" < ").append(value);
    line.append(1, '\t').append(description);
    return line;
}

} // namespace

LoggedWrites::LoggedWrites(LogSink sink)
    : fSink(std::move(sink)) {}

std::string LoggedWrites::StatusText(uint16_t status) {
    if (status == 0) {
        return {};
    }
    fFailed = true;
    if (status == kFailStatus) {
        return "FAIL: ";
    }
    return "Error " + brenlow::hexText(status, 1) + " on ";
}

// A write after a failed space selection would land in whatever space the
// card had selected before, and its status would then claim success for a
// register that was never meant; so such a write is not made at all.
void LoggedWrites::WriteIOByte(int32_t card, uint16_t offset, uint8_t value,
                               std::string_view description) {
    const uint16_t mapping = RelChangeMapping(card, true);
    const uint16_t status = mapping != 0 ? mapping : RelOutPortB(card, offset, value);
    LogLine(StatusText(status) + LineBody("I/O", offset, brenlow::hexText(value, 2), description));
}

void LoggedWrites::WriteMemDWord(int32_t card, uint16_t offset, uint32_t value,
                                 std::string_view description) {
    const uint16_t mapping = RelChangeMapping(card, false);
    const uint16_t status = mapping != 0 ? mapping : RelOutPortL(card, offset, value);
    LogLine(StatusText(status) + LineBody("Mem", offset, brenlow::hexText(value, 8), description));
}

void LoggedWrites::LogLine(const std::string& text) {
    fSink(text);
}
