#include "fake/FakeKestly.h"

#include "kestly/kestly.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>

namespace fake {
namespace {

Script gScript;
std::vector<Call> gCalls;

// With KESTLY_FAKE_CALL_LOG_DIR set, every call is also appended to a file
// named after the test program and its --gtest_filter, so that the calls of
// a whole test run can be compared before and after a change of the code.
std::string callLogPath() {
    const char* dir = std::getenv("KESTLY_FAKE_CALL_LOG_DIR");
    if (dir == nullptr || *dir == '\0') {
        return {};
    }
    std::ifstream cmdline("/proc/self/cmdline", std::ios::binary);
    std::string name;
    std::string argument;
    std::getline(cmdline, argument, '\0');
    name = argument.substr(argument.find_last_of('/') + 1);
    const std::string filter = "--gtest_filter=";
    while (std::getline(cmdline, argument, '\0')) {
        if (argument.rfind(filter, 0) == 0) {
            name += "_" + argument.substr(filter.size());
        }
    }
    // A parameterised test's name has slashes; the file stays in dir.
    std::replace(name.begin(), name.end(), '/', '_');
    return std::string(dir) + "/" + name + ".log";
}

void record(const Call& call) {
    gCalls.push_back(call);
    static const std::unique_ptr<std::ofstream> log = [] {
        const std::string path = callLogPath();
        return path.empty() ? nullptr : std::make_unique<std::ofstream>(path, std::ios::app);
    }();
    if (log) {
        *log << call << '\n';
    }
}

uint32_t Answer(Call call, uint32_t fallback) {
    if (gScript.answer) {
        call.result = gScript.answer(call);
    } else {
        call.result = fallback;
    }
    record(call);
    return call.result;
}

uint32_t ScriptedRead(uint32_t offset) {
    const auto it = gScript.reads.find(offset);
    return it == gScript.reads.end() ? 0 : it->second;
}

uint16_t ScriptedWriteStatus(uint32_t offset) {
    const auto it = gScript.writeStatusAt.find(offset);
    return it == gScript.writeStatusAt.end() ? gScript.writeStatus : it->second;
}

} // namespace

const char* FnName(Fn fn) {
    switch (fn) {
    case Fn::GetNumCards:
        return "GetNumCards";
    case Fn::QueryCardInfo:
        return "QueryCardInfo";
    case Fn::RelChangeMapping:
        return "RelChangeMapping";
    case Fn::RelInPortB:
        return "RelInPortB";
    case Fn::RelInPort:
        return "RelInPort";
    case Fn::RelInPortL:
        return "RelInPortL";
    case Fn::RelOutPortB:
        return "RelOutPortB";
    case Fn::RelOutPort:
        return "RelOutPort";
    case Fn::RelOutPortL:
        return "RelOutPortL";
    }
    return "?";
}

std::ostream& operator<<(std::ostream& os, const Call& call) {
    return os << FnName(call.fn) << "(card " << call.card << ", offset 0x" << std::hex
              << call.offset << ", value 0x" << call.value << ") -> 0x" << call.result << std::dec;
}

Script& script() {
    return gScript;
}
std::vector<Call>& calls() {
    return gCalls;
}

void Reset() {
    gScript = Script{};
    gCalls.clear();
}

} // namespace fake

using fake::Call;
using fake::Fn;

extern "C" {

int32_t GetNumCards(void) {
    const int32_t n = fake::gScript.numCards;
    fake::record(Call{Fn::GetNumCards, 0, 0, 0, static_cast<uint32_t>(n)});
    if (fake::gScript.countError != 0) {
        errno = fake::gScript.countError;
    }
    return n;
}

int32_t QueryCardInfo(int32_t card, uint32_t* ident, void** /*baseAddress*/, uint32_t* nameSize,
                      char* name) {
    Call call{Fn::QueryCardInfo, card, 0, nameSize ? *nameSize : 0, 0};
    const auto it = fake::gScript.cards.find(card);
    if (it == fake::gScript.cards.end() || !it->second.ok) {
        fake::record(call);
        errno = it == fake::gScript.cards.end() ? ENODEV : it->second.error;
        return 0;
    }
    const fake::CardInfo& info = it->second;
    // Deliberately copies exactly what the script says, even beyond the
    // capacity the caller gave, so tests can see a misbehaving driver; tests
    // keep nameBytes within the buffer they know the caller has.
    std::memcpy(name, info.nameBytes.data(), info.nameBytes.size());
    *ident = info.ident;
    *nameSize = info.reportedSize.value_or(static_cast<uint32_t>(info.nameBytes.size() + 1));
    call.result = 1;
    fake::record(call);
    return 1;
}

uint16_t RelChangeMapping(int32_t card, bool ioSpace) {
    const auto it = fake::gScript.mappingStatus.find(ioSpace);
    const uint16_t status = it == fake::gScript.mappingStatus.end() ? 0 : it->second;
    return static_cast<uint16_t>(
        fake::Answer(Call{Fn::RelChangeMapping, card, 0, ioSpace ? 1u : 0u, 0}, status));
}

uint16_t RelInPortB(int32_t card, uint32_t offset) {
    return static_cast<uint16_t>(
        fake::Answer(Call{Fn::RelInPortB, card, offset, 0, 0}, fake::ScriptedRead(offset)));
}

uint16_t RelInPort(int32_t card, uint32_t offset) {
    return static_cast<uint16_t>(
        fake::Answer(Call{Fn::RelInPort, card, offset, 0, 0}, fake::ScriptedRead(offset)));
}

uint32_t RelInPortL(int32_t card, uint32_t offset) {
    return fake::Answer(Call{Fn::RelInPortL, card, offset, 0, 0}, fake::ScriptedRead(offset));
}

uint16_t RelOutPortB(int32_t card, uint32_t offset, uint8_t value) {
    return static_cast<uint16_t>(fake::Answer(Call{Fn::RelOutPortB, card, offset, value, 0},
                                              fake::ScriptedWriteStatus(offset)));
}

uint16_t RelOutPort(int32_t card, uint32_t offset, uint16_t value) {
    return static_cast<uint16_t>(fake::Answer(Call{Fn::RelOutPort, card, offset, value, 0},
                                              fake::ScriptedWriteStatus(offset)));
}

uint16_t RelOutPortL(int32_t card, uint32_t offset, uint32_t value) {
    return static_cast<uint16_t>(fake::Answer(Call{Fn::RelOutPortL, card, offset, value, 0},
                                              fake::ScriptedWriteStatus(offset)));
}

} // extern "C"
