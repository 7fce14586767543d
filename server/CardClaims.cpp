#include "server/CardClaims.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace brenlow::server {

namespace {

// What a holder writes of itself is one line; more is not read.
constexpr std::size_t kLongestHolder = 512;

std::string reasonText(const std::string& path) {
    return path + ": " + std::generic_category().message(errno);
}

std::string claimPath(const std::string& folder, int32_t card) {
    return folder + "/metrics-card" + std::to_string(card) + ".lock";
}

std::string holderText(int fd) {
    std::array<char, kLongestHolder> text{};
    const ssize_t got = ::pread(fd, text.data(), text.size(), 0);
    std::string holder(text.data(), got > 0 ? static_cast<std::size_t>(got) : 0);
    while (!holder.empty() && (holder.back() == '\n' || holder.back() == '\0')) {
        holder.pop_back();
    }
    return holder;
}

} // namespace

std::string claimFolder(const char* runtimeDirectory) {
    if (runtimeDirectory == nullptr || runtimeDirectory[0] != '/') {
        return {};
    }
    return std::string(runtimeDirectory) + "/brenlow-serve";
}

CardClaims::Outcome CardClaims::claim(const std::string& folder,
                                      const std::vector<int32_t>& cards) {
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return Unchecked{reasonText(folder)};
    }
    CardClaims claims;
    for (const int32_t card : cards) {
        const std::string path = claimPath(folder, card);
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            return Unchecked{reasonText(path)};
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK) {
                const std::string reason = reasonText(path);
                ::close(fd);
                return Unchecked{reason};
            }
            Taken taken{.card = card, .holder = holderText(fd)};
            ::close(fd);
            return taken;
        }
        claims.files.push_back(fd);
    }
    return claims;
}

CardClaims::CardClaims(CardClaims&& other) noexcept
    : files(std::move(other.files)) {
    other.files.clear();
}

CardClaims& CardClaims::operator=(CardClaims&& other) noexcept {
    if (this != &other) {
        release();
        files = std::move(other.files);
        other.files.clear();
    }
    return *this;
}

CardClaims::~CardClaims() {
    release();
}

void CardClaims::release() {
    // Closing the file lets its lock go; the file stays for the next server,
    // which removing it could race with.
    for (const int fd : files) {
        ::close(fd);
    }
    files.clear();
}

void CardClaims::describe(const std::string& holder) const {
    const std::string line = holder + "\n";
    for (const int fd : files) {
        if (::ftruncate(fd, 0) == 0) {
            [[maybe_unused]] const ssize_t written = ::pwrite(fd, line.data(), line.size(), 0);
        }
    }
}

} // namespace brenlow::server
