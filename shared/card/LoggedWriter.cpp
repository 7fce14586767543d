#include "card/LoggedWriter.h"

#include "card/CardRegisters.h"
#include "core/TextFormat.h"
#include "kestly/kestly.h"

#include <utility>

namespace brenlow {

namespace {

// The driver's status for a failure it names no cause for.
constexpr uint16_t kFailStatus = 0xAA55;

} // namespace

std::string statusPrefix(uint16_t status) {
    if (status == 0) {
        return {};
    }
    if (status == kFailStatus) {
        return "FAIL: ";
    }
    return "Error " + hexText(status, 1) + " on ";
}

LoggedWriter::LoggedWriter(LogSink logSink)
    : sink(std::move(logSink)) {}

// A write after a failed space selection would land in whatever space the
// card had selected before, and its status would then claim success for a
// register that was never meant; so such a write is not made at all.
void LoggedWriter::writeIoByte(int32_t card, uint16_t offset, uint8_t value,
                               std::string_view description) {
    const uint16_t mapping = RelChangeMapping(card, kIoSpace);
    const uint16_t status = mapping != 0 ? mapping : RelOutPortB(card, offset, value);
    logWrite(status, "I/O", offset, hexText(value, 2), description);
}

void LoggedWriter::writeMemoryDword(int32_t card, uint16_t offset, uint32_t value,
                                    std::string_view description) {
    const uint16_t mapping = RelChangeMapping(card, kMemorySpace);
    const uint16_t status = mapping != 0 ? mapping : RelOutPortL(card, offset, value);
    logWrite(status, "Mem", offset, hexText(value, 8), description);
}

void LoggedWriter::logLine(const std::string& text) {
    sink(text);
}

void LoggedWriter::logWrite(uint16_t status, std::string_view space, uint16_t offset,
                            const std::string& value, std::string_view description) {
    if (status != 0) {
        failed = true;
    }
    std::string line = statusPrefix(status);
    line.reserve(line.size() + space.size() + 16 + value.size() + description.size());
    line.append(space).append(" +").append(hexText(offset, 1)).append(" < ").append(value);
    line.append(1, '\t').append(description);
    logLine(line);
}

} // namespace brenlow
