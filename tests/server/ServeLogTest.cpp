// The server's first log lines: where it listens and for which card, and the
// warning for every address beyond this machine.
#include "server/Serve.h"

#include <gtest/gtest.h>

#include <variant>

namespace {

using brenlow::server::ServeOptions;
using brenlow::server::startLogLines;

// An endpoint on the SCPI port, 5025 in the expected text. make_address() throws on text that is
// no address, which fails the test that passed it.
asio::ip::tcp::endpoint at(const char* address) {
    return {asio::ip::make_address(address), brenlow::server::kScpiPort};
}

TEST(ServeStartLog, LoopbackNeedsNoWarning) {
    const ServeOptions options;
    for (const char* address : {"127.0.0.1", "127.0.0.2", "::1"}) {
        SCOPED_TRACE(address);
        // A warning would be a second line, so a size of one shows that there is none, for another
        // loopback address than the usual one and for IPv6 as well.
        EXPECT_EQ(startLogLines(options, at(address), "[0] Card [0C60]").size(), 1u);
    }
    EXPECT_EQ(startLogLines(options, at("127.0.0.1"), "[0] Card [0C60]").front(),
              "listening on 127.0.0.1:5025 for [0] Card [0C60]; writes refused; at most 8 "
              "clients; idle timeout none");
}

TEST(ServeStartLog, LimitsFolderBesideTheScpiPort) {
    ServeOptions options;
    // open() returns a variant, and std::get throws when it holds something other than the folder,
    // so a failed open ends the test here.
    options.limitsFolder = std::get<brenlow::server::LimitsFolder>(
        brenlow::server::LimitsFolder::open(testing::TempDir()));
    const auto lines = startLogLines(options, at("127.0.0.1"), "[0] Card [0C60]");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "limits files from " + testing::TempDir());
    // Without a SCPI address there is no line at all, although the folder is set: the limits line
    // goes with the SCPI listener.
    EXPECT_TRUE(startLogLines(options, std::nullopt, "[0] Card [0C60]").empty());
}

TEST(ServeStartLog, AnyOtherAddressWarnsOnce) {
    ServeOptions options;
    // The wildcard addresses of IPv4 and IPv6 count as beyond this machine, as they accept
    // connections on its outside interfaces too.
    for (const char* address : {"0.0.0.0", "192.0.2.7", "::"}) {
        SCOPED_TRACE(address);
        const auto lines = startLogLines(options, at(address), "[0] Card [0C60]");
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[1], "warning: listening beyond this machine. SCPI has no authentication: "
                            "whoever reaches this port can read the card");
    }
    // The same options again, now with writes: the warning grows from reading the card to driving
    // its outputs, and the first line shows the changed limits.
    options.allowWrites = true;
    options.maxClients = 4;
    options.idleTimeoutSeconds = 120;
    const auto lines = startLogLines(options, at("0.0.0.0"), "[0] Card [0C60]");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("writes allowed; at most 4 clients; idle timeout 120 s"),
              std::string::npos);
    EXPECT_TRUE(lines[1].ends_with("can read the card and drive its outputs"));
}

TEST(ServeStartLog, MetricsLineAndItsWarning) {
    const ServeOptions options;
    const asio::ip::tcp::endpoint loopbackMetrics{asio::ip::make_address("127.0.0.1"), 9025};
    const std::string metricsLine =
        "metrics on http://127.0.0.1:9025/metrics for [0] Card [0C60]; at most 64 connections, 16 "
        "from one address";
    // The metrics listener stands alone here: no SCPI address, so no SCPI line.
    EXPECT_EQ(startLogLines(options, std::nullopt, "[0] Card [0C60]", loopbackMetrics),
              std::vector<std::string>{metricsLine});
    const auto both = startLogLines(options, at("127.0.0.1"), "[0] Card [0C60]", loopbackMetrics);
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[1], metricsLine);

    // SCPI stays on loopback and metrics do not. Three lines, not four, show that each listener is
    // judged by its own address, and the warning follows the line it belongs to.
    const auto beyond = startLogLines(options, at("127.0.0.1"), "[0] Card [0C60]",
                                      asio::ip::tcp::endpoint{asio::ip::make_address("::"), 9025});
    ASSERT_EQ(beyond.size(), 3u);
    EXPECT_EQ(beyond[2], "warning: metrics beyond this machine. HTTP here has no authentication: "
                         "whoever reaches this port can read the card");
}

