// Group boxes drawn with the direct frame style look exactly as Fusion draws
// them, titled or not, checkable or flat, in any font, and drawing them loads
// no image format plugin.
#include "widgets/GroupBoxFrames.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QImage>
#include <QStyleFactory>
#include <QVBoxLayout>
#include <QtTest>

#include <link.h>

#include <memory>
#include <string>

namespace {

struct BoxShape {
    QString title;
    bool checkable = false;
    bool flat = false;
    int pixelSize = 0; // 0: the application's font
};

// A window of two group boxes of the given shape, each holding a check box.
std::unique_ptr<QWidget> makeWindow(const BoxShape& shape) {
    auto window = std::make_unique<QWidget>();
    if (shape.pixelSize > 0) {
        QFont font = window->font();
        font.setPixelSize(shape.pixelSize);
        window->setFont(font);
    }
    auto* layout = new QVBoxLayout(window.get());
    for (int i = 0; i < 2; ++i) {
        auto* box = new QGroupBox(shape.title, window.get());
        box->setCheckable(shape.checkable);
        box->setFlat(shape.flat);
        auto* inside = new QVBoxLayout(box);
        inside->addWidget(new QCheckBox(QStringLiteral("Inside"), box));
        layout->addWidget(box);
    }
    window->resize(220, 180);
    return window;
}

int imagePluginsLoaded() {
    int count = 0;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            if (info->dlpi_name != nullptr &&
                std::string(info->dlpi_name).find("/imageformats/") != std::string::npos) {
                ++*static_cast<int*>(data);
            }
            return 0;
        },
        &count);
    return count;
}

} // namespace

Q_DECLARE_METATYPE(BoxShape)

class tst_GroupBoxFrames : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QApplication::setStyle(QStyleFactory::create(QStringLiteral("fusion"))); }

    // First, before anything else has drawn Fusion's own frame. Counted
    // against what was loaded before, so that a plugin the environment had
    // already loaded fails nothing.
    void drawingLoadsNoImagePlugin() {
        const int loadedBefore = imagePluginsLoaded();
        const auto window = makeWindow({QStringLiteral("Card")});
        brenlow::useDirectGroupBoxFrames(window.get());
        window->grab();
        QCOMPARE(imagePluginsLoaded(), loadedBefore);
    }

    void sameAsFusion_data() {
        QTest::addColumn<BoxShape>("shape");
        QTest::newRow("titled") << BoxShape{QStringLiteral("Pulse Count")};
        QTest::newRow("untitled") << BoxShape{};
        QTest::newRow("checkable, untitled") << BoxShape{QString(), true};
        QTest::newRow("checkable, titled") << BoxShape{QStringLiteral("Direction"), true};
        QTest::newRow("flat") << BoxShape{QStringLiteral("Pin"), false, true};
        QTest::newRow("large font")
            << BoxShape{QStringLiteral("Freq: 1250 (10µs)"), false, false, 24};
        QTest::newRow("small font, untitled") << BoxShape{QString(), false, false, 8};
    }
    void sameAsFusion() {
        QFETCH(BoxShape, shape);
        const auto fusion = makeWindow(shape);
        const auto direct = makeWindow(shape);
        brenlow::useDirectGroupBoxFrames(direct.get());
        const QImage expected = fusion->grab().toImage();
        const QImage actual = direct->grab().toImage();
        QCOMPARE(actual.size(), expected.size());
        QVERIFY(actual == expected);
    }

    void otherStylesLeftAlone() {
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("windows")));
        const auto window = makeWindow({QStringLiteral("Card")});
        brenlow::useDirectGroupBoxFrames(window.get());
        for (const QGroupBox* box : window->findChildren<QGroupBox*>()) {
            QCOMPARE(box->style(), QApplication::style());
        }
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("fusion")));
    }
};

QTEST_MAIN(tst_GroupBoxFrames)
#include "tst_GroupBoxFrames.moc"
