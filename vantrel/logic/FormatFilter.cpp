#include "vantrel/logic/FormatFilter.h"

namespace vantrel {

std::string formatFilter(std::span<const brenlow::OutputFormat> formats) {
    std::string filter;
    for (const brenlow::OutputFormat format : formats) {
        const brenlow::SampleFormat& entry = brenlow::sampleFormat(format);
        if (!filter.empty()) {
            filter.append(";;");
        }
        filter.append(entry.description).append(" (*").append(entry.endings.front()).append(")");
    }
    return filter;
}

} // namespace vantrel
