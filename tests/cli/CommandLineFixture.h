// Whole command lines against the scripted fake driver, as a table: each row
// is a command line with what brenlow must print on stdout, the gist of
// stderr, its exit status, and exactly which card calls it makes. Each
// command's rows are instantiated in that command's test file.
#pragma once

#include "cli/logic/Run.h"

#include "fake/FakeKestly.h"
#include "support/FakeClock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace cli_tests {

using fake::Call;
using fake::Fn;

struct CommandCase {
    const char* name;
    std::vector<std::string> args;
    // Scripts the fake card beyond the default of two plain cards.
    std::function<void()> script;
    std::string out;
    // Expected within stderr; empty: stderr stays empty.
    std::string errGist;
    int status = 0;
    std::vector<Call> calls;
};

inline std::ostream& operator<<(std::ostream& os, const CommandCase& c) {
    return os << c.name;
}

inline std::vector<Call> concat(std::initializer_list<std::vector<Call>> parts) {
    std::vector<Call> all;
    for (const auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// The card count every command asks first, of the default two cards.
inline const Call kCount{Fn::GetNumCards, 0, 0, 0, 2};

// The five reads of one line of card 0, in the measurement tool's order, with
// the values answered.
inline std::vector<Call> lineReads(int line, std::vector<uint32_t> answers = {0, 0, 0, 0, 0}) {
    const auto base = static_cast<uint32_t>((line + 1) * 0x100);
    return {{Fn::RelInPort, 0, base + 0x30, 0, answers[0]},
            {Fn::RelInPort, 0, base + 0x34, 0, answers[1]},
            {Fn::RelInPortL, 0, base + 0x1C, 0, answers[2]},
            {Fn::RelInPort, 0, base + 0x20, 0, answers[3]},
            {Fn::RelInPort, 0, base + 0x24, 0, answers[4]}};
}

// brenlow run with args, as a shell would start it, on the given streams and
// clock; terminal: whether stdout is one.
inline int runBrenlow(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                      FakeClock& clock, bool terminal = false) {
    std::vector<const char*> argv{"brenlow"};
    for (const std::string& arg : args) {
        argv.push_back(arg.c_str());
    }
    return brenlow::cli::run(static_cast<int>(argv.size()), argv.data(), out, err, clock, terminal);
}

// A fresh fake of two plain cards for each test, and brenlow run on string
// streams and a fake clock.
class BrenlowCommandLine : public testing::TestWithParam<CommandCase> {
protected:
    void SetUp() override {
        fake::Reset();
        fake::script().numCards = 2;
    }

    int runArgs(const std::vector<std::string>& args, bool terminal = false) {
        return runBrenlow(args, out, err, clock, terminal);
    }

    std::ostringstream out;
    std::ostringstream err;
    FakeClock clock;
};

} // namespace cli_tests
