/*
 * Builds the filter text of a file dialog from sample formats, finds the format again from the
 * entry chosen, and completes a file name with the format's ending. filterEntry makes the text for
 * both directions, so an entry built by formatFilter is matched by formatOfFilter character for
 * character.
 */
#include "vantrel/logic/FormatFilter.h"

namespace vantrel {

namespace {

std::string filterEntry(brenlow::OutputFormat format) {
    const brenlow::SampleFormat& entry = brenlow::sampleFormat(format);
    return std::string(entry.description) + " (*" + std::string(entry.endings.front()) + ")";
}

} // namespace

std::string formatFilter(std::span<const brenlow::OutputFormat> formats) {
    std::string filter;
    for (const brenlow::OutputFormat format : formats) {
        if (!filter.empty()) {
            filter.append(";;");
        }
        filter.append(filterEntry(format));
    }
    return filter;
}

std::optional<brenlow::OutputFormat>
formatOfFilter(std::string_view entry, std::span<const brenlow::OutputFormat> formats) {
    for (const brenlow::OutputFormat format : formats) {
        if (filterEntry(format) == entry) {
            return format;
        }
    }
    return std::nullopt;
}

std::string withFileEnding(std::string_view path, brenlow::OutputFormat format) {
    // Without a slash find_last_of gives npos, and adding 1 wraps to 0, so the whole path is the
    // name.
    const std::size_t nameStart = path.find_last_of('/') + 1;
    const std::string_view name = path.substr(nameStart);
    const std::size_t dot = name.find_last_of('.');
    // A leading dot names a hidden file, not an ending.
    if (name.empty() || (dot != std::string_view::npos && dot > 0 && dot + 1 < name.size())) {
        return std::string(path);
    }
    std::string_view ending = brenlow::sampleFormat(format).endings.front();
    if (name.back() == '.') {
        // The name's own final dot serves, so "lines." takes "csv" and not ".csv".
        ending.remove_prefix(1);
    }
    return std::string(path) + std::string(ending);
}

} // namespace vantrel
