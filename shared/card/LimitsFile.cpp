#include "card/LimitsFile.h"

#include "core/Utf8Text.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace brenlow {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string_view trimmed(std::string_view text) {
    const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

LimitsFile fileError(std::string message) {
    LimitsFile file;
    file.errors.push_back({0, printableText(message)});
    return file;
}

} // namespace

LimitsFile parseLimits(std::string_view text) {
    LimitsFile file;
    if (text.starts_with(kByteOrderMark)) {
        text.remove_prefix(kByteOrderMark.size());
    }
    int fileLine = 0;
    for (std::size_t start = 0; start < text.size();) {
        ++fileLine;
        const std::size_t newline = text.find('\n', start);
        std::string_view line =
            text.substr(start, newline == std::string_view::npos ? newline : newline - start);
        start = newline == std::string_view::npos ? text.size() : newline + 1;
        if (line.size() > kMaxLimitsLineBytes) {
            file.errors.push_back({fileLine, "the line is longer than " +
                                                 std::to_string(kMaxLimitsLineBytes) + " bytes"});
        } else if (line.find('\0') != std::string_view::npos) {
            // A message ends at its first NUL, so none can quote the line.
            file.errors.push_back({fileLine, "the line holds a NUL byte: this is no text file"});
        } else {
            if (line.ends_with('\r')) {
                line.remove_suffix(1);
            }
            const std::string_view rule = trimmed(line.substr(0, line.find('#')));
            if (rule.empty()) {
                continue;
            }
            try {
                file.limits.push_back({fileLine, parseLimitRule(rule)});
            } catch (const std::invalid_argument& error) {
                file.errors.push_back({fileLine, printableText(error.what())});
            }
        }
        if (file.errors.size() == kMaxLimitsErrors && start < text.size()) {
            file.errors.push_back(
                {fileLine, "too many errors; the file was read no further than this line"});
            break;
        }
    }
    if (file.errors.empty() && file.limits.empty()) {
        file.errors.push_back({0, "holds no rule (LINE:QUANTITY=VALUE\u00b1TOLERANCE)"});
    }
    if (!file.errors.empty()) {
        file.limits.clear();
    }
    return file;
}

LimitsFile readLimitsFile(const std::string& path) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        return fileError(std::string("cannot be opened: ") + std::strerror(errno));
    }
    LimitsFile file = readLimitsFile(descriptor);
    ::close(descriptor);
    return file;
}

LimitsFile readLimitsFile(int descriptor) {
    // One byte past the bound tells a file of the bound from a larger one.
    std::string text(kMaxLimitsFileBytes + 1, '\0');
    std::size_t read = 0;
    while (read < text.size()) {
        const ssize_t got = ::read(descriptor, text.data() + read, text.size() - read);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return fileError(std::string("cannot be read: ") + std::strerror(errno));
        }
        if (got == 0) {
            break;
        }
        read += static_cast<std::size_t>(got);
    }
    if (read > kMaxLimitsFileBytes) {
        return fileError("is larger than " + std::to_string(kMaxLimitsFileBytes) + " bytes");
    }
    text.resize(read);
    return parseLimits(text);
}

std::string limitsFilePlace(std::string_view fileName, int fileLine) {
    std::string place = printableText(fileName);
    if (fileLine > 0) {
        place += ":" + std::to_string(fileLine);
    }
    return place;
}

std::string limitsErrorText(std::string_view fileName, const LimitsFileError& error) {
    return limitsFilePlace(fileName, error.fileLine) + ": " + error.message;
}

} // namespace brenlow
