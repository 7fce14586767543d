// The settings of the simulated libkestly.so.1, read from the environment at
// the driver's first use. CTest runs each suite in a process of its own with
// that suite's settings (tests/kestly/CMakeLists.txt); the suite records what
// the driver printed on stderr at its first call. Run by hand, a suite whose
// settings are not in the environment is skipped.
#include "kestly/kestly.h"

#include "kestly/SimCard.h"
#include "kestly/StateFileFormat.h"
#include "support/CaptureStderr.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace {

std::string QueryName(int32_t card) {
    uint32_t ident = 0;
    uint32_t size = 256;
    char name[256] = {};
    errno = 0;
    if (QueryCardInfo(card, &ident, nullptr, &size, name) == 0) {
        return std::string("failed: ") + std::strerror(errno);
    }
    return name;
}

const char* const kSettingNames[] = {"KESTLY_SIM_CARDS",        "KESTLY_SIM_FAIL_QUERY",
                                     "KESTLY_SIM_WRITE_STATUS", "KESTLY_SIM_MAPPING_STATUS",
                                     "KESTLY_SIM_FAIL_COUNT",   "KESTLY_SIM_PRIVATE"};

// A suite's settings; those not listed are unset, except KESTLY_SIM_PRIVATE,
// which is 1 unless listed.
using Settings = std::map<std::string, std::string>;

// The runtime directory of the suite's CTest test, under the build tree, or
// nothing when the test runs elsewhere.
std::optional<std::filesystem::path> TestRuntimeDir() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || std::string(runtime).rfind(KESTLY_TEST_XDG_BASE "/", 0) != 0) {
        return std::nullopt;
    }
    return std::filesystem::path(runtime);
}

class DriverSettings : public testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!sStarted) {
            // The shared cards start from nothing in the test's own runtime
            // directory; run anywhere else, the suite never touches the
            // user's shared cards.
            if (const auto runtime = TestRuntimeDir()) {
                std::filesystem::remove_all(*runtime / "kestly-sim");
                std::filesystem::create_directories(*runtime);
            } else {
                setenv("KESTLY_SIM_PRIVATE", "1", 1);
            }
            sFirstUseStderr = CaptureStderr([] { GetNumCards(); });
            sStarted = true;
        }
    }

    // Skips the test unless the environment holds exactly these settings.
    void ExpectEnvironment(const Settings& settings) {
        Settings expected = settings;
        expected.emplace("KESTLY_SIM_PRIVATE", "1");
        for (const char* name : kSettingNames) {
            const char* value = std::getenv(name);
            const auto it = expected.find(name);
            const bool matches =
                it == expected.end() ? value == nullptr : value != nullptr && it->second == value;
            if (!matches) {
                GTEST_SKIP() << "needs the environment of its CTest test (" << name << ")";
            }
        }
    }

    static std::string FirstUseStderr() { return sFirstUseStderr; }

    // The line the driver writes when it makes the state file of a card.
    static std::string Missing(int32_t card) {
        const auto runtime = TestRuntimeDir();
        return "kestly-sim: " + (runtime ? runtime->string() : std::string("?")) + "/kestly-sim/" +
               sim::stateFileName(card) + ": missing; the card starts " + "afresh\n";
    }

private:
    static inline bool sStarted = false;
    static inline std::string sFirstUseStderr;
};

class Defaults : public DriverSettings {
    void SetUp() override { ExpectEnvironment({}); }
};

TEST_F(Defaults, TwoCardsQuietlyInMemorySpace) {
    EXPECT_EQ(FirstUseStderr(), "");
    EXPECT_EQ(GetNumCards(), 2);
    const auto runtime = TestRuntimeDir();
    ASSERT_TRUE(runtime.has_value());
    EXPECT_FALSE(std::filesystem::exists(*runtime / "kestly-sim")) << "private cards keep no file";
    EXPECT_EQ(RelInPortL(0, 0x11C), 2u) << "line 0's period, read before any mapping call";
    EXPECT_EQ(RelOutPortB(0, 0x4000, 0x5A), 0);
    EXPECT_EQ(RelInPortB(0, 0x4000), 0x5A);
}

class NoCards : public DriverSettings {
    void SetUp() override { ExpectEnvironment({{"KESTLY_SIM_CARDS", "0"}}); }
};

TEST_F(NoCards, EveryCardNumberNamesNoCard) {
    EXPECT_EQ(FirstUseStderr(), "");
    EXPECT_EQ(GetNumCards(), 0);
    EXPECT_EQ(QueryName(0), std::string("failed: ") + std::strerror(ENODEV));
    EXPECT_EQ(QueryName(-1), std::string("failed: ") + std::strerror(ENODEV));
    EXPECT_EQ(RelChangeMapping(0, true), sim::kStatusNoCard);
    EXPECT_EQ(RelInPortL(0, 0x11C), 0u);
    EXPECT_EQ(RelOutPortL(0, 0x60, 0x0B), sim::kStatusNoCard);
}

