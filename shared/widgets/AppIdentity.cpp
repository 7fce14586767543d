#include "widgets/AppIdentity.h"

#include <QApplication>
#include <QIcon>

namespace brenlow {

namespace {

QString& titleStore() {
    static QString title;
    return title;
}

} // namespace

void applyAppIdentity(const AppIdentity& identity) {
    QCoreApplication::setApplicationName(identity.name);
    QGuiApplication::setDesktopFileName(identity.desktopId);
    // The theme's copy first, so an icon theme may restyle it; the program's
    // own resource (":/icons/<id>.svg") when nothing is installed.
    QApplication::setWindowIcon(QIcon::fromTheme(
        identity.desktopId, QIcon(QStringLiteral(":/icons/%1.svg").arg(identity.desktopId))));
    titleStore() = identity.title;
}

QString applicationTitle() {
    const QString& title = titleStore();
    return title.isEmpty() ? QGuiApplication::applicationDisplayName() : title;
}

} // namespace brenlow
