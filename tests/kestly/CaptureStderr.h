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
        : fCapture(std::tmpfile()) {
        std::fflush(stderr);
        if (fCapture != nullptr) {
            fSaved = dup(STDERR_FILENO);
            dup2(fileno(fCapture), STDERR_FILENO);
        }
    }
    StderrRecorder(const StderrRecorder&) = delete;
    StderrRecorder& operator=(const StderrRecorder&) = delete;
    ~StderrRecorder() {
        std::fflush(stderr);
        if (fCapture != nullptr) {
            dup2(fSaved, STDERR_FILENO);
            close(fSaved);
            std::fclose(fCapture);
        }
    }

    std::string Text() const {
        if (fCapture == nullptr) {
            return "(no temporary file for stderr)";
        }
        std::fflush(stderr);
        std::string text;
        char chunk[256];
        ssize_t n = 0;
        for (off_t at = 0; (n = pread(fileno(fCapture), chunk, sizeof chunk, at)) > 0; at += n) {
            text.append(chunk, static_cast<std::size_t>(n));
        }
        return text;
    }

private:
    FILE* fCapture;
    int fSaved = -1;
};

template <class Fn> std::string CaptureStderr(Fn fn) {
    const StderrRecorder recorder;
    fn();
    return recorder.Text();
}
