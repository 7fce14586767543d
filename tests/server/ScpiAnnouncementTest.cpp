// The announcement's choices without a network: which addresses announce,
// the instance name cut to a DNS label, and a system without Avahi's bus,
// which costs one warning and nothing else.
#include "server/ScpiAnnouncement.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using brenlow::server::announces;
using brenlow::server::serviceName;

TEST(ScpiAnnouncement, OnlyBeyondLoopback) {
    const struct {
        const char* address;
        bool announced;
    } rows[] = {{"127.0.0.1", false},        {"127.0.0.2", false},  {"::1", false},
                {"::ffff:127.0.0.1", false}, {"0.0.0.0", true},     {"::", true},
                {"192.0.2.7", true},         {"2001:db8::7", true}, {"::ffff:192.0.2.7", true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.address);
        EXPECT_EQ(announces({asio::ip::make_address(row.address), 5025}), row.announced);
    }
}

// The limit is 63 bytes, not characters, and the cut falls only between whole UTF-8 characters. 62
// x's and a two-byte character make 64 bytes; cutting at 63 would leave half the character, so it
// goes entirely and 62 bytes remain. With 61 x's the character ends at byte 63 and only the y is
// lost.
TEST(ScpiAnnouncement, NameFitsADnsLabel) {
    const std::string twoByte = "\xC3\xA9"; // é
    const std::string fourByte = "\xF0\x9F\x94\x8C";
    const struct {
        const char* name;
        std::string given;
        std::string announced;
    } rows[] = {
        {"ShortNameAsIs", "Brenlow simulated card 0", "Brenlow simulated card 0"},
        {"SixtyThreeBytesAsIs", std::string(63, 'x'), std::string(63, 'x')},
        {"SixtyFourBytesCut", std::string(64, 'x'), std::string(63, 'x')},
        {"TwoByteCharacterAcrossTheEndLeftOut", std::string(62, 'x') + twoByte,
         std::string(62, 'x')},
        {"TwoByteCharacterEndingThereKept", std::string(61, 'x') + twoByte + "y",
         std::string(61, 'x') + twoByte},
        {"FourByteCharacterAcrossTheEndLeftOut", std::string(60, 'x') + fourByte,
         std::string(60, 'x')},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(serviceName(row.given), row.announced);
    }
}

// With no system bus to reach the daemon through, one warning; the
// announcement ends quietly.
TEST(ScpiAnnouncement, NoBusIsOneWarning) {
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/brenlow-test-bus", 1);
    // Declared outside the inner block because the callback captures it by reference and must not
    // outlive it.
    std::vector<std::string> log;
    {
        brenlow::server::ScpiAnnouncement announcement(
            {.name = "Brenlow test card",
             .endpoint = {asio::ip::make_address("0.0.0.0"), 5025},
             .txt = {{"txtvers", "1"}}},
            [&log](const std::string& line) { log.push_back(line); });
    }
    // An assertion that stops the test, as log[0] below does not exist when nothing was logged.
    // The announcement is already destroyed here, so a second line written during its teardown
    // would also fail the count.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_TRUE(log[0].starts_with("warning: the SCPI port is not announced on the network: "))
        << log[0];
    ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
}

} // namespace
