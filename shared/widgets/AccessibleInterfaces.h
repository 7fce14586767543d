// The accessible interfaces the programs give Qt's widgets where Qt's own
// fall short: the live status of their windows (LiveStatus) and combo boxes
// named by their purpose (ComboBoxAccessible). Each window gives itself the
// window role (WindowAccessible.h).
#pragma once

namespace brenlow {

// Installs their factories once for the application; every window calls it
// as it is made, before its controls are.
void useAccessibleInterfaces();

} // namespace brenlow
