#include "widgets/GroupBoxFrames.h"

#include <QApplication>
#include <QGroupBox>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <qdrawutil.h>

namespace brenlow {

namespace {

// Fusion's frame: the image in Qt's own resources, its six-pixel border, and
// the gap Fusion leaves above the frame's top edge.
constexpr auto kFrameImage = ":/qt-project.org/styles/commonstyle/images/fusion_groupbox.png";
constexpr QMargins kFrameBorder{6, 6, 6, 6};
constexpr int kFrameTopGap = 3;

class DirectGroupBoxFrameStyle : public QProxyStyle {
public:
    explicit DirectGroupBoxFrameStyle(QStyle* fusion)
        : QProxyStyle(fusion) {}

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if (element != PE_FrameGroupBox) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        // Where Fusion puts the frame: just below the title, or a little
        // below the top when there is neither title nor check box.
        const auto* box = qobject_cast<const QGroupBox*>(widget);
        int top = kFrameTopGap;
        if (box == nullptr || box->isCheckable() || !box->title().isEmpty()) {
            top += qMax(baseStyle()->pixelMetric(PM_ExclusiveIndicatorHeight),
                        option->fontMetrics.height());
        }
        qDrawBorderPixmap(painter, option->rect.adjusted(0, top, 0, 0), kFrameBorder, frame());
    }

private:
    const QPixmap& frame() const {
        if (frameImage.isNull()) {
            QImageReader reader(QString::fromLatin1(kFrameImage), "png");
            reader.setAutoDetectImageFormat(false);
            frameImage = QPixmap::fromImage(reader.read());
        }
        return frameImage;
    }

    mutable QPixmap frameImage;
};

} // namespace

void useDirectGroupBoxFrames(QWidget* window) {
    if (QApplication::style()->name().compare(QStringLiteral("fusion"), Qt::CaseInsensitive) != 0) {
        return;
    }
    const QList<QGroupBox*> boxes = window->findChildren<QGroupBox*>();
    if (boxes.isEmpty()) {
        return;
    }
    auto* style = new DirectGroupBoxFrameStyle(QStyleFactory::create(QStringLiteral("fusion")));
    style->setParent(window);
    for (QGroupBox* box : boxes) {
        box->setStyle(style);
    }
}

} // namespace brenlow
