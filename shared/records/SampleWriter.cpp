/*
 * Hands the whole text to the stream in one unformatted write, then flushes.
 */
#include "records/SampleWriter.h"

namespace brenlow {

void SampleWriter::send(const std::string& text) {
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.flush();
}

} // namespace brenlow
