// What a call writes on stderr, for the tests of the driver's one-line
// messages.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <string>

template <class Fn> std::string CaptureStderr(Fn fn) {
    std::fflush(stderr);
    FILE* capture = std::tmpfile();
    if (capture == nullptr) {
        return "(no temporary file for stderr)";
    }
    const int saved = dup(STDERR_FILENO);
    dup2(fileno(capture), STDERR_FILENO);
    fn();
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);

    std::string text;
    std::rewind(capture);
    char chunk[256];
    std::size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, capture)) > 0) {
        text.append(chunk, n);
    }
    std::fclose(capture);
    return text;
}
