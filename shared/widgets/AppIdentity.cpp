#include "widgets/AppIdentity.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QResource>
#include <QTimer>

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

// Once the first window has been painted and the program waits for its user,
// gives the application the icon theme's copy of its icon, if the theme has
// one, so that a theme may still restyle it. Looking through the theme reads
// every index.theme in its chain, more work than showing the window, so the
// program's own pixels stand in until then.
class ThemeIconAfterFirstPaint : public QObject {
public:
    explicit ThemeIconAfterFirstPaint(const QString& desktopId)
        : QObject(QCoreApplication::instance())
        , iconName(desktopId) {
        setObjectName(QStringLiteral("themeIconAfterFirstPaint"));
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !painted) {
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

    QString iconName;
    bool painted = false;
};

} // namespace

void applyAppIdentity(const AppIdentity& identity) {
    QCoreApplication::setApplicationName(identity.name);
    QGuiApplication::setDesktopFileName(identity.desktopId);
    QApplication::setWindowIcon(builtInIcon(identity.desktopId));
    new ThemeIconAfterFirstPaint(identity.desktopId);
    titleStore() = identity.title;
}

QString applicationTitle() {
    const QString& title = titleStore();
    return title.isEmpty() ? QGuiApplication::applicationDisplayName() : title;
}

} // namespace brenlow
