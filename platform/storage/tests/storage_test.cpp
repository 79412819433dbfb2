// The settings store: typed keys, the JSON file, a crash in the middle of a save, data folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/core/Log.h"
#include "platform/storage/Settings.h"

using namespace plat;
namespace fs = std::filesystem;

namespace {
// Runs the settings store against real files in a folder named after the process and the test,
// removed before and after each test. Most checks save with one FileSettings and read with a new
// one, so the values have been through the disk. The crash test kills a forked child in the middle
// of a save and inspects what it left. Tests of bad input count logged errors with a LogCapture,
// which has to exist before the settings object because loading happens in the constructor.
class PlatStorage : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetEchoToStderr(false);
    m_Dir = fs::temp_directory_path() /
            ("plat_storage_" + std::to_string(::getpid()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(m_Dir);
    // The "sub" folder is not made here, so the first save has to create it.
    m_File = m_Dir / "sub" / "settings.json";
  }
  void TearDown() override { fs::remove_all(m_Dir); }
  static std::string Read(const fs::path& p) {
    std::ifstream in(p);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  fs::path m_Dir, m_File;
};
}  // namespace

TEST_F(PlatStorage, KeysKeepTheirKindAcrossAFile) {
  MemorySettings mem;
  mem.SetFloat("BgmVolume", 0.5f);
  mem.SetInt("Tutorial", 3);
  // 0.5f has an exact binary form, so plain equality holds. The fallback 9 differs from the stored
  // values and would show up if it were returned.
  EXPECT_EQ(mem.GetFloat("BgmVolume", 9), 0.5f);
  EXPECT_EQ(mem.GetInt("BgmVolume", 9), 9);  // another kind answers the default
  EXPECT_EQ(mem.GetString("Missing", "d"), "d");
  mem.DeleteKey("Tutorial");
  EXPECT_FALSE(mem.HasKey("Tutorial"));
  mem.DeleteAll();
  EXPECT_FALSE(mem.HasKey("BgmVolume"));

  {
    FileSettings s(m_File);  // no file yet: empty
    EXPECT_FALSE(s.HasKey("BgmVolume"));
    s.SetFloat("BgmVolume", 1.0f);
    s.SetFloat("SfxVolume", 0.25f);
    s.SetInt("Rating", -7);
    // Quotes, a backslash and a newline need escaping in JSON, and the three-byte UTF-8 character
    // has to pass unchanged.
    s.SetString("Language", "zh \"\xE4\xB8\xAD\" \\ \n");
    ASSERT_TRUE(s.Save());
  }
  FileSettings back(m_File);
  // A whole number is the risky case: read back as an int, it would answer -1 here.
  EXPECT_EQ(back.GetFloat("BgmVolume", -1), 1.0f);
  EXPECT_EQ(back.GetInt("BgmVolume", -1), -1);
  EXPECT_EQ(back.GetFloat("SfxVolume"), 0.25f);
  EXPECT_EQ(back.GetInt("Rating"), -7);
  EXPECT_EQ(back.GetString("Language"), "zh \"\xE4\xB8\xAD\" \\ \n");
  // The rename used up the temporary name.
  EXPECT_FALSE(fs::exists(m_File.string() + ".tmp"));
}

TEST_F(PlatStorage, ACrashMidSaveLeavesTheOldFileWhole) {
  {
    FileSettings s(m_File);
    s.SetFloat("BgmVolume", 0.5f);
    s.SetString("Account", "old");
    ASSERT_TRUE(s.Save());
  }
  const std::string before = Read(m_File);
  // The save runs in a child so that its death leaves the test process alive to look at the files.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    FileSettings s(m_File);
    s.SetFloat("BgmVolume", 0.9f);
    // Makes the text over 10,000 bytes long, so the half written before the hook is several
    // thousand bytes.
    s.SetString("Account", std::string(10000, 'x'));
    // _exit runs no destructors and no TearDown, so the child cannot remove the folder the parent
    // still needs.
    s.SetInterruptHook([] { ::_exit(7); });  // the process dies half-way through the write
    s.Save();
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  // 7 proves that the hook fired; 0 would mean the save ran to its end.
  ASSERT_EQ(WEXITSTATUS(status), 7);
  EXPECT_TRUE(fs::exists(m_File.string() + ".tmp"));  // the half-written temporary file
  // The child died before the rename, so the real file keeps the same bytes.
  EXPECT_EQ(Read(m_File), before);
  FileSettings after(m_File);
  EXPECT_EQ(after.GetFloat("BgmVolume"), 0.5f);
  EXPECT_EQ(after.GetString("Account"), "old");
  // The next save goes over the leftover and succeeds.
  after.SetInt("Rating", 1);
  ASSERT_TRUE(after.Save());
  EXPECT_EQ(FileSettings(m_File).GetInt("Rating"), 1);
}

TEST_F(PlatStorage, ADamagedFileIsReportedAndNotRead) {
  fs::create_directories(m_File.parent_path());
  // Each text fails at another point: the first in the parser, the second at the top-level object
  // check, the third at the integer check for 1.5. All end in the same catch, hence one error
  // each.
  for (const char* text : {"{\"floats\": {\"BgmVolume\": ", "[1, 2]", "{\"ints\": {\"a\": 1.5}}"}) {
    { std::ofstream(m_File) << text; }
    // Made anew in each round, so the count belongs to this text alone.
    LogCapture cap;
    FileSettings s(m_File);
    EXPECT_FALSE(s.HasKey("BgmVolume"));
    EXPECT_FALSE(s.HasKey("a"));
    EXPECT_EQ(cap.Count(LogLevel::Error), 1) << text;
  }
}

TEST_F(PlatStorage, AFolderOrOverLargeFileInPlaceOfTheSettingsIsReportedAndReadAsEmpty) {
  fs::create_directories(m_File);  // a folder where the file should be
  {
    LogCapture cap;
    FileSettings s(m_File);
    EXPECT_FALSE(s.HasKey("a"));
    EXPECT_EQ(cap.Count(LogLevel::Error), 1);
  }
  // The folder has to go before a file can take its name; its parent stays.
  fs::remove_all(m_File);
  { std::ofstream(m_File) << "{\"ints\": {\"a\": 1}, \"strings\": {\"pad\": \"" << std::string(FileSettings::kMaxFileBytes, 'x') << "\"}}"; }
  // The file just written is valid JSON, but its padding alone fills the limit and the rest goes
  // over it. Size is therefore the one reason for "a" to be missing.
  LogCapture cap;
  FileSettings s(m_File);
  EXPECT_FALSE(s.HasKey("a"));
  EXPECT_EQ(cap.Count(LogLevel::Error), 1);
}

TEST_F(PlatStorage, DataFolderAndExclusiveFiles) {
  const char* oldXdg = std::getenv("XDG_DATA_HOME");
  // Copied because setenv may invalidate the pointer getenv returned. oldXdg is later tested for
  // null alone, to tell an unset variable from an empty one.
  const std::string saved = oldXdg ? oldXdg : "";
  const std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
  ::setenv("XDG_DATA_HOME", "/data/xdg", 1);
  EXPECT_EQ(UserDataFolder("qel"), fs::path("/data/xdg/qel"));
  ::setenv("XDG_DATA_HOME", "relative", 1);  // not absolute: ignored
  ::setenv("HOME", "/home/someone", 1);
  EXPECT_EQ(UserDataFolder("qel"), fs::path("/home/someone/.local/share/qel"));
  // The slash makes the name bad, so the result is empty although HOME is usable.
  EXPECT_EQ(UserDataFolder("../x"), fs::path());
  if (oldXdg) ::setenv("XDG_DATA_HOME", saved.c_str(), 1); else ::unsetenv("XDG_DATA_HOME");
  ::setenv("HOME", savedHome.c_str(), 1);

  // WriteNewTextFile makes no folders.
  fs::create_directories(m_Dir);
  const fs::path replay = m_Dir / "replay.txt";
  EXPECT_TRUE(WriteNewTextFile(replay, "first"));
  EXPECT_FALSE(WriteNewTextFile(replay, "second"));
  EXPECT_EQ(Read(replay), "first");
  // The link's target does not exist. An open that followed the link would create it, which the
  // last check rules out.
  fs::create_symlink(m_Dir / "elsewhere.txt", m_Dir / "link.txt");
  EXPECT_FALSE(WriteNewTextFile(m_Dir / "link.txt", "x"));
  EXPECT_FALSE(fs::exists(m_Dir / "elsewhere.txt"));
}
