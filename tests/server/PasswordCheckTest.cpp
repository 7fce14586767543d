// Basic authentication's password check against bcrypt hashes made here by
// the system's crypt library, and what it remembers between scrapes.
#include "server/PasswordCheck.h"

#include <crypt.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

using brenlow::server::PasswordCheck;

// A bcrypt hash of password with the prefix given, at the lowest cost.
std::string bcrypt(const char* prefix, const char* password) {
    auto data = std::make_unique<crypt_data>();
    const char* setting =
        crypt_gensalt_rn(prefix, 4, nullptr, 0, data->setting, sizeof data->setting);
    EXPECT_NE(setting, nullptr);
    const char* hash = crypt_rn(password, setting, data.get(), sizeof *data);
    EXPECT_NE(hash, nullptr);
    return hash;
}

// A digest that only prefixes, counting its calls.
struct CountingDigest {
    std::shared_ptr<int> calls = std::make_shared<int>(0);
    PasswordCheck::Digest function() const {
        return [calls = calls](std::string_view password) {
            ++*calls;
            return "digest:" + std::string(password);
        };
    }
};

TEST(PasswordCheck, AcceptsTheRightPasswordOfEachBcryptPrefix) {
    for (const char* prefix : {"$2b$", "$2y$", "$2a$"}) {
        SCOPED_TRACE(prefix);
        PasswordCheck check({{"prometheus", bcrypt(prefix, "s3cret")}}, {});
        EXPECT_EQ(check.check("prometheus", "s3cret"), PasswordCheck::Result::Accepted);
        EXPECT_EQ(check.check("prometheus", "s3cret "), PasswordCheck::Result::WrongPassword);
        EXPECT_EQ(check.check("prometheus", std::string_view("s3cret\0x", 8)),
                  PasswordCheck::Result::WrongPassword);
        EXPECT_EQ(check.check("prometheus", ""), PasswordCheck::Result::WrongPassword);
        EXPECT_EQ(check.check("Prometheus", "s3cret"), PasswordCheck::Result::UnknownUser);
    }
}

TEST(PasswordCheck, EachUserHasOnlyTheirOwnPassword) {
    PasswordCheck check({{"alice", bcrypt("$2b$", "a")}, {"bob", bcrypt("$2b$", "b")}}, {});
    EXPECT_EQ(check.check("alice", "a"), PasswordCheck::Result::Accepted);
    EXPECT_EQ(check.check("bob", "b"), PasswordCheck::Result::Accepted);
    EXPECT_EQ(check.check("alice", "b"), PasswordCheck::Result::WrongPassword);
    EXPECT_EQ(check.check("bob", "a"), PasswordCheck::Result::WrongPassword);
}

// What passed once is remembered by its digest; another password is still
// checked against the hash, and does not replace what passed.
TEST(PasswordCheck, RemembersOnlyAPasswordThatPassed) {
    const CountingDigest digest;
    PasswordCheck check({{"prometheus", bcrypt("$2b$", "s3cret")}}, digest.function());
    EXPECT_EQ(check.check("prometheus", "wrong"), PasswordCheck::Result::WrongPassword);
    EXPECT_EQ(check.check("prometheus", "s3cret"), PasswordCheck::Result::Accepted);
    EXPECT_EQ(check.check("prometheus", "wrong"), PasswordCheck::Result::WrongPassword);
    EXPECT_EQ(check.check("prometheus", "s3cret"), PasswordCheck::Result::Accepted);
    EXPECT_EQ(*digest.calls, 4);
    // A user not there is never digested, nor remembered.
    EXPECT_EQ(check.check("nobody", "s3cret"), PasswordCheck::Result::UnknownUser);
    EXPECT_EQ(*digest.calls, 4);
}

} // namespace
