// The Brenlow card's SCPI command tree: the IEEE 488.2 common commands, the
// system subtree, measurements of the card's lines, register access and the
// pulse output.
#pragma once

#include "server/CommandTree.h"

#include <span>
#include <string>

namespace brenlow::server {

std::span<const CommandRow> instrumentCommands();

// A number in SCPI's NR3 form with six significant digits: "+1.00000E+05".
std::string nr3Text(double value);

// What a measurement answers for a line without a signal: SCPI's
// not-a-number.
inline constexpr std::string_view kNotANumber = "9.91E+37";

} // namespace brenlow::server
