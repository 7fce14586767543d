#include "kestly/OtherLayouts.h"

#include "kestly/Descriptor.h"
#include "kestly/StateFileFormat.h"
#include "kestly/StateFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <utility>

namespace sim {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isHexDigit(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Skips the characters at the start of text that `is` accepts, at least one.
template <typename Predicate> bool skipSome(std::string_view& text, Predicate is) {
    std::size_t count = 0;
    while (count < text.size() && is(text[count])) {
        ++count;
    }
    text.remove_prefix(count);
    return count > 0;
}

bool skipText(std::string_view& text, std::string_view expected) {
    if (!text.starts_with(expected)) {
        return false;
    }
    text.remove_prefix(expected.size());
    return true;
}

// The layout version in a state file's name, "card<N>.v<version>.state" or
// the same with ".new"; empty for any other name.
std::string_view layoutOfName(std::string_view name) {
    std::string_view rest = name;
    if (!skipText(rest, "card") || !skipSome(rest, isDigit) || !skipText(rest, ".v")) {
        return {};
    }
    const std::string_view afterV = rest;
    if (!skipSome(rest, isHexDigit)) {
        return {};
    }
    const std::string_view version = afterV.substr(0, afterV.size() - rest.size());
    if (!skipText(rest, ".state") || !(rest.empty() || rest == ".new")) {
        return {};
    }
    return version;
}

// Whether no other process has the file open or mapped: a write lease is
// granted on nothing else. It lasts until fd is closed, and an open that
// comes meanwhile waits for that; it tells this process with SIGURG, ignored
// unless handled, rather than SIGIO, which would end it.
bool leaseUnused(int fd) {
    return fcntl(fd, F_SETSIG, SIGURG) == 0 && fcntl(fd, F_SETLEASE, F_WRLCK) == 0;
}

} // namespace

bool isOtherLayoutName(std::string_view name) {
    const std::string_view version = layoutOfName(name);
    return !version.empty() && version != versionText(kStateVersion);
}

void removeOtherLayouts(const FolderLock& lock, std::vector<std::string>& messages) {
    const int listed = fcntl(lock.fd(), F_DUPFD_CLOEXEC, 0);
    if (listed < 0) {
        return;
    }
    const std::unique_ptr<DIR, int (*)(DIR*)> folder(fdopendir(listed), closedir);
    if (!folder) {
        close(listed);
        return;
    }
    std::map<std::string, std::vector<std::string>, std::less<>> layouts;
    while (const dirent* entry = readdir(folder.get())) {
        if (isOtherLayoutName(entry->d_name)) {
            layouts[std::string(layoutOfName(entry->d_name))].emplace_back(entry->d_name);
        }
    }
    for (auto& [version, names] : layouts) {
        // In the order of their names, whatever order the folder lists them in.
        std::sort(names.begin(), names.end());
        // A file of the layout in use is a build of it running: every file of
        // the layout stays, also one that it has not followed to yet.
        std::vector<std::pair<std::string, Descriptor>> unused;
        bool inUse = false;
        for (const std::string& name : names) {
            struct stat st {};
            if (fstatat(lock.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
                foreignFileProblem(st)) {
                continue;
            }
            Descriptor fd(
                openat(lock.fd(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
            struct stat opened {};
            if (fd.get() < 0 || fstat(fd.get(), &opened) != 0 || opened.st_ino != st.st_ino ||
                opened.st_dev != st.st_dev || !leaseUnused(fd.get())) {
                inUse = true;
                break;
            }
            unused.emplace_back(name, std::move(fd));
        }
        if (inUse) {
            continue;
        }
        // Each name goes while its lease is held, so that no process opens
        // the file in between.
        for (const auto& [name, fd] : unused) {
            if (unlinkat(lock.fd(), name.c_str(), 0) == 0) {
                messages.push_back("kestly-sim: " + lock.folder() + "/" + name +
                                   ": of another layout and in no process's use; removed");
            }
        }
    }
}

} // namespace sim
