// Rows appended to a file so that it always ends on a whole row: what a write
// that stops part-way (a full disk, a file size limit) put down of its rows is
// cut off again. Only a regular file can be cut; a pipe or a terminal keeps
// what reached it.
#pragma once

#include <cstdint>
#include <string_view>

#include <sys/types.h>

namespace brenlow {

class RowFile {
public:
    // Rows go to `descriptor`, which stays the caller's, from where it
    // stands: at its offset, or at the file's end when it was opened to
    // append.
    explicit RowFile(int descriptor);

    // Writes all of `rows`, which end on a whole row, and gives 0; or gives
    // errno of the write that failed, the file cut back to before them.
    int append(std::string_view rows);

    // Bytes appended so far, every row whole.
    int64_t written() const { return done; }
    // Whether a failed append is cut back: the file is a regular file.
    bool cutsBack() const { return regular; }

private:
    int descriptor;
    bool regular = false;
    bool appending = false;
    // Where the first row went.
    off_t start = 0;
    int64_t done = 0;
};

} // namespace brenlow
