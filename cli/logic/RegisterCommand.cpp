/*
 * Declares the read and write subcommands, which share their options, their conversion and one run
 * function. The direction set during setup decides whether a value is converted and which access
 * is made. The run selects the register space first, because the read and write calls that follow
 * are not told the space. Each access prints its log line before its outcome is judged, and a
 * failed step ends the command.
 */
#include "cli/logic/RegisterCommand.h"

#include "cli/logic/OptionValues.h"
#include "core/TextFormat.h"

#include <CLI/CLI.hpp>

#include <memory>
#include <string>
#include <string_view>

namespace brenlow::cli {

namespace {

// The options as given, converted once the command line has its shape.
struct RegisterTexts {
    // SPACE and OFFSET are required by both commands and the width has a default, so these three
    // are converted in both cases. For a read the value stays empty and is not looked at.
    std::string space;
    std::string offset;
    std::string value;
    std::string width = "32";
};

// The width is converted before the offset's room and the value's maximum are worked out, since
// both depend on it. The direction must already be set by the setup function.
void takeRegisterOptions(const RegisterTexts& texts, RegisterOptions& options) {
    options.space = oneOf<uint8_t>("SPACE", texts.space, {{"mem", kMemorySpace}, {"io", kIoSpace}});
    options.width = oneOf<int>("--width", texts.width, {{"8", 8}, {"16", 16}, {"32", 32}});
    options.offset = static_cast<uint16_t>(hexNumber("OFFSET", texts.offset, 0xFFFF, "16 bits"));
    // The space ends at FFFF: an access's last byte must lie within it too.
    const int lastByte = options.offset + options.width / 8 - 1;
    // The sum is an int, so it does not wrap at 16 bits. Offset FFFE with 16 bits ends at FFFF and
    // passes; with 32 bits it would end at 10001 and is refused.
    if (lastByte > 0xFFFF) {
        throw BadValue("OFFSET", texts.offset,
                       "leaves no room for " + std::to_string(options.width) +
                           " bits before the end of the space at FFFF");
    }
    if (options.direction == AccessDirection::Write) {
        // For 8 bits this gives 100 - 1 = FF in hexadecimal. A width of 32 is handled apart
        // because shifting a 32-bit number by 32 is undefined.
        const uint32_t maximum = options.width == 32 ? 0xFFFFFFFFu : (1u << options.width) - 1u;
        options.value = hexNumber("VALUE", texts.value, maximum,
                                  "the width of " + std::to_string(options.width) + " bits");
    }
}

// A read or write with the SPACE, OFFSET and --width both take.
CLI::App* addAccessCommand(CLI::App& app, const std::string& name, const std::string& description,
                           RegisterTexts& texts) {
    // The options are bound to members of texts by reference, so the caller's object must stay
    // alive until the command line has been parsed.
    CLI::App* command = app.add_subcommand(name, description);
    command->add_option("SPACE", texts.space, "mem or io")->required();
    command->add_option("OFFSET", texts.offset, "Hexadecimal, up to FFFF (0x or $ allowed)")
        ->required();
    command->add_option("--width", texts.width, "Bits: 8, 16 or 32 (default 32)")
        ->type_name("8|16|32");
    return command;
}

CommandSetup accessSetup(CLI::App* command, std::shared_ptr<RegisterOptions> options,
                         std::shared_ptr<const RegisterTexts> texts) {
    // The closures share ownership of the options, so what the first converts is what the second
    // runs with, even after the setup function has returned.
    return {
        command, [options, texts] { takeRegisterOptions(*texts, *options); },
        [options](const CommandContext& context) { return runRegisterCommand(*options, context); }};
}

std::string_view spaceName(uint8_t space) {
    return space == kIoSpace ? "I/O" : "memory";
}

// The register's value as the width sees it: the driver's 8-bit read
// answers 16 bits.
uint32_t readAt(int32_t card, uint16_t offset, int width) {
    // With a width of 8, an answer of 12AB becomes AB. As in the conversion, 32 bits skip the
    // shift.
    const uint32_t value = readSelectedRegister(card, offset, width);
    return width == 32 ? value : value & ((1u << width) - 1u);
}

} // namespace

CommandSetup setupReadCommand(CLI::App& app) {
    auto options = std::make_shared<RegisterOptions>();
    // The direction is fixed here and not by an option; both the conversion and the run depend on
    // it.
    options->direction = AccessDirection::Read;
    auto texts = std::make_shared<RegisterTexts>();
    CLI::App* read =
        addAccessCommand(app, "read", "Read a register and print the console's log line", *texts);
    return accessSetup(read, options, texts);
}

CommandSetup setupWriteCommand(CLI::App& app) {
    auto options = std::make_shared<RegisterOptions>();
    options->direction = AccessDirection::Write;
    auto texts = std::make_shared<RegisterTexts>();
    CLI::App* write =
        addAccessCommand(app, "write", "Write a register and print the console's log line", *texts);
    // Only write has this option, which matches the conversion: it reads the value for that
    // direction alone.
    write->add_option("VALUE", texts->value, "Hexadecimal, no wider than --width")->required();
    write->add_flag("--verify", options->verify, "Read the register back; a difference fails");
    return accessSetup(write, options, texts);
}

int runRegisterCommand(const RegisterOptions& options, const CommandContext& context) {
    if (const int status = checkCard(context); status != kExitSuccess) {
        return status;
    }
    std::ostream& out = context.out;
    std::ostream& err = context.err;
    const int32_t card = context.card;
    const AccessDirection direction = options.direction;
    // Zero means that the space was selected. Any other status ends the command before a register
    // is accessed.
    const uint16_t selection = selectRegisterSpace(card, options.space);
    if (selection != 0) {
        // A refused read has no value to show, so its log line carries 0; a refused write shows
        // the value that was meant to be written.
        const uint32_t shown = direction == AccessDirection::Write ? options.value : 0;
        // The log line carries the status of the selection, as no access took place.
        out << logAccessText(options.space, direction, options.width, options.offset, shown,
                             selection)
            << std::endl;
        err << "brenlow: selecting the " << spaceName(options.space) << " space answered status "
            << hexText(selection, 4) << "; nothing was "
            << (direction == AccessDirection::Read ? "read" : "written") << "\n";
        return withOutputWritten(context, kExitFailed);
    }
    if (direction == AccessDirection::Read) {
        const uint32_t value = readAt(card, options.offset, options.width);
        out << logAccessText(options.space, direction, options.width, options.offset, value, 0)
            << std::endl;
        return withOutputWritten(context, kExitSuccess);
    }

    const uint16_t status =
        writeSelectedRegister(card, options.offset, options.value, options.width);
    // The line is printed before the status is examined, so a failed write is logged with its
    // status too.
    out << logAccessText(options.space, direction, options.width, options.offset, options.value,
                         status)
        << std::endl;
    // A failed write returns here, so verify does not read the register back after it.
    if (status != 0) {
        err << "brenlow: the write answered status " << hexText(status, 4) << "\n";
        return withOutputWritten(context, kExitFailed);
    }
    if (options.verify) {
        // The space selected above is used again for this read. The value read is cut to the
        // width, and the conversion kept the written value within it, so the two can be compared
        // directly.
        const uint32_t readBack = readAt(card, options.offset, options.width);
        out << logAccessText(options.space, AccessDirection::Read, options.width, options.offset,
                             readBack, selection)
            << std::endl;
        if (readBack != options.value) {
            // A hexadecimal digit covers 4 bits, so width / 4 asks for 2 digits at 8 bits and 8
            // digits at 32.
            err << "brenlow: verify: wrote " << hexText(options.value, options.width / 4)
                << ", read back " << hexText(readBack, options.width / 4) << "\n";
            return withOutputWritten(context, kExitFailed);
        }
    }
    return withOutputWritten(context, kExitSuccess);
}

} // namespace brenlow::cli
