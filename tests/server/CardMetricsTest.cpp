// The cards' exposition text against the scripted fake driver: the bytes of
// the text prometheus-cpp's serializer wrote for the same cards (kept in
// scrapes/), the signal gauge, and several cards in one text.
#include "server/CardMetrics.h"
#include "server/CardScraper.h"

#include "fake/FakeKestly.h"
#include "support/RowName.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

using brenlow::server::CardLabels;
using brenlow::server::CardReport;
using brenlow::server::CardScrape;

constexpr uint32_t kPeriod = 0x1C;
constexpr uint32_t kLowPulse = 0x20;
constexpr uint32_t kHighPulse = 0x24;
constexpr uint32_t kDutyLow = 0x30;
constexpr uint32_t kDutyHigh = 0x34;

uint32_t lineBase(int line) {
    return static_cast<uint32_t>(line + 1) * 0x100;
}

struct LineScript {
    uint32_t period;
    uint16_t low;
    uint16_t high;
    uint16_t dutyLow;
    uint16_t dutyHigh;
};

void scriptLine(int line, const LineScript& counts) {
    fake::script().reads[lineBase(line) + kPeriod] = counts.period;
    fake::script().reads[lineBase(line) + kLowPulse] = counts.low;
    fake::script().reads[lineBase(line) + kHighPulse] = counts.high;
    fake::script().reads[lineBase(line) + kDutyLow] = counts.dutyLow;
    fake::script().reads[lineBase(line) + kDutyHigh] = counts.dutyHigh;
}

// Line 20 at 100 kHz, a quarter high, 5 ms low and 2.5 ms high; every other
// line without a signal.
void scriptFakeCard() {
    fake::Reset();
    fake::script().numCards = 1;
    fake::script().cards[0] = {true, 0x0C60, "Brenlow test card", std::nullopt, 0};
    scriptLine(20, {1250, 625, 312, 3, 1});
}

// Every line with counts of its own: the fastest and slowest periods, thirds,
// pulse counts whose seconds are no short binary fraction, a duty of one in
// 65536, and lines without a period or without a high duty count.
void scriptRichCard() {
    constexpr LineScript kLines[] = {{1, 1, 1, 1, 1},
                                     {3, 12, 13, 1, 2},
                                     {7, 125, 124, 2, 1},
                                     {125, 65535, 65534, 0, 5},
                                     {1250, 625, 312, 3, 1},
                                     {12345, 100, 200, 65535, 1},
                                     {65535, 7, 9, 1, 65535},
                                     {100000, 3, 5, 3, 7},
                                     {1000000, 0, 1, 5, 3},
                                     {0xFFFFFFFF, 1, 0, 9, 11},
                                     {0, 0, 0, 0, 0},
                                     {2, 11, 22, 7, 0},
                                     {125000000, 4, 2, 333, 667},
                                     {33, 5000, 5001, 1, 3},
                                     {999, 99, 999, 2, 3},
                                     {4096, 1024, 2048, 1, 9},
                                     {0, 50, 60, 10, 10},
                                     {1000000000, 13, 17, 12, 13},
                                     {17, 8, 80, 19, 23},
                                     {8, 12500, 125, 1, 1},
                                     {1250, 625, 312, 3, 1},
                                     {3, 33333, 3, 1, 6},
                                     {6, 65535, 0, 1000, 1},
                                     {125000001, 2, 3, 4, 5}};
    fake::Reset();
    fake::script().numCards = 1;
    fake::script().cards[0] = {true, 0x0C61, "Brenlow rich card", std::nullopt, 0};
    for (int line = 0; line < brenlow::kLineCount; ++line) {
        scriptLine(line, kLines[line]);
    }
}

void scriptDownCard() {
    fake::Reset();
    fake::script().numCards = 1;
    fake::script().cards[0].ok = false;
}

// The cards' text of one scrape, as the scraper writes it, with a read error
// count per card.
std::string cardsText(const std::vector<int32_t>& cards, const std::vector<uint64_t>& errors = {}) {
    std::vector<CardLabels> labels;
    std::vector<CardScrape> reads;
    for (const int32_t card : cards) {
        labels.emplace_back(card);
        reads.push_back(brenlow::server::readCardScrape(card));
    }
    std::vector<CardReport> reports;
    for (std::size_t i = 0; i < cards.size(); ++i) {
        reports.push_back({.labels = &labels[i],
                           .scrape = &reads[i],
                           .readErrors = errors.empty() ? 0 : errors[i]});
    }
    brenlow::server::ExpositionText text;
    brenlow::server::writeCardMetrics(text, reports, 0);
    return text.take();
}

