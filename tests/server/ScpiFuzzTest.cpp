// The SCPI session fuzzed with a fixed count of random and mutated lines: no
// crash (the sanitizer build makes one of any memory fault), and every line
// either answered or queued as an error, or one the instrument takes
// without a reply, or held behind a *OPC? until its trigger.
#include "server/ScpiSession.h"

#include "server/CardCommands.h"
#include "server/CardSession.h"

#include "fake/FakeKestly.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using brenlow::server::CardSession;
using brenlow::server::Instrument;
using brenlow::server::ScpiSession;

constexpr int kLines = 20000;

// Starting points for mutatedLine, which damages them slightly so that the lines get past the
// header lookup and into the parameter handling. Some carry malformed values as they stand, such
// as +-1E-5.
const std::vector<std::string> kSeeds = {
    "*IDN?",
    "*RST;*CLS;*OPC?;*WAI;*ESR?;*STB?",
    "SYST:ERR?;SYSTEM:ERROR:NEXT?;SYST:ERR:COUN?;SYST:VERS?",
    "MEAS:FREQ? (@20)",
    "MEASure:PERiod? (@20,21);PWID? (@0:23);NWID? (@5);DCYC? (@3:1)",
    "DIAG:REG:MEM? #H40,16",
    "DIAG:REG:IO? 3,8",
    "DIAG:REG:MEM #H40,#H1234,16",
    "DIAG:REG:IO 3,128,8",
    "SOUR:PULS:PER 1E-5;NCYC 3;COUN -1;PAIR C6C7;DIR ON;CTRL 0;SEL 1",
    "PULS:PER:TICK 1250;:PULS:UPD;:SOUR:PULS:PAIR?",
    ":PULS:PAIR \"a;b\",'c'",
    "*RST;*CLS;*ESE 61;*SRE 32;*OPC?",
    "*ESE?;*SRE?;*TST?;*TRG;*ESE #H3D;*SRE 1.5E1",
    "STAT:OPER?;:STAT:OPER:COND?;ENAB 32767;PTR 0;NTR MAX;:STAT:PRES",
    "STATus:QUEStionable:EVENt?;CONDition?;ENABle?;PTRansition?;NTRansition?",
    "CONF:FREQ 100 kHz,MIN,(@20:22);:INIT;:FETC?;:CONF?",
    "CONFigure:SCALar:PERiod DEF,DEF,(@0:23);:READ?;:ABOR",
    "TRIG:SOUR BUS;:INIT;*OPC;*OPC?;*TRG;*WAI;:TRIG:SOUR?",
    "MEAS:FREQ? DEF,DEF,(@20);:MEAS:DCYC? MAX,(@3:1);:MEAS:NWID? 1 ms,(@9)",
    "SOUR1:PULS:PER 20 us;PER? MIN;:PULS:PER:TICK 1.25E3;TICK? DEF",
    "PULS:NCYC MAX;COUN -2.5;DIR 2;CTRL 0.4;SEL OFF;:OUTP OFF;:OUTP1:STAT ON;:OUTP?",
    "PULS:PER +-1E-5;:PULS:PER 1EXS;:PULS:PER 5 MAHZ;:SOUR2:PULS:PAIR?",
    "CONF:FREQ (@20,21);:CALC:LIM:LOW 99 kHz;UPP 101E3;STAT ON;:READ?;:CALC:LIM:FAIL?",
    "CALC1:LIMit:UPPer:DATA? MAX;LOW? (@0:23);STAT? (@3:1);FAIL? (@20);CLEar:IMMediate",
    "CONF:DCYC (@22);:CALC:LIM:LOW -0.5;UPP 1E30;:CALC:LIM OFF,(@22);:MEAS:DCYC? (@22)",
    "MMEM:LOAD:LIM \"bench.limits\";:MMEM:LOAD:LIM '..';:MMEMORY:LOAD:LIMIT bench",
};

// A character listed twice is drawn twice as often: E comes up twice as often as C. LF is left
// out, since a line given to the session must not contain one.
const std::string kAlphabet = "*?:;, ()@#\"'HQBABCDEFGMEASURFQIOPRSTULXYZ0123456789.+-\t\rkmunsz";

// Builds 0 to 80 characters, so empty lines occur too. About one in ten is an arbitrary byte, the
// others come from kAlphabet.
std::string randomLine(std::mt19937& random) {
    std::uniform_int_distribution<int> length(0, 80);
    std::uniform_int_distribution<int> pick(0, 99);
    std::string line;
    const int n = length(random);
    for (int i = 0; i < n; ++i) {
        if (pick(random) < 10) {
            // Any byte but the LF that ends a line.
            char c = static_cast<char>(random() % 256);
            // A NUL takes the place of an LF, so the line keeps its drawn length and zero bytes
            // inside a line are tried more often.
            line += c == '\n' ? '\0' : c;
        } else {
            line += kAlphabet[random() % kAlphabet.size()];
        }
    }
    return line;
}