class SixteenCards : public DriverSettings {
    void SetUp() override { ExpectEnvironment({{"KESTLY_SIM_CARDS", "16"}}); }
};

TEST_F(SixteenCards, AllAreThere) {
    EXPECT_EQ(FirstUseStderr(), "");
    ASSERT_EQ(GetNumCards(), 16);
    EXPECT_EQ(QueryName(15), "Brenlow simulated card 15");
    EXPECT_EQ(QueryName(16), std::string("failed: ") + std::strerror(ENODEV));
    EXPECT_EQ(RelInPortL(15, 0x11C), 125000u) << "line 0 of card 15 shows signal 15";
}

class CardsMalformed : public DriverSettings {
    void SetUp() override { ExpectEnvironment({{"KESTLY_SIM_CARDS", "abc"}}); }
};

TEST_F(CardsMalformed, SaysSoAndKeepsTwoCards) {
    EXPECT_EQ(FirstUseStderr(),
              "kestly-sim: ignoring KESTLY_SIM_CARDS='abc': not a number from 0 to 16\n");
    EXPECT_EQ(GetNumCards(), 2);
}

class CardsTooMany : public DriverSettings {
    void SetUp() override { ExpectEnvironment({{"KESTLY_SIM_CARDS", "17"}}); }
};

TEST_F(CardsTooMany, SaysSoAndKeepsTwoCards) {
    EXPECT_EQ(FirstUseStderr(),
              "kestly-sim: ignoring KESTLY_SIM_CARDS='17': not a number from 0 to 16\n");
    EXPECT_EQ(GetNumCards(), 2);
}

class FailQuery : public DriverSettings {
    void SetUp() override { ExpectEnvironment({{"KESTLY_SIM_FAIL_QUERY", "1"}}); }
};

TEST_F(FailQuery, OnlyThatCardsQueryFails) {
    EXPECT_EQ(FirstUseStderr(), "");
    EXPECT_EQ(GetNumCards(), 2);
    EXPECT_EQ(QueryName(0), "Brenlow simulated card 0");
    EXPECT_EQ(QueryName(1), std::string("failed: ") + std::strerror(EIO));
    EXPECT_EQ(RelInPortL(1, 0x11C), 3u) << "the card itself still works";
    EXPECT_EQ(RelOutPortB(1, 0x4000, 1), 0);
}

class FailCount : public DriverSettings {
    void SetUp() override { ExpectEnvironment({{"KESTLY_SIM_FAIL_COUNT", "1"}}); }
};

TEST_F(FailCount, OnlyTheCountFailsWithEio) {
    EXPECT_EQ(FirstUseStderr(), "");
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "at the first call" : "once started");
        errno = 0;
        EXPECT_EQ(GetNumCards(), -1);
        EXPECT_EQ(errno, EIO);
    }
    EXPECT_EQ(QueryName(1), "Brenlow simulated card 1") << "the cards still answer";
    EXPECT_EQ(RelInPortL(1, 0x11C), 3u);
    EXPECT_EQ(RelOutPortB(0, 0x4000, 1), 0);
}

class FailQueryMalformed : public DriverSettings {
    void SetUp() override { ExpectEnvironment({{"KESTLY_SIM_FAIL_QUERY", "-1"}}); }
};

TEST_F(FailQueryMalformed, SaysSoAndEveryQueryWorks) {
    EXPECT_EQ(FirstUseStderr(), "kestly-sim: ignoring KESTLY_SIM_FAIL_QUERY='-1': not a card "
                                "number from 0 to 15\n");
    EXPECT_EQ(QueryName(0), "Brenlow simulated card 0");
    EXPECT_EQ(QueryName(1), "Brenlow simulated card 1");
}

class WriteStatusAA55 : public DriverSettings {
    void SetUp() override { ExpectEnvironment({{"KESTLY_SIM_WRITE_STATUS", "0xAA55"}}); }
};

TEST_F(WriteStatusAA55, EveryWriteFailsAndStoresNothing) {
    EXPECT_EQ(FirstUseStderr(), "");
    for (const bool io : {false, true}) {
        SCOPED_TRACE(io ? "I/O space" : "memory space");
        ASSERT_EQ(RelChangeMapping(0, io), 0);
        EXPECT_EQ(RelOutPortB(0, 3, 0x80), 0xAA55);
        EXPECT_EQ(RelOutPort(0, 0x4000, 0x1234), 0xAA55);
        EXPECT_EQ(RelOutPortL(0, 0x11C, 0x12345678), 0xAA55);
        EXPECT_EQ(RelInPortB(0, 3), 0);
        EXPECT_EQ(RelInPort(0, 0x4000), 0);
        EXPECT_EQ(RelInPortL(0, 0x11C), io ? 0u : 2u);
    }
    EXPECT_EQ(RelOutPortL(-1, 0x60, 0), sim::kStatusNoCard);
}

