#include "server/PasswordCheck.h"

#include "server/LoadedLibrary.h"

#include <crypt.h>

#include <memory>
#include <utility>

namespace brenlow::server {

namespace {

// The system's crypt library, loaded at the first check rather than with
// brenlow (server/LoadedLibrary.h).
constexpr const char* kCryptLibrary = "libcrypt.so.1";

decltype(&crypt_rn) cryptFunction() {
    static const auto function = [] {
        decltype(&crypt_rn) loaded = nullptr;
        loadFunction(openLibrary(kCryptLibrary), loaded, "crypt_rn", kCryptLibrary);
        return loaded;
    }();
    return function;
}

// Equal texts, in a time that depends on their lengths only.
bool sameBytes(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    unsigned char difference = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    }
    return difference == 0;
}

} // namespace

bool bcryptMatches(std::string_view password, const std::string& hash) {
    // crypt(3) reads a password up to its first NUL byte, so a password
    // holding one would pass for the part before it.
    if (password.find('\0') != std::string_view::npos) {
        return false;
    }
    // crypt_rn never answers a failure token that could equal a hash, and
    // its state is too large for the stack.
    auto data = std::make_unique<crypt_data>();
    const std::string text(password);
    const char* made = cryptFunction()(text.c_str(), hash.c_str(), data.get(), sizeof *data);
    return made != nullptr && sameBytes(made, hash);
}

PasswordCheck::PasswordCheck(std::map<std::string, std::string> userHashes, Digest passwordDigest)
    : hashes(userHashes.begin(), userHashes.end())
    , digest(std::move(passwordDigest)) {}

PasswordCheck::Result PasswordCheck::check(std::string_view user, std::string_view password) {
    const auto found = hashes.find(user);
    if (found == hashes.end()) {
        // The same work as for a user who is there, so that the time taken
        // does not tell which names are.
        if (!hashes.empty()) {
            bcryptMatches(password, hashes.begin()->second);
        }
        return Result::UnknownUser;
    }
    const std::string digested = digest ? digest(password) : std::string();
    if (!digested.empty()) {
        std::lock_guard lock(mutex);
        const auto remembered = passed.find(user);
        if (remembered != passed.end() && sameBytes(remembered->second, digested)) {
            return Result::Accepted;
        }
    }
    if (!bcryptMatches(password, found->second)) {
        return Result::WrongPassword;
    }
    if (!digested.empty()) {
        std::lock_guard lock(mutex);
        passed.insert_or_assign(std::string(user), digested);
    }
    return Result::Accepted;
}

} // namespace brenlow::server
