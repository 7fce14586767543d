// Ostrine as the desktop knows it: the desktop entry org.brenlow.Ostrine, the
// window class "Ostrine", its icon, and "Ostrine" as the error boxes' caption,
// while the output window's own caption stays "Pulse Train Test".
#pragma once

#include "widgets/AppIdentity.h"

namespace ostrine {

inline brenlow::AppIdentity programIdentity() {
    return {QStringLiteral("Ostrine"), QStringLiteral("org.brenlow.Ostrine"),
            QStringLiteral("Ostrine")};
}

} // namespace ostrine
