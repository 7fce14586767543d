#include "vantrel/ui/TrendPlot.h"

#include "card/ReadingTexts.h"
#include "vantrel/logic/TrendDescription.h"
#include "vantrel/ui/TrendPlotAccessible.h"

#include <QAccessible>
#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace vantrel {

namespace {

constexpr int kMinimumTickSpacing = 28;
// Rows between the frame and the ends of the value axis.
constexpr int kValueRoom = 4;
// Translucent, so that the band reads on a light and a dark base alike.
const QColor kLimitBandColor(0, 160, 80, 40);
const QColor kLimitColor(0, 130, 60, 160);
// Digits' room between two time labels.
constexpr int kTimeLabelGap = 4;

// The columns in `from` that are not in `to`, both in order.
std::vector<int> columnsLeft(const std::vector<int>& from, const std::vector<int>& to) {
    std::vector<int> left;
    std::set_difference(from.begin(), from.end(), to.begin(), to.end(), std::back_inserter(left));
    return left;
}

} // namespace

TrendPlot::TrendPlot(TrendQuantity plotted, QWidget* parent)
    : QWidget(parent)
    , quantity(plotted)
    , valueAxis(axisScale(0.0, 1.0, 4, "."))
    , separator(".")
    , heading(plotted == TrendQuantity::Frequency ? QStringLiteral("Frequency (Hz)")
                                                  : QStringLiteral("Duty Cycle (%)"))
    , colours(plotColours(palette())) {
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

void TrendPlot::setTimeGrid(std::vector<TimeGridLine> lines) {
    gridLines = std::move(lines);
}

void TrendPlot::setTimeLabelsShown(bool shown) {
    if (shown == labelsShown) {
        return;
    }
    labelsShown = shown;
    layOut();
    update();
}

int TrendPlot::timeLabelSpacing(bool withSeconds) const {
    return withSeconds ? spacingWithSeconds : spacingWithoutSeconds;
}

std::optional<std::pair<std::chrono::milliseconds, std::chrono::milliseconds>>
TrendPlot::columnTimes(int x) const {
    const auto count = static_cast<int>(shownTrace.columns().size());
    if (count == 0 || x < area.left() || x > area.right()) {
        return std::nullopt;
    }
    const int64_t column =
        shownGrid.column(shownTrace.start()) + std::clamp(x - traceArea.left(), 0, count - 1);
    return std::pair(shownGrid.columnStart(column), shownGrid.columnStart(column + 1));
}

std::optional<int> TrendPlot::xOfTime(std::chrono::milliseconds time) const {
    const auto count = static_cast<int>(shownTrace.columns().size());
    if (count == 0) {
        return std::nullopt;
    }
    const int64_t column = shownGrid.column(time) - shownGrid.column(shownTrace.start());
    if (column < 0 || column >= count) {
        return std::nullopt;
    }
    return traceArea.left() + static_cast<int>(column);
}

std::vector<int> TrendPlot::gridColumnsNow() const {
    std::vector<int> columns;
    for (const TimeGridLine& line : gridLines) {
        if (const std::optional<int> x = xOfTime(line.time)) {
            columns.push_back(*x - traceArea.left());
        }
    }
    return columns;
}

std::vector<std::pair<int, QString>> TrendPlot::timeLabelsNow() const {
    std::vector<std::pair<int, QString>> labels;
    if (!labelsShown) {
        return labels;
    }
    for (const TimeGridLine& line : gridLines) {
        if (const std::optional<int> x = xOfTime(line.time)) {
            labels.emplace_back(*x, QString::fromStdString(line.label));
        }
    }
    return labels;
}

void TrendPlot::showTrend(const TrendHistory& history, int line, std::chrono::milliseconds span,
                          std::chrono::milliseconds offset, std::string_view decimalSep) {
    const TrendGrid grid{span, columnCount(), offset};
    const TrendTrace::Change change = shownTrace.update(history, line, quantity, grid);
    shownGrid = grid;
    // Where the picture's grid lines lie once shifted, and where they are now.
    std::vector<int> shifted;
    for (const int column : gridColumns) {
        if (column >= change.moved) {
            shifted.push_back(column - change.moved);
        }
    }
    gridColumns = gridColumnsNow();
    std::vector<std::pair<int, QString>> labels = timeLabelsNow();
    const bool labelsMoved = labels != shownLabels;
    shownLabels = std::move(labels);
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
    const bool gridMoved = !change.all && shifted != gridColumns;
    if (!pictureStale && change.moved == 0 && change.first > change.last && !gridMoved &&
        !labelsMoved) {
        return;
    }
    // Pixels are shifted whole: on a scaled screen the picture is drawn
    // afresh.
    if (pictureStale || picture.devicePixelRatio() != 1.0) {
        pictureStale = true;
        update();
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
    if (gridMoved) {
        for (const int column : columnsLeft(shifted, gridColumns)) {
            drawColumns(painter, column, column);
        }
        for (const int column : columnsLeft(gridColumns, shifted)) {
            drawColumns(painter, column, column);
        }
    }
    const int from = drawChanged(painter, change.first, change.last);
    if (labelsMoved) {
        drawTimeLabels(painter);
        update(labelStrip());
    }
    if (change.moved > 0 || gridMoved) {
        update(area);
    } else if (change.first <= change.last) {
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

QRect TrendPlot::labelStrip() const {
    return QRect(0, area.bottom() + 1, width(), std::max(height() - area.bottom() - 1, 0));
}

void TrendPlot::drawTimeLabels(QPainter& painter) const {
    if (!labelsShown) {
        return;
    }
    const QRect strip = labelStrip();
    painter.setClipRect(strip);
    painter.drawPixmap(strip, background,
                       QRectF(QPointF(strip.topLeft()) * background.devicePixelRatio(),
                              QSizeF(strip.size()) * background.devicePixelRatio()));
    const QFontMetrics metrics = fontMetrics();
    painter.setPen(colours.text);
    for (const auto& [x, label] : shownLabels) {
        const int textWidth = metrics.horizontalAdvance(label);
        const int textLeft = std::clamp(x - textWidth / 2, 0, std::max(width() - textWidth, 0));
        painter.drawText(QRect(textLeft, area.bottom() + 4, textWidth, metrics.height()),
                         Qt::AlignCenter, label);
    }
    painter.setClipping(false);
}

void TrendPlot::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        colours = plotColours(palette());
        paintBackground();
        update();
    } else if (event->type() == QEvent::FontChange) {
        layOut();
        update();
    }
}

void TrendPlot::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layOut();
}

void TrendPlot::layOut() {
    const QFontMetrics metrics = fontMetrics();
    const int gap = kTimeLabelGap * metrics.horizontalAdvance(QLatin1Char('0'));
    spacingWithSeconds = metrics.horizontalAdvance(QStringLiteral("00:00:00")) + gap;
    spacingWithoutSeconds = metrics.horizontalAdvance(QStringLiteral("00:00")) + gap;
    const int left = metrics.horizontalAdvance(QStringLiteral("-0000.000")) + 8;
    const int top = metrics.height() + 6;
    const int bottom = labelsShown ? metrics.height() + 8 : 6;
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
    painter.setPen(colours.text);
    painter.drawText(QRect(0, 2, width(), metrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     heading);
    for (const AxisTick& tick : valueAxis.ticks) {
        const int y = yOf(tick.value * unitSize);
        painter.setPen(colours.grid);
        painter.drawLine(area.left(), y, area.right(), y);
        painter.setPen(colours.text);
        painter.drawText(QRect(0, y - metrics.height() / 2, area.left() - 6, metrics.height()),
                         Qt::AlignRight | Qt::AlignVCenter, QString::fromStdString(tick.label));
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
    drawTimeLabels(painter);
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
    for (auto grid = std::lower_bound(gridColumns.begin(), gridColumns.end(), firstX);
         grid != gridColumns.end() && *grid <= lastX; ++grid) {
        painter.fillRect(QRect(inside.left() + *grid, inside.top(), 1, inside.height()),
                         colours.grid);
    }

    // A reading holds until the next poll: the trace is a step at every
    // span. Each column is one vertical run, from the lowest to the highest
    // reading, stretched to the last reading it is joined to, which holds
    // level over the empty columns between the two; all filled as
    // one-pixel-wide rectangles, which cost far less than stroked lines.
    const QColor traceColor =
        quantity == TrendQuantity::Frequency ? colours.frequency : colours.dutyCycle;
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
            painter.fillRect(QRect(x, inside.top(), 1, inside.height()), colours.dropout);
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
        painter.setPen(QPen(colours.newCard, 1, Qt::DashLine));
        painter.drawLines(markers.data(), static_cast<int>(markers.size()));
    }
}

} // namespace vantrel
