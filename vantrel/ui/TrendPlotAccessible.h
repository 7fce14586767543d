// A trend plot as assistive technology sees it: a chart named by its line
// and span, whose text, value and description are its readings
// (TrendPlot::readingText), read afresh whenever asked. The plot tells of a
// new description only as it takes the focus, so that a screen reader speaks
// the readings with its name then rather than at every tick.
#pragma once

#include "widgets/ReadOnlyAccessibleText.h"

#include <QAccessibleWidget>

namespace vantrel {

class TrendPlot;

class TrendPlotAccessible : public QAccessibleWidget, public brenlow::ReadOnlyAccessibleText {
public:
    explicit TrendPlotAccessible(TrendPlot* plot);

    QString text(QAccessible::Text which) const override;
    QString text(int startOffset, int endOffset) const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

protected:
    QString readOnlyText() const override;
};

// The accessible factory for trend plots (see QAccessible::installFactory).
QAccessibleInterface* trendPlotAccessible(const QString& className, QObject* object);

} // namespace vantrel
