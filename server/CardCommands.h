// The Brenlow card's own SCPI subsystems: measurements of its lines,
// register access and the pulse output. Their handlers run on a session
// whose device is a CardSession.
#pragma once

#include "server/CommandTree.h"

namespace brenlow::server {

// The tree a session with the card runs: the common commands, then the
// card's. For sessions whose device is a CardSession.
CommandTree cardCommandTree();

} // namespace brenlow::server
