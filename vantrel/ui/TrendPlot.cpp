#include "vantrel/ui/TrendPlot.h"

#include "card/ReadingTexts.h"
#include "vantrel/logic/TrendDescription.h"
#include "vantrel/ui/TrendPlotAccessible.h"

#include <QAccessible>
#include <QPaintEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace vantrel {

namespace {

constexpr int kMinimumTickSpacing = 28;
// Rows between the frame and the ends of the value axis.
constexpr int kValueRoom = 4;
const QColor kFrequencyColor(0, 84, 166);
const QColor kDutyCycleColor(0, 122, 61);
const QColor kDropoutColor(220, 60, 60, 110);
const QColor kNewCardColor(150, 80, 0);
const QColor kGridColor(0, 0, 0, 40);
// Translucent, so that the band reads on a light and a dark base alike.
const QColor kLimitBandColor(0, 160, 80, 40);
const QColor kLimitColor(0, 130, 60, 160);

} // namespace

TrendPlot::TrendPlot(TrendQuantity plotted, QWidget* parent)
    : QWidget(parent)
    , quantity(plotted)
    , valueAxis(axisScale(0.0, 1.0, 4, "."))
    , separator(".")
    , heading(plotted == TrendQuantity::Frequency ? QStringLiteral("Frequency (Hz)")
                                                  : QStringLiteral("Duty Cycle (%)")) {
    static const bool accessibleInstalled = [] {
        QAccessible::installFactory(&trendPlotAccessible);
        return true;
    }();
    Q_UNUSED(accessibleInstalled);
    // Everything is painted, the background from a pixmap: nothing to erase.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Tab reaches the plot, and the keyboard opens its window's menu there.
    setFocusPolicy(Qt::StrongFocus);
    layOut();
}

QString TrendPlot::readingText() const {
    return QString::fromStdString(
        trendReadingText(shownTrace.statistics(), quantity, readingSeparator));
}

int TrendPlot::columnCount() const {
    return std::max(traceArea.width(), 1);
}

QSize TrendPlot::sizeHint() const {
    return {560, 200};
}

QSize TrendPlot::minimumSizeHint() const {
    return {240, 120};
}

void TrendPlot::setTimeGrid(int places) {
    if (places == timePlaces) {
        return;
    }
    timePlaces = places;
    paintBackground();
    update();
}

void TrendPlot::setTimeLabels(const QStringList& labels) {
    if (labels == timeLabels) {
        return;
    }
    timeLabels = labels;
    timePlaces = static_cast<int>(labels.size());
    layOut();
    update();
}

void TrendPlot::showTrend(const TrendHistory& history, int line, std::chrono::milliseconds span,
                          std::chrono::milliseconds offset, std::string_view decimalSep) {
    const TrendTrace::Change change =
        shownTrace.update(history, line, quantity, TrendGrid{span, columnCount(), offset});
    if (decimalSep != readingSeparator) {
        readingSeparator.assign(decimalSep);
    }
    if (fitAxis(decimalSep)) {
        paintBackground();
        update();
        return;
    }
    if (change.all) {
        pictureStale = true;
    }
    if (change.moved == 0 && change.first > change.last) {
        return;
    }
    // Pixels are shifted whole: on a scaled screen the picture is drawn
    // afresh.
    if (pictureStale || picture.devicePixelRatio() != 1.0) {
        pictureStale = true;
        update(area);
        return;
    }
    const int count = static_cast<int>(shownTrace.columns().size());
    if (change.moved > 0) {
        picture.scroll(-change.moved, 0, QRect(traceArea.left(), area.top(), count, area.height()));
    }
    QPainter painter(&picture);
    if (change.moved > 0) {
        drawAfterMove(painter, change.moved);
    }
    const int from = drawChanged(painter, change.first, change.last);
    if (change.moved > 0) {
        update(area);
    } else {
        update(QRect(traceArea.left() + from, area.top(), change.last - from + 1, area.height()));
    }
}

void TrendPlot::setLimitBand(const std::optional<LimitBand>& band) {
    if (band == shownBand) {
        return;
    }
    shownBand = band;
    fitAxis(separator);
    paintBackground();
    update();
}

