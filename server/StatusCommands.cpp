/*
 * Answers and sets the STATus registers of the session that sent the command. The table's rows
 * point to handlers, mostly template instances whose register, and where needed mask field, is
 * fixed at compile time, so one body serves both registers and all three masks. Nothing is stored
 * here: the values are read from and written to the session's own registers.
 */
#include "server/StatusCommands.h"

#include "server/CommandCall.h"
#include "server/ScpiSession.h"

#include <cstdint>
#include <string>

namespace brenlow::server {

namespace {

// A register's enable and filters take 15 bits; bit 15 is never used.
constexpr SettingRange<int64_t> kRegisterMask{0, StatusRegister::kBits, 0};

using RegisterOf = StatusRegister& (*)(ScpiSession& session);

StatusRegister& operation(ScpiSession& session) {
    return session.status().operation;
}

StatusRegister& questionable(ScpiSession& session) {
    return session.status().questionable;
}

// Reading empties the register: with 0x0012 latched the answer is 18, and a second query gets 0 if
// no condition has changed in between.
template <RegisterOf Register> void event(CommandCall& call) {
    call.answer(std::to_string(Register(call.session).takeEvent()));
}

template <RegisterOf Register> void condition(CommandCall& call) {
    call.answer(std::to_string(Register(call.session).condition()));
}

// When setting yields no value the mask keeps its old one. The range ends at 32767, so the cast to
// 16 bits loses nothing.
template <RegisterOf Register, uint16_t StatusRegister::*Mask> void setMask(CommandCall& call) {
    if (const auto mask = call.setting(0, kRegisterMask)) {
        Register(call.session).*Mask = static_cast<uint16_t>(*mask);
    }
}

template <RegisterOf Register, uint16_t StatusRegister::*Mask> void mask(CommandCall& call) {
    call.answer(std::to_string(Register(call.session).*Mask));
}

// Latched events and conditions stay as they are; only the enable masks and the filters go back.
void preset(CommandCall& call) {
    call.session.status().operation.preset();
    call.session.status().questionable.preset();
}

// Pointers to members, so that a row can name its mask as a template argument.
constexpr auto kEnable = &StatusRegister::enable;
constexpr auto kRising = &StatusRegister::positiveTransitions;
constexpr auto kFalling = &StatusRegister::negativeTransitions;

constexpr CommandRow kCommands[] = {
    {"STATus:OPERation[:EVENt]?", 0, 0, false, event<operation>},
    {"STATus:OPERation:CONDition?", 0, 0, false, condition<operation>},
    {"STATus:OPERation:ENABle", 1, 1, false, setMask<operation, kEnable>},
    {"STATus:OPERation:ENABle?", 0, 0, false, mask<operation, kEnable>},
    {"STATus:OPERation:PTRansition", 1, 1, false, setMask<operation, kRising>},
    {"STATus:OPERation:PTRansition?", 0, 0, false, mask<operation, kRising>},
    {"STATus:OPERation:NTRansition", 1, 1, false, setMask<operation, kFalling>},
    {"STATus:OPERation:NTRansition?", 0, 0, false, mask<operation, kFalling>},
    {"STATus:QUEStionable[:EVENt]?", 0, 0, false, event<questionable>},
    {"STATus:QUEStionable:CONDition?", 0, 0, false, condition<questionable>},
    {"STATus:QUEStionable:ENABle", 1, 1, false, setMask<questionable, kEnable>},
    {"STATus:QUEStionable:ENABle?", 0, 0, false, mask<questionable, kEnable>},
    {"STATus:QUEStionable:PTRansition", 1, 1, false, setMask<questionable, kRising>},
    {"STATus:QUEStionable:PTRansition?", 0, 0, false, mask<questionable, kRising>},
    {"STATus:QUEStionable:NTRansition", 1, 1, false, setMask<questionable, kFalling>},
    {"STATus:QUEStionable:NTRansition?", 0, 0, false, mask<questionable, kFalling>},
    {"STATus:PRESet", 0, 0, false, preset},
};

} // namespace

// The table has static storage, so the span stays valid for the program's life.
std::span<const CommandRow> statusCommands() {
    return kCommands;
}

} // namespace brenlow::server