std::string scrapeFile(const std::string& name) {
    std::ifstream file(std::string(BRENLOW_TEST_SCRAPES) + "/" + name);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The text without the lines of the families added since the old serializer
// wrote it.
std::string withoutAddedFamilies(const std::string& text) {
    std::string kept;
    for (const std::string& line : linesOf(text)) {
        if (line.find("brenlow_line_signal") == std::string::npos) {
            kept += line + "\n";
        }
    }
    return kept;
}

struct PinnedRow {
    std::string name;
    void (*script)();
    // The old serializer's text of the card.
    std::string file;
};

void PrintTo(const PinnedRow& row, std::ostream* os) {
    *os << row.name;
}

class PinnedText : public testing::TestWithParam<PinnedRow> {};

// The old serializer's text of a value: %.16g.
std::string oldValueText(double value) {
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "%.16g", value);
    return text.data();
}

// Line for line, the old text but for the added families. A value's text
// differs only where the old one was no shortest text of its double: longer
// ("0.0006400000000000001" for 0.00064) or cut short ("41666666.66666666" for
// 125 MHz / 3, which did not read back); the old text is still the new one's
// double in %.16g.
TEST_P(PinnedText, IsTheOldTextWithTheNewFamilies) {
    GetParam().script();
    const std::vector<std::string> now = linesOf(withoutAddedFamilies(cardsText({0})));
    const std::vector<std::string> before = linesOf(scrapeFile(GetParam().file));
    ASSERT_EQ(now.size(), before.size());
    for (std::size_t i = 0; i < now.size(); ++i) {
        if (now[i] == before[i]) {
            continue;
        }
        SCOPED_TRACE(before[i] + "\n" + now[i]);
        const std::size_t space = before[i].rfind(' ');
        ASSERT_EQ(now[i].substr(0, space + 1), before[i].substr(0, space + 1));
        EXPECT_EQ(oldValueText(std::strtod(now[i].c_str() + space + 1, nullptr)),
                  before[i].substr(space + 1));
    }
}

INSTANTIATE_TEST_SUITE_P(Metrics, PinnedText,
                         testing::Values(PinnedRow{"FakeCard", scriptFakeCard, "fake-card.txt"},
                                         PinnedRow{"RichCard", scriptRichCard, "rich-card.txt"},
                                         PinnedRow{"CardDown", scriptDownCard, "down-card.txt"}),
                         rowName<PinnedRow>);

// The line-20 card's bytes are the old ones exactly: no value of it had a
// longer text than its shortest.
TEST(PinnedText, FakeCardIsByteForByteTheOldTextWithTheSignals) {
    scriptFakeCard();
    const std::string text = cardsText({0});
    EXPECT_EQ(withoutAddedFamilies(text), scrapeFile("fake-card.txt"));
    std::string signals =
        "# HELP brenlow_line_signal 1 while the card measures a period on the line, 0 while the "
        "line has no signal (and then no frequency nor duty cycle series)\n"
        "# TYPE brenlow_line_signal gauge\n";
    for (int line = 0; line < brenlow::kLineCount; ++line) {
        signals += "brenlow_line_signal{card=\"0\",line=\"" + std::to_string(line) + "\",pin=\"" +
                   brenlow::pinName(line) + "\"} " + (line == 20 ? "1" : "0") + "\n";
    }
    const std::string before = "\n# HELP brenlow_line_frequency_hertz ";
    const std::size_t at = text.find(before);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(text.substr(at + 1 - signals.size(), signals.size()), signals);
}

bool has(const std::string& text, std::string_view part) {
    return text.find(part) != std::string::npos;
}

const std::string kLine20 = R"({card="0",line="20",pin="C4"})";

struct SignalRow {
    std::string name;
    LineScript counts;
    bool signal;
    bool frequency;
    bool duty;
};

void PrintTo(const SignalRow& row, std::ostream* os) {
    *os << row.name;
}

