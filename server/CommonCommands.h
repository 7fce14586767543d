// The commands every SCPI instrument answers, whatever it measures: IEEE
// 488.2's common commands (*IDN?, *RST, *CLS, *OPC, *WAI, *ESR?, *STB?) and
// the SYSTem subtree of errors and version. They act on the session's error
// queue and ask the session's device for its identity and its reset.
#pragma once

#include "server/CommandTree.h"

#include <span>

namespace brenlow::server {

std::span<const CommandRow> commonCommands();

} // namespace brenlow::server
