// Samples as JSON Lines: an object a sample with "type": "sample", then an
// object a line with "type": "stats"; no header.
#pragma once

#include "records/SampleWriter.h"

#include <memory>
#include <ostream>

namespace brenlow {

std::unique_ptr<SampleWriter> makeJsonLinesWriter(std::ostream& out);

} // namespace brenlow
