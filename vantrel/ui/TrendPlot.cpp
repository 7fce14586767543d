#include "vantrel/ui/TrendPlot.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace vantrel {

namespace {

constexpr int kMinimumTickSpacing = 28;
const QColor kFrequencyColor(0, 84, 166);
const QColor kDutyCycleColor(0, 122, 61);
const QColor kDropoutColor(220, 60, 60, 110);
const QColor kNewCardColor(150, 80, 0);
const QColor kGridColor(0, 0, 0, 40);

} // namespace

TrendPlot::TrendPlot(TrendQuantity plotted, QWidget* parent)
    : QWidget(parent)
    , quantity(plotted)
    , valueAxis(axisScale(0.0, 1.0, 4, "."))
    , separator(".")
    , heading(plotted == TrendQuantity::Frequency ? QStringLiteral("Frequency (Hz)")
                                                  : QStringLiteral("Duty Cycle (%)")) {
    // Everything is painted, the background from a pixmap: nothing to erase.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layOut();
}

int TrendPlot::columnCount() const {
    return std::max(area.width(), 1);
}

QSize TrendPlot::sizeHint() const {
    return {560, 200};
}

QSize TrendPlot::minimumSizeHint() const {
    return {240, 120};
}

void TrendPlot::setTimeLabels(const QStringList& labels) {
    if (labels == timeLabels) {
        return;
    }
    timeLabels = labels;
    layOut();
    update();
}

void TrendPlot::showTrend(const TrendHistory& history, int line, std::chrono::milliseconds span,
                          std::chrono::milliseconds offset, std::string_view decimalSep) {
    const TrendTrace::Change change =
        shownTrace.update(history, line, quantity, TrendGrid{span, columnCount(), offset});
    if (fitAxis(decimalSep)) {
        paintBackground();
        update();
    } else if (change.all) {
        update(area);
    } else if (change.first <= change.last) {
        repaintColumns(change.first, change.last);
    }
}

bool TrendPlot::fitAxis(std::string_view decimalSep) {
    const std::optional<double> lowest = shownTrace.lowest();
    const std::optional<double> highest = shownTrace.highest();
    const int steps = std::max(area.height() / kMinimumTickSpacing, 1);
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
        const FrequencyUnit unit = frequencyUnit(*highest);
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

void TrendPlot::repaintColumns(int first, int last) {
    // A new reading is joined to the reading before it, which may lie
    // columns to the left: the line between them is repainted too.
    const auto& columns = shownTrace.columns();
    int from = first;
    while (from > 0 && !columns[static_cast<std::size_t>(from - 1)].hasValue) {
        --from;
    }
    from = std::max(from - 1, 0);
    update(QRect(area.left() + from, area.top(), last - from + 1, area.height()));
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
    area = QRect(left, top, std::max(width() - left - 12, 1), std::max(height() - top - bottom, 1));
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
    const auto labels = static_cast<int>(timeLabels.size());
    for (int k = 0; k < labels; ++k) {
        const int x =
            labels > 1 ? area.left() + (area.width() - 1) * k / (labels - 1) : area.left();
        painter.setPen(kGridColor);
        painter.drawLine(x, area.top(), x, area.bottom());
        const int textWidth = metrics.horizontalAdvance(timeLabels[k]);
        const int textLeft = std::clamp(x - textWidth / 2, 0, width() - textWidth);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(QRect(textLeft, area.bottom() + 4, textWidth, metrics.height()),
                         Qt::AlignCenter, timeLabels[k]);
    }
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(area.adjusted(0, 0, -1, -1));
}

int TrendPlot::yOf(double value) const {
    const double range = valueAxis.high - valueAxis.low;
    const double share =
        range > 0.0 ? std::clamp((value / unitSize - valueAxis.low) / range, 0.0, 1.0) : 0.5;
    // Rounded to the nearest row; the share is never negative.
    return area.bottom() - static_cast<int>(share * (area.height() - 1) + 0.5);
}

void TrendPlot::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRect dirty = event->rect();
    painter.drawPixmap(dirty, background,
                       QRectF(QPointF(dirty.topLeft()) * background.devicePixelRatio(),
                              QSizeF(dirty.size()) * background.devicePixelRatio()));
    const auto& columns = shownTrace.columns();
    if (columns.empty()) {
        return;
    }
    painter.setClipRect(area.intersected(dirty));
    const int firstX = std::max(dirty.left(), area.left()) - area.left();
    const int lastX = std::min(dirty.right(), area.right()) - area.left();
    const auto count = static_cast<int>(columns.size());

    // Most columns are one vertical run, from the lowest to the highest
    // reading, stretched to the last reading of the column before when the
    // two are joined: filled as a one-pixel-wide rectangle, which costs far
    // less than stroking a line. Only a join over empty columns (a short
    // span, a second between readings) is a sloped line.
    const QColor traceColor =
        quantity == TrendQuantity::Frequency ? kFrequencyColor : kDutyCycleColor;
    std::vector<QLine> markers;
    std::vector<QLine> slopes;
    // The reading left of the dirty columns that the first of them may join.
    int previous = firstX - 1;
    while (previous >= 0 && !columns[static_cast<std::size_t>(previous)].hasValue) {
        --previous;
    }
    for (int c = firstX; c < count; ++c) {
        const TrendColumn& column = columns[static_cast<std::size_t>(c)];
        const int x = area.left() + c;
        const bool inside = c <= lastX;
        if (inside && column.newCard) {
            markers.emplace_back(x, area.top(), x, area.bottom());
        }
        if (inside && column.dropout) {
            painter.fillRect(QRect(x, area.top(), 1, area.height()), kDropoutColor);
        }
        if (!column.hasValue) {
            continue;
        }
        const bool joinsPrevious = column.joined && previous >= 0;
        if (joinsPrevious && previous != c - 1) {
            slopes.emplace_back(area.left() + previous,
                                yOf(columns[static_cast<std::size_t>(previous)].last), x,
                                yOf(column.first));
        }
        if (!inside) {
            break;
        }
        int top = yOf(column.high);
        int bottom = yOf(column.low);
        if (joinsPrevious && previous == c - 1) {
            const int joinFrom = yOf(columns[static_cast<std::size_t>(previous)].last);
            top = std::min(top, joinFrom);
            bottom = std::max(bottom, joinFrom);
        }
        painter.fillRect(QRect(x, top, 1, bottom - top + 1), traceColor);
        previous = c;
    }
    painter.setPen(QPen(kNewCardColor, 1, Qt::DashLine));
    painter.drawLines(markers.data(), static_cast<int>(markers.size()));
    painter.setPen(QPen(traceColor, 1));
    painter.drawLines(slopes.data(), static_cast<int>(slopes.size()));
}

} // namespace vantrel
