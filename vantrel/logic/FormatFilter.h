// A file dialog's filter for sample formats of records/SampleFormats.h.
#pragma once

#include "records/SampleFormats.h"

#include <span>
#include <string>

namespace vantrel {

// "CSV (*.csv);;JSON Lines (*.jsonl)": each format's description and the
// first of its endings (each must have one), in the given order, as
// QFileDialog takes them.
std::string formatFilter(std::span<const brenlow::OutputFormat> formats);

} // namespace vantrel
