// The commands every SCPI instrument answers, whatever it measures: IEEE
// 488.2's common commands (*IDN?, *RST, *TST?, *CLS, *ESE, *ESR?, *SRE,
// *STB?, *OPC, *WAI, *TRG) and the SYSTem subtree of errors and version.
// They act on the session's error queue and status registers and ask the
// session's device for its identity, reset, self-test and trigger.
#pragma once

#include "server/CommandTree.h"

#include <span>

namespace brenlow::server {

std::span<const CommandRow> commonCommands();

} // namespace brenlow::server
