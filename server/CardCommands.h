// The Brenlow card's own SCPI subsystems, a table each: the measurements of
// its lines with the counter model (CardMeasurements.cpp), their limit test
// and limits files (LimitCommands.cpp), register access
// (RegisterCommands.cpp) and the pulse output (PulseCommands.cpp). Their
// handlers run on a session whose device is a CardSession.
#pragma once

#include "server/CommandTree.h"

#include <span>

namespace brenlow::server {

class CardSession;
class CommandCall;

// The tree a session with the card runs: the common commands, the STATus
// subsystem, then the card's. For sessions whose device is a CardSession.
CommandTree cardCommandTree();

std::span<const CommandRow> measurementCommands();
std::span<const CommandRow> limitCommands();
std::span<const CommandRow> registerCommands();
std::span<const CommandRow> pulseCommands();

// The card's side of the call's session. The card's rows are only in
// cardCommandTree(), which is handed to sessions with a CardSession; handed
// to another, this throws rather than reach the wrong object.
CardSession& cardSession(CommandCall& call);

} // namespace brenlow::server
