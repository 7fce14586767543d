// Register writes of the motor-control tool, each selecting its register
// space, writing, and leaving one line in the debug log.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// Receives each debug log line, in order, without a line end.
using LogSink = std::function<void(const std::string& line)>;

class LoggedWrites {
public:
    explicit LoggedWrites(LogSink sink);

    // Prefix of a log line for a card status: empty for 0, "FAIL: " for
    // 0xAA55, "Error <hex> on " for anything else. Any non-zero status sets
    // the failure flag.
    std::string StatusText(uint16_t status);

    // 8-bit write in the I/O-port space, logged as "I/O +3 < 80\t<description>".
    // When the space cannot be selected the write is not made and the line
    // carries the selection's status prefix instead of the write's.
    void WriteIOByte(int32_t card, uint16_t offset, uint8_t value, std::string_view description);

    // 32-bit write in the memory space, logged as
    // "Mem +68 < FFFFFFFB\t<description>" (the value as its 32-bit pattern);
    // a failed space selection is handled as for WriteIOByte.
    void WriteMemDWord(int32_t card, uint16_t offset, uint32_t value, std::string_view description);

    void LogLine(const std::string& text);

    // Whether any status since the last ClearFailed() was non-zero.
    bool Failed() const { return fFailed; }
    void ClearFailed() { fFailed = false; }

private:
    LogSink fSink;
    bool fFailed = false;
};
