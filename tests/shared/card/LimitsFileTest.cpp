// Limits files: one rule a line with comments and blank lines, every error
// on its line, the bounds on the file and its lines, and files that cannot
// be read.
#include "card/LimitsFile.h"

#include "support/RowName.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using brenlow::kMaxLimitsErrors;
using brenlow::kMaxLimitsFileBytes;
using brenlow::kMaxLimitsLineBytes;
using brenlow::LimitsFile;
using brenlow::LimitsFileError;
using brenlow::parseLimits;

} // namespace

namespace brenlow {
// GoogleTest finds this printer through the namespace of its argument, so it has to stand in
// brenlow and not in the unnamed namespace. It makes a failed comparison of error lists show line
// and message.
void PrintTo(const LimitsFileError& error, std::ostream* os) {
    *os << error.fileLine << ": " << error.message;
}
} // namespace brenlow

namespace {

// The file lines and texts of the rules a file gives.
std::vector<std::pair<int, std::string>> rulesOf(const LimitsFile& file) {
    // The pairs keep the order of the file, so a comparison checks the order and the line numbers
    // as well as the texts. Only the rule's text is taken, not its parsed bounds.
    std::vector<std::pair<int, std::string>> rules;
    for (const brenlow::FileLimit& limit : file.limits) {
        rules.emplace_back(limit.fileLine, limit.rule.text);
    }
    return rules;
}

// One text and the rules it must give, each with its line counted from 1. The text is a
// std::string because some rows build it by concatenation.
struct ReadCase {
    const char* name;
    std::string text;
    std::vector<std::pair<int, std::string>> rules;
};

// GoogleTest prints a parameter through this operator, so a failure shows the row's name and not
// the whole text.
std::ostream& operator<<(std::ostream& os, const ReadCase& c) {
    return os << c.name;
}

class LimitsFileRead : public testing::TestWithParam<ReadCase> {};

TEST_P(LimitsFileRead, GivesEachRuleWithItsLine) {
    // The parameter is a complete file held in memory; no disk is involved here.
    const LimitsFile file = parseLimits(GetParam().text);
    // The first error is streamed as the reason. The check for an empty list comes first because
    // front() on an empty vector is undefined.
    EXPECT_TRUE(file.ok()) << (file.errors.empty() ? "" : file.errors.front().message);
    EXPECT_EQ(rulesOf(file), GetParam().rules);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LimitsFileRead,
    testing::Values(
        ReadCase{"OneRule", "C4:freq=100kHz±1%\n", {{1, "C4:freq=100kHz±1%"}}},
        ReadCase{"NoNewlineAtTheEnd", "C4:freq=100kHz±1%", {{1, "C4:freq=100kHz±1%"}}},
        ReadCase{"CommentsAndBlankLinesKeepTheNumbering",
                 "# Pulse output on C4 & C5\n\nC4:freq=100kHz±1%\n   \n# duty\nC4:duty=50%±0.5\n",
                 {{3, "C4:freq=100kHz±1%"}, {6, "C4:duty=50%±0.5"}}},
        ReadCase{"CommentAfterARule",
                 "C4:freq=100kHz±1%    # 1250 ticks\nC4:duty=50%±1#x\n",
                 {{1, "C4:freq=100kHz±1%"}, {2, "C4:duty=50%±1"}}},
        ReadCase{"SpacesAndTabsAroundARule", " \t20:duty=50%±1 \t\n", {{1, "20:duty=50%±1"}}},
        ReadCase{"SpacesInsideARule", "20:freq=100 kHz ± 1 %\n", {{1, "20:freq=100 kHz ± 1 %"}}},
        ReadCase{"CrLfLineEnds",
                 "C4:freq=100kHz±1%\r\n\r\nC4:duty=50%±1\r\n",
                 {{1, "C4:freq=100kHz±1%"}, {3, "C4:duty=50%±1"}}},
        ReadCase{"ByteOrderMark",
                 "\xEF\xBB\xBF"
                 "C4:freq=100kHz±1%\n",
                 {{1, "C4:freq=100kHz±1%"}}},
        ReadCase{"TheSameRuleTwice",
                 "0:duty=50%±1\n0:duty=50%±1\n",
                 {{1, "0:duty=50%±1"}, {2, "0:duty=50%±1"}}},
        ReadCase{"LineOfTheLongestLength",
                 "0:duty=50%±1" + std::string(kMaxLimitsLineBytes - 13, ' ') + "\n",
                 {{1, "0:duty=50%±1"}}}),
    rowName<ReadCase>);

struct ErrorCase {
    const char* name;
    std::string text;
    std::vector<LimitsFileError> errors;
};

// Keeps the printed parameter to the row's name, which matters for rows with control characters or
// a very long line.
std::ostream& operator<<(std::ostream& os, const ErrorCase& c) {
    return os << c.name;
}

class LimitsFileErrors : public testing::TestWithParam<ErrorCase> {};

TEST_P(LimitsFileErrors, NameTheirLineAndGiveNoRule) {
    const LimitsFile file = parseLimits(GetParam().text);
    EXPECT_EQ(file.errors, GetParam().errors);
    EXPECT_TRUE(file.limits.empty());
}

// Control characters are quoted as U+FFFD, the bytes EF BF BD, so a message cannot send an escape
// sequence to a terminal. The text with the NUL byte gives its length, 17, because the constructor
// from a plain literal would stop at the NUL. The long line has 13 + kMaxLimitsLineBytes - 11
// bytes, two over the bound, and is reported alone although the lines around it are valid.
INSTANTIATE_TEST_SUITE_P(
    Table, LimitsFileErrors,
    testing::Values(
        ErrorCase{"BadRuleOnItsLine",
                  "# bench 7\nC4:freq=100kHz±1%\nC9:freq=1Hz±1\n",
                  {{3, "'C9:freq=1Hz±1': 'C9' is not a line (0-23 or a pin such as C4)"}}},
        ErrorCase{"EveryBadLine",
                  "C4:freq=100kHz\nC4:freq=100kHz±1%\nC4:volts=1V±1 # comment\n",
                  {{1, "'C4:freq=100kHz': no tolerance (± or +- followed by a number)"},
                   {3, "'C4:volts=1V±1': the quantity 'volts' is not freq, duty, low or high"}}},
        ErrorCase{"TabInsideARule",
                  "C4:freq=100kHz\t±1%\n",
                  {{1, "'C4:freq=100kHz\xEF\xBF\xBD±1%': the value needs a unit of freq (Hz, "
                       "kHz or MHz), not 'kHz\xEF\xBF\xBD'"}}},
        ErrorCase{"ControlCharactersArePrintable",
                  "C4:freq=1Hz\x1b[31m±1%\n",
                  {{1, "'C4:freq=1Hz\xEF\xBF\xBD[31m±1%': the value needs a unit of freq (Hz, "
                       "kHz or MHz), not 'Hz\xEF\xBF\xBD[31m'"}}},
        ErrorCase{"NulByte",
                  std::string("C4:freq=1Hz±1%\0\n", 17),
                  {{1, "the line holds a NUL byte: this is no text file"}}},
        ErrorCase{"LineTooLong",
                  "0:duty=50%±1\n0:duty=50%±1" + std::string(kMaxLimitsLineBytes - 11, ' ') +
                      "\n0:duty=50%±1\n",
                  {{2, "the line is longer than 1024 bytes"}}},
        ErrorCase{"Empty", "", {{0, "holds no rule (LINE:QUANTITY=VALUE±TOLERANCE)"}}},
        ErrorCase{"OnlyComments",
                  "# nothing yet\n\n  # still nothing\n",
                  {{0, "holds no rule (LINE:QUANTITY=VALUE±TOLERANCE)"}}}),
    rowName<ErrorCase>);

// Forty bad lines give one error each until the bound of twenty is reached. One closing entry then
// says that reading stopped, which makes 21 entries in all.
TEST(LimitsFile, StopsAfterTwentyErrorsAtTheLineItStoppedOn) {
    std::string text;
    for (std::size_t line = 0; line < 2 * kMaxLimitsErrors; ++line) {
        text += "bad\n";
    }
    const LimitsFile file = parseLimits(text);
    // An ASSERT, because the lines below index into the list and would read past its end if it
    // were shorter.
    ASSERT_EQ(file.errors.size(), kMaxLimitsErrors + 1);
    EXPECT_EQ(file.errors[kMaxLimitsErrors - 1].fileLine, 20);
    EXPECT_EQ(file.errors.back(),
              (LimitsFileError{20, "too many errors; the file was read no further than this "
                                   "line"}));
}

TEST(LimitsFile, ErrorTextsNameTheFileAndLine) {
    EXPECT_EQ(brenlow::limitsErrorText("bench.limits", {3, "what"}), "bench.limits:3: what");
    EXPECT_EQ(brenlow::limitsErrorText("bench.limits", {0, "what"}), "bench.limits: what");
    EXPECT_EQ(brenlow::limitsFilePlace("a\nb.limits", 7), "a\xEF\xBF\xBD"
                                                          "b.limits:7");
}

// Files in a folder of the test's own.
class LimitsFileOnDisk : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X in place, so the pattern must be a writable string, and it
        // holds the real folder name only after the call.
        std::string pattern = testing::TempDir() + "limits-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    // Removes the folder with whatever the test wrote into it, also after a failed assertion.
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::string write(const std::string& name, const std::string& text) const {
        const std::string path = (folder / name).string();
        // The stream is a temporary and closes at the end of this statement, so the text is in the
        // file before the path is returned. Binary mode writes the bytes as given, which the size
        // tests rely on.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    std::filesystem::path folder;
};

// The same parsing as above, reached through a path on disk.
TEST_F(LimitsFileOnDisk, ReadsTheRules) {
    const LimitsFile file = brenlow::readLimitsFile(write("bench.limits", "C4:duty=50%±1\n"));
    EXPECT_EQ(rulesOf(file), (std::vector<std::pair<int, std::string>>{{1, "C4:duty=50%±1"}}));
}

// An open file is read from where it stands, and stays open for its owner.
TEST_F(LimitsFileOnDisk, ReadsAnOpenFileFromWhereItStands) {
    const std::string path = write("bench.limits", "skipped\nC4:duty=50%±1\n");
    const int descriptor = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(descriptor, 0);
    // "skipped" and its newline are 8 bytes, so reading starts at the second line.
    ASSERT_EQ(::lseek(descriptor, 8, SEEK_SET), 8);
    const LimitsFile file = brenlow::readLimitsFile(descriptor);
    EXPECT_EQ(rulesOf(file), (std::vector<std::pair<int, std::string>>{{1, "C4:duty=50%±1"}}));
    // Closing succeeds only if the reader left the descriptor open; a second close would return
    // -1.
    EXPECT_EQ(::close(descriptor), 0);

    // A folder can be opened for reading, but read on it fails, which gives an error of the read
    // itself and not of the opening.
    const int folderDescriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(folderDescriptor, 0);
    EXPECT_EQ(brenlow::readLimitsFile(folderDescriptor).errors,
              (std::vector<LimitsFileError>{{0, "cannot be read: Is a directory"}}));
    ::close(folderDescriptor);
}

TEST_F(LimitsFileOnDisk, RefusesWhatCannotBeReadOrIsTooLarge) {
    // The rule and its newline take 14 bytes, so the newlines fill the file to exactly
    // kMaxLimitsFileBytes, which is still accepted.
    const std::string largest =
        write("largest.limits", "0:duty=50%±1\n" + std::string(kMaxLimitsFileBytes - 14, '\n'));
    EXPECT_TRUE(brenlow::readLimitsFile(largest).ok());
    // One newline more than above, so one byte over the bound.
    const std::string tooLarge =
        write("large.limits", "0:duty=50%±1\n" + std::string(kMaxLimitsFileBytes - 13, '\n'));
    for (const auto& [path, why] : std::vector<std::pair<std::string, std::string>>{
             {(folder / "missing.limits").string(), "cannot be opened: No such file or directory"},
             {folder.string(), "cannot be read: Is a directory"},
             {tooLarge, "is larger than 1048576 bytes"}}) {
        SCOPED_TRACE(path);
        const LimitsFile file = brenlow::readLimitsFile(path);
        EXPECT_EQ(file.errors, (std::vector<LimitsFileError>{{0, why}}));
        EXPECT_TRUE(file.limits.empty());
    }
}

} // namespace