// Several cards: their count and each entry, each cut on its own as a log
// line cuts a text, so that a long name hides no card after it.
TEST(ServeStartLog, MetricsOfSeveralCards) {
    const ServeOptions options;
    // This makes 111 characters: 4 before the name, 100 of it and 7 after. The cut keeps 80, the 4
    // and 76 of the name, and adds three dots, so the [0C61] at the end is lost but the next card
    // is still listed.
    const std::string longName = "[1] " + std::string(100, 'n') + " [0C61]";
    const std::string cards =
        brenlow::server::metricsCardsText({"[0] Card [0C60]", longName, "[2] Card\n2 [0C62]"});
    // The line feed inside the third entry becomes a question mark, which keeps the log line in
    // one piece.
    EXPECT_EQ(cards,
              "3 cards: [0] Card [0C60], [1] " + std::string(76, 'n') + "..., [2] Card?2 [0C62]");
    EXPECT_EQ(brenlow::server::metricsCardsText({"[0] Card [0C60]"}), "[0] Card [0C60]");
    const asio::ip::tcp::endpoint metrics{asio::ip::make_address("127.0.0.1"), 9025};
    // The text for several cards takes the place of the single card's in the metrics line.
    EXPECT_EQ(startLogLines(options, std::nullopt, "[0] Card [0C60]", metrics, cards),
              std::vector<std::string>{"metrics on http://127.0.0.1:9025/metrics for " + cards +
                                       "; at most 64 connections, 16 from one address"});
}

// What the metrics line says of TLS and users, and the warning beyond this
// machine that fits: none with both, the passwords' without TLS.
TEST(ServeStartLog, MetricsSecurityAndItsWarnings) {
    struct Case {
        bool tls;
        bool users;
        std::string line;
        std::string warning;
    };
    const std::string cardLine =
        " for [0] Card [0C60]; at most 64 connections, 16 from one address";
    // TLS alone changes the scheme but not the warning, since encryption does not settle who may
    // read. Users alone replace it by the one about passwords, and it takes both to have none.
    const Case cases[] = {
        {false, false, "metrics on http://[::]:9025/metrics" + cardLine,
         "warning: metrics beyond this machine. HTTP here has no authentication: whoever reaches "
         "this port can read the card"},
        {true, false, "metrics on https://[::]:9025/metrics" + cardLine,
         "warning: metrics beyond this machine. HTTP here has no authentication: whoever reaches "
         "this port can read the card"},
        {false, true,
         "metrics on http://[::]:9025/metrics" + cardLine + "; basic authentication, 1 user",
         "warning: metrics beyond this machine without TLS: the passwords of basic "
         "authentication cross the network as plain text"},
        {true, true,
         "metrics on https://[::]:9025/metrics" + cardLine + "; basic authentication, 1 user", ""},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.line);
        ServeOptions options;
        if (row.tls) {
            options.web.tls = brenlow::server::WebSettings::Tls{};
        }
        if (row.users) {
            options.web.users = {{"prometheus", "$2y$..."}};
        }
        const auto lines =
            startLogLines(options, std::nullopt, "[0] Card [0C60]",
                          asio::ip::tcp::endpoint{asio::ip::make_address("::"), 9025});
        // Asserted, because lines[1] is read below when a warning is expected.
        ASSERT_EQ(lines.size(), row.warning.empty() ? 1u : 2u);
        EXPECT_EQ(lines[0], row.line);
        if (!row.warning.empty()) {
            EXPECT_EQ(lines[1], row.warning);
        }
    }
}

} // namespace
