// The face of the texts that are read in columns: the line readings and the
// access log.
#pragma once

#include <QFont>

namespace vantrel {

// font with the desktop's monospace face, its size kept. The face is asked
// for by the name fontconfig gives it, so it is found directly, without a
// search through the fallbacks of a face that is not installed. Where that
// face is not fixed-pitch (fontconfig's "monospace" can be one whose letters
// differ in width), DejaVu Sans Mono, which the project installs, takes its
// place.
QFont monospaceFont(QFont font);

} // namespace vantrel
