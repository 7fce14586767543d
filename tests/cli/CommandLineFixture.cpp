// What every row of the command line table checks. The rows are instantiated
// beside the tests of their command.
#include "tests/cli/CommandLineFixture.h"

#include "fake/FakeKestly.h"

#include <gtest/gtest.h>

#include <string>

namespace cli_tests {
namespace {

TEST_P(BrenlowCommandLine, PrintsExitsAndCallsTheCard) {
    const CommandCase& c = GetParam();
    if (c.script) {
        c.script();
    }
    const int status = runArgs(c.args);
    EXPECT_EQ(out.str(), c.out);
    if (c.errGist.empty()) {
        EXPECT_EQ(err.str(), "");
    } else {
        EXPECT_NE(err.str().find(c.errGist), std::string::npos) << err.str();
    }
    EXPECT_EQ(status, c.status) << err.str();
    EXPECT_EQ(fake::calls(), c.calls);
}

} // namespace
} // namespace cli_tests
