#include "server/Serve.h"

#include "fake/FakeKestly.h"
#include "support/RowName.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using brenlow::server::ServeOptions;
using brenlow::server::startLogLines;

asio::ip::tcp::endpoint at(const char* address) {
    return {asio::ip::make_address(address), 5025};
}

TEST(ServeStartLog, LoopbackNeedsNoWarning) {
    const ServeOptions options;
    for (const char* address : {"127.0.0.1", "127.0.0.2", "::1"}) {
        SCOPED_TRACE(address);
        EXPECT_EQ(startLogLines(options, at(address), "[0] Card [0C60]").size(), 1u);
    }
    EXPECT_EQ(startLogLines(options, at("127.0.0.1"), "[0] Card [0C60]").front(),
              "listening on 127.0.0.1:5025 for [0] Card [0C60]; writes refused; at most 4 "
              "clients; idle timeout 120 s");
}

TEST(ServeStartLog, AnyOtherAddressWarnsOnce) {
    ServeOptions options;
    for (const char* address : {"0.0.0.0", "192.0.2.7", "::"}) {
        SCOPED_TRACE(address);
        const auto lines = startLogLines(options, at(address), "[0] Card [0C60]");
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[1], "warning: listening beyond this machine. SCPI has no authentication: "
                            "whoever reaches this port can read the card");
    }
    options.allowWrites = true;
    options.idleTimeoutSeconds = 0;
    const auto lines = startLogLines(options, at("0.0.0.0"), "[0] Card [0C60]");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("writes allowed; at most 4 clients; idle timeout none"),
              std::string::npos);
    EXPECT_TRUE(lines[1].ends_with("can read the card and drive its outputs"));
}

TEST(ServeStartLog, MetricsLineAndItsWarning) {
    const ServeOptions options;
    const asio::ip::tcp::endpoint loopbackMetrics{asio::ip::make_address("127.0.0.1"), 9025};
    const std::string metricsLine =
        "metrics on http://127.0.0.1:9025/metrics for [0] Card [0C60]; at most 4 clients";
    EXPECT_EQ(startLogLines(options, std::nullopt, "[0] Card [0C60]", loopbackMetrics),
              std::vector<std::string>{metricsLine});
    const auto both = startLogLines(options, at("127.0.0.1"), "[0] Card [0C60]", loopbackMetrics);
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[1], metricsLine);

    const auto beyond = startLogLines(options, at("127.0.0.1"), "[0] Card [0C60]",
                                      asio::ip::tcp::endpoint{asio::ip::make_address("::"), 9025});
    ASSERT_EQ(beyond.size(), 3u);
    EXPECT_EQ(beyond[2], "warning: metrics beyond this machine. HTTP here has no authentication: "
                         "whoever reaches this port can read the card");
}

struct UsageRow {
    std::string name;
    std::string listen;
    std::string metrics;
    std::string message;
};

void PrintTo(const UsageRow& row, std::ostream* os) {
    *os << row.name;
}

class ServeUsage : public testing::TestWithParam<UsageRow> {};

// Refused before the card is asked anything.
TEST_P(ServeUsage, ExitsWithStatus2) {
    const UsageRow& row = GetParam();
    fake::Reset();
    fake::script().numCards = 1;
    ServeOptions options;
    options.listen = row.listen;
    options.metrics = row.metrics;
    std::ostringstream err;
    EXPECT_EQ(brenlow::server::runServe(options, 0, err), 2);
    EXPECT_EQ(err.str(), row.message);
    EXPECT_TRUE(fake::calls().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Serve, ServeUsage,
    testing::Values(
        UsageRow{"NothingToServe", "off", "off",
                 "brenlow: nothing to serve: both --listen and --metrics are off\n"},
        UsageRow{"MetricsWithoutPort", "off", "127.0.0.1",
                 "brenlow: --metrics: '127.0.0.1' is not a numeric address and port such as "
                 "127.0.0.1:9025 or [::1]:9025, nor off\n"},
        UsageRow{"MetricsByName", "127.0.0.1:0", "localhost:9025",
                 "brenlow: --metrics: 'localhost:9025' is not a numeric address and port such as "
                 "127.0.0.1:9025 or [::1]:9025, nor off\n"},
        UsageRow{"ListenOffIsNotOff", "Off", "off",
                 "brenlow: --listen: 'Off' is not a numeric address and port such as "
                 "127.0.0.1:5025 or [::1]:5025, nor off\n"}),
    rowName<UsageRow>);

} // namespace
