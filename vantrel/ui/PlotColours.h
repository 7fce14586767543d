// The colours of a trend plot and of the limits window's verdicts, taken from
// the palette: the traces, marks and grid keep a contrast of at least 3:1
// against the plot's Base colour and its texts 4.5:1 against the Window colour
// (vantrel/logic/Contrast.h). Each trace keeps its own hue where the scheme
// allows it (blue for frequency, green for duty cycle, brown for a card
// change, teal for a limit) and is moved towards the palette's Text colour
// only as far as its contrast needs, so the light scheme shows them as they
// are, a dark one lighter.
#pragma once

#include <QColor>
#include <QPalette>

namespace vantrel {

struct PlotColours {
    QColor frequency;
    QColor dutyCycle;
    // The dashed line where another card's history starts.
    QColor newCard;
    // The tint over a "- -" reading: a band behind the gap in the trace,
    // which itself shows the gap.
    QColor dropout;
    // The value and time grids' lines.
    QColor grid;
    // A limit band's dashed edges, and its fill: the same colour, faint.
    QColor limit;
    QColor limitBand;
    // The heading and the axes' labels, on the Window colour.
    QColor text;
};

PlotColours plotColours(const QPalette& palette);

// A verdict is told by its word; the cell's tint only helps the eye: the
// table's Base a quarter of the way to green or red, its text the palette's
// Text moved as far as 4.5:1 on the tint needs.
struct VerdictColours {
    QColor pass;
    QColor fail;
    QColor passText;
    QColor failText;
};

VerdictColours verdictColours(const QPalette& palette);

} // namespace vantrel
