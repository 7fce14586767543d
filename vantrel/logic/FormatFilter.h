// A file dialog's filter for sample formats of records/SampleFormats.h, and
// the file name a save dialog hands back made to carry its format's ending.
#pragma once

#include "records/SampleFormats.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vantrel {

// "CSV (*.csv);;JSON Lines (*.jsonl)": each format's description and the
// first of its endings (each must have one), in the given order, as
// QFileDialog takes them.
std::string formatFilter(std::span<const brenlow::OutputFormat> formats);

// The one of `formats` whose entry of formatFilter is `entry`; none for any
// other text.
std::optional<brenlow::OutputFormat> formatOfFilter(std::string_view entry,
                                                    std::span<const brenlow::OutputFormat> formats);

// `path` with the first ending of `format` added when its file name has no
// ending of its own ("lines" gives "lines.csv", "lines." too); a name with
// one ("lines.csv", "lines.txt", but not ".hidden") is kept as it is.
std::string withFileEnding(std::string_view path, brenlow::OutputFormat format);

} // namespace vantrel
