/*
 * Gathers stream output in a string and appends it to the file in one piece at each flush. The
 * buffer sets up no put area, so characters arrive through overflow and blocks through xsputn, and
 * both add to pending until sync. The first append error is kept, and later writes are refused.
 */
#include "cli/logic/OutputFile.h"

#include <iostream>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace brenlow::cli {

RowFileBuffer::RowFileBuffer(int descriptor)
    : rows(descriptor) {}

RowFileBuffer::~RowFileBuffer() {
    sync();
}

RowFileBuffer::int_type RowFileBuffer::overflow(int_type c) {
    if (error != 0) {
        return traits_type::eof();
    }
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        pending.push_back(traits_type::to_char_type(c));
    }
    // not_eof turns an eof argument, which carries no character to store, into another value,
    // since returning eof would signal failure.
    return traits_type::not_eof(c);
}

std::streamsize RowFileBuffer::xsputn(const char* text, std::streamsize size) {
    if (error != 0) {
        return 0;
    }
    pending.append(text, static_cast<std::size_t>(size));
    return size;
}

int RowFileBuffer::sync() {
    if (error == 0 && !pending.empty()) {
        error = rows.append(pending);
        // Pending is dropped after a failed append as well, so those rows are not tried again.
        pending.clear();
    }
    return error == 0 ? 0 : -1;
}

StandardOutput::StandardOutput() {
    struct stat status {};
    if (::fstat(STDOUT_FILENO, &status) == 0 && S_ISREG(status.st_mode)) {
        file = std::make_unique<RowFileBuffer>(STDOUT_FILENO);
        // Setting the buffer also clears the error state that a stream without a buffer starts in.
        fileStream.rdbuf(file.get());
    }
}

std::ostream& StandardOutput::stream() {
    return file ? fileStream : std::cout;
}

std::string outputFailure(const std::ostream& out) {
    std::string text = "the output could not be written";
    const auto* file = dynamic_cast<const RowFileBuffer*>(out.rdbuf());
    if (file == nullptr || file->failure() == 0) {
        return text;
    }
    text += " (" + std::generic_category().message(file->failure()) + ")";
    if (file->cutBack()) {
        text += "; the file ends on its last whole row";
    }
    return text;
}

} // namespace brenlow::cli
