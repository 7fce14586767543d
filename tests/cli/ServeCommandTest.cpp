// brenlow serve's checks of its options, before the server starts: the
// addresses and what there is to serve.
#include "cli/logic/ServeCommand.h"

#include "FakeClock.h"
#include "fake/FakeKestly.h"
#include "support/RowName.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using brenlow::cli::ServeOptions;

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
    std::ostringstream out;
    std::ostringstream err;
    FakeClock clock;
    const brenlow::cli::CommandContext context{.card = 0, .out = out, .err = err, .clock = clock};
    EXPECT_EQ(brenlow::cli::runServeCommand(options, context), 2);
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