bool TrendPlot::fitAxis(std::string_view decimalSep) {
    std::optional<double> lowest = shownTrace.lowest();
    std::optional<double> highest = shownTrace.highest();
    if (shownBand && lowest && highest) {
        lowest = std::min(*lowest, shownBand->low);
        highest = std::max(*highest, shownBand->high);
    }
    const int steps = std::max(traceArea.height() / kMinimumTickSpacing, 1);
    // With nothing to show the axis stays as it was.
    if (!lowest || !highest ||
        (lowest == axisLowest && highest == axisHighest && steps == axisSteps &&
         decimalSep == separator)) {
        return false;
    }
    axisLowest = lowest;
    axisHighest = highest;
    axisSteps = steps;
    separator.assign(decimalSep);
    double scale = 1.0;
    QString newHeading = heading;
    if (quantity == TrendQuantity::Frequency) {
        // The unit a panel would show the largest value in.
        const brenlow::FrequencyUnit unit = brenlow::frequencyUnit(*highest);
        scale = unit.hertz;
        newHeading =
            QStringLiteral("Frequency (%1)")
                .arg(QLatin1String(unit.name.data(), static_cast<qsizetype>(unit.name.size())));
    }
    AxisScale newAxis = axisScale(*lowest / scale, *highest / scale, steps, decimalSep);
    if (newAxis == valueAxis && scale == unitSize && newHeading == heading) {
        return false;
    }
    valueAxis = std::move(newAxis);
    unitSize = scale;
    heading = newHeading;
    return true;
}

int TrendPlot::drawChanged(QPainter& painter, int first, int last) const {
    // A new reading is joined to the reading before it, which may lie
    // columns to the left: the line between them is drawn too.
    const auto& columns = shownTrace.columns();
    int from = first;
    while (from > 0 && !columns[static_cast<std::size_t>(from - 1)].hasValue) {
        --from;
    }
    from = std::max(from - 1, 0);
    drawColumns(painter, from, last);
    return from;
}

void TrendPlot::drawAfterMove(QPainter& painter, int moved) const {
    const auto& columns = shownTrace.columns();
    const auto count = static_cast<int>(columns.size());
    drawColumns(painter, count - moved, count - 1);
    for (int k = 1; k < timePlaces - 1; ++k) {
        const int column = (traceArea.width() - 1) * k / (timePlaces - 1);
        drawColumns(painter, column, column);
        if (column >= moved) {
            drawColumns(painter, column - moved, column - moved);
        }
    }
    const auto firstReading = std::find_if(columns.begin(), columns.end(),
                                           [](const TrendColumn& c) { return c.hasValue; });
    if (firstReading != columns.end()) {
        drawColumns(painter, 0, static_cast<int>(firstReading - columns.begin()));
    }
}

void TrendPlot::focusInEvent(QFocusEvent* event) {
    QAccessibleEvent described(this, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&described);
    QWidget::focusInEvent(event);
}

void TrendPlot::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layOut();
}

void TrendPlot::layOut() {
    const QFontMetrics metrics = fontMetrics();
    const int left = metrics.horizontalAdvance(QStringLiteral("-0000.000")) + 8;
    const int top = metrics.height() + 6;
    const int bottom = timeLabels.isEmpty() ? 6 : metrics.height() + 8;
    area = QRect(left, top, std::max(width() - left - 12, 3),
                 std::max(height() - top - bottom, 2 * kValueRoom + 3));
    traceArea = area.adjusted(1, 1 + kValueRoom, -1, -1 - kValueRoom);
    paintBackground();
}

void TrendPlot::paintBackground() {
    if (width() <= 0 || height() <= 0) {
        return;
    }
    const qreal ratio = devicePixelRatioF();
    background = QPixmap(size() * ratio);
    background.setDevicePixelRatio(ratio);
    background.fill(palette().color(QPalette::Window));
    QPainter painter(&background);
    painter.fillRect(area, palette().color(QPalette::Base));
    paintLimitBand(painter);
    const QFontMetrics metrics = fontMetrics();
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(QRect(0, 2, width(), metrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     heading);
    for (const AxisTick& tick : valueAxis.ticks) {
        const int y = yOf(tick.value * unitSize);
        painter.setPen(kGridColor);
        painter.drawLine(area.left(), y, area.right(), y);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(QRect(0, y - metrics.height() / 2, area.left() - 6, metrics.height()),
                         Qt::AlignRight | Qt::AlignVCenter, QString::fromStdString(tick.label));
    }
    for (int k = 0; k < timePlaces; ++k) {
        const int x = timePlaces > 1
                          ? traceArea.left() + (traceArea.width() - 1) * k / (timePlaces - 1)
                          : traceArea.left();
        // The frame beside them marks the edges.
        if (k > 0 && k < timePlaces - 1) {
            painter.setPen(kGridColor);
            painter.drawLine(x, area.top(), x, area.bottom());
        }
        if (k >= timeLabels.size()) {
            continue;
        }
        const int textWidth = metrics.horizontalAdvance(timeLabels[k]);
        const int textLeft = std::clamp(x - textWidth / 2, 0, width() - textWidth);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(QRect(textLeft, area.bottom() + 4, textWidth, metrics.height()),
                         Qt::AlignCenter, timeLabels[k]);
    }
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(area.adjusted(0, 0, -1, -1));
    pictureStale = true;
}

void TrendPlot::paintLimitBand(QPainter& painter) const {
    if (!shownBand) {
        return;
    }
    const int top = yOf(shownBand->high);
    const int bottom = yOf(shownBand->low);
    const QRect inside = area.adjusted(1, 1, -1, -1);
    painter.fillRect(QRect(inside.left(), top, inside.width(), bottom - top + 1), kLimitBandColor);
    painter.setPen(QPen(kLimitColor, 1, Qt::DashLine));
    painter.drawLine(inside.left(), top, inside.right(), top);
    painter.drawLine(inside.left(), bottom, inside.right(), bottom);
}

int TrendPlot::yOf(double value) const {
    const double range = valueAxis.high - valueAxis.low;
    const double share =
        range > 0.0 ? std::clamp((value / unitSize - valueAxis.low) / range, 0.0, 1.0) : 0.5;
    // Rounded to the nearest row; the share is never negative.
    return traceArea.bottom() - static_cast<int>(share * (traceArea.height() - 1) + 0.5);
}

void TrendPlot::drawPicture() {
    pictureStale = false;
    if (background.isNull()) {
        picture = QPixmap();
        return;
    }
    picture = QPixmap(background.size());
    picture.setDevicePixelRatio(background.devicePixelRatio());
    QPainter painter(&picture);
    painter.drawPixmap(0, 0, background);
    drawColumns(painter, 0, static_cast<int>(shownTrace.columns().size()) - 1);
}

void TrendPlot::paintEvent(QPaintEvent* event) {
    if (pictureStale) {
        drawPicture();
    }
    QStylePainter painter(this);
    const QRect dirty = event->rect();
    painter.drawPixmap(dirty, picture,
                       QRectF(QPointF(dirty.topLeft()) * picture.devicePixelRatio(),
                              QSizeF(dirty.size()) * picture.devicePixelRatio()));
    if (hasFocus()) {
        QStyleOptionFocusRect focusFrame;
        focusFrame.initFrom(this);
        focusFrame.rect = rect().adjusted(1, 1, -1, -1);
        focusFrame.backgroundColor = palette().color(QPalette::Window);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focusFrame);
    }
}

