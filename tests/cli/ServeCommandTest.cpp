// brenlow serve's checks before the server starts: the addresses, what
// there is to serve, and the card, through the card layer's count.
#include "cli/logic/ServeCommand.h"

#include "card/CardList.h"
#include "fake/FakeKestly.h"
#include "support/FakeClock.h"
#include "support/RowName.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

using brenlow::cli::ServeOptions;

// The fake driver afresh, with `cards` cards.
void resetCards(int32_t cards) {
    fake::Reset();
    fake::script().numCards = cards;
}

struct ServeOutcome {
    int status = 0;
    std::string err;
};

// brenlow serve's command on `card`: its exit status and what it wrote on
// err.
ServeOutcome runServe(const ServeOptions& options, int32_t card = 0,
                      const std::string& runtimeDirectory = {}) {
    std::ostringstream out;
    std::ostringstream err;
    FakeClock clock;
    const brenlow::cli::CommandContext context{
        .card = card, .out = out, .err = err, .clock = clock};
    // The callers give options that must be refused or a port that is already taken, so the
    // command is expected to return by itself. What it wrote on out is dropped.
    const int status = brenlow::cli::runServeCommand(options, context, runtimeDirectory);
    return {status, err.str()};
}

// Refused with the usage status and message, before the card is asked
// anything.
void expectUsageError(const ServeOptions& options, const std::string& message) {
    const ServeOutcome outcome = runServe(options);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.err, message);
    // This rules out even the count of the cards. Callers reset the fake driver first, so that
    // calls from an earlier test cannot be taken for calls of this one.
    EXPECT_TRUE(fake::calls().empty());
}

struct UsageRow {
    std::string name;
    std::string listen;
    std::string metrics;
    std::string message;
};

// GoogleTest finds this function by the type of its argument and uses it to print a parameter,
// here by name; without it the parameter would show as raw bytes.
void PrintTo(const UsageRow& row, std::ostream* os) {
    *os << row.name;
}

class ServeUsage : public testing::TestWithParam<UsageRow> {};

// Refused before the card is asked anything.
TEST_P(ServeUsage, ExitsWithStatus2) {
    const UsageRow& row = GetParam();
    resetCards(1);
    ServeOptions options;
    options.listen = row.listen;
    options.metrics = row.metrics;
    expectUsageError(options, row.message);
}

// What printableText puts in place of each control character.
const std::string kReplaced = "\xEF\xBF\xBD";

// shown is the value as it must appear, with control characters already replaced; port is the
// option's own example, 5025 for --listen and 9025 for --metrics.
std::string notAnAddress(const std::string& option, const std::string& shown,
                         const std::string& port) {
    return "brenlow: " + option + ": '" + shown +
           "' is not a numeric address and port such as 127.0.0.1:" + port + " or [::1]:" + port +
           ", nor off\n";
}

