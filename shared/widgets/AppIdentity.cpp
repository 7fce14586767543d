#include "widgets/AppIdentity.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QResource>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <cstring>

namespace brenlow {

namespace {

QString& titleStore() {
    static QString title;
    return title;
}

// The program's icon from the pixels drawn at build time (":/icons/<id>.argb":
// per size its width and height, then its ARGB32 premultiplied rows, in 32-bit
// words), ready without an icon theme or the SVG renderer.
QIcon builtInIcon(const QString& desktopId) {
    QIcon icon;
    const QByteArray pixels =
        QResource(QStringLiteral(":/icons/%1.argb").arg(desktopId)).uncompressedData();
    const auto wordCount = static_cast<std::size_t>(pixels.size()) / sizeof(uint32_t);
    std::size_t at = 0;
    while (at + 2 <= wordCount) {
        uint32_t extent[2];
        std::memcpy(extent, pixels.constData() + at * sizeof(uint32_t), sizeof extent);
        at += 2;
        const std::size_t count = std::size_t{extent[0]} * extent[1];
        if (count == 0 || count > wordCount - at) {
            break;
        }
        QImage image(static_cast<int>(extent[0]), static_cast<int>(extent[1]),
                     QImage::Format_ARGB32_Premultiplied);
        std::memcpy(image.bits(), pixels.constData() + at * sizeof(uint32_t),
                    count * sizeof(uint32_t));
        at += count;
        icon.addPixmap(QPixmap::fromImage(std::move(image)));
    }
    return icon;
}

// The program's window icon. Its own pixels come as the first window is
// shown: after that window's platform window is made and before it is
// mapped, so the window manager has them from the first frame. Given any
// earlier, Qt would convert them and send them to the display twice, once as
// it makes the platform window and again just after. Once that window has
// been painted and the program waits for its user, the icon theme's copy
// takes their place, if the theme has one, so that a theme may still restyle
// it. Looking through the theme reads every index.theme in its chain, more
// work than showing the window, so the program's own pixels stand in until
// then.
class ProgramIcon : public QObject {
public:
    explicit ProgramIcon(const QString& desktopId)
        : QObject(QCoreApplication::instance())
        , ownIcon(builtInIcon(desktopId))
        , iconName(desktopId) {
        setObjectName(QStringLiteral("programIcon"));
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && !shown && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->isWindow()) {
            shown = true;
            QApplication::setWindowIcon(ownIcon);
        } else if (event->type() == QEvent::Paint && !painted) {
            painted = true;
            QCoreApplication::instance()->removeEventFilter(this);
            connect(
                QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
                [this] { QTimer::singleShot(0, this, [this] { applyThemeIcon(); }); },
                Qt::SingleShotConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void applyThemeIcon() {
        const QIcon themed = QIcon::fromTheme(iconName, QIcon());
        if (!themed.isNull()) {
            QApplication::setWindowIcon(themed);
        }
        deleteLater();
    }

    QIcon ownIcon;
    QString iconName;
    bool shown = false;
    bool painted = false;
};

} // namespace

void applyAppIdentity(const AppIdentity& identity) {
    QCoreApplication::setApplicationName(identity.name);
    QGuiApplication::setDesktopFileName(identity.desktopId);
    new ProgramIcon(identity.desktopId);
    titleStore() = identity.title;
}

QString applicationTitle() {
    const QString& title = titleStore();
    return title.isEmpty() ? QGuiApplication::applicationDisplayName() : title;
}

} // namespace brenlow