class SignalGauge : public testing::TestWithParam<SignalRow> {};

// The gauge follows the period, as the frequency series does; the duty cycle
// keeps its own rule (no series while the high duty count is 0).
TEST_P(SignalGauge, FollowsThePeriod) {
    const SignalRow& row = GetParam();
    scriptFakeCard();
    scriptLine(20, row.counts);
    const std::string text = cardsText({0});
    EXPECT_TRUE(has(text, "\nbrenlow_line_signal" + kLine20 + (row.signal ? " 1\n" : " 0\n")))
        << text;
    EXPECT_EQ(has(text, "\nbrenlow_line_frequency_hertz" + kLine20), row.frequency);
    EXPECT_EQ(has(text, "\nbrenlow_line_duty_cycle_ratio" + kLine20), row.duty);
    EXPECT_TRUE(has(text, "\nbrenlow_line_low_duration_seconds" + kLine20));
    EXPECT_TRUE(has(text, "\nbrenlow_line_high_duration_seconds" + kLine20));
}

INSTANTIATE_TEST_SUITE_P(
    Metrics, SignalGauge,
    testing::Values(SignalRow{"Running", {1250, 625, 312, 3, 1}, true, true, true},
                    SignalRow{"Stopped", {0, 0, 0, 0, 0}, false, false, false},
                    SignalRow{"StoppedWithPulsesHeld", {0, 625, 312, 0, 0}, false, false, false},
                    SignalRow{"SlowestPeriod", {0xFFFFFFFF, 1, 1, 1, 1}, true, true, true},
                    SignalRow{"PeriodWithoutHighDuty", {1250, 625, 0, 3, 0}, true, true, false}),
    rowName<SignalRow>);

// Two cards: each family's series of both cards together, under one HELP
// and TYPE, told apart by the card label; a card down has brenlow_up 0 and
// its read errors, and no other series.
class SeveralCards : public testing::Test {
protected:
    void SetUp() override {
        fake::Reset();
        fake::script().numCards = 3;
        fake::script().cards[0] = {true, 0x0C60, "Card zero", std::nullopt, 0};
        fake::script().cards[1] = {false, 0, "", std::nullopt, 5};
        fake::script().cards[2] = {true, 0x0C62, "Card two", std::nullopt, 0};
        // Line 20 of card 2 runs at half the rate of card 0's.
        fake::script().answer = [](const fake::Call& call) -> uint32_t {
            if (call.offset == lineBase(20) + kPeriod) {
                return call.card == 2 ? 2500 : 1250;
            }
            return call.offset == lineBase(20) + kDutyHigh ? 1 : 0;
        };
    }
};

TEST_F(SeveralCards, ShareEachFamily) {
    const std::string text = cardsText({0, 1, 2}, {0, 4, 0});
    for (const char* family : {"brenlow_up", "brenlow_card_info", "brenlow_line_signal",
                               "brenlow_line_frequency_hertz", "brenlow_read_errors_total"}) {
        SCOPED_TRACE(family);
        std::size_t helps = 0;
        for (std::size_t at = 0;
             (at = text.find("# HELP " + std::string(family) + " ", at)) != std::string::npos;
             ++at) {
            ++helps;
        }
        EXPECT_EQ(helps, 1u);
    }
    for (const char* part :
         {"\nbrenlow_up{card=\"0\"} 1\nbrenlow_up{card=\"1\"} 0\nbrenlow_up{card=\"2\"} 1\n",
          "\nbrenlow_card_info{card=\"0\",name=\"Card zero\",identification=\"0C60\"} 1\n"
          "brenlow_card_info{card=\"2\",name=\"Card two\",identification=\"0C62\"} 1\n",
          "\nbrenlow_line_frequency_hertz{card=\"0\",line=\"20\",pin=\"C4\"} 100000\n"
          "brenlow_line_frequency_hertz{card=\"2\",line=\"20\",pin=\"C4\"} 50000\n",
          "\nbrenlow_line_signal{card=\"0\",line=\"23\",pin=\"C7\"} 0\n"
          "brenlow_line_signal{card=\"2\",line=\"0\",pin=\"A0\"} 0\n",
          "\nbrenlow_read_errors_total{card=\"0\"} 0\nbrenlow_read_errors_total{card=\"1\"} 4\n"
          "brenlow_read_errors_total{card=\"2\"} 0\n"}) {
        EXPECT_TRUE(has(text, part)) << part << "\nin\n" << text;
    }
    EXPECT_FALSE(has(text, "card=\"1\",line=")) << text;
    EXPECT_FALSE(has(text, "brenlow_card_info{card=\"1\"")) << text;
}

