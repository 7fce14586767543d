// What the driver writes on stderr, for the tests of its one-line messages.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <string>

// Sends stderr to a temporary file while it lives; Text() is all written so
// far.
class StderrRecorder {
public:
    StderrRecorder()
        : capture(std::tmpfile()) {
        std::fflush(stderr);
        if (capture != nullptr) {
            savedStderr = dup(STDERR_FILENO);
            dup2(fileno(capture), STDERR_FILENO);
        }
    }
    StderrRecorder(const StderrRecorder&) = delete;
    StderrRecorder& operator=(const StderrRecorder&) = delete;
    ~StderrRecorder() {
        std::fflush(stderr);
        if (capture != nullptr) {
            dup2(savedStderr, STDERR_FILENO);
            close(savedStderr);
            std::fclose(capture);
        }
    }

    std::string Text() const {
        if (capture == nullptr) {
            return "(no temporary file for stderr)";
        }
        std::fflush(stderr);
        std::string text;
        char chunk[256];
        ssize_t n = 0;
        for (off_t at = 0; (n = pread(fileno(capture), chunk, sizeof chunk, at)) > 0; at += n) {
            text.append(chunk, static_cast<std::size_t>(n));
        }
        return text;
    }

private:
    FILE* capture;
    int savedStderr = -1;
};

template <class Fn> std::string CaptureStderr(Fn fn) {
    const StderrRecorder recorder;
    fn();
    return recorder.Text();
}
