#include "records/RowFile.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brenlow {

RowFile::RowFile(int fileDescriptor)
    : descriptor(fileDescriptor) {
    struct stat status {};
    regular = ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
    if (!regular) {
        return;
    }
    const int flags = ::fcntl(descriptor, F_GETFL);
    appending = flags >= 0 && (flags & O_APPEND) != 0;
    // An appending descriptor writes at the end, wherever its offset stands.
    const off_t offset = appending ? status.st_size : ::lseek(descriptor, 0, SEEK_CUR);
    start = offset < 0 ? 0 : offset;
}

int RowFile::append(std::string_view rows) {
    std::size_t put = 0;
    int error = 0;
    // One write in the common case; a short one is followed up, so that the
    // next tells why (a full disk, a file size limit).
    while (put < rows.size()) {
        const ssize_t result = ::write(descriptor, rows.data() + put, rows.size() - put);
        if (result < 0) {
            if (errno == EINTR) {
                continue;
            }
            error = errno;
            break;
        }
        put += static_cast<std::size_t>(result);
    }
    if (error == 0) {
        done += static_cast<int64_t>(put);
        return 0;
    }
    if (regular && put > 0) {
        // Nothing more can be done when even this fails: the file is broken.
        const off_t whole = start + static_cast<off_t>(done);
        [[maybe_unused]] const int cut = ::ftruncate(descriptor, whole);
        // A later append goes on at the cut, not past it.
        if (!appending) {
            ::lseek(descriptor, whole, SEEK_SET);
        }
    }
    return error;
}

} // namespace brenlow
