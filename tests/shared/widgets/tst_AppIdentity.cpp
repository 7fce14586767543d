// The program's identity and window icon: the icon is the program's own
// pixels as the first window is shown, the same as its scalable icon drawn at
// the window manager's sizes, and reaches that window's platform window once,
// after it is made; the icon theme's copy takes its place only after the
// first paint, and only where the theme has one. Themes of the test's own
// make the installed ones irrelevant.
#include "support/PaintCounter.h"
#include "widgets/AppIdentity.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QPlatformSurfaceEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QtTest>

#include <optional>

namespace {

const QList<QSize> kSizes{{16, 16}, {32, 32}, {64, 64}, {128, 128}};
const QColor kThemeColour(0x20, 0x80, 0xC0);

QImage pixels(const QIcon& icon, QSize size) {
    return icon.pixmap(size, 1.0).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QIcon scalableIcon(const QString& desktopId) {
    return QIcon(QStringLiteral(BRENLOW_DESKTOP_DIR "/%1.svg").arg(desktopId));
}

// What a window's icon was as its platform window was made, and at its show.
class IconWatcher : public QObject {
public:
    explicit IconWatcher(QWidget* watchedWindow)
        : widget(watchedWindow) {
        qApp->installEventFilter(this);
        // The widget's own filters see its events after the application's,
        // so the last look at its show is the one after them.
        widget->installEventFilter(this);
    }
    std::optional<bool> iconAtCreation;
    std::optional<bool> iconAtShow;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::PlatformSurface && watched == widget->windowHandle() &&
            static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() ==
                QPlatformSurfaceEvent::SurfaceCreated) {
            iconAtCreation = !widget->windowHandle()->icon().isNull();
        } else if (event->type() == QEvent::Show && watched == widget) {
            iconAtShow = !QApplication::windowIcon().isNull();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* widget;
};

// Runs the event loop as the program does, waiting for events between them,
// until the icon theme has been looked at once the program was idle.
bool themeLookedAt() {
    for (int turn = 0; turn < 500; ++turn) {
        if (qApp->findChild<QObject*>(QStringLiteral("programIcon")) == nullptr) {
            return true;
        }
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return false;
}

} // namespace

class tst_AppIdentity : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(themes.isValid());
        const QDir root(themes.path());
        // "plain" has a fixed 16 px folder with Vantrel's icon in one colour;
        // "empty" has the folder but no icons.
        for (const QString& theme : {QStringLiteral("plain"), QStringLiteral("empty")}) {
            QVERIFY(root.mkpath(theme + QStringLiteral("/16x16/apps")));
            QFile index(root.filePath(theme + QStringLiteral("/index.theme")));
            QVERIFY(index.open(QIODevice::WriteOnly));
            index.write("[Icon Theme]\nName=" + theme.toUtf8() +
                        "\nDirectories=16x16/apps\n\n[16x16/apps]\nSize=16\nType=Fixed\n");
        }
        QImage plain(16, 16, QImage::Format_ARGB32);
        plain.fill(kThemeColour);
        QVERIFY(
            plain.save(root.filePath(QStringLiteral("plain/16x16/apps/org.brenlow.Vantrel.png"))));
        QIcon::setThemeSearchPaths({themes.path()});
        QIcon::setFallbackSearchPaths({});
    }

    void init() {
        QIcon::setThemeName(QStringLiteral("empty"));
        QApplication::setWindowIcon(QIcon());
    }

    void iconWithTheFirstShow_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("desktopId");
        QTest::newRow("Vantrel") << "Vantrel"
                                 << "org.brenlow.Vantrel";
        QTest::newRow("Ostrine") << "Ostrine"
                                 << "org.brenlow.Ostrine";
    }
    void iconWithTheFirstShow() {
        QFETCH(QString, name);
        QFETCH(QString, desktopId);
        brenlow::applyAppIdentity({name, desktopId, name + QStringLiteral(" title")});

        QCOMPARE(QCoreApplication::applicationName(), name);
        QCOMPARE(QGuiApplication::desktopFileName(), desktopId);
        QCOMPARE(brenlow::applicationTitle(), name + QStringLiteral(" title"));

        // One window made natively before the first show.
        QWidget early;
        early.winId();
        QVERIFY(early.windowHandle()->icon().isNull());
        QWidget window;
        window.resize(64, 64);
        IconWatcher watcher(&window);
        window.show();
        // Made without it, so that it is converted and sent once; given it
        // before it is shown.
        QCOMPARE(watcher.iconAtCreation, std::optional<bool>(false));
        QCOMPARE(watcher.iconAtShow, std::optional<bool>(true));
        const QIcon icon = QApplication::windowIcon();
        const QIcon scalable = scalableIcon(desktopId);
        QVERIFY(!scalable.isNull());
        QCOMPARE(icon.availableSizes(), kSizes);
        for (const QSize& size : kSizes) {
            QCOMPARE(pixels(icon, size), pixels(scalable, size));
        }
        QCOMPARE(window.windowHandle()->icon().availableSizes(), kSizes);
        QCOMPARE(pixels(window.windowHandle()->icon(), QSize(32, 32)),
                 pixels(scalable, QSize(32, 32)));
        QCOMPARE(early.windowHandle()->icon().availableSizes(), kSizes);
        QVERIFY(themeLookedAt());
    }

    void themeIconAfterTheFirstPaint_data() {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<bool>("themed");
        QTest::newRow("theme has the icon") << "plain" << true;
        QTest::newRow("theme lacks it") << "empty" << false;
    }
    void themeIconAfterTheFirstPaint() {
        QFETCH(QString, theme);
        QFETCH(bool, themed);
        QIcon::setThemeName(theme);
        brenlow::applyAppIdentity({QStringLiteral("Vantrel"), QStringLiteral("org.brenlow.Vantrel"),
                                   QStringLiteral("Brenlow Phase 2 eTest")});
        QWidget window;
        window.resize(64, 64);
        const auto* counter = new PaintCounter(&window);
        window.show();
        QCOMPARE(QApplication::windowIcon().availableSizes(), kSizes);

        QTRY_VERIFY(counter->paints > 0);
        QVERIFY(themeLookedAt());

        const QIcon icon = QApplication::windowIcon();
        if (themed) {
            QCOMPARE(icon.availableSizes(), QList<QSize>{QSize(16, 16)});
            QCOMPARE(pixels(icon, QSize(16, 16)).pixelColor(8, 8), kThemeColour);
            QCOMPARE(pixels(window.windowIcon(), QSize(16, 16)).pixelColor(8, 8), kThemeColour);
        } else {
            QCOMPARE(icon.availableSizes(), kSizes);
            QCOMPARE(pixels(icon, QSize(64, 64)),
                     pixels(scalableIcon(QStringLiteral("org.brenlow.Vantrel")), QSize(64, 64)));
        }
    }

private:
    QTemporaryDir themes;
};

QTEST_MAIN(tst_AppIdentity)
#include "tst_AppIdentity.moc"
