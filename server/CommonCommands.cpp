/*
 * Holds the handlers of the common commands and of the SYSTem queries, with the table that ties
 * them to their headers. Each handler works through its CommandCall: it asks the session or its
 * device, then answers or queues an error. No state is kept here; masks, errors and pending
 * readings live in the session and its device.
 */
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
// *ESE and *SRE hold eight bits; both are 0 at the start of a session.
constexpr SettingRange<int64_t> kByteMask{0, 255, 0};

// A field of *IDN?'s reply: printable ASCII without the commas and
// semicolons that separate fields and replies.
std::string identityField(std::string_view text) {
    // Each unwanted byte becomes one underscore, so "A,B" turns into "A_B" and a two-byte UTF-8
    // character into two underscores.
    std::string field;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        field += byte < 0x20 || byte > 0x7E || c == ',' || c == ';' ? '_' : c;
    }
    return field;
}

// A failed identity queues the device's error and leaves the query without a reply.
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

// Goes through the session, not straight to the device as *IDN? and *TST? do.
void reset(CommandCall& call) {
    call.session.reset();
}

// A failed test both queues an error and answers: with codes 1 and 2 together the reply is "3".
// The answer must follow in either case, as the client waits for it.
void selfTest(CommandCall& call) {
    const SelfTest outcome = call.session.device().selfTest();
    if (outcome.code != 0) {
        call.fail(scpiError::kSelfTestFailed, outcome.detail);
    }
    call.answer(std::to_string(outcome.code));
}

void clearStatus(CommandCall& call) {
    call.session.clearStatus();
}

void operationComplete(CommandCall& call) {
    call.session.operationCompleteCommand();
}

// The reply is "1" in any case; what tells of completion is when it is sent, so the session is
// first told to hold replies while something is pending.
void operationCompleteQuery(CommandCall& call) {
    call.session.holdRepliesWhilePending();
    call.answer("1");
}

// Commands run one after the other, but for a reading that waits for *TRG,
// which a *WAI would keep from ever arriving.
void wait(CommandCall& call) {
    // With nothing pending there is nothing to wait for, and the command does nothing.
    if (call.session.device().operationPending()) {
        call.fail(scpiError::kTriggerDeadlock, "*WAI while a reading waits for *TRG");
    }
}

void trigger(CommandCall& call) {
    // The session's status registers go along because the device's trigger works on them.
    if (!call.session.device().trigger(call.session.status())) {
        call.fail(scpiError::kTriggerIgnored, "no reading waits for a bus trigger");
    }
}

void eventStatus(CommandCall& call) {
    call.answer(std::to_string(call.session.status().takeEventStatus()));
}

void setEventStatusEnable(CommandCall& call) {
    // The range makes the cast to eight bits lossless. "*ESE 300" queues an error and leaves the
    // old mask in place; "*ESE MAX" sets 255.
    if (const auto mask = call.setting(0, kByteMask)) {
        call.session.status().eventStatusEnable = static_cast<uint8_t>(*mask);
    }
}

void eventStatusEnable(CommandCall& call) {
    call.answer(std::to_string(call.session.status().eventStatusEnable));
}

void setServiceRequestEnable(CommandCall& call) {
    if (const auto mask = call.setting(0, kByteMask)) {
        call.session.status().setServiceRequestEnable(static_cast<uint8_t>(*mask));
    }
}

void serviceRequestEnable(CommandCall& call) {
    call.answer(std::to_string(call.session.status().serviceRequestEnable()));
}

// The byte is worked out at the time of asking, from the registers, whether errors are queued and
// whether a message is available.
void statusByte(CommandCall& call) {
    ScpiSession& session = call.session;
    call.answer(std::to_string(
        session.status().statusByte(session.errors().count() > 0, session.messageAvailable())));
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

// No row is marked as a write, so *RST is accepted even when the server refuses writes; the
// device's own reset then leaves out the card write. A command and its query, such as *ESE and
// *ESE?, are separate rows told apart by the question mark. "SYST:ERR?" and "SYST:ERR:NEXT?" both
// reach nextError through the optional keyword.
constexpr CommandRow kCommands[] = {
    {"*IDN?", 0, 0, false, identify},
    {"*RST", 0, 0, false, reset},
    {"*TST?", 0, 0, false, selfTest},
    {"*CLS", 0, 0, false, clearStatus},
    {"*ESE", 1, 1, false, setEventStatusEnable},
    {"*ESE?", 0, 0, false, eventStatusEnable},
    {"*ESR?", 0, 0, false, eventStatus},
    {"*SRE", 1, 1, false, setServiceRequestEnable},
    {"*SRE?", 0, 0, false, serviceRequestEnable},
    {"*STB?", 0, 0, false, statusByte},
    {"*OPC", 0, 0, false, operationComplete},
    {"*OPC?", 0, 0, false, operationCompleteQuery},
    {"*WAI", 0, 0, false, wait},
    {"*TRG", 0, 0, false, trigger},
    {"SYSTem:ERRor[:NEXT]?", 0, 0, false, nextError},
    {"SYSTem:ERRor:COUNt?", 0, 0, false, errorCount},
    {"SYSTem:VERSion?", 0, 0, false, scpiVersion},
};

} // namespace

// The table has static storage, so a command tree may keep pointers to its rows for as long as it
// lives.
std::span<const CommandRow> commonCommands() {
    return kCommands;
}

} // namespace brenlow::server
