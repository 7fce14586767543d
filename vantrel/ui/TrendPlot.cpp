#include "TrendPlot.h"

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

void TrendPlot::setTrace(TrendTrace newTrace, std::string_view decimalSep) {
    double scale = 1.0;
    QString newHeading = heading;
    if (quantity == TrendQuantity::Frequency && newTrace.highest) {
        const FrequencyUnit unit = frequencyUnit(*newTrace.highest);
        scale = unit.hertz;
        newHeading =
            QStringLiteral("Frequency (%1)")
                .arg(QLatin1String(unit.name.data(), static_cast<qsizetype>(unit.name.size())));
    }
    AxisScale newAxis = valueAxis;
    if (newTrace.lowest && newTrace.highest) {
        const int steps = std::max(area.height() / kMinimumTickSpacing, 1);
        newAxis = axisScale(*newTrace.lowest / scale, *newTrace.highest / scale, steps, decimalSep);
    }
    const bool newBackground = newAxis != valueAxis || scale != unitSize || newHeading != heading ||
                               decimalSep != separator;
    const bool moved =
        newTrace.start != shownTrace.start || newTrace.columns.size() != shownTrace.columns.size();
    TrendTrace before = std::move(shownTrace);
    shownTrace = std::move(newTrace);
    if (newBackground) {
        valueAxis = std::move(newAxis);
        unitSize = scale;
        heading = newHeading;
        separator.assign(decimalSep);
        paintBackground();
    }
    if (newBackground || moved) {
        update(newBackground ? rect() : area);
        return;
    }
    repaintChangedColumns(before);
}

void TrendPlot::repaintChangedColumns(const TrendTrace& before) {
    const auto& now = shownTrace.columns;
    const auto differs = [&](std::size_t c) { return !(now[c] == before.columns[c]); };
    std::size_t first = 0;
    while (first < now.size() && !differs(first)) {
        ++first;
    }
    if (first == now.size()) {
        return;
    }
    std::size_t last = now.size() - 1;
    while (last > first && !differs(last)) {
        --last;
    }
    // A changed column also moves the lines joining it to the readings on
    // either side, which may lie columns away.
    std::size_t from = first;
    while (from > 0 && !now[from - 1].hasValue && !before.columns[from - 1].hasValue) {
        --from;
    }
    from = from > 0 ? from - 1 : 0;
    std::size_t to = std::min(last + 1, now.size() - 1);
    while (to + 1 < now.size() && !now[to].hasValue && !before.columns[to].hasValue) {
        ++to;
    }
    update(QRect(area.left() + static_cast<int>(from), area.top(), static_cast<int>(to - from) + 1,
                 area.height()));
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
    const double share = range > 0.0 ? (value / unitSize - valueAxis.low) / range : 0.5;
    return area.bottom() - static_cast<int>(std::lround(share * (area.height() - 1)));
}

void TrendPlot::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRect dirty = event->rect();
    painter.drawPixmap(dirty, background,
                       QRectF(QPointF(dirty.topLeft()) * background.devicePixelRatio(),
                              QSizeF(dirty.size()) * background.devicePixelRatio()));
    const auto& columns = shownTrace.columns;
    if (columns.empty()) {
        return;
    }
    painter.setClipRect(area.intersected(dirty));
    const int firstX = std::max(dirty.left(), area.left()) - area.left();
    const int lastX = std::min(dirty.right(), area.right()) - area.left();
    const auto count = static_cast<int>(columns.size());

    std::vector<QLine> markers;
    std::vector<QLine> dropouts;
    std::vector<QLine> trace;
    int previous = -1;
    for (int c = 0; c < count; ++c) {
        const TrendColumn& column = columns[static_cast<std::size_t>(c)];
        const int x = area.left() + c;
        const bool inside = c >= firstX && c <= lastX;
        if (inside && column.newCard) {
            markers.emplace_back(x, area.top(), x, area.bottom());
        }
        if (inside && column.dropout) {
            dropouts.emplace_back(x, area.top(), x, area.bottom());
        }
        if (!column.hasValue) {
            continue;
        }
        if (column.joined && previous >= 0 && c >= firstX && previous <= lastX) {
            const TrendColumn& before = columns[static_cast<std::size_t>(previous)];
            trace.emplace_back(area.left() + previous, yOf(before.last), x, yOf(column.first));
        }
        if (inside) {
            trace.emplace_back(x, yOf(column.low), x, yOf(column.high));
        }
        previous = c;
        if (c > lastX) {
            break;
        }
    }
    painter.setPen(QPen(kDropoutColor, 1));
    painter.drawLines(dropouts.data(), static_cast<int>(dropouts.size()));
    painter.setPen(QPen(kNewCardColor, 1, Qt::DashLine));
    painter.drawLines(markers.data(), static_cast<int>(markers.size()));
    painter.setPen(
        QPen(quantity == TrendQuantity::Frequency ? kFrequencyColor : kDutyCycleColor, 1));
    painter.drawLines(trace.data(), static_cast<int>(trace.size()));
}

} // namespace vantrel
