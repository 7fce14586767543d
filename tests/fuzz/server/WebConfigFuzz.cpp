// Web configuration files from any bytes, as libyaml reads them: a file is
// accepted or refused, never throws; a refusal names a line of the file, as
// libyaml counts them, in printable text; an accepted file's users have
// names that basic authentication can send and bcrypt hashes as the format
// gives them, and its TLS has both files, paths that the system can open
// as named, and known versions, the lower first.
#include "server/WebConfig.h"

#include "fuzz/FuzzCheck.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace {

using brenlow::fuzz::check;

// A text as libyaml's reader takes it, in UTF-16 after its byte order mark
// and in UTF-8 otherwise: where its line breaks are (CR LF, CR, LF, NEL, LS
// and PS), and where the first character it refuses begins, if any.
struct Reading {
    std::vector<std::size_t> breaks;
    std::optional<std::size_t> refused;

    // 1 for the first line.
    std::size_t lineAt(std::size_t offset) const {
        return 1 + static_cast<std::size_t>(std::lower_bound(breaks.begin(), breaks.end(), offset) -
                                            breaks.begin());
    }
};

// The characters YAML allows in a file.
bool allowed(char32_t c) {
    return c == 0x09 || c == 0x0A || c == 0x0D || (c >= 0x20 && c <= 0x7E) || c == 0x85 ||
           (c >= 0xA0 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// One UTF-8 character at the start of bytes and its length, or nothing
// when it is no whole, shortest, valid one.
std::optional<std::pair<char32_t, std::size_t>> utf8Character(std::string_view bytes) {
    const char32_t lead = static_cast<unsigned char>(bytes[0]);
    const std::size_t width = lead < 0x80             ? 1
                              : (lead & 0xE0) == 0xC0 ? 2
                              : (lead & 0xF0) == 0xE0 ? 3
                              : (lead & 0xF8) == 0xF0 ? 4
                                                      : 0;
    if (width == 0 || bytes.size() < width) {
        return std::nullopt;
    }
    char32_t c = width == 1 ? lead : lead & (0xFFu >> (width + 1));
    for (std::size_t k = 1; k < width; ++k) {
        const char32_t next = static_cast<unsigned char>(bytes[k]);
        if ((next & 0xC0) != 0x80) {
            return std::nullopt;
        }
        c = c << 6 | (next & 0x3F);
    }
    constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kLeast[width] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
        return std::nullopt;
    }
    return std::pair{c, width};
}

Reading readingOf(std::string_view text) {
    Reading reading;
    const bool utf16 = text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF");
    const bool littleEndian = text.starts_with("\xFF\xFE");
    const auto unit = [&](std::size_t at) -> char32_t {
        const char32_t first = static_cast<unsigned char>(text[at]);
        const char32_t second = static_cast<unsigned char>(text[at + 1]);
        return littleEndian ? first | second << 8 : first << 8 | second;
    };
    const auto refuse = [&](std::size_t at) {
        if (!reading.refused) {
            reading.refused = at;
        }
    };
    char32_t previous = 0;
    std::size_t at = utf16 ? 2 : text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    while (at < text.size()) {
        const std::size_t start = at;
        char32_t c = 0;
        if (utf16) {
            if (at + 2 > text.size()) {
                refuse(at);
                break;
            }
            c = unit(at);
            at += 2;
            if (c >= 0xD800 && c <= 0xDBFF && at + 2 <= text.size() && unit(at) >= 0xDC00 &&
                unit(at) <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (unit(at) - 0xDC00);
                at += 2;
            } else if (c >= 0xD800 && c <= 0xDFFF) {
                refuse(start);
                continue;
            }
        } else if (const auto character = utf8Character(text.substr(at))) {
            c = character->first;
            at += character->second;
        } else {
            // Counted on from the next byte, as a reader that goes on would.
            refuse(at);
            at += 1;
            continue;
        }
        if (!allowed(c)) {
            refuse(start);
        }
        const bool secondOfCrLf = c == U'\n' && previous == U'\r';
        if (!secondOfCrLf &&
            (c == U'\r' || c == U'\n' || c == 0x85 || c == 0x2028 || c == 0x2029)) {
            reading.breaks.push_back(start);
        }
        previous = c;
    }
    return reading;
}

// What libyaml's reader says of a character it refuses.
bool readerProblem(std::string_view why) {
    for (const std::string_view problem :
         {"invalid leading UTF-8 octet", "incomplete UTF-8 octet sequence",
          "invalid trailing UTF-8 octet", "invalid length of a UTF-8 sequence",
          "invalid Unicode character", "incomplete UTF-16 character",
          "unexpected low surrogate area", "incomplete UTF-16 surrogate pair",
          "expected low surrogate area", "control characters are not allowed"}) {
        if (why == problem) {
            return true;
        }
    }
    return false;
}

bool printable(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

// "$2y$10$" and 53 characters of bcrypt's base 64, as the file's format
// says.
bool bcryptHash(std::string_view hash) {
    constexpr std::string_view kAlphabet =
        "./ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    if (hash.size() != 60 ||
        !(hash.starts_with("$2a$") || hash.starts_with("$2b$") || hash.starts_with("$2y$")) ||
        hash[6] != '$') {
        return false;
    }
    int cost = 0;
    const auto [end, error] = std::from_chars(hash.data() + 4, hash.data() + 6, cost);
    return error == std::errc{} && end == hash.data() + 6 && cost >= 4 && cost <= 31 &&
           hash.find_first_not_of(kAlphabet, 7) == std::string_view::npos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto parsed = brenlow::server::parseWebConfig(text);
    const Reading reading = readingOf(text);

    if (const auto* problem = std::get_if<std::string>(&parsed)) {
        check(printable(*problem), "a refusal is printable text");
        check(problem->starts_with("line "), "a refusal names a line");
        std::size_t line = 0;
        const char* begin = problem->data() + 5;
        const char* end = problem->data() + problem->size();
        const auto [after, error] = std::from_chars(begin, end, line);
        check(error == std::errc{} && std::string_view(after, end).starts_with(": ") &&
                  end - after > 2,
              "a refusal is \"line N: \" and why");
        check(line >= 1 && line <= reading.breaks.size() + 1,
              "a refusal's line is one of the file's");
        if (readerProblem(std::string_view(after + 2, end))) {
            check(reading.refused && line == reading.lineAt(*reading.refused),
                  "a character that cannot be read is refused on its line");
        }
        return 0;
    }

    check(!reading.refused, "an accepted file is all characters YAML allows");
    const auto& config = std::get<brenlow::server::WebConfigFile>(parsed);
    for (const auto& [user, hash] : config.users) {
        check(!user.empty() && user.find(':') == std::string::npos,
              "a user's name is not empty and holds no colon");
        check(
            std::none_of(user.begin(), user.end(),
                         [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }),
            "a user's name holds no control character");
        check(bcryptHash(hash), "a user's hash is bcrypt's");
    }
    if (config.tls) {
        const auto& tls = *config.tls;
        check(!tls.certFile.empty() && !tls.keyFile.empty(), "TLS has a certificate and a key");
        check(tls.certFile.find('\0') == std::string::npos &&
                  tls.keyFile.find('\0') == std::string::npos,
              "the certificate's and key's paths hold no NUL byte");
        check(tls.minVersion >= 0x0301 && tls.maxVersion <= 0x0304 &&
                  tls.minVersion <= tls.maxVersion,
              "TLS versions are TLS 1.0 to 1.3, the lowest first");
    }
    return 0;
}
