/*
 * Presents a trend plot to assistive technology as a chart with read-only text, asking the plot
 * for its readings at each call and keeping no copy; names and other texts come from
 * QAccessibleWidget.
 */
#include "vantrel/ui/TrendPlotAccessible.h"

#include "vantrel/ui/TrendPlot.h"

namespace vantrel {

TrendPlotAccessible::TrendPlotAccessible(TrendPlot* plot)
    : QAccessibleWidget(plot, QAccessible::Chart) {}

QString TrendPlotAccessible::text(QAccessible::Text which) const {
    if (which == QAccessible::Value || which == QAccessible::Description) {
        return readOnlyText();
    }
    return QAccessibleWidget::text(which);
}

QString TrendPlotAccessible::text(int startOffset, int endOffset) const {
    return ReadOnlyAccessibleText::text(startOffset, endOffset);
}

void* TrendPlotAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TextInterface) {
        // The text interface is a second base at its own address, so the pointer is converted
        // before it becomes void*.
        return static_cast<QAccessibleTextInterface*>(this);
    }
    return QAccessibleWidget::interface_cast(type);
}

QString TrendPlotAccessible::readOnlyText() const {
    return static_cast<const TrendPlot*>(widget())->readingText();
}

QAccessibleInterface* trendPlotAccessible(const QString& className, QObject* object) {
    auto* plot = qobject_cast<TrendPlot*>(object);
    // qobject_cast also accepts subclasses; comparing the name limits the answer to the plot's own
    // class.
    if (plot == nullptr || className != QLatin1String(TrendPlot::staticMetaObject.className())) {
        return nullptr;
    }
    return new TrendPlotAccessible(plot);
}

} // namespace vantrel
