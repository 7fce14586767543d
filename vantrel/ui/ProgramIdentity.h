// Vantrel as the desktop knows it: the desktop entry org.brenlow.Vantrel, the
// window class "Vantrel" and its icon. Error boxes are captioned with the
// application title "Brenlow Phase 2 eTest".
#pragma once

#include "widgets/AppIdentity.h"

namespace vantrel {

inline brenlow::AppIdentity programIdentity() {
    return {QStringLiteral("Vantrel"), QStringLiteral("org.brenlow.Vantrel"),
            QStringLiteral("Brenlow Phase 2 eTest")};
}

} // namespace vantrel
