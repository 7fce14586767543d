#include "widgets/MessageFont.h"

#include "core/WindowFontRule.h"

#include <QApplication>
#include <QFont>
#include <QScreen>

#include <cmath>

namespace brenlow {

namespace {

// The font Qt uses for message box texts: the platform theme's message-box
// font, which QApplication registers for the class QMessageBoxLabel. Without
// a QApplication there is none, and the window keeps its size.
std::optional<MessageFont> DesktopMessageFont() {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        return std::nullopt;
    }
    const QFont font = QApplication::font("QMessageBoxLabel");
    int height = 0;
    if (font.pixelSize() > 0) {
        height = -font.pixelSize();
    } else {
        const QScreen* screen = QGuiApplication::primaryScreen();
        const double dpi = screen != nullptr ? screen->logicalDotsPerInchY() : 96.0;
        height = -static_cast<int>(std::lround(font.pointSizeF() * dpi / 72.0));
    }
    return MessageFont{font.family().toStdString(), height};
}

int CurrentSize(const QFont& font) {
    if (font.pointSizeF() > 0) {
        return static_cast<int>(std::lround(font.pointSizeF()));
    }
    return font.pixelSize();
}

} // namespace

void applyMessageFont(QFont& font) {
    const WindowFontChoice choice = chooseWindowFont(DesktopMessageFont(), CurrentSize(font));
    font.setFamily(QString::fromStdString(choice.face));
    // At 72 pixels per inch the size in points is the height in pixels.
    if (choice.size > 0) {
        font.setPixelSize(choice.size);
    }
}

} // namespace brenlow
