#include "cli/logic/Run.h"

#include "card/CardList.h"
#include "card/LoggedWriter.h"
#include "card/RegisterAccess.h"
#include "cli/logic/CommandLine.h"
#include "cli/logic/MeasurementRun.h"
#include "cli/logic/Utf8Text.h"
#include "core/TextFormat.h"
#include "kestly.h"

#include <nlohmann/json.hpp>

namespace brenlow::cli {

namespace {

std::string_view spaceName(uint8_t space) {
    return space == kIoSpace ? "I/O" : "memory";
}

// The register's value as the width sees it: the driver's 8-bit read
// answers 16 bits.
uint32_t readAt(int32_t card, uint16_t offset, int width) {
    const uint32_t value = readSelectedRegister(card, offset, width);
    return width == 32 ? value : value & ((1u << width) - 1u);
}

// The driver's card count, at most kMaxCards; one line on err when it was
// cut.
int32_t usedCardCount(std::ostream& err) {
    const CardCount count = cardCount();
    if (const std::string warning = cardCountWarning(count); !warning.empty()) {
        err << "brenlow: " << warning << "\n";
    }
    return count.used;
}

// The cards as the measurement tool lists them, failures with their errno.
int listCards(bool json, std::ostream& out, std::ostream& err) {
    const int32_t count = usedCardCount(err);
    if (!json) {
        for (int32_t card = 0; card < count; ++card) {
            out << printableText(cardListEntry(queryCard(card), CardQueryFailure::ErrorCode))
                << '\n';
        }
        return out.good() ? kExitSuccess : kExitFailed;
    }
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (int32_t card = 0; card < count; ++card) {
        const CardQuery query = queryCard(card);
        nlohmann::ordered_json entry;
        entry["index"] = card;
        if (query.ok) {
            entry["name"] = validUtf8(query.name);
            entry["id"] = query.ident;
        } else {
            entry["error"] = queryFailureText(query.error);
        }
        list.push_back(std::move(entry));
    }
    out << list.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
    return out.good() ? kExitSuccess : kExitFailed;
}

// Selects the register space, then reads or writes. A failed selection means
// no access at all: the access would land in whatever space was selected
// before. The line shows the selection's status then, and for a read the
// value 0.
int accessRegister(CommandKind kind, int32_t card, const RegisterCommand& access, std::ostream& out,
                   std::ostream& err) {
    const AccessDirection direction =
        kind == CommandKind::Read ? AccessDirection::Read : AccessDirection::Write;
    const uint16_t selection = selectRegisterSpace(card, access.space);
    if (selection != 0) {
        const uint32_t shown = direction == AccessDirection::Write ? access.value : 0;
        out << logAccessText(access.space, direction, access.width, access.offset, shown, selection)
            << std::endl;
        err << "brenlow: selecting the " << spaceName(access.space) << " space answered status "
            << hexText(selection, 4) << "; nothing was "
            << (direction == AccessDirection::Read ? "read" : "written") << "\n";
        return kExitFailed;
    }
    if (direction == AccessDirection::Read) {
        const uint32_t value = readAt(card, access.offset, access.width);
        out << logAccessText(access.space, direction, access.width, access.offset, value, 0)
            << std::endl;
        return out.good() ? kExitSuccess : kExitFailed;
    }

    const uint16_t status = writeSelectedRegister(card, access.offset, access.value, access.width);
    out << logAccessText(access.space, direction, access.width, access.offset, access.value, status)
        << std::endl;
    if (status != 0) {
        err << "brenlow: the write answered status " << hexText(status, 4) << "\n";
        return kExitFailed;
    }
    if (access.verify) {
        const uint32_t readBack = readAt(card, access.offset, access.width);
        out << logAccessText(access.space, AccessDirection::Read, access.width, access.offset,
                             readBack, selection)
            << std::endl;
        if (readBack != access.value) {
            err << "brenlow: verify: wrote " << hexText(access.value, access.width / 4)
                << ", read back " << hexText(readBack, access.width / 4) << "\n";
            return kExitFailed;
        }
    }
    return out.good() ? kExitSuccess : kExitFailed;
}

// Runs the motor-control update with settings (with "." as the decimal
// separator) on card, its log lines and summary on out. The command line has
// ruled out every reason for the update not to run.
int generatePulses(int32_t card, MotorControlInputs settings, std::ostream& out) {
    settings.card = card;
    LoggedWriter writer([&out](const std::string& line) { out << line << '\n'; });
    const MotorControlOutcome outcome = runMotorControlUpdate(settings, writer);
    out << outcome.summary << std::endl;
    return outcome.result != MotorControlResult::Written || !out.good() ? kExitFailed
                                                                        : kExitSuccess;
}

int measure(const MeasureCommand& command, int32_t card, std::ostream& out, std::ostream& err,
            Clock& clock, bool outIsTerminal) {
    const OutputFormat format =
        command.format.value_or(outIsTerminal ? OutputFormat::Table : OutputFormat::Csv);
    const auto writer = makeSampleWriter(format, out);
    writer->begin();
    MeasurementRun measurement(command, card, *writer, err, clock);
    return measurement.run();
}

} // namespace

int run(int argc, const char* const argv[], std::ostream& out, std::ostream& err, Clock& clock,
        bool outIsTerminal) {
    const ParsedCommandLine parsed = parseCommandLine(argc, argv, out, err);
    if (!parsed.command) {
        return parsed.exitStatus;
    }
    const Command& command = *parsed.command;
    if (command.kind == CommandKind::Cards) {
        return listCards(command.json, out, err);
    }

    const int32_t cards = usedCardCount(err);
    if (command.card >= cards) {
        err << "brenlow: no card " << command.card << " (the driver knows "
            << (cards > 0 ? cards : 0) << (cards == 1 ? " card" : " cards") << ")\n";
        return kExitNoSuchCard;
    }
    switch (command.kind) {
    case CommandKind::Measure:
        return measure(command.measure, command.card, out, err, clock, outIsTerminal);
    case CommandKind::Read:
    case CommandKind::Write:
        return accessRegister(command.kind, command.card, command.access, out, err);
    case CommandKind::Pulse:
    case CommandKind::Cards:
        break;
    }
    return generatePulses(command.card, command.pulse, out);
}

} // namespace brenlow::cli
