/*
 * Latches condition changes into event registers and folds enabled events into the status byte.
 * setCondition feeds the event bits, the take methods read and clear them, and statusByte sums
 * them up without changing any.
 */
#include "server/StatusRegisters.h"

namespace brenlow::server {

uint8_t eventStatusBitOf(int errorCode) {
    // Each class includes its round hundred: -100 is a command error and -200 an execution error.
    // -363, 0 and positive codes fall through to the device error.
    if (errorCode <= -100 && errorCode > -200) {
        return eventStatus::kCommandError;
    }
    if (errorCode <= -200 && errorCode > -300) {
        return eventStatus::kExecutionError;
    }
    if (errorCode <= -400 && errorCode > -500) {
        return eventStatus::kQueryError;
    }
    return eventStatus::kDeviceError;
}

void StatusRegister::setCondition(uint16_t mask, bool on) {
    const uint16_t before = conditionBits;
    const auto after = static_cast<uint16_t>(on ? (before | mask) : (before & ~mask));
    // Only changed bits can latch: with condition 0x0001 and mask 0x0003 turned on, rising is
    // 0x0002 under the default filter. Events latched earlier stay.
    const auto rising = static_cast<uint16_t>(after & ~before & positiveTransitions);
    const auto falling = static_cast<uint16_t>(before & ~after & negativeTransitions);
    conditionBits = static_cast<uint16_t>(after & kBits);
    eventBits = static_cast<uint16_t>((eventBits | rising | falling) & kBits);
}

uint16_t StatusRegister::takeEvent() {
    const uint16_t bits = eventBits;
    eventBits = 0;
    return bits;
}

void StatusRegister::preset() {
    enable = 0;
    positiveTransitions = kBits;
    negativeTransitions = 0;
}

uint8_t StatusRegisters::takeEventStatus() {
    const uint8_t bits = eventStatus;
    eventStatus = 0;
    return bits;
}

void StatusRegisters::setServiceRequestEnable(uint8_t mask) {
    // A mask of 255 is stored as 191.
    serviceEnable = static_cast<uint8_t>(mask & ~statusByte::kMasterSummary);
}

uint8_t StatusRegisters::statusByte(bool errorAvailable, bool messageAvailable) const {
    const auto bit = [](bool on, uint8_t value) { return on ? value : uint8_t{0}; };
    auto bits = static_cast<uint8_t>(
        bit(errorAvailable, statusByte::kErrorAvailable) |
        bit(questionable.summary(), statusByte::kQuestionableSummary) |
        bit(messageAvailable, statusByte::kMessageAvailable) |
        bit((eventStatus & eventStatusEnable) != 0, statusByte::kEventSummary) |
        bit(operation.summary(), statusByte::kOperationSummary));
    // An event summary of 0x20 that serviceEnable also holds gives 0x60. Bit 6 is never stored
    // there, so the master summary cannot raise itself.
    if ((bits & serviceEnable) != 0) {
        bits = static_cast<uint8_t>(bits | statusByte::kMasterSummary);
    }
    return bits;
}

void StatusRegisters::clearEvents() {
    // A condition that is still on does not latch anew until it changes.
    eventStatus = 0;
    operation.clearEvent();
    questionable.clearEvent();
}

} // namespace brenlow::server
