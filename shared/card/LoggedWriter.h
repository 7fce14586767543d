// Register writes of the motor-control tool, each selecting its register
// space, writing, and leaving one line in the debug log.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace brenlow {

// Receives each debug log line, in order, without a line end.
using LogSink = std::function<void(const std::string& line)>;

// Prefix of a log line for a card status: empty for 0, "FAIL: " for 0xAA55,
// "Error <hex> on " for anything else.
std::string statusPrefix(uint16_t status);

class LoggedWriter {
public:
    explicit LoggedWriter(LogSink logSink);

    // 8-bit write in the I/O-port space, logged as "I/O +3 < 80\t<description>".
    // When the space cannot be selected the write is not made and the line
    // carries the selection's status prefix instead of the write's.
    void writeIoByte(int32_t card, uint16_t offset, uint8_t value, std::string_view description);

    // 32-bit write in the memory space, logged as
    // "Mem +68 < FFFFFFFB\t<description>" (the value as its 32-bit pattern);
    // a failed space selection is handled as for writeIoByte.
    void writeMemoryDword(int32_t card, uint16_t offset, uint32_t value,
                          std::string_view description);

    void logLine(const std::string& text);

    // Whether any write since the last clearFailure() had a non-zero status.
    bool hasFailed() const { return failed; }
    void clearFailure() { failed = false; }

private:
    // Logs the write's line behind its status prefix and notes a failure.
    void logWrite(uint16_t status, std::string_view space, uint16_t offset,
                  const std::string& value, std::string_view description);

    LogSink sink;
    bool failed = false;
};

} // namespace brenlow
