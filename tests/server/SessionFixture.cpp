/*
 * Scripts a fake card, works out the calls that reading it should leave behind and runs table rows
 * against it. The script is global and serves both sides: the fake answers from it and the
 * expected calls look the same values up, so scriptCard() has to run before lineReads() or
 * readBacks(). checkRow() then runs a row's lines through a new session and compares the replies,
 * the queued errors and the recorded calls.
 */
#include "tests/server/SessionFixture.h"

#include "server/CardCommands.h"
#include "server/CardSession.h"
#include "server/ScpiSession.h"

#include "core/Version.h"

#include <gtest/gtest.h>

namespace sessionFixture {

using fake::Call;
using fake::Fn;

void scriptCard() {
    fake::Reset();
    fake::script().numCards = 1;
    fake::script().cards[0] = {true, 0x0C60, "Brenlow test card", std::nullopt, 0};
    auto& reads = fake::script().reads;
    reads[0x1500 + 0x1C] = 1250;
    reads[0x1500 + 0x30] = 625;
    reads[0x1500 + 0x34] = 625;
    reads[0x1600 + 0x1C] = 125'000'000;
    // The duty cycle is 1 / (3 + 1) = 25 %. The widths below are separate counts of 8 us: 625 is 5
    // ms low, 125 is 1 ms high.
    reads[0x1600 + 0x30] = 3;
    reads[0x1600 + 0x34] = 1;
    reads[0x1600 + 0x20] = 625;
    reads[0x1600 + 0x24] = 125;
    // Line 23 is held high: a duty cycle of 100 %, no frequency.
    reads[0x1800 + 0x34] = 5;
    reads[0x40] = 0x12345678;
    reads[3] = 0x1280;
}

const brenlow::server::CommandTree& commands() {
    // Built on first use and kept to the end of the program, so sessions can refer to it
    // throughout.
    static const brenlow::server::CommandTree tree = brenlow::server::cardCommandTree();
    return tree;
}

std::string identityReply() {
    return std::string("Brenlow,Brenlow test card,0C60,") + brenlow::kVersion + "\n";
}

Call mapping(bool io) {
    return {Fn::RelChangeMapping, 0, 0, io ? 1u : 0u, 0};
}

namespace {

uint32_t scripted(uint32_t offset) {
    const auto& reads = fake::script().reads;
    const auto it = reads.find(offset);
    // An offset the script lacks is expected to answer 0.
    return it == reads.end() ? 0u : it->second;
}

} // namespace

std::vector<Call> lineReads(int line) {
    const uint32_t base = static_cast<uint32_t>((line + 1) * 0x100);
    const auto read = [&](Fn fn, uint32_t offset) {
        return Call{fn, 0, offset, 0, scripted(offset)};
    };
    return {read(Fn::RelInPort, base + 0x30), read(Fn::RelInPort, base + 0x34),
            read(Fn::RelInPortL, base + 0x1C), read(Fn::RelInPort, base + 0x20),
            read(Fn::RelInPort, base + 0x24)};
}

std::vector<Call> readBacks(int queries) {
    std::vector<Call> calls;
    for (int i = 0; i < queries; ++i) {
        for (const uint32_t offset : {0x60u, 0x64u, 0x68u}) {
            calls.push_back({Fn::RelInPortL, 0, offset, 0, scripted(offset)});
        }
    }
    return calls;
}

std::vector<Call> concat(std::vector<std::vector<Call>> parts) {
    std::vector<Call> all;
    for (auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

std::ostream& operator<<(std::ostream& os, const SessionRow& row) {
    return os << row.name;
}

std::vector<std::string> checkRow(const SessionRow& row) {
    std::vector<std::string> log;
    brenlow::server::Instrument instrument(
        0, row.allowWrites, brenlow::kVersion,
        [&log](const std::string& line) { log.push_back(line); });
    brenlow::server::CardSession card(instrument);
    brenlow::server::ScpiSession session(commands(), card, "127.0.0.1:40000");
    std::string replies;
    for (const std::string& line : row.lines) {
        replies += session.execute(line);
    }
    EXPECT_EQ(replies, row.replies);
    std::vector<int> codes;
    // Looked at without taking anything out: entries that a row read with SYST:ERR? are already
    // gone, and the rest stand oldest first.
    for (const auto& error : session.errors().errors()) {
        codes.push_back(error.code);
    }
    EXPECT_EQ(codes, row.errors);
    if (row.calls) {
        EXPECT_EQ(fake::calls(), *row.calls);
    }
    return log;
}

} // namespace sessionFixture
