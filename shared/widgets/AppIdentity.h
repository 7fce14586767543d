// Who the program is on the desktop: its name (the X11 window class and the
// Wayland application id come from it and from the desktop file name), its
// icon, and the title its error boxes carry.
#pragma once

#include <QString>

namespace brenlow {

struct AppIdentity {
    // Application name, also the window class: "Vantrel". The desktop entry's
    // StartupWMClass names it.
    QString name;
    // Reverse-DNS id: the desktop entry, metainfo and icon are all named so.
    QString desktopId;
    // Caption of the program's error boxes. Kept apart from the application
    // display name, which Qt would append to every window title.
    QString title;
};

// Sets the application name, desktop file name, window icon and error box
// caption. The icon is the program's own, drawn at build time into the
// resource ":/icons/<desktopId>.argb", and comes with the first window shown,
// before that window is mapped; after its first paint the icon theme's copy,
// where the theme has one, takes its place. Call once, after the QApplication
// is made and before any window is shown.
void applyAppIdentity(const AppIdentity& identity);

// Caption of error boxes: the title given to applyAppIdentity, or the
// application display name when none was.
QString applicationTitle();

} // namespace brenlow
