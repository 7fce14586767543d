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
#include <utility>

namespace vantrel {

namespace {

constexpr int kMinimumTickSpacing = 28;
// Rows between the frame and the ends of the value axis.
constexpr int kValueRoom = 4;
// Digits' room between two time labels.
constexpr int kTimeLabelGap = 4;

// The columns of `columns` still in the plot once it moved `moved` columns to
// the left, where they lie then.
std::vector<int> shiftedLeft(const std::vector<int>& columns, int moved) {
    std::vector<int> shifted;
    for (const int column : columns) {
        if (column >= moved) {
            shifted.push_back(column - moved);
        }
    }
    return shifted;
}

// Whether `now` is shiftedLeft(before, moved), worked out in place.
bool isShiftedLeft(const std::vector<int>& before, int moved, const std::vector<int>& now) {
    std::size_t k = 0;
    for (const int column : before) {
        if (column < moved) {
            continue;
        }
        if (k == now.size() || now[k] != column - moved) {
            return false;
        }
        ++k;
    }
    return k == now.size();
}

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

void TrendPlot::setTimeGrid(const std::vector<TimeGridLine>& lines) {
    gridLines = lines;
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

void TrendPlot::placeTimeGrid(std::vector<int>& columns, std::vector<TimeLabel>& labels) const {
    columns.clear();
    labels.clear();
    const auto count = static_cast<int64_t>(shownTrace.columns().size());
    if (count == 0) {
        return;
    }
    const int64_t first = shownGrid.column(shownTrace.start());
    for (const TimeGridLine& line : gridLines) {
        const int64_t column = shownGrid.column(line.time) - first;
        if (column < 0 || column >= count) {
            continue;
        }
        columns.push_back(static_cast<int>(column));
        if (labelsShown) {
            labels.push_back({traceArea.left() + static_cast<int>(column), line.label});
        }
    }
}

std::vector<TrendPlot::PlacedLabel> TrendPlot::placeTimeLabels() const {
    const QFontMetrics metrics = fontMetrics();
    const QRect strip = labelStrip();
    std::vector<PlacedLabel> placed;
    placed.reserve(shownLabels.size());
    for (const TimeLabel& label : shownLabels) {
        QString text = QString::fromStdString(label.text);
        const auto known = std::find_if(placedLabels.begin(), placedLabels.end(),
                                        [&text](const PlacedLabel& p) { return p.text == text; });
        const int textWidth =
            known != placedLabels.end() ? known->width : metrics.horizontalAdvance(text);
        const int left = std::clamp(label.x - textWidth / 2, 0, std::max(width() - textWidth, 0));
        const QRect ink =
            QRect(left - labelInkRoom, strip.top(), textWidth + 2 * labelInkRoom, strip.height())
                .intersected(strip);
        placed.push_back({std::move(text), left, textWidth, ink});
    }
    return placed;
}

void TrendPlot::showTrend(const TrendHistory& history, int line, std::chrono::milliseconds span,
                          std::chrono::milliseconds offset, std::string_view decimalSep) {
    const TrendGrid grid{span, columnCount(), offset};
    const TrendTrace::Change change = shownTrace.update(history, line, quantity, grid);
    shownGrid = grid;
    placeTimeGrid(nextGridColumns, nextLabels);
    // The grid lines moved otherwise than with the trace: where the
    // picture's lie once shifted.
    const bool gridMoved =
        !change.all && !isShiftedLeft(gridColumns, change.moved, nextGridColumns);
    const std::vector<int> shifted =
        gridMoved ? shiftedLeft(gridColumns, change.moved) : std::vector<int>();
    gridColumns.swap(nextGridColumns);
    const bool labelsMoved = nextLabels != shownLabels;
    // What the picture's label strip shows, while it is not stale.
    std::vector<PlacedLabel> labelsBefore;
    if (labelsMoved) {
        shownLabels.swap(nextLabels);
        labelsBefore = std::exchange(placedLabels, placeTimeLabels());
    }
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
        // The labels that moved with the trace are shifted with it, not
        // drawn again.
        if (labelsMoved) {
            picture.scroll(-change.moved, 0, movingStrip());
        }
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
    // One rectangle repainted: the picture is copied onto it row by row,
    // where under a region of several it would be blended pixel by pixel.
    QRect repainted;
    if (change.moved > 0 || gridMoved) {
        repainted = area;
    } else if (change.first <= change.last) {
        repainted =
            QRect(traceArea.left() + from, area.top(), change.last - from + 1, area.height());
    }
    if (labelsMoved) {
        const QRegion redrawn = labelsToRedraw(labelsBefore, change.moved);
        drawTimeLabels(painter, redrawn);
        repainted |= redrawn.boundingRect();
        if (change.moved > 0) {
            repainted |= movingStrip();
        }
    }
    update(repainted);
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

QRect TrendPlot::movingStrip() const {
    const QRect strip = labelStrip();
    return QRect(area.left(), strip.top(), width() - area.left(), strip.height());
}

QRegion TrendPlot::labelsToRedraw(const std::vector<PlacedLabel>& before, int moved) const {
    const QRect strip = labelStrip();
    // Columns from shiftedFrom on came from `moved` columns to their right,
    // those before it stayed; columns shifted in hold what was there before.
    const int shiftedFrom = moved > 0 ? movingStrip().left() : width();
    const QRect stayed(0, strip.top(), shiftedFrom, strip.height());
    const QRect shifted(shiftedFrom, strip.top(), width() - moved - shiftedFrom, strip.height());
    // A label's pixels are where they were, or where it moved with the
    // trace, when its ink lies whole in the part that brought them there.
    const auto carried = [&](const QRect& was, const QRect& now) {
        return (stayed.contains(now) && was == now) ||
               (shifted.contains(now) && was == now.translated(moved, 0));
    };
    const auto carriedTo = [&](const PlacedLabel& was, const std::vector<PlacedLabel>& to) {
        return std::any_of(to.begin(), to.end(), [&](const PlacedLabel& now) {
            return now.text == was.text && carried(was.ink, now.ink);
        });
    };
    const auto carriedFrom = [&](const PlacedLabel& now, const std::vector<PlacedLabel>& from) {
        return std::any_of(from.begin(), from.end(), [&](const PlacedLabel& was) {
            return was.text == now.text && carried(was.ink, now.ink);
        });
    };
    QRegion redrawn;
    if (moved > 0) {
        redrawn += QRect(width() - moved, strip.top(), moved, strip.height());
    }
    for (const PlacedLabel& was : before) {
        if (!carriedTo(was, placedLabels)) {
            redrawn += was.ink.intersected(stayed);
            redrawn += was.ink.translated(-moved, 0).intersected(shifted);
        }
    }
    for (const PlacedLabel& now : placedLabels) {
        if (!carriedFrom(now, before)) {
            redrawn += now.ink;
        }
    }
    return redrawn.intersected(strip);
}

void TrendPlot::drawTimeLabels(QPainter& painter, const QRegion& redrawn) const {
    if (!labelsShown) {
        return;
    }
    const qreal ratio = background.devicePixelRatio();
    const int textHeight = fontMetrics().height();
    painter.setPen(colours.text);
    // A rectangle at a time: under a clip of several the painter blends
    // every pixel rather than copying rows.
    for (const QRect& part : redrawn) {
        painter.setClipRect(part);
        painter.drawPixmap(part, background,
                           QRectF(QPointF(part.topLeft()) * ratio, QSizeF(part.size()) * ratio));
        for (const PlacedLabel& label : placedLabels) {
            if (label.ink.intersects(part)) {
                painter.drawText(QRect(label.left, area.bottom() + 4, label.width, textHeight),
                                 Qt::AlignCenter, label.text);
            }
        }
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
    labelInkRoom = metrics.horizontalAdvance(QLatin1Char('0'));
    const int left = metrics.horizontalAdvance(QStringLiteral("-0000.000")) + 8;
    const int top = metrics.height() + 6;
    const int bottom = labelsShown ? metrics.height() + 8 : 6;
    area = QRect(left, top, std::max(width() - left - 12, 3),
                 std::max(height() - top - bottom, 2 * kValueRoom + 3));
    traceArea = area.adjusted(1, 1 + kValueRoom, -1, -1 - kValueRoom);
    // In the new font and width, nothing placed before holds.
    placedLabels.clear();
    placedLabels = placeTimeLabels();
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
    painter.fillRect(QRect(inside.left(), top, inside.width(), bottom - top + 1),
                     colours.limitBand);
    painter.setPen(QPen(colours.limit, 1, Qt::DashLine));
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
    drawTimeLabels(painter, labelStrip());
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
    // Copied onto exactly the columns drawn, the background needs no clip,
    // and the one left from the columns drawn before would cut it.
    painter.setClipping(false);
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
