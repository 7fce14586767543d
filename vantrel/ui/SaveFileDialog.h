// The save dialog of a recording or a trend export: the formats offered as
// formatFilter lists them, and a typed file name without an ending given the
// chosen format's (the dialog adds it before it asks about overwriting).
#pragma once

#include "records/SampleFormats.h"

#include <QString>

#include <span>

class QWidget;

namespace vantrel {

// The file chosen in a modal save dialog titled `caption` that offers
// `formats`, the first chosen at the start; empty when cancelled.
QString askSaveFileName(QWidget* parent, const QString& caption,
                        std::span<const brenlow::OutputFormat> formats);

} // namespace vantrel
