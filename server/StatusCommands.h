// SCPI-99's STATus subsystem: the OPERation and QUEStionable registers'
// event, condition, enable and transition filters, and STATus:PRESet. What
// each bit means is the instrument's, which sets the conditions.
#pragma once

#include "server/CommandTree.h"

#include <span>

namespace brenlow::server {

std::span<const CommandRow> statusCommands();

} // namespace brenlow::server
