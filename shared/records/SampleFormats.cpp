/*
 * Finds the format whose ending a file name has, and makes a format's writer, both through the
 * kSampleFormats table that sampleFormat() indexes by enumerator.
 */
#include "records/SampleFormats.h"

namespace brenlow {

namespace {

constexpr bool listedInOrder() {
    for (std::size_t k = 0; k < kSampleFormats.size(); ++k) {
        if (static_cast<std::size_t>(kSampleFormats[k].format) != k) {
            return false;
        }
    }
    return true;
}
static_assert(listedInOrder(), "sampleFormat() finds a format at its enumerator's index");

// Folds only A to Z, and only in `text`, so `ending` must be given in lower case: "run.CSV"
// matches ".csv", but nothing matches ".CSV".
bool endsWithNoCase(std::string_view text, std::string_view ending) {
    if (text.size() < ending.size()) {
        return false;
    }
    const std::string_view tail = text.substr(text.size() - ending.size());
    for (std::size_t k = 0; k < ending.size(); ++k) {
        const auto lower =
            static_cast<char>(tail[k] >= 'A' && tail[k] <= 'Z' ? tail[k] - 'A' + 'a' : tail[k]);
        if (lower != ending[k]) {
            return false;
        }
    }
    return true;
}

} // namespace

std::optional<OutputFormat> formatOfFileName(std::string_view fileName,
                                             std::span<const OutputFormat> offered) {
    // The order of `offered` decides if more than one format would match; Table has no endings, so
    // it is never the answer.
    for (const OutputFormat format : offered) {
        for (const std::string_view ending : sampleFormat(format).endings) {
            if (endsWithNoCase(fileName, ending)) {
                return format;
            }
        }
    }
    return std::nullopt;
}

std::unique_ptr<SampleWriter> makeSampleWriter(OutputFormat format, std::ostream& out) {
    return sampleFormat(format).makeWriter(out);
}

} // namespace brenlow