void TrendPlot::drawColumns(QPainter& painter, int first, int last) const {
    const auto& columns = shownTrace.columns();
    if (columns.empty() || last < first) {
        return;
    }
    // Markers span the frame's inside, values only the rows between its
    // room above and below.
    const QRect inside(traceArea.left(), area.top() + 1, traceArea.width(), area.height() - 2);
    const QRect drawn(inside.left() + first, area.top(), last - first + 1, area.height());
    painter.setClipRect(drawn);
    painter.drawPixmap(drawn, background,
                       QRectF(QPointF(drawn.topLeft()) * background.devicePixelRatio(),
                              QSizeF(drawn.size()) * background.devicePixelRatio()));
    painter.setClipRect(inside.intersected(drawn));
    const int firstX = std::max(drawn.left(), inside.left()) - inside.left();
    const int lastX = std::min(drawn.right(), inside.right()) - inside.left();
    const auto count = static_cast<int>(columns.size());

    // A reading holds until the next poll: the trace is a step at every
    // span. Each column is one vertical run, from the lowest to the highest
    // reading, stretched to the last reading it is joined to, which holds
    // level over the empty columns between the two; all filled as
    // one-pixel-wide rectangles, which cost far less than stroked lines.
    const QColor traceColor =
        quantity == TrendQuantity::Frequency ? kFrequencyColor : kDutyCycleColor;
    std::vector<QLine> markers;
    // The reading left of the columns drawn that the first of them may join.
    int previous = firstX - 1;
    while (previous >= 0 && !columns[static_cast<std::size_t>(previous)].hasValue) {
        --previous;
    }
    for (int c = firstX; c < count; ++c) {
        const TrendColumn& column = columns[static_cast<std::size_t>(c)];
        const int x = inside.left() + c;
        const bool isDrawn = c <= lastX;
        if (isDrawn && column.newCard) {
            markers.emplace_back(x, inside.top(), x, inside.bottom());
        }
        if (isDrawn && column.dropout) {
            painter.fillRect(QRect(x, inside.top(), 1, inside.height()), kDropoutColor);
        }
        if (!column.hasValue) {
            continue;
        }
        int top = yOf(column.high);
        int bottom = yOf(column.low);
        if (column.joined && previous >= 0) {
            const int held = yOf(columns[static_cast<std::size_t>(previous)].last);
            if (previous < c - 1) {
                painter.fillRect(QRect(inside.left() + previous + 1, held, c - previous - 1, 1),
                                 traceColor);
            }
            top = std::min(top, held);
            bottom = std::max(bottom, held);
        }
        if (!isDrawn) {
            break;
        }
        painter.fillRect(QRect(x, top, 1, bottom - top + 1), traceColor);
        previous = c;
    }
    if (!markers.empty()) {
        painter.setPen(QPen(kNewCardColor, 1, Qt::DashLine));
        painter.drawLines(markers.data(), static_cast<int>(markers.size()));
    }
}

} // namespace vantrel