// Applies one to four edits to a seed, each on the result of the one before. An erase can empty
// the line, and the loop then ends, because the position is drawn modulo line.size() and a size of
// zero would divide by zero.
std::string mutatedLine(std::mt19937& random) {
    std::string line = kSeeds[random() % kSeeds.size()];
    const int mutations = 1 + static_cast<int>(random() % 4);
    for (int i = 0; i < mutations && !line.empty(); ++i) {
        const std::size_t at = random() % line.size();
        switch (random() % 5) {
        case 0:
            line.erase(at, 1 + random() % 4);
            break;
        case 1:
            line.insert(at, 1, kAlphabet[random() % kAlphabet.size()]);
            break;
        case 2:
            // The one edit that can bring in an LF, hence the replacement by a semicolon right
            // after it.
            line[at] = static_cast<char>(random() % 256);
            if (line[at] == '\n') {
                line[at] = ';';
            }
            break;
        // Doubles up to 11 characters in place. substr returns a copy, so inserting into the same
        // string is sound.
        case 3:
            line.insert(at, line.substr(at, random() % 12));
            break;
        default:
            line += ";" + kSeeds[random() % kSeeds.size()];
            break;
        }
    }
    return line;
}

TEST(ScpiFuzz, EveryLineAnsweredOrQueued) {
    fake::Reset();
    fake::script().numCards = 1;
    fake::script().cards[0] = {true, 0x0C60, "Brenlow test card", std::nullopt, 0};
    // The value depends on the offset alone, so a register reads the same each time while
    // different registers give widely spread values.
    fake::script().answer = [](const fake::Call& call) { return call.offset * 2654435761u; };
    Instrument instrument(0, true, "1.0.0", [](const std::string&) {});
    const auto commands = brenlow::server::cardCommandTree();
    CardSession card(instrument);
    ScpiSession session(commands, card, "127.0.0.1:40000");
    // The fixed seed makes a failing line come back on the next run with the same standard
    // library.
    std::mt19937 random(18);
    int answered = 0;
    int queued = 0;
    for (int i = 0; i < kLines; ++i) {
        // Even rounds take a random line and odd rounds a mutated seed, 10000 of each.
        const std::string line = i % 2 == 0 ? randomLine(random) : mutatedLine(random);
        // Both states are read before execute, which may change them: a line that triggers can
        // release replies held by earlier lines.
        const uint64_t before = session.errors().queuedTotal();
        const bool held = session.repliesHeld();
        const std::string reply = session.execute(line);
        // The running total is compared, not count(), which stays within kCapacity and so could
        // not show a new error once the queue is full.
        const bool errorQueued = session.errors().queuedTotal() > before;
        answered += reply.empty() ? 0 : 1;
        queued += errorQueued ? 1 : 0;
        // One LF a line, and the lines held before it.
        if (!reply.empty()) {
            ASSERT_EQ(reply.back(), '\n') << line;
            // Replies released from a hold may arrive together, so more than one LF is accepted
            // only when the session was holding before this line.
            ASSERT_TRUE(held || reply.find('\n') == reply.size() - 1) << line;
        }
        // The held replies have their own limit; the 64 KiB on top leaves room for what this line
        // itself answers.
        ASSERT_LE(reply.size(), brenlow::server::ScpiSession::kHeldReplyLimit + 64 * 1024) << line;
        // A query always answers unless it failed, and then it queued, or
        // its reply is held behind a *OPC? that waits for a trigger.
        if (line.find('?') != std::string::npos &&
            line.find_first_not_of(" \t\r") != std::string::npos && !session.repliesHeld() &&
            !held) {
            ASSERT_TRUE(!reply.empty() || errorQueued) << "unanswered: " << line;
        }
        ASSERT_LE(session.errors().count(), brenlow::server::ErrorQueue::kCapacity);
        for (const auto& error : session.errors().errors()) {
            // Error details may quote the faulty line, which can hold any byte. Only printable
            // ASCII may come through; bytes from 0x80 up fail whether char is signed or not.
            for (const char c : error.detail) {
                ASSERT_TRUE(c >= 0x20 && c <= 0x7E) << line;
            }
        }
        // The fake records its calls and this test never reads them, so the record is emptied now
        // and then to bound its memory.
        if (fake::calls().size() > 100000) {
            fake::calls().clear();
        }
    }
    // The mix reaches both sides of the parser.
    EXPECT_GT(answered, kLines / 20);
    // Above 1000 replies and above 5000 lines with errors; a line can count in both. Without these
    // floors a session that rejected nearly everything could still pass the checks in the loop.
    EXPECT_GT(queued, kLines / 4);
}

} // namespace
