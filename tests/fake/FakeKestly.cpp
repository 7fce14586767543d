#include "FakeKestly.h"

#include "kestly.h"

#include <cerrno>
#include <cstring>

namespace fake {
namespace {

Script gScript;
std::vector<Call> gCalls;

uint32_t Answer(Call call, uint32_t fallback) {
    if (gScript.answer) {
        call.result = gScript.answer(call);
    } else {
        call.result = fallback;
    }
    gCalls.push_back(call);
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
    fake::gCalls.push_back(Call{Fn::GetNumCards, 0, 0, 0, static_cast<uint32_t>(n)});
    return n;
}

int32_t QueryCardInfo(int32_t card, uint32_t* ident, void** /*baseAddress*/, uint32_t* nameSize,
                      char* name) {
    Call call{Fn::QueryCardInfo, card, 0, nameSize ? *nameSize : 0, 0};
    const auto it = fake::gScript.cards.find(card);
    if (it == fake::gScript.cards.end() || !it->second.ok) {
        fake::gCalls.push_back(call);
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
    fake::gCalls.push_back(call);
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
