// What a fuzz target asserts of the code it feeds.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace brenlow::fuzz {

// Stops the run when a promise does not hold, naming it: libFuzzer keeps the
// input as a crash, and the corpus replay fails on it.
inline void check(bool holds, std::string_view promise) {
    if (!holds) {
        std::fprintf(stderr, "broken: %.*s\n", static_cast<int>(promise.size()), promise.data());
        std::abort();
    }
}

// Whether an exception's message begins with text. A message ends at the
// text's first NUL byte, which no command-line argument holds.
inline bool messageStartsWith(std::string_view message, std::string_view text) {
    return message.starts_with(text.substr(0, text.find('\0')));
}

} // namespace brenlow::fuzz