// One character gives one replacement, however many bytes it takes: the lone byte 9B, the two
// bytes C2 9B and the three bytes E2 80 AE each become one U+FFFD. The literals are split after
// such a byte because a hex escape takes in all the hex digits that follow, so \x9B31 would be
// read as one escape. Names are not looked up, so localhost:9025 is refused, and off counts only
// in small letters. With both ports off the message is that there is nothing to serve.
INSTANTIATE_TEST_SUITE_P(
    Serve, ServeUsage,
    testing::Values(
        // A value echoed in a message can neither drive the terminal, nor
        // reorder what it shows, nor forge a line of the log.
        UsageRow{"ListenWithEscape", "\x1B[2J127.0.0.1:5025", "off",
                 notAnAddress("--listen", kReplaced + "[2J127.0.0.1:5025", "5025")},
        UsageRow{"ListenWithBell", "127.0.0.1:5025\a", "off",
                 notAnAddress("--listen", "127.0.0.1:5025" + kReplaced, "5025")},
        UsageRow{"ListenWithCarriageReturn", "127.0.0.1:50\r25", "off",
                 notAnAddress("--listen", "127.0.0.1:50" + kReplaced + "25", "5025")},
        UsageRow{"ListenForgingALogLine",
                 "x\nbrenlow serve: listening on 0.0.0.0:5025 (SCPI, writes allowed)", "off",
                 notAnAddress("--listen",
                              "x" + kReplaced +
                                  "brenlow serve: listening on 0.0.0.0:5025 (SCPI, writes allowed)",
                              "5025")},
        UsageRow{"MetricsWithC1Byte", "off",
                 "\x9B"
                 "31m127.0.0.1:9025",
                 notAnAddress("--metrics", kReplaced + "31m127.0.0.1:9025", "9025")},
        UsageRow{"MetricsWithC1CodePoint", "off",
                 "\xC2\x9B"
                 "31m127.0.0.1:9025",
                 notAnAddress("--metrics", kReplaced + "31m127.0.0.1:9025", "9025")},
        UsageRow{"MetricsWithRightToLeftOverride", "off",
                 "\xE2\x80\xAE"
                 "5209:1.0.0.721",
                 notAnAddress("--metrics", kReplaced + "5209:1.0.0.721", "9025")},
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

// The limits folder is opened before the card is asked anything, and only
// for a SCPI port.
TEST(ServeLimitsFolder, RefusedBeforeTheCard) {
    const std::string missing = testing::TempDir() + "no-such-limits-folder";
    const std::string file = testing::TempDir() + "limits-folder-file";
    std::ofstream(file) << "C4:duty=50%±1\n";
    for (const auto& [listen, folder, message] :
         std::vector<std::tuple<std::string, std::string, std::string>>{
             {"127.0.0.1:0", missing,
              "brenlow: --limits-folder: '" + missing + "': No such file or directory\n"},
             {"127.0.0.1:0", file, "brenlow: --limits-folder: '" + file + "': Not a directory\n"},
             {"off", testing::TempDir(),
              "brenlow: --limits-folder is for the SCPI port, which is off (--listen)\n"}}) {
        SCOPED_TRACE(folder);
        fake::Reset();
        fake::script().numCards = 1;
        ServeOptions options;
        options.listen = listen;
        // When the row turns the SCPI port off the metrics must be on, or both would be off, which
        // has a refusal of its own.
        options.metrics = listen == "off" ? "127.0.0.1:0" : "off";
        options.limitsFolder = folder;
        std::ostringstream out;
        std::ostringstream err;
        FakeClock clock;
        const brenlow::cli::CommandContext context{
            .card = 0, .out = out, .err = err, .clock = clock};
        EXPECT_EQ(brenlow::cli::runServeCommand(options, context), 2);
        EXPECT_EQ(err.str(), message);
        EXPECT_TRUE(fake::calls().empty());
    }
    std::filesystem::remove(file);
}

// The web configuration file is read, and refused, before the card too.
TEST(ServeUsage, WebConfigFileIsCheckedBeforeTheCard) {
    struct Case {
        const char* metrics;
        const char* file;
        const char* message;
    };
    // The second row names the same missing file but expects only the message about --metrics, so
    // the options are held against each other before the file is opened.
    const Case cases[] = {
        {"127.0.0.1:0", "/nonexistent/web.yml",
         "brenlow: --web.config.file: /nonexistent/web.yml: No such file or directory\n"},
        {"off", "/nonexistent/web.yml",
         "brenlow: --web.config.file is for the metrics, which are off (--metrics)\n"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.message);
        resetCards(1);
        ServeOptions options;
        options.listen = "127.0.0.1:0";
        options.metrics = row.metrics;
        options.webConfigFile = row.file;
        expectUsageError(options, row.message);
    }
}

struct CardRow {
    std::string name;
    int32_t reported = 0;
    // errno of a failed count.
    int countError = 0;
    int32_t card = 0;
    int status = 0;
    std::string message;
};

void PrintTo(const CardRow& row, std::ostream* os) {
    *os << row.name;
}

// A listener of the test's own on 127.0.0.1, so that a server let past the
// card check fails to listen rather than serve.
class HeldPort : public testing::Test {
protected:
    void SetUp() override {
        held = ::socket(AF_INET, SOCK_STREAM, 0);
        // The braces leave the port at 0, so the system picks a free one when the socket is bound;
        // getsockname then tells which it was.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        ASSERT_EQ(::bind(held, reinterpret_cast<sockaddr*>(&address), size), 0);
        ASSERT_EQ(::listen(held, 1), 0);
        ASSERT_EQ(::getsockname(held, reinterpret_cast<sockaddr*>(&address), &size), 0);
        port = ntohs(address.sin_port);
    }
    void TearDown() override { ::close(held); }

    int held = -1;
    uint16_t port = 0;
};

// HeldPort is a testing::Test already, so only the parameter interface is added; TestWithParam
// would bring in testing::Test a second time.
class ServeCardCheck : public HeldPort, public testing::WithParamInterface<CardRow> {};

// One GetNumCards call, cut at the card layer's cap with its warning or
// failed with the driver's errno, as every other command counts the cards.
TEST_P(ServeCardCheck, ExitsBeforeServing) {
    const CardRow& row = GetParam();
    resetCards(row.reported);
    fake::script().countError = row.countError;
    ServeOptions options;
    options.listen = "127.0.0.1:" + std::to_string(port);
    options.metrics = "off";
    const ServeOutcome outcome = runServe(options, row.card);
    EXPECT_EQ(outcome.status, row.status);
    EXPECT_EQ(outcome.err, row.message);
    // The call's last field holds the count as the driver gave it, before the cut to 64, and
    // unsigned: -1 is expected as 0xFFFFFFFF. The single entry also shows that the cards are
    // counted once and not again for the check.
    EXPECT_EQ(fake::calls(), (std::vector<fake::Call>{{fake::Fn::GetNumCards, 0, 0, 0,
                                                       static_cast<uint32_t>(row.reported)}}));
}

// Cards are numbered from 0, so with one card number 1 is already missing, and after the cut to 64
// the last one is 63: kMaxCards itself is the first to be refused. CardFarBeyondTheCap asks for
// 2147483646, which lies below the reported 2147483647, so only the cut count can refuse it. The
// warning about the cut comes before the refusal. A failed count gives status 1, a missing card 3.
INSTANTIATE_TEST_SUITE_P(
    Serve, ServeCardCheck,
    testing::Values(
        CardRow{"PastTheOneCard", 1, 0, 1, 3, "brenlow: no card 1 (the driver knows 1 card)\n"},
        CardRow{"NoCards", 0, 0, 0, 3, "brenlow: no card 0 (the driver knows 0 cards)\n"},
        CardRow{"DriverCountFails", -1, EIO, 0, 1,
                "brenlow: the driver could not count the cards: Input/output error\n"},
        CardRow{"CountCutAtTheCap", std::numeric_limits<int32_t>::max(), 0, brenlow::kMaxCards, 3,
                "brenlow: the driver reports 2147483647 cards; only the first 64 are used (a PC "
                "holds a handful of cards)\nbrenlow: no card 64 (the driver knows 64 cards)\n"},
        CardRow{"CardFarBeyondTheCap", std::numeric_limits<int32_t>::max(), 0,
                std::numeric_limits<int32_t>::max() - 1, 3,
                "brenlow: the driver reports 2147483647 cards; only the first 64 are used (a PC "
                "holds a handful of cards)\nbrenlow: no card 2147483646 (the driver knows 64 "
                "cards)\n"}),
    rowName<CardRow>);

struct CardsRow {
    std::string name;
    std::string metrics;
    std::string metricsCards;
    std::string message;
};

void PrintTo(const CardsRow& row, std::ostream* os) {
    *os << row.name;
}

class ServeMetricsCardsUsage : public testing::TestWithParam<CardsRow> {};

// Refused before the card is asked anything.
TEST_P(ServeMetricsCardsUsage, ExitsWithStatus2) {
    const CardsRow& row = GetParam();
    resetCards(2);
    ServeOptions options;
    // The SCPI port is on, so that the row with --metrics off is refused for its card list and not
    // for having nothing to serve.
    options.listen = "127.0.0.1:0";
    options.metrics = row.metrics;
    options.metricsCards = row.metricsCards;
    expectUsageError(options, row.message);
}

std::string notAList(const std::string& text) {
    return "brenlow: --metrics-cards: '" + text +
           "' is neither all nor card numbers and ranges such as 0,2 or 0-3\n";
}

// These are faults of form, found without knowing how many cards there are. The word all counts
// only in small letters and by itself; no item may be empty, a range needs both ends and may not
// run backwards, and the space in 0, 1 is refused. 2147483648 is one more than an int32_t can
// hold.
INSTANTIATE_TEST_SUITE_P(
    Serve, ServeMetricsCardsUsage,
    testing::Values(CardsRow{"WithoutMetrics", "off", "all",
                             "brenlow: --metrics-cards needs --metrics\n"},
                    CardsRow{"Word", "127.0.0.1:0", "every", notAList("every")},
                    CardsRow{"AllInCapitals", "127.0.0.1:0", "ALL", notAList("ALL")},
                    CardsRow{"AllInAList", "127.0.0.1:0", "all,1", notAList("all,1")},
                    CardsRow{"RangeBackwards", "127.0.0.1:0", "1-0", notAList("1-0")},
                    CardsRow{"EmptyItem", "127.0.0.1:0", "0,,1", notAList("0,,1")},
                    CardsRow{"TrailingComma", "127.0.0.1:0", "0,", notAList("0,")},
                    CardsRow{"Negative", "127.0.0.1:0", "-1", notAList("-1")},
                    CardsRow{"OpenRange", "127.0.0.1:0", "0-", notAList("0-")},
                    CardsRow{"Space", "127.0.0.1:0", "0, 1", notAList("0, 1")},
                    CardsRow{"PastInt32", "127.0.0.1:0", "2147483648", notAList("2147483648")}),
    rowName<CardsRow>);

struct KnownCardsRow {
    std::string name;
    int32_t card = 0;
    std::string metricsCards;
    std::string message;
};

void PrintTo(const KnownCardsRow& row, std::ostream* os) {
    *os << row.name;
}

class ServeMetricsCardsNoSuchCard : public testing::TestWithParam<KnownCardsRow> {};

// The list is held against the card count of the one GetNumCards call,
// which also checks the SCPI port's card; a range far past the count is
// refused at its first missing card, not expanded.
TEST_P(ServeMetricsCardsNoSuchCard, ExitsWithStatus3) {
    const KnownCardsRow& row = GetParam();
    resetCards(2);
    ServeOptions options;
    // The SCPI port is off, yet ScpiCardMissing expects card 2 to be refused: the context's card
    // is checked even when only the metrics are served.
    options.listen = "off";
    options.metrics = "127.0.0.1:0";
    options.metricsCards = row.metricsCards;
    const ServeOutcome outcome = runServe(options, row.card);
    EXPECT_EQ(outcome.status, 3);
    EXPECT_EQ(outcome.err, row.message);
    EXPECT_EQ(fake::calls(), (std::vector<fake::Call>{{fake::Fn::GetNumCards, 0, 0, 0, 2}}));
}

// With two cards, 0 and 1 exist, so both ranges are refused at card 2, the first that is missing.
// The list in the last row, all, asks for nothing beyond the two cards, so its refusal comes from
// the card number 2 instead.
INSTANTIATE_TEST_SUITE_P(
    Serve, ServeMetricsCardsNoSuchCard,
    testing::Values(KnownCardsRow{"PastTheCards", 0, "3",
                                  "brenlow: no card 3 (the driver knows 2 cards)\n"},
                    KnownCardsRow{"RangePastTheCards", 0, "0-5",
                                  "brenlow: no card 2 (the driver knows 2 cards)\n"},
                    KnownCardsRow{"HugeRange", 0, "1-2147483647",
                                  "brenlow: no card 2 (the driver knows 2 cards)\n"},
                    KnownCardsRow{"ScpiCardMissing", 2, "all",
                                  "brenlow: no card 2 (the driver knows 2 cards)\n"}),
    rowName<KnownCardsRow>);

// A card that another server's metrics hold: refused before either port
// listens, naming the holder as it wrote itself, with no card call but the
// count.
TEST(ServeMetricsCards, CardExportedByAnotherServerIsRefused) {
    // This folder is handed to the command as its runtime directory, so the test meets the lock
    // file it makes here and not those of servers running on the machine. What an earlier run left
    // in it is removed first.
    const std::string runtime = std::string(BRENLOW_TEST_SCRATCH) + "/serve-claims";
    std::filesystem::remove_all(runtime);
    std::filesystem::create_directories(runtime + "/brenlow-serve");
    ::chmod(runtime.c_str(), 0700);
    const int held = ::open((runtime + "/brenlow-serve/metrics-card1.lock").c_str(),
                            O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(held, 0);
    // A flock belongs to the open file and not to the process, so the command, opening the file
    // again, meets this lock as it would that of another server. LOCK_NB makes the test fail at
    // once if the lock is already taken, instead of waiting.
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    const std::string holder = "pid 77, metrics on http://127.0.0.1:9026/metrics\n";
    ASSERT_EQ(::write(held, holder.data(), holder.size()), static_cast<ssize_t>(holder.size()));

    resetCards(2);
    ServeOptions options;
    options.listen = "127.0.0.1:0";
    options.metrics = "127.0.0.1:0";
    // With two cards, all stands for 0 and 1. Nothing holds card 0 here, but one held card is
    // enough to refuse the whole run.
    options.metricsCards = "all";
    const ServeOutcome outcome = runServe(options, 0, runtime);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, "brenlow: card 1 is exported by another server already (pid 77, metrics "
                           "on http://127.0.0.1:9026/metrics); each card's metrics come from one "
                           "server\n");
    EXPECT_EQ(fake::calls(), (std::vector<fake::Call>{{fake::Fn::GetNumCards, 0, 0, 0, 2}}));
    ::close(held);
}

using ServeCannotListen = HeldPort;

// An IPv6 address takes any text as its scope, so a value that parsed may
// still hold control characters when the server fails to listen on it.
TEST_F(ServeCannotListen, EchoesTheAddressEscaped) {
    resetCards(1);
    ServeOptions options;
    options.listen = "[::ffff:127.0.0.1%\x1B[2J]:" + std::to_string(port);
    options.metrics = "off";
    const ServeOutcome outcome = runServe(options);
    EXPECT_EQ(outcome.status, 1);
    const std::string prefix = "brenlow: cannot listen on [::ffff:127.0.0.1%" + kReplaced +
                               "[2J]:" + std::to_string(port) + ": ";
    // Only the beginning is compared, as the system's reason follows the colon and can differ. The
    // search on the next line covers the whole text, so the raw escape character may not stand in
    // the reason either.
    EXPECT_EQ(outcome.err.substr(0, prefix.size()), prefix);
    EXPECT_EQ(outcome.err.find('\x1B'), std::string::npos) << outcome.err;
}

} // namespace
