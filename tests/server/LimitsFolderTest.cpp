// The limits folder MMEMory:LOAD:LIMit reads, without a socket: plain file
// names of the folder only, never a path, a symbolic link or anything but a
// regular file, each refusal with SCPI's mass storage error; the folder as
// opened at start; and the command's replies, errors and log lines.
#include "server/LimitsFolder.h"

#include "server/CardCommands.h"
#include "server/CardSession.h"
#include "server/ScpiSession.h"

#include "core/Version.h"
#include "support/RowName.h"
#include "tests/server/SessionFixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <variant>
#include <vector>

namespace {

using brenlow::LimitsFile;
using brenlow::server::LimitsFolder;
using brenlow::server::ScpiError;

// A folder of the test's own beside a file outside it, with a limits file,
// one with errors, links inside and out, a subfolder and a FIFO.
class LimitsFolderFiles {
protected:
    // Each test gets a folder with a unique name, so tests running at the same time do not meet. A
    // failed assertion here is fatal to SetUp, and GoogleTest then skips the test's body.
    void makeFiles() {
        std::filesystem::create_directories(BRENLOW_TEST_SCRATCH);
        std::string pattern = std::string(BRENLOW_TEST_SCRATCH) + "/limits-folder-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        scratch = pattern;
        folder = scratch / "limits";
        std::filesystem::create_directories(folder / "sub");
        // A good file outside the folder, so that refusing the names which lead to it cannot be
        // put down to a missing or faulty file.
        write(scratch / "outside.limits", "C4:freq=1Hz±1%\n");
        write(folder / "bench.limits", "C4:freq=100kHz±1%   # 1250 ticks\n");
        // The faults are on the first and third lines with a comment between them, which shows
        // that comment lines count in the reported numbers.
        write(folder / "broken.limits", "C4:freq=100kHz\n# fine\n20:duty=50%\n");
        // A good rule followed by as many newlines as the size limit allows in total, so the file
        // is over the limit by the length of its first line.
        write(folder / "large.limits",
              "C4:duty=50%±1\n" + std::string(brenlow::kMaxLimitsFileBytes, '\n'));
        // A relative target is resolved from the link's own folder: this one stays inside, the
        // next one goes up to the file beside the folder.
        std::filesystem::create_symlink("bench.limits", folder / "link-inside");
        std::filesystem::create_symlink("../outside.limits", folder / "link-outside");
        // An ordinary open of a FIFO for reading waits until something opens it for writing, so a
        // loader that opened it like a file would hang the test.
        ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
    }
    // Symbolic links are removed as links and not followed.
    void removeFiles() const { std::filesystem::remove_all(scratch); }

    // Binary keeps the bytes as given, and the temporary stream is closed when the statement ends,
    // so the file is complete on return.
    static void write(const std::filesystem::path& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }

    // Throws if the folder could not be opened, as std::get then finds the error text in place of
    // the folder.
    LimitsFolder opened() const {
        auto opened = LimitsFolder::open(folder.string());
        return std::get<LimitsFolder>(std::move(opened));
    }

