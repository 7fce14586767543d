// A connection's IEEE 488.2 and SCPI-99 status registers: the standard event
// status register with its enable, the service request enable, and SCPI's
// OPERation and QUEStionable registers, which summarise into the status
// byte. Which condition bits an instrument sets is the instrument's; what
// the registers do with them is here.
#pragma once

#include <cstdint>

namespace brenlow::server {

// Bits of the standard event status register (*ESR?, *ESE).
namespace eventStatus {
inline constexpr uint8_t kOperationComplete = 0x01;
inline constexpr uint8_t kQueryError = 0x04;
inline constexpr uint8_t kDeviceError = 0x08;
inline constexpr uint8_t kExecutionError = 0x10;
inline constexpr uint8_t kCommandError = 0x20;
} // namespace eventStatus

// Bits of the status byte (*STB?, *SRE).
namespace statusByte {
inline constexpr uint8_t kErrorAvailable = 0x04;
inline constexpr uint8_t kQuestionableSummary = 0x08;
inline constexpr uint8_t kMessageAvailable = 0x10;
inline constexpr uint8_t kEventSummary = 0x20;
inline constexpr uint8_t kMasterSummary = 0x40;
inline constexpr uint8_t kOperationSummary = 0x80;
} // namespace statusByte

// The event status bit an error sets by its class: -1xx command, -2xx
// execution, -4xx query, any other (-3xx among them) device-dependent.
uint8_t eventStatusBitOf(int errorCode);

// One SCPI status register: a condition the instrument keeps up to date,
// transition filters that latch its changes into the event register, and the
// enable mask of its summary bit. Bit 15 is never used, so values are 0 to
// 32767.
class StatusRegister {
public:
    static constexpr uint16_t kBits = 0x7FFF;

    // Sets the condition bits of mask to on or off, latching the changes the
    // filters pass.
    void setCondition(uint16_t mask, bool on);

    uint16_t condition() const { return conditionBits; }
    // [:EVENt]?: the event register, cleared by reading.
    uint16_t takeEvent();
    uint16_t event() const { return eventBits; }

    uint16_t enable = 0;
    // A rising condition bit latches when its positive filter bit is set, a
    // falling one when its negative one is.
    uint16_t positiveTransitions = kBits;
    uint16_t negativeTransitions = 0;

    bool summary() const { return (eventBits & enable) != 0; }
    void clearEvent() { eventBits = 0; }
    // STATus:PRESet: enable none, latch rising conditions only.
    void preset();

private:
    uint16_t conditionBits = 0;
    uint16_t eventBits = 0;
};

class StatusRegisters {
public:
    // The event bit of the error's class.
    void recordError(int code) { eventStatus |= eventStatusBitOf(code); }
    void setEventStatus(uint8_t bits) { eventStatus |= bits; }
    // *ESR?: the event status register, cleared by reading.
    uint8_t takeEventStatus();

    // *ESE and *SRE; bit 6 of the service request enable is ignored, as
    // IEEE 488.2 asks.
    uint8_t eventStatusEnable = 0;
    void setServiceRequestEnable(uint8_t mask);
    uint8_t serviceRequestEnable() const { return serviceEnable; }

    StatusRegister operation;
    StatusRegister questionable;

    // *STB?: the summaries, with the error queue's and the output's state
    // as the session knows them, and the master summary of them all.
    uint8_t statusByte(bool errorAvailable, bool messageAvailable) const;

    // *CLS: every event register; enables and conditions stay.
    void clearEvents();

private:
    uint8_t eventStatus = 0;
    uint8_t serviceEnable = 0;
};

} // namespace brenlow::server
