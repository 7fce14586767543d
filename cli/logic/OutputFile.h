// brenlow's standard output when it is a regular file: whole rows only. What
// each flush sends (a sample's row, a block of statistics, a command's
// output) reaches the file whole or, cut back, not at all, so that a full
// disk or a file size limit leaves the file ending on its last whole row.
#pragma once

#include "records/RowFile.h"

#include <memory>
#include <ostream>
#include <streambuf>
#include <string>

namespace brenlow::cli {

// Holds what is written until a flush, then appends it to the file as rows.
// Once an append has failed, nothing more is written.
class RowFileBuffer : public std::streambuf {
public:
    // The descriptor stays the caller's.
    explicit RowFileBuffer(int descriptor);
    RowFileBuffer(const RowFileBuffer&) = delete;
    RowFileBuffer& operator=(const RowFileBuffer&) = delete;
    // Writes what was not flushed yet.
    ~RowFileBuffer() override;

    // errno of the append that failed, or 0.
    int failure() const { return error; }
    // Whether the file was cut back to its last whole row when it failed.
    bool cutBack() const { return rows.cutsBack(); }

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* text, std::streamsize size) override;
    int sync() override;

private:
    RowFile rows;
    std::string pending;
    int error = 0;
};

// Standard output as brenlow writes it: through a RowFileBuffer when it is a
// regular file, std::cout otherwise.
class StandardOutput {
public:
    StandardOutput();
    std::ostream& stream();

private:
    std::unique_ptr<RowFileBuffer> file;
    std::ostream fileStream{nullptr};
};

// "the output could not be written", and for a RowFileBuffer that failed
// why, and that the file ends on its last whole row when it was cut back:
// "the output could not be written (No space left on device); the file ends
// on its last whole row".
std::string outputFailure(const std::ostream& out);

} // namespace brenlow::cli