class WriteStatusDecimal : public DriverSettings {
    void SetUp() override { ExpectEnvironment({{"KESTLY_SIM_WRITE_STATUS", "31"}}); }
};

TEST_F(WriteStatusDecimal, EveryWriteAnswersIt) {
    EXPECT_EQ(FirstUseStderr(), "");
    EXPECT_EQ(RelOutPortB(1, 3, 0x80), 0x1F);
    EXPECT_EQ(RelOutPort(1, 3, 0x80), 0x1F);
    EXPECT_EQ(RelOutPortL(1, 3, 0x80), 0x1F);
    EXPECT_EQ(RelChangeMapping(1, true), 0) << "mapping is not a write";
}

class WriteStatusMalformed : public DriverSettings {
    void SetUp() override { ExpectEnvironment({{"KESTLY_SIM_WRITE_STATUS", "0x10000"}}); }
};

TEST_F(WriteStatusMalformed, SaysSoAndWritesWork) {
    EXPECT_EQ(FirstUseStderr(), "kestly-sim: ignoring KESTLY_SIM_WRITE_STATUS='0x10000': not a "
                                "status from 0 to 0xFFFF (decimal or 0x-hex)\n");
    EXPECT_EQ(RelOutPortL(0, 0x64, 1250), 0);
    EXPECT_EQ(RelInPortL(0, 0x64), 1250u);
}

class MappingStatus : public DriverSettings {
    void SetUp() override { ExpectEnvironment({{"KESTLY_SIM_MAPPING_STATUS", "0x1F"}}); }
};

TEST_F(MappingStatus, MappingFailsAndTheSpaceStays) {
    EXPECT_EQ(FirstUseStderr(), "");
    EXPECT_EQ(RelChangeMapping(0, true), 0x1F);
    EXPECT_EQ(RelInPortL(0, 0x11C), 2u) << "still memory space";
    EXPECT_EQ(RelChangeMapping(0, false), 0x1F);
    EXPECT_EQ(RelChangeMapping(-1, true), sim::kStatusNoCard);
}

class MappingStatusMalformed : public DriverSettings {
    void SetUp() override { ExpectEnvironment({{"KESTLY_SIM_MAPPING_STATUS", "zz"}}); }
};

TEST_F(MappingStatusMalformed, SaysSoAndMappingWorks) {
    EXPECT_EQ(FirstUseStderr(), "kestly-sim: ignoring KESTLY_SIM_MAPPING_STATUS='zz': not a "
                                "status from 0 to 0xFFFF (decimal or 0x-hex)\n");
    EXPECT_EQ(RelChangeMapping(0, true), 0);
    EXPECT_EQ(RelInPortL(0, 0x11C), 0u) << "I/O space now";
}

class PrivateMalformed : public DriverSettings {
    void SetUp() override { ExpectEnvironment({{"KESTLY_SIM_PRIVATE", "yes"}}); }
};

TEST_F(PrivateMalformed, SaysSoAndSharesTheCards) {
    EXPECT_EQ(FirstUseStderr(), "kestly-sim: ignoring KESTLY_SIM_PRIVATE='yes': not 0 or 1\n" +
                                    Missing(0) + Missing(1));
    const auto runtime = TestRuntimeDir();
    ASSERT_TRUE(runtime.has_value());
    EXPECT_TRUE(std::filesystem::is_regular_file(*runtime / "kestly-sim" / sim::stateFileName(1)));
    EXPECT_EQ(RelInPortL(1, 0x11C), 3u) << "card 1 as it starts";
}

class PrivateOff : public DriverSettings {
    void SetUp() override {
        ExpectEnvironment({{"KESTLY_SIM_PRIVATE", "0"}, {"KESTLY_SIM_CARDS", "3"}});
    }
};

TEST_F(PrivateOff, EveryCardHasItsStateFile) {
    EXPECT_EQ(FirstUseStderr(), Missing(0) + Missing(1) + Missing(2));
    EXPECT_EQ(CaptureStderr([] { GetNumCards(); }), "") << "the files are made once";
}

class TwoMalformed : public DriverSettings {
    void SetUp() override {
        ExpectEnvironment({{"KESTLY_SIM_CARDS", "3 "}, {"KESTLY_SIM_WRITE_STATUS", "-1"}});
    }
};

TEST_F(TwoMalformed, OneLineEach) {
    EXPECT_EQ(FirstUseStderr(),
              "kestly-sim: ignoring KESTLY_SIM_CARDS='3 ': not a number from 0 to 16\n"
              "kestly-sim: ignoring KESTLY_SIM_WRITE_STATUS='-1': not a status from 0 to 0xFFFF "
              "(decimal or 0x-hex)\n");
    EXPECT_EQ(CaptureStderr([] { GetNumCards(); }), "") << "settings are read once";
}

} // namespace
