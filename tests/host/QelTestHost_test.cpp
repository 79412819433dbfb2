// The headless test host: recorded log lines, step texts and table bytes with their error lines,
// and the hub hooks that record events, fired steps and agent requests; installing the data folder.
#include "tests/host/QelTestHost.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "config/ConfigLibInterface.h"
#include "tests/host/QelTestData.h"

// Each test drives a host of its own through the same static hooks, callbacks or hub that
// production code would call, then compares what the host recorded. Because the hooks are
// process-wide, a host lives in its test's scope and is destroyed before the next one is built.
// The folder tests write small files under the temporary directory, and the last test also changes
// QEL_DATA_DIR and puts it back at the end.
TEST(QelTestHost, RecordsEveryLogLevel) {
    QelTestHost host;
    QelDebug::Log("a");
    QelDebug::LogWarning("b");
    QelDebug::LogError("c");
    QelDebug::LogGameResult("d");
    QelDebug::Console("e");
    host.Sink(QelLogLevel::Error)("f");
    ASSERT_EQ(host.Lines().size(), 6u);
    EXPECT_EQ(host.Lines()[3].level, QelLogLevel::GameResult);
    EXPECT_EQ(host.Lines(QelLogLevel::Error), (std::vector<std::string>{"c", "f"}));
    EXPECT_EQ(host.Lines(QelLogLevel::Console), (std::vector<std::string>{"e"}));
}

// The inner scope makes the destructor run before the hooks are checked for emptiness.
TEST(QelTestHost, HooksAreRemovedWithTheHost) {
    {
        QelTestHost host;
        EXPECT_TRUE(QelDebug::m_LogErrorHandler);
        EXPECT_TRUE(QelDelegateCenter::m_QelAIStateStepLoadHandler);
    }
    EXPECT_FALSE(QelDebug::m_LogHandler || QelDebug::m_LogWarningHandler || QelDebug::m_LogErrorHandler ||
                 QelDebug::m_LogGameResultHandler || QelDebug::m_ConsoleHandler);
    EXPECT_FALSE(QelDelegateCenter::m_QelAIStateStepLoadHandler);
}

TEST(QelTestHost, ServesStepTexts) {
    QelTestHost host;
    host.SetStepText("unit_1", "1;c:2:0");
    // Called through the static hook, which shows that the constructor connected it to this host's
    // map.
    EXPECT_EQ(QelDelegateCenter::m_QelAIStateStepLoadHandler("unit_1"), "1;c:2:0");
    for (const char* none : {"none", "NONE", "None"}) EXPECT_EQ(host.LoadStepText(none), "") << none;
    // Checked before the missing name is asked for, since that lookup adds an error line.
    EXPECT_TRUE(host.Lines().empty());
    EXPECT_EQ(host.LoadStepText("missing"), "");
    EXPECT_EQ(host.Lines(QelLogLevel::Error), (std::vector<std::string>{"Failed to LoadConfigFile = missing"}));
}

