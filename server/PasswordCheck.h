// Basic authentication's check of a user's password against the bcrypt
// hash the web configuration file gives, through the system's crypt
// library. bcrypt is slow on purpose (tens of milliseconds at cost 10), and
// a scraper sends the same password every scrape, so a password that passed
// once is remembered as a keyed digest, and the scrapes after it cost no
// bcrypt; a wrong one costs a full bcrypt every time.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace brenlow::server {

class PasswordCheck {
public:
    // A digest of a password under a key of the process's own; empty when
    // none can be made, and then nothing is remembered.
    using Digest = std::function<std::string(std::string_view password)>;

    enum class Result { Accepted, UnknownUser, WrongPassword };

    // hashes: user name to bcrypt hash, as checked by loadWebConfig.
    PasswordCheck(std::map<std::string, std::string> hashes, Digest digest);

    // Takes as long for a user that is not there as for one that is.
    Result check(std::string_view user, std::string_view password);

private:
    std::map<std::string, std::string, std::less<>> hashes;
    Digest digest;
    std::mutex mutex;
    // User name to the digest of the password that last passed.
    std::map<std::string, std::string, std::less<>> passed;
};

// Whether crypt(3) makes hash from password, comparing in constant time;
// throws std::system_error when the crypt library cannot be loaded.
bool bcryptMatches(std::string_view password, const std::string& hash);

} // namespace brenlow::server
