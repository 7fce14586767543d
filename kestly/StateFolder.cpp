#include "kestly/StateFolder.h"

#include "kestly/ErrorText.h"
#include "kestly/SimSettings.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>

namespace sim {
namespace {

std::string modeText(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// What makes a folder unfit to hold the state files, or nothing.
std::optional<std::string> folderProblem(const std::string& folder, uid_t uid) {
    struct stat st {};
    if (lstat(folder.c_str(), &st) != 0) {
        return errorText(errno);
    }
    if (S_ISLNK(st.st_mode)) {
        return "a symbolic link";
    }
    if (!S_ISDIR(st.st_mode)) {
        return "not a directory";
    }
    if (st.st_uid != uid) {
        return "owned by user " + std::to_string(st.st_uid);
    }
    if ((st.st_mode & 07777) != 0700) {
        return "mode " + modeText(st.st_mode) + ", not 0700";
    }
    return std::nullopt;
}

// Makes the missing folders leading to `folder`, each 0700 as the XDG base
// directory rules ask; folders already there are left as they are.
void makeParents(const std::string& folder) {
    for (std::size_t slash = folder.find('/', 1); slash != std::string::npos;
         slash = folder.find('/', slash + 1)) {
        const std::string parent = folder.substr(0, slash);
        if (mkdir(parent.c_str(), 0700) == 0) {
            chmod(parent.c_str(), 0700); // whatever the umask took away
        }
    }
}

// Why a folder named by the environment cannot be used in the paths every
// message names, or nothing.
std::optional<std::string> unfitPath(const std::string& path) {
    if (path.front() != '/') {
        return "not an absolute path";
    }
    if (hasControlCharacters(path)) {
        return "holds control characters";
    }
    if (path.size() > static_cast<std::size_t>(PATH_MAX)) {
        return "longer than " + std::to_string(PATH_MAX) + " bytes";
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> prepareStateFolder(const char* runtimeDir, const char* stateHome,
                                              const char* home, uid_t uid,
                                              std::vector<std::string>& messages) {
    // The fallback, with the lines about what it was made from. Found only
    // when needed, so that a usable runtime directory never reads the others.
    std::vector<std::string> fallbackMessages;
    const auto fallback = [&]() -> std::optional<std::string> {
        if (stateHome != nullptr && *stateHome != '\0') {
            const std::string base(stateHome);
            const auto unfit = unfitPath(base);
            if (!unfit) {
                return base + "/kestly-sim";
            }
            fallbackMessages.push_back("kestly-sim: ignoring XDG_STATE_HOME='" + echo(base) +
                                       "': " + *unfit);
        }
        if (home == nullptr || *home == '\0') {
            fallbackMessages.push_back("kestly-sim: no home folder for the state files; the "
                                       "cards are private to this process");
            return std::nullopt;
        }
        const std::string base(home);
        if (const auto unfit = unfitPath(base)) {
            fallbackMessages.push_back("kestly-sim: ignoring the home folder '" + echo(base) +
                                       "': " + *unfit + "; the cards are private to this process");
            return std::nullopt;
        }
        return base + "/.local/state/kestly-sim";
    };
    std::optional<std::string> folder;
    if (runtimeDir != nullptr && *runtimeDir != '\0') {
        const std::string runtime(runtimeDir);
        // Every message about the cards names their files, so a folder whose
        // name could forge a line or drive the terminal is not used.
        std::string why;
        if (const auto unfit = unfitPath(runtime)) {
            why = "kestly-sim: ignoring XDG_RUNTIME_DIR='" + echo(runtime) + "': " + *unfit;
        } else {
            const std::string made = runtime + "/kestly-sim";
            const auto problem = makeStateFolder(made, uid);
            if (!problem) {
                return made;
            }
            why = "kestly-sim: " + made + ": " + *problem;
        }
        folder = fallback();
        messages.push_back(why + (folder ? "; using " + *folder : ""));
    } else {
        folder = fallback();
    }
    messages.insert(messages.end(), fallbackMessages.begin(), fallbackMessages.end());
    if (!folder) {
        return std::nullopt;
    }
    makeParents(*folder);
    if (const auto problem = makeStateFolder(*folder, uid)) {
        messages.push_back("kestly-sim: " + *folder + ": " + *problem +
                           "; the cards are private to this process");
        return std::nullopt;
    }
    return folder;
}

std::optional<std::string> makeStateFolder(const std::string& folder, uid_t uid) {
    if (mkdir(folder.c_str(), 0700) == 0) {
        // Made by us just now: only the umask can have taken bits away.
        if (chmod(folder.c_str(), 0700) != 0) {
            return errorText(errno);
        }
    } else if (errno != EEXIST) {
        return errorText(errno);
    }
    return folderProblem(folder, uid);
}

std::optional<std::string> foreignFileProblem(const struct stat& st) {
    if (S_ISLNK(st.st_mode)) {
        return "a symbolic link";
    }
    if (!S_ISREG(st.st_mode)) {
        return "not a regular file";
    }
    if (st.st_uid != getuid()) {
        return "owned by user " + std::to_string(st.st_uid);
    }
    // Any other mode is not what this driver made: 0644 would let others
    // read the card, 0000 or 0400 would keep a process of the user that is
    // not root from opening it.
    if ((st.st_mode & 07777) != 0600) {
        return "mode " + modeText(st.st_mode) + ", not 0600";
    }
    if (st.st_nlink > 1) {
        return "a file with " + std::to_string(st.st_nlink) + " links";
    }
    return std::nullopt;
}

} // namespace sim
