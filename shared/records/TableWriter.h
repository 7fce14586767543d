// Samples as an aligned table for a person at a terminal: a header, a row a
// sample, and the statistics as a second table after a blank line.
#pragma once

#include "records/SampleWriter.h"

#include <memory>
#include <ostream>

namespace brenlow {

std::unique_ptr<SampleWriter> makeTableWriter(std::ostream& out);

} // namespace brenlow
