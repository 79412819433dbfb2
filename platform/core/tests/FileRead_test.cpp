// The bounded whole-file reader: what it reads, and the reason it gives for each refusal.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include <unistd.h>
#include <sys/stat.h>

#include "platform/core/FileRead.h"

using namespace plat;
namespace fs = std::filesystem;

namespace {

// Runs the reader against real files, with a fresh temporary folder for each test that is removed
// again afterwards. One test walks a table of paths and caps, another takes the read permission
// away, and the last checks how byte counts are worded, which needs no folder.
class FileReadTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "plat_fileread_XXXXXX").string();
    // mkdtemp replaces the X characters in place, so the string holds the real folder name
    // afterwards.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    m_Dir = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    // With an error code passed in, a test that never made "locked" gets no exception here.
    fs::permissions(m_Dir / "locked", fs::perms::owner_all, ec);
    fs::remove_all(m_Dir, ec);
  }
  fs::path Write(const std::string& name, const std::string& text) {
    // The temporary stream closes at the end of the statement, so the bytes are written before the
    // path is returned.
    std::ofstream(m_Dir / name, std::ios::binary) << text;
    return m_Dir / name;
  }
  fs::path m_Dir;
};

TEST_F(FileReadTest, ReadsFilesUpToTheCapAndRefusesTheRestWithTheirReason) {
  const std::string big(200000, 'x');  // more than one read piece
  Write("big", big);
  Write("empty", "");
  Write("file", "abc");
  struct Case {
    fs::path path;
    std::size_t cap;
    FileReadError error;
    const char* message;  // after "<path>: "
  };
  // The cap is inclusive: 200000 bytes pass at 200000 and fail at 199999, and an empty file passes
  // even at 0. A path below a regular file counts as missing.
  const Case cases[] = {
      {m_Dir / "big", big.size(), FileReadError::None, ""},
      {m_Dir / "big", big.size() - 1, FileReadError::TooLarge, "larger than the 199999 bytes allowed"},
      {m_Dir / "empty", 0, FileReadError::None, ""},
      {m_Dir / "missing", 10, FileReadError::Missing, "no such file"},
      {m_Dir / "file" / "below", 10, FileReadError::Missing, "no such file"},
      {m_Dir, 10, FileReadError::Folder, "is a folder, not a file"},
      {"/dev/zero", 4096, FileReadError::TooLarge, "larger than the 4 KiB allowed"},  // no size to ask
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.string());
    // Starts with old text, so the checks below also show that a refusal clears it and a read
    // replaces it.
    std::string contents = "old";
    const FileReadResult result = ReadWholeFile(c.path, c.cap, contents);
    EXPECT_EQ(result.m_Error, c.error);
    if (c.error == FileReadError::None) {
      EXPECT_TRUE(result);
      // Both successful cases set the cap to the exact file size, so it doubles as the expected
      // length.
      EXPECT_EQ(contents.size(), c.cap);
      EXPECT_TRUE(result.m_Message.empty());
    } else {
      EXPECT_FALSE(result);
      EXPECT_TRUE(contents.empty());
      EXPECT_EQ(result.m_Message, c.path.string() + ": " + c.message);
    }
  }
}

TEST_F(FileReadTest, AFileWithoutReadPermissionIsUnreadable) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  const fs::path locked = Write("locked", "secret");
  fs::permissions(locked, fs::perms::none);
  std::string contents;
  const FileReadResult result = ReadWholeFile(locked, 100, contents);
  EXPECT_EQ(result.m_Error, FileReadError::Unreadable);
  EXPECT_NE(result.m_Message.find("cannot be read"), std::string::npos) << result.m_Message;
}

// A larger unit appears only when it divides evenly: 4096 is 4 KiB, while 4097 stays in bytes.
TEST(ByteSizeText, PrintsWholeUnits) {
  EXPECT_EQ(ByteSizeText(64u << 20), "64 MiB");
  EXPECT_EQ(ByteSizeText(4096), "4 KiB");
  EXPECT_EQ(ByteSizeText(4097), "4097 bytes");
  EXPECT_EQ(ByteSizeText(1), "1 byte");
}

}  // namespace