TEST(QelTestHost, ServesTableBytesThroughAPlainCallback) {
    QelTestHost host;
    host.SetTableBytes("tUnit", {1, 2, 3});
    const QelTestHost::TableBytesHandler read = host.TableBytesCallback();
    EXPECT_EQ(read("tUnit"), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_FALSE(read("tSkill").has_value());
    // One hit and one miss make two reads.
    EXPECT_EQ(host.TableReads(), 2);
    EXPECT_EQ(host.Lines(QelLogLevel::Error), (std::vector<std::string>{"Failed to load dat/tSkill"}));
}

TEST(QelTestHost, LoadsFoldersIntoMemory) {
    // The process id keeps test processes running at the same time out of each other's folder.
    const auto dir = std::filesystem::temp_directory_path() / ("qel_testhost_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the loaders open it.
    std::ofstream(dir / "levelBrain.txt", std::ios::binary) << "1;c:12:0";
    std::ofstream(dir / "tRound", std::ios::binary) << "xyz";
    QelTestHost host;
    host.LoadStepTexts(dir.string());
    // Both loaders read the same folder: the step loader passes over "tRound", which has no
    // extension, while this one also takes "levelBrain.txt", under its full name.
    host.LoadTableFiles(dir.string());
    // Removed before the lookups, so they can succeed only from memory.
    std::filesystem::remove_all(dir);
    EXPECT_EQ(host.LoadStepText("levelBrain"), "1;c:12:0");
    EXPECT_EQ(host.ReadTableBytes("tRound"), (std::vector<uint8_t>{'x', 'y', 'z'}));
    EXPECT_TRUE(host.Lines().empty());
}

TEST(QelTestHost, RecordsHubTraffic) {
    QelTestHost host;
    QelDelegateCenter center;
    host.Attach(center);
    auto* brain = reinterpret_cast<QelBrainData*>(&center);  // only compared, never read
    auto* step = reinterpret_cast<QelAIStateStep*>(&host);
    // Three different numbers, one of them negative, would expose swapped arguments or a lost
    // sign.
    center.RaiseEvent(brain, QelDelegateCenter::Event::HpChange, std::any(7), 1, -2, 3);
    center.RaiseEvent(brain, QelDelegateCenter::Event::Hash);
    center.HandleStateStep(step, brain);
    const std::any agent = center.m_QelAICreateVornAgentHandler(*reinterpret_cast<QelBrainConstData*>(&host));
    // An ASSERT, because the next line indexes the first event and must not run on an empty list.
    ASSERT_EQ(host.Events().size(), 2u);
    const QelRecordedEvent& e = host.Events()[0];
    EXPECT_EQ(e.brain, brain);
    EXPECT_EQ(e.event, QelDelegateCenter::Event::HpChange);
    EXPECT_EQ(std::any_cast<int>(e.object), 7);
    EXPECT_EQ(e.a, 1);
    EXPECT_EQ(e.b, -2);
    EXPECT_EQ(e.c, 3);
    EXPECT_EQ(host.Events(QelDelegateCenter::Event::Hash).size(), 1u);
    ASSERT_EQ(host.Steps().size(), 1u);
    EXPECT_EQ(host.Steps()[0].step, step);
    EXPECT_EQ(std::any_cast<int>(agent), 1);
    EXPECT_EQ(host.AgentsCreated(), 1);
    host.ClearRecords();
    EXPECT_TRUE(host.Events().empty() && host.Steps().empty());
}

TEST(QelTestData, InstallsTheDataFolderAndNamesWhatIsWrong) {
    const char* set = std::getenv("QEL_DATA_DIR");
    ASSERT_NE(set, nullptr) << "QEL_DATA_DIR is not set";
    // Copied because later setenv and unsetenv calls may invalidate the pointer that getenv
    // returned.
    const std::string dataDir = set;
    {
        QelTestHost host;
        std::string error;
        ASSERT_TRUE(QelInstallTestData(host, error)) << error;
        EXPECT_FALSE(ConfigLibInterface::Instance().GetSkillIds().empty());
        // A count above zero shows that the library fetched its tables through the host's
        // callback.
        EXPECT_GT(host.TableReads(), 0);
        // Must come before the lookup of unit 9999, which records an error line on purpose.
        EXPECT_TRUE(host.Lines(QelLogLevel::Error).empty());
        // The configuration library's own lines reach the host's log.
        EXPECT_EQ(ConfigLibInterface::Instance().GetTableUnit().GetUnitData(9999, 1), nullptr);
        EXPECT_EQ(host.Lines(QelLogLevel::Error), (std::vector<std::string>{"Not found in unit table: 9999"}));
        // The library's bytes handler captures the host, so the library is reset while the host
        // still exists.
        ConfigLibInterface::Reset();
    }
    const auto dir = std::filesystem::temp_directory_path() / ("qel_testdata_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    // Both folders must exist even though they stay empty: the install lists them before it reads
    // the key, and a missing one would throw instead of returning false.
    std::filesystem::create_directories(dir / "tables");
    std::filesystem::create_directories(dir / "steps");
    std::ofstream(dir / "table.key", std::ios::binary) << "not a key";
    {
        QelTestHost host;
        std::string error;
        ::setenv("QEL_DATA_DIR", dir.string().c_str(), 1);
        // Both folders load as empty, then the key text fails to parse, so the install returns
        // before it resets the library.
        EXPECT_FALSE(QelInstallTestData(host, error));
        EXPECT_FALSE(error.empty());
        ::unsetenv("QEL_DATA_DIR");
        // Cleared so that the message compared below can only come from the second call.
        error.clear();
        EXPECT_FALSE(QelInstallTestData(host, error));
        EXPECT_EQ(error, "QEL_DATA_DIR is not set");
    }
    ::setenv("QEL_DATA_DIR", dataDir.c_str(), 1);
    std::filesystem::remove_all(dir);
}
