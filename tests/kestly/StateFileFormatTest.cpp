// The state file's format: the header's checks over bytes, and the file's
// name, which carries the layout version.
#include "kestly/StateFileFormat.h"
#include "support/ScratchStateFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

namespace {

TEST(StateProblem, NamesWhatIsWrongWithTheBytes) {
    const Bytes valid = validState(0);
    struct Case {
        const char* name;
        std::function<void(Bytes&)> change;
        std::string problem;
    };
    const auto header = [](const std::function<void(sim::StateHeader&)>& edit, bool fixChecksum) {
        return [edit, fixChecksum](Bytes& bytes) {
            sim::StateHeader h = headerOf(bytes);
            edit(h);
            if (fixChecksum) {
                h.checksum = sim::headerChecksum(h);
            }
            setHeader(bytes, h);
        };
    };
    const Case cases[] = {
        {"a valid file", [](Bytes&) {}, "usable"},
        {"empty", [](Bytes& b) { b.clear(); }, "empty"},
        {"shorter than its header", [](Bytes& b) { b.resize(12); },
         "truncated (12 of " + kSize + " bytes)"},
        {"the header alone", [](Bytes& b) { b.resize(sizeof(sim::StateHeader)); },
         "truncated (" + std::to_string(sizeof(sim::StateHeader)) + " of " + kSize + " bytes)"},
        {"one byte short", [](Bytes& b) { b.pop_back(); },
         "truncated (" + std::to_string(sim::kStateFileSize - 1) + " of " + kSize + " bytes)"},
        {"one byte long", [](Bytes& b) { b.push_back(0); },
         std::to_string(sim::kStateFileSize + 1) + " bytes, not " + kSize},
        {"another magic", header([](sim::StateHeader& h) { h.magic = 0x4D49534C; }, true),
         "not a card state file"},
        {"another layout version", header([](sim::StateHeader& h) { h.version = 2; }, true),
         "layout version 00000002, not " + sim::versionText(sim::kStateVersion)},
        {"another card size", header([](sim::StateHeader& h) { h.cardSize += 4; }, true),
         "card state of " + std::to_string(sizeof(sim::SimCard) + 4) + " bytes, not " +
             std::to_string(sizeof(sim::SimCard))},
        {"checksum off by one bit", header([](sim::StateHeader& h) { h.checksum ^= 1; }, false),
         "corrupt (header checksum)"},
        {"version changed under the checksum",
         header([](sim::StateHeader& h) { h.version = 2; }, false), "corrupt (header checksum)"},
        {"card size changed under the checksum",
         header([](sim::StateHeader& h) { h.cardSize = 0; }, false), "corrupt (header checksum)"},
        {"card number changed under the checksum",
         header([](sim::StateHeader& h) { h.card = 1; }, false), "corrupt (header checksum)"},
        {"identity changed under the checksum",
         header([](sim::StateHeader& h) { h.identity ^= 1; }, false), "corrupt (header checksum)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bytes = valid;
        c.change(bytes);
        EXPECT_EQ(problemOf(bytes, 0), c.problem);
    }
    EXPECT_EQ(problemOf(validState(1), 0), "holds card 1");
    EXPECT_EQ(problemOf(validState(1), 1), "usable");
    EXPECT_NE(headerOf(validState(0)).identity, headerOf(validState(0)).identity)
        << "every file made has an identity of its own";
}

// The file name carries the layout version as 8 hexadecimal digits (that
// another layout gets another name, two builds side by side show:
// KestlySharedTest).
TEST(StateVersion, NamesTheFile) {
    EXPECT_EQ(sim::stateFileName(3), "card3.v" + sim::versionText(sim::kStateVersion) + ".state");
    EXPECT_EQ(sim::versionText(0x0A0B0C0D), "0a0b0c0d");
}

} // namespace