// Each card is queried, then, when it answered, its lines read, one card
// after the other.
TEST_F(SeveralCards, AreReadOneAfterTheOther) {
    cardsText({0, 1, 2});
    const auto& calls = fake::calls();
    ASSERT_EQ(calls.size(), 1u + 24u * 5u + 1u + 1u + 24u * 5u);
    EXPECT_EQ(calls[0].fn, fake::Fn::QueryCardInfo);
    EXPECT_EQ(calls[0].card, 0);
    EXPECT_EQ(calls[1 + 24 * 5].fn, fake::Fn::QueryCardInfo);
    EXPECT_EQ(calls[1 + 24 * 5].card, 1);
    EXPECT_EQ(calls[2 + 24 * 5].fn, fake::Fn::QueryCardInfo);
    EXPECT_EQ(calls[2 + 24 * 5].card, 2);
    EXPECT_EQ(calls.back().card, 2);
}

TEST(ScrapeText, EndsWithTheProcessAndTheBuild) {
    scriptFakeCard();
    const CardLabels labels(0);
    const CardScrape scrape = brenlow::server::readCardScrape(0);
    const CardReport report{.labels = &labels, .scrape = &scrape, .readErrors = 0};
    const brenlow::server::ProcessStats process{.startTimeSeconds = 1700000000.25,
                                                .cpuSeconds = 0.5,
                                                .virtualMemoryBytes = 123456789,
                                                .residentMemoryBytes = 4096000,
                                                .openFds = 9,
                                                .maxFds = 1024};
    const std::string text =
        brenlow::server::scrapeText({&report, 1}, 0.001, process, "1.2.3 \"x\"");
    EXPECT_TRUE(text.starts_with(cardsText({0}).substr(0, 100)));
    const std::size_t at = text.find("\nbrenlow_read_errors_total{card=\"0\"} 0\n");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(text.substr(at + 1),
              "brenlow_read_errors_total{card=\"0\"} 0\n"
              "# HELP process_cpu_seconds_total Total user and system CPU time spent in seconds.\n"
              "# TYPE process_cpu_seconds_total counter\n"
              "process_cpu_seconds_total 0.5\n"
              "# HELP process_max_fds Maximum number of open file descriptors.\n"
              "# TYPE process_max_fds gauge\n"
              "process_max_fds 1024\n"
              "# HELP process_open_fds Number of open file descriptors.\n"
              "# TYPE process_open_fds gauge\n"
              "process_open_fds 9\n"
              "# HELP process_resident_memory_bytes Resident memory size in bytes.\n"
              "# TYPE process_resident_memory_bytes gauge\n"
              "process_resident_memory_bytes 4096000\n"
              "# HELP process_start_time_seconds Start time of the process since unix epoch in "
              "seconds.\n"
              "# TYPE process_start_time_seconds gauge\n"
              "process_start_time_seconds 1700000000.25\n"
              "# HELP process_virtual_memory_bytes Virtual memory size in bytes.\n"
              "# TYPE process_virtual_memory_bytes gauge\n"
              "process_virtual_memory_bytes 123456789\n"
              "# HELP brenlow_build_info A metric with a constant '1' value labeled by the "
              "version from which brenlow was built\n"
              "# TYPE brenlow_build_info gauge\n"
              "brenlow_build_info{version=\"1.2.3 \\\"x\\\"\"} 1\n");
    // A figure that could not be read leaves its family out.
    brenlow::server::ProcessStats onlyTheLimit;
    onlyTheLimit.maxFds = 64;
    const std::string partial = brenlow::server::scrapeText({&report, 1}, 0, onlyTheLimit, "1");
    EXPECT_FALSE(has(partial, "process_open_fds"));
    EXPECT_TRUE(has(partial, "\nprocess_max_fds 64\n"));
}

} // namespace
