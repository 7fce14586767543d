#include "server/CommonCommands.h"

#include "server/CommandCall.h"
#include "server/ScpiSession.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace brenlow::server {

namespace {

// The SCPI standard the server follows, as SYSTem:VERSion? gives it.
constexpr std::string_view kScpiVersion = "1999.0";
// *OPC sets this event status bit; commands here finish before the next.
constexpr uint8_t kOperationCompleteBit = 0x01;
// The status byte's bit for a non-empty error queue.
constexpr int kErrorQueueBit = 0x04;

// A field of *IDN?'s reply: printable ASCII without the commas and
// semicolons that separate fields and replies.
std::string identityField(std::string_view text) {
    std::string field;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        field += byte < 0x20 || byte > 0x7E || c == ',' || c == ';' ? '_' : c;
    }
    return field;
}

void identify(CommandCall& call) {
    const auto identity = call.session.device().identity();
    if (const auto* error = std::get_if<ScpiError>(&identity)) {
        call.fail(error->code, error->detail);
        return;
    }
    const Identity& fields = std::get<Identity>(identity);
    call.answer(identityField(fields.manufacturer) + "," + identityField(fields.model) + "," +
                identityField(fields.serialNumber) + "," + identityField(fields.firmware));
}

void reset(CommandCall& call) {
    call.session.reset();
}

void clearStatus(CommandCall& call) {
    call.session.errors().clear();
}

void operationComplete(CommandCall& call) {
    call.session.errors().setEventStatus(kOperationCompleteBit);
}

void operationCompleteQuery(CommandCall& call) {
    call.answer("1");
}

void wait(CommandCall&) {}

void eventStatus(CommandCall& call) {
    call.answer(std::to_string(call.session.errors().takeEventStatus()));
}

void statusByte(CommandCall& call) {
    call.answer(std::to_string(call.session.errors().count() > 0 ? kErrorQueueBit : 0));
}

void nextError(CommandCall& call) {
    call.answer(call.session.errors().popText());
}

void errorCount(CommandCall& call) {
    call.answer(std::to_string(call.session.errors().count()));
}

void scpiVersion(CommandCall& call) {
    call.answer(std::string(kScpiVersion));
}

constexpr CommandRow kCommands[] = {
    {"*IDN?", 0, 0, false, identify},
    {"*RST", 0, 0, false, reset},
    {"*CLS", 0, 0, false, clearStatus},
    {"*OPC", 0, 0, false, operationComplete},
    {"*OPC?", 0, 0, false, operationCompleteQuery},
    {"*WAI", 0, 0, false, wait},
    {"*ESR?", 0, 0, false, eventStatus},
    {"*STB?", 0, 0, false, statusByte},
    {"SYSTem:ERRor[:NEXT]?", 0, 0, false, nextError},
    {"SYSTem:ERRor:COUNt?", 0, 0, false, errorCount},
    {"SYSTem:VERSion?", 0, 0, false, scpiVersion},
};

} // namespace

std::span<const CommandRow> commonCommands() {
    return kCommands;
}

} // namespace brenlow::server
