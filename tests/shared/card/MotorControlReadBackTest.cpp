// What the card's motor-control registers say it runs, and switching its
// output off, against the scripted fake driver: the reads and their order,
// the enable word decoded as the update encodes it, and the one logged
// write.
#include "card/MotorControl.h"

#include "card/StartingSettings.h"
#include "fake/FakeKestly.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using brenlow::PinPair;
using fake::Call;
using fake::Fn;

TEST(MotorControlReadBack, ThreeReadsInOrderWithoutASpaceSelection) {
    fake::Reset();
    // Three different values, so that a mix-up of the registers would show.
    fake::script().reads[0x60] = 0x4C;
    fake::script().reads[0x64] = 2500;
    fake::script().reads[0x68] = 0xFFFFFFFB;
    const auto registers = brenlow::readMotorControlRegisters(1);
    EXPECT_EQ(registers.enable, 0x4Cu);
    EXPECT_EQ(registers.period, 2500u);
    EXPECT_EQ(registers.count, 0xFFFFFFFBu);
    // The list is compared as a whole, so a selection of the space before the reads would fail
    // here.
    EXPECT_EQ(fake::calls(), (std::vector<Call>{{Fn::RelInPortL, 1, 0x60, 0, 0x4C},
                                                {Fn::RelInPortL, 1, 0x64, 0, 2500},
                                                {Fn::RelInPortL, 1, 0x68, 0, 0xFFFFFFFB}}));
}

struct EnableRow {
    const char* name;
    uint32_t enable;
    // Empty where the word names no pair; the three flags are then not looked at.
    std::optional<PinPair> pair;
    bool select = false;
    bool ctrl = false;
    bool direction = false;
};

// The low four bits hold the pair, 0xB for C4C5 and 0xC for C6C7, and any other code means that
// nothing runs, even with flags set as in 0x70. 0x4C is pair code 0xC plus 0x40 for the direction,
// and 0x7B has all three flags. Bits above the low byte are ignored.
TEST(MotorControlReadBack, TheEnableWordsPairAndBits) {
    const std::vector<EnableRow> rows = {
        {"Off", 0, std::nullopt},
        {"C4C5", 0x0B, PinPair::C4C5},
        {"C6C7", 0x0C, PinPair::C6C7},
        {"C6C7WithDirection", 0x4C, PinPair::C6C7, false, false, true},
        {"EveryBit", 0x7B, PinPair::C4C5, true, true, true},
        {"HighBitsBesideThePair", 0xFFFFFF0B, PinPair::C4C5},
        {"NoPairsCode", 0x0A, std::nullopt},
        {"BitsWithoutAPair", 0x70, std::nullopt},
        {"AnotherLowNibble", 0x1D, std::nullopt},
    };
    for (const EnableRow& row : rows) {
        SCOPED_TRACE(row.name);
        const auto running = brenlow::runningMotorControl({row.enable, 1250, 0xFFFFFFFB});
        // An ASSERT, because the lines below dereference both optionals.
        ASSERT_EQ(running.has_value(), row.pair.has_value());
        if (!running) {
            continue;
        }
        EXPECT_EQ(running->pinPair, *row.pair);
        EXPECT_EQ(running->select, row.select);
        EXPECT_EQ(running->ctrl, row.ctrl);
        EXPECT_EQ(running->direction, row.direction);
        EXPECT_EQ(running->period, 1250u);
        EXPECT_EQ(running->count, -5) << "the count register holds the signed pattern";
    }
}

// Whatever the update writes reads back as its settings.
TEST(MotorControlReadBack, TheUpdatesWordsDecodeToItsSettings) {
    // The four bits run through every combination of pair and flags: 9 is binary 1001, so C6C7
    // with direction and neither select nor ctrl.
    for (int bits = 0; bits < 16; ++bits) {
        SCOPED_TRACE(bits);
        // Clears the calls of the pass before, so the loop below sees only this pass's writes.
        fake::Reset();
        brenlow::MotorControlInputs settings = brenlow::startingInputs(0);
        settings.pinPair = (bits & 1) != 0 ? PinPair::C6C7 : PinPair::C4C5;
        settings.select = (bits & 2) != 0;
        settings.ctrl = (bits & 4) != 0;
        settings.direction = (bits & 8) != 0;
        // The largest 16-bit period, and a negative count that has to survive being stored as an
        // unsigned word.
        settings.period = 65535;
        settings.count = -32767;
        brenlow::LoggedWriter writer([](const std::string&) {});
        brenlow::runMotorControlUpdate(settings, writer);
        brenlow::MotorControlRegisters written;
        // Rebuilds the registers from the recorded writes, leaving out selections of the space.
        // The last write to an offset wins, as on a register. An offset other than 0x60 and 0x64
        // is taken for the count, so a further register written by the update would need its own
        // case here.
        for (const Call& call : fake::calls()) {
            if (call.fn != Fn::RelOutPortL) {
                continue;
            }
            (call.offset == 0x60   ? written.enable
             : call.offset == 0x64 ? written.period
                                   : written.count) = call.value;
        }
        const auto running = brenlow::runningMotorControl(written);
        ASSERT_TRUE(running.has_value());
        EXPECT_EQ(running->pinPair, *settings.pinPair);
        EXPECT_EQ(running->select, settings.select);
        EXPECT_EQ(running->ctrl, settings.ctrl);
        EXPECT_EQ(running->direction, settings.direction);
        EXPECT_EQ(running->period, 65535u);
        EXPECT_EQ(running->count, -32767);
    }
}

TEST(MotorControlOff, OneLoggedWriteOfZeroToTheEnableWord) {
    fake::Reset();
    std::vector<std::string> lines;
    brenlow::LoggedWriter writer([&](const std::string& line) { lines.push_back(line); });
    // The result tells whether the write succeeded.
    EXPECT_TRUE(brenlow::switchMotorControlOff(2, writer));
    // The whole enable word becomes 0, pair code and flags together. The period and count
    // registers are not written.
    EXPECT_EQ(fake::calls(), (std::vector<Call>{{Fn::RelChangeMapping, 2, 0, 0, 0},
                                                {Fn::RelOutPortL, 2, 0x60, 0, 0}}));
    EXPECT_EQ(lines,
              (std::vector<std::string>{"Mem +60 < 00000000\tDisable MotorControl outputs"}));
}

TEST(MotorControlOff, AFailedWriteSaysSo) {
    fake::Reset();
    // Only the enable register fails, and the selection of the space before it succeeds.
    fake::script().writeStatusAt[0x60] = 0xAA55;
    std::vector<std::string> lines;
    brenlow::LoggedWriter writer([&](const std::string& line) { lines.push_back(line); });
    EXPECT_FALSE(brenlow::switchMotorControlOff(0, writer));
    EXPECT_EQ(lines.back(), "FAIL: Mem +60 < 00000000\tDisable MotorControl outputs");
    // The same writer is used again while it still remembers the failure, so the second switch
    // succeeds only if that is cleared first.
    fake::script().writeStatusAt.clear();
    EXPECT_TRUE(brenlow::switchMotorControlOff(0, writer)) << "each switch starts without failure";
}

} // namespace
