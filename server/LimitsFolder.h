// The folder whose limits files MMEMory:LOAD:LIMit reads, named when the
// server starts (brenlow serve --limits-folder). A client names a file by
// its plain name, never a path, and the file is opened inside the folder
// the server opened at start, without following a symbolic link, so
// neither a name nor a link leads anywhere else.
#pragma once

#include "card/LimitsFile.h"
#include "server/ErrorQueue.h"

#include <memory>
#include <string>
#include <string_view>
#include <variant>

namespace brenlow::server {

class LimitsFolder {
public:
    // The folder at path, opened now and kept open: renaming or replacing
    // the path later changes nothing. The system's reason when it cannot be
    // opened as a folder.
    static std::variant<LimitsFolder, std::string> open(const std::string& path);

    // As given, for the log.
    const std::string& path() const { return folderPath; }

    // The file's rules, or errors of its content, as readLimitsFile gives
    // them (at most kMaxLimitsFileBytes are read). Refused with an error:
    // -257 for a name that is no plain file name (empty, "." or "..", with
    // a '/' or a control byte, longer than 255 bytes) or that names a
    // symbolic link or anything but a regular file (which is never opened);
    // -256 for no such file; -250 for one that cannot be opened or read,
    // with the system's reason.
    std::variant<LimitsFile, ScpiError> load(std::string_view name) const;

private:
    struct Descriptor;

    LimitsFolder(std::string path, int descriptor);

    std::string folderPath;
    // Shared by the copies the server's options and its instrument hold.
    std::shared_ptr<const Descriptor> folder;
};

} // namespace brenlow::server
