// What the session tests share: the scripted card, the card calls a line
// makes of it, and a table row of lines run on one fresh session with the
// replies, errors and card calls they must make.
#pragma once

#include "server/CommandTree.h"

#include "fake/FakeKestly.h"

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace sessionFixture {

// Line 20 carries 100 kHz at 50 %, line 21 1 Hz at 25 % with pulses of
// 5 ms low and 1 ms high, line 22 nothing, line 23 is held high; memory 0x40
// and I/O 3 hold values of their own.
void scriptCard();

// The card's tree, as brenlow serve hands it to every session.
const brenlow::server::CommandTree& commands();

// "Brenlow,Brenlow test card,0C60,<version>\n".
std::string identityReply();

fake::Call mapping(bool io);
// The five reads of a line, in the measurement tool's order, answering what
// the script holds.
std::vector<fake::Call> lineReads(int line);
// What a pulse query or update reads back of the card, once per query: the
// enable word, the period and the count, in whichever space is selected.
std::vector<fake::Call> readBacks(int queries);
std::vector<fake::Call> concat(std::vector<std::vector<fake::Call>> parts);

struct SessionRow {
    std::string name;
    bool allowWrites = false;
    std::vector<std::string> lines;
    // Every reply of the lines, one after the other.
    std::string replies;
    // The error queue afterwards, codes oldest first.
    std::vector<int> errors;
    // The card calls the lines make, when the row names them.
    std::optional<std::vector<fake::Call>> calls;
};

std::ostream& operator<<(std::ostream& os, const SessionRow& row);

// Runs the row's lines on a fresh session of a fresh instrument on the
// scripted card, as it stands, and checks what they make; the log lines
// come back.
std::vector<std::string> checkRow(const SessionRow& row);

} // namespace sessionFixture