    std::filesystem::path scratch;
    std::filesystem::path folder;
};

// One name given to the loader and what must come of it, a file's contents or a refusal.
struct NameRow {
    std::string name;
    std::string file;
    // 0: read, with the rules or errors of the file; else refused.
    int code = 0;
    // For a refusal, the error's detail. For a file that is read, one line for each rule as "1:
    // text" and then one for each error as "1! message", the number being the line in the file.
    std::string detail;
};

// GoogleTest prints a failing row through this; without it the message would show the struct's raw
// bytes.
std::ostream& operator<<(std::ostream& os, const NameRow& row) {
    return os << row.name;
}

class LimitsFolderNames : public testing::TestWithParam<NameRow>, public LimitsFolderFiles {
protected:
    void SetUp() override { makeFiles(); }
    void TearDown() override { removeFiles(); }
};

TEST_P(LimitsFolderNames, ReadOrRefused) {
    const NameRow& row = GetParam();
    const auto loaded = opened().load(row.file);
    if (row.code != 0) {
        ASSERT_TRUE(std::holds_alternative<ScpiError>(loaded));
        EXPECT_EQ(std::get<ScpiError>(loaded).code, row.code);
        EXPECT_EQ(std::get<ScpiError>(loaded).detail, row.detail);
        // A refused row ends here, because there is no LimitsFile to take out of the result below.
        return;
    }
    // The error's detail is fetched only when the assertion fails, so std::get is not asked for an
    // error that is not there.
    ASSERT_TRUE(std::holds_alternative<LimitsFile>(loaded)) << std::get<ScpiError>(loaded).detail;
    const LimitsFile& file = std::get<LimitsFile>(loaded);
    // Rules and errors go into one text, so a single comparison also catches a rule or an error
    // too many. Errors in a file's content are part of the result and no refusal: their rows have
    // code 0.
    std::string what;
    for (const auto& limit : file.limits) {
        what += std::to_string(limit.fileLine) + ": " + limit.rule.text + "\n";
    }
    for (const auto& error : file.errors) {
        what += std::to_string(error.fileLine) + "! " + error.message + "\n";
    }
    EXPECT_EQ(what, row.detail);
}

// Follows the refused name directly, so the empty name's message is this text alone, with its
// leading space.
const std::string kNotPlain = " is not a plain file name of the limits folder";

// The name is judged before the folder is searched: sub/bench.limits does not exist, yet it gets
// -257 and not the -256 of a missing file. A path that leads back into the folder is refused like
// one that leaves it, and a link is refused even if its target is a good file inside.
INSTANTIATE_TEST_SUITE_P(
    Names, LimitsFolderNames,
    testing::Values(
        NameRow{"PlainName", "bench.limits", 0, "1: C4:freq=100kHz±1%\n"},
        NameRow{"ContentErrorsOnTheirLines", "broken.limits", 0,
                "1! 'C4:freq=100kHz': no tolerance (± or +- followed by a number)\n"
                "3! '20:duty=50%': no tolerance (± or +- followed by a number)\n"},
        NameRow{"BoundedSize", "large.limits", 0, "0! is larger than 1048576 bytes\n"},
        NameRow{"ParentFolder", "..", -257, ".." + kNotPlain},
        NameRow{"ThisFolder", ".", -257, "." + kNotPlain},
        NameRow{"PathUpAndOut", "../outside.limits", -257, "../outside.limits" + kNotPlain},
        NameRow{"PathUpAndBackIn", "../limits/bench.limits", -257,
                "../limits/bench.limits" + kNotPlain},
        NameRow{"AbsolutePath", "/etc/passwd", -257, "/etc/passwd" + kNotPlain},
        NameRow{"IntoASubfolder", "sub/bench.limits", -257, "sub/bench.limits" + kNotPlain},
        NameRow{"EmptyName", "", -257, kNotPlain},
        NameRow{"ControlByte", "bench\n.limits", -257, "bench\n.limits" + kNotPlain},
        NameRow{"LongerThanAName", std::string(256, 'a'), -257, std::string(256, 'a') + kNotPlain},
        NameRow{"LinkInsideTheFolder", "link-inside", -257, "link-inside is a symbolic link"},
        NameRow{"LinkOutOfTheFolder", "link-outside", -257, "link-outside is a symbolic link"},
        NameRow{"Subfolder", "sub", -257, "sub is not a regular file"},
        NameRow{"FifoIsNeverOpened", "pipe", -257, "pipe is not a regular file"},
        NameRow{"NoSuchFile", "missing.limits", -256, "missing.limits: No such file or directory"}),
    rowName<NameRow>);

class LimitsFolderOpened : public testing::Test, public LimitsFolderFiles {
protected:
    void SetUp() override { makeFiles(); }
    void TearDown() override { removeFiles(); }
};

// The folder opened at start stays the folder: a path renamed or replaced by
// a link elsewhere leads nowhere new.
TEST_F(LimitsFolderOpened, TheFolderOpenedAtStartStays) {
    // Opened before the rename, which is the point of the test: afterwards the same path leads to
    // a new folder with another bench.limits.
    const LimitsFolder limits = opened();
    std::filesystem::rename(folder, scratch / "moved");
    std::filesystem::create_directories(folder);
    write(folder / "bench.limits", "C4:duty=50%±1\n");
    const auto loaded = limits.load("bench.limits");
    ASSERT_TRUE(std::holds_alternative<LimitsFile>(loaded));
    // The frequency rule is the moved folder's and the duty rule the new one's, so this tells
    // which folder was read.
    EXPECT_EQ(std::get<LimitsFile>(loaded).limits.at(0).rule.text, "C4:freq=100kHz±1%");
    // The path stays the text the folder was opened with, even though the folder itself now has
    // another name.
    EXPECT_EQ(limits.path(), folder.string());
}

// A failed open gives the system's error text in place of a folder, both for a path that does not
// exist and for one that is a file.
TEST_F(LimitsFolderOpened, OnlyAFolderOpens) {
    const auto missing = LimitsFolder::open((scratch / "missing").string());
    ASSERT_TRUE(std::holds_alternative<std::string>(missing));
    EXPECT_EQ(std::get<std::string>(missing), "No such file or directory");
    const auto file = LimitsFolder::open((scratch / "outside.limits").string());
    ASSERT_TRUE(std::holds_alternative<std::string>(file));
    EXPECT_EQ(std::get<std::string>(file), "Not a directory");
}

// MMEMory:LOAD:LIMit on a session whose instrument has the folder: what it
// answers, queues and logs with the peer.
TEST_F(LimitsFolderOpened, LoadsAreAnsweredQueuedAndLogged) {
    sessionFixture::scriptCard();
    std::vector<std::string> log;
    brenlow::server::Instrument instrument(
        0, false, brenlow::kVersion, [&log](const std::string& line) { log.push_back(line); });
    // The folder belongs to the instrument, not to a session; without one the command is refused
    // with -251.
    instrument.setLimitsFolder(opened());
    brenlow::server::CardSession card(instrument);
    brenlow::server::ScpiSession session(sessionFixture::commands(), card, "127.0.0.1:40000");
    EXPECT_EQ(session.execute("MMEM:LOAD:LIM \"bench.limits\";:CALC:LIM:STAT? (@20,21);LOW? "
                              "(@20);UPP? (@20)"),
              "1,0;+9.90000E+04;+1.01000E+05\n");
    // Four loads in one message: a refused one does not stop those after it, and none of them
    // gives a reply.
    EXPECT_EQ(session.execute("MMEM:LOAD:LIM \"broken.limits\";:MMEM:LOAD:LIM '../outside.limits'"
                              ";:MMEM:LOAD:LIM \"link-outside\";:MMEM:LOAD:LIM \"nothing\""),
              "");
    // The details are cut after 64 bytes, and the two of '±' are not ASCII.
    EXPECT_EQ(session.execute("SYST:ERR?;ERR?;ERR?;ERR?;ERR?"),
              "-250,\"Mass storage error;broken.limits:1: 'C4:freq=100kHz': no tolerance "
              "(?? or +- follow...\";-257,\"File name error;../outside.limits is not a plain "
              "file name of the limits folder\";-257,\"File name error;link-outside is a "
              "symbolic link\";-256,\"File name not found;nothing: No such file or "
              "directory\";0,\"No error\"\n");
    // The refused loads have left the limits of the first, good one as they were.
    EXPECT_EQ(session.execute("CALC:LIM:LOW? (@20);UPP? (@20)"), "+9.90000E+04;+1.01000E+05\n");
    const std::string peer = "127.0.0.1:40000: ";
    // A file with several errors queues only its first but logs each of them: broken.limits has
    // one queue entry and two log lines. The log also keeps the details whole, with the ± that the
    // queue's answer replaces.
    EXPECT_EQ(log, (std::vector<std::string>{
                       peer + "MMEM:LOAD:LIM \"bench.limits\": 1 limit on line 20",
                       peer + "refused MMEM:LOAD:LIM \"broken.limits\" (-250 mass storage error: "
                              "broken.limits:1: 'C4:freq=100kHz': no tolerance (± or +- followed "
                              "by a number))",
                       peer + "refused MMEM:LOAD:LIM \"broken.limits\" (-250 mass storage error: "
                              "broken.limits:3: '20:duty=50%': no tolerance (± or +- followed by "
                              "a number))",
                       peer + "refused MMEM:LOAD:LIM \"../outside.limits\" (-257 file name error: "
                              "../outside.limits is not a plain file name of the limits folder)",
                       peer + "refused MMEM:LOAD:LIM \"link-outside\" (-257 file name error: "
                              "link-outside is a symbolic link)",
                       peer + "refused MMEM:LOAD:LIM \"nothing\" (-256 file name not found: "
                              "nothing: No such file or directory)"}));
}

} // namespace
