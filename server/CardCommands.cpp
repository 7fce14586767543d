#include "server/CardCommands.h"

#include "server/CardSession.h"
#include "server/CommandCall.h"
#include "server/CommonCommands.h"
#include "server/ScpiSession.h"
#include "server/StatusCommands.h"

namespace brenlow::server {

CommandTree cardCommandTree() {
    return CommandTree({commonCommands(), statusCommands(), measurementCommands(), limitCommands(),
                        registerCommands(), pulseCommands()});
}

CardSession& cardSession(CommandCall& call) {
    return dynamic_cast<CardSession&>(call.session.device());
}

} // namespace brenlow::server
