// The localisation file format and the text manager: round trips, every bound of the reader,
// lookups by id and key, language switches, failed loads and the resource path.
#include <gtest/gtest.h>

#include <map>

#include "client/ui/framework/LocalisationFile.h"
#include "client/ui/framework/TextManager.h"
#include "platform/assets/Resources.h"
#include "platform/core/Log.h"
#include "platform/scene/Engine.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The cast to unsigned comes first so that the shifts are well defined for negative counts: -1
// becomes four 0xFF bytes. Shifting also makes the result independent of the host's byte order.
Bytes Le32(std::int32_t n) {
  const auto u = static_cast<std::uint32_t>(n);
  return {static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8), static_cast<std::uint8_t>(u >> 16),
          static_cast<std::uint8_t>(u >> 24)};
}

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(QelUiLocalisationFile, RoundTripsTextAndUsesTwoBytePrefixesFrom64Units) {
  const std::string u63(63, 'a'), u64(64, 'b');
  const std::vector<std::string> strings = {"", "Play", "Играть", "เล่น", "今すぐ", "a\U0001F600b", u63, u64};
  // The file is a four-byte count, then each string as a length prefix in bytes followed by its
  // UTF-16 little-endian units. The emoji is one character but two units, so it takes four bytes.
  const Bytes file = WriteLocalisationFile(strings);
  std::vector<std::string> back;
  std::string error;
  ASSERT_TRUE(ReadLocalisationFile(file, back, error)) << error;
  EXPECT_EQ(back, strings);
  // The empty string is the single byte 0; 63 units take one prefix byte (126), 64 take two (128).
  EXPECT_EQ(file[4], 0);
  // The last two strings take 1 + 126 and 2 + 128 bytes. The prefix holds seven bits a byte,
  // lowest first, with the top bit meaning that more follows: 128 has seven zero low bits, giving
  // 0x80 and then 0x01.
  const Bytes tail(file.end() - (1 + 126 + 2 + 128), file.end());
  EXPECT_EQ(tail[0], 126);
  EXPECT_EQ(tail[1 + 126], 0x80);
  EXPECT_EQ(tail[1 + 126 + 1], 0x01);
  // A lone 0xFF byte is not valid UTF-8. The writer also throws on an empty list, which matches
  // the reader refusing a count of 0.
  EXPECT_THROW(WriteLocalisationFile({"ok", std::string("\xFF")}), std::invalid_argument);
  EXPECT_THROW(WriteLocalisationFile({}), std::invalid_argument);
}

TEST(QelUiLocalisationFile, RefusesEveryOutOfBoundsFile) {
  // One whole record of five bytes: the length 4 and the text "ab".
  const Bytes ab = {4, 'a', 0, 'b', 0};
  struct Case {
    const char* what;
    Bytes bytes;
    const char* reason;
  };
  // A string needs at least its one prefix byte, so five bytes cannot hold 6 strings and the count
  // is refused up front. A count of 3 passes that check and fails only when the strings run out.
  // In the last row 0x82, 0x01 means 2 + 128 = 130 bytes, with two left.
  const Case cases[] = {
      {"shorter than the count", {1, 0}, "shorter"},
      {"count 0", Le32(0), "not above 0"},
      {"negative count", Cat({Le32(-1), ab}), "not above 0"},
      {"count above the bytes", Cat({Le32(6), ab}), "can hold"},
      {"count running out of strings", Cat({Le32(3), ab}), "ends inside"},
      {"huge count", Cat({Le32(0x7FFFFFFF), ab}), "can hold"},
      {"prefix of six bytes", Cat({Le32(1), {0x80, 0x80, 0x80, 0x80, 0x80, 0x01}}), "five bytes"},
      {"prefix running out", Cat({Le32(1), {0x80}}), "ends inside"},
      {"odd length", Cat({Le32(1), {3, 'a', 0, 'b'}}), "whole UTF-16"},
      {"length past the end", Cat({Le32(1), {6, 'a', 0, 'b', 0}}), "past the end"},
      {"second string past the end", Cat({Le32(2), ab, {0x82, 0x01, 'x', 0}}), "past the end"},
  };
  for (const Case& c : cases) {
    // The output starts filled to show that a refusal leaves it untouched, even in the last row,
    // where the first string had already been read.
    std::vector<std::string> out = {"kept"};
    std::string error;
    EXPECT_FALSE(ReadLocalisationFile(c.bytes, out, error)) << c.what;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    EXPECT_EQ(out, std::vector<std::string>{"kept"}) << c.what;
  }
  // A five-byte prefix is still fine, and an unpaired surrogate reads as U+FFFD.
  std::vector<std::string> out;
  std::string error;
  // The prefix decodes to 4, padded to five bytes with empty groups. 0x00, 0xD8 is the unit
  // 0xD800, a high surrogate with no partner after it.
  ASSERT_TRUE(ReadLocalisationFile(Cat({Le32(1), {0x84, 0x80, 0x80, 0x80, 0x00, 0x00, 0xD8, 'x', 0}}), out, error)) << error;
  EXPECT_EQ(out, std::vector<std::string>{"\xEF\xBF\xBDx"});
}

// A manager over files in memory that counts the reads.
struct Files {
  std::map<std::string, Bytes> m_Files;
  std::map<std::string, int> m_Reads;
  // The reader holds a pointer to this object, so the object must outlive each manager using it
  // and must not move. Files changed later are seen at the next read.
  TextManager::FileReader Reader() {
    return [this](const std::string& name, std::string& shown) -> std::optional<Bytes> {
      // Counted before the lookup, so a request for a missing file counts too. The shown name is
      // also set in that case, since error messages use it.
      ++m_Reads[name];
      shown = "mem/" + name;
      auto it = m_Files.find(name);
      if (it == m_Files.end()) return std::nullopt;
      return it->second;
    };
  }
};

class QelUiTextManager : public ::testing::Test {
 protected:
  // The header has five keys but the languages have three texts each, so ids 3 and 4 exist as keys
  // without a text.
  QelUiTextManager() {
    plat::Log::SetEchoToStderr(false);
    m_Files.m_Files[TextManager::HEADERNAME] = WriteLocalisationFile({"Hello", "Bye", "Title", "Extra", "Hello2"});
    m_Files.m_Files["TEXT_EN"] = WriteLocalisationFile({"Hello", "Bye", "Quest"});
    m_Files.m_Files["TEXT_RU"] = WriteLocalisationFile({"Привет", "Пока", "Задание"});
    // Built by hand because the writer throws on an empty list.
    m_Files.m_Files["TEXT_SP"] = Le32(0);
  }
  ~QelUiTextManager() override { plat::Log::SetEchoToStderr(true); }
  Files m_Files;
  plat::LogCapture m_Log;
};

TEST_F(QelUiTextManager, LooksUpByIdAndKeyWithinTheLoadedLanguage) {
  TextManager tm(m_Files.Reader());
  // Before a load, lookups return an empty text rather than failing.
  EXPECT_EQ(tm.GetText(0), "");
  EXPECT_EQ(tm.GetText("Hello"), "");
  EXPECT_EQ(tm.currentLanguage(), TextManager::NA);
  ASSERT_TRUE(tm.LoadLanguage(TextManager::EN));
  EXPECT_EQ(tm.currentLanguage(), TextManager::EN);
  EXPECT_EQ(tm.GetTextCount(), 3);
  EXPECT_EQ(tm.GetTextHeader().size(), 5u);
  struct Case {
    int id;
    const char* text;
  };
  for (const Case& c : {Case{-1, ""}, Case{0, "Hello"}, Case{2, "Quest"}, Case{3, ""}, Case{1 << 30, ""}})
    EXPECT_EQ(tm.GetText(c.id), c.text) << c.id;
  // A key's id is its position in the header: "Bye" is 1, so text 1 of the language is returned.
  EXPECT_EQ(tm.GetText("Bye"), "Bye");
  EXPECT_EQ(tm.GetText("Extra"), "");  // in the header, past the end of the language file
  EXPECT_EQ(tm.GetText("Nope"), "");
  EXPECT_EQ(tm.GetText(""), "");

  // The same language again reads nothing; NA keeps the table; another language replaces it.
  EXPECT_TRUE(tm.LoadLanguage(TextManager::EN));
  EXPECT_TRUE(tm.LoadLanguage(TextManager::NA));
  EXPECT_EQ(m_Files.m_Reads["TEXT_EN"], 1);
  EXPECT_EQ(m_Files.m_Reads[TextManager::HEADERNAME], 1);
  EXPECT_EQ(tm.GetText(2), "Quest");
  // The setter loads the language as well. "Title" is id 2, so it finds the third Russian text.
  tm.currentLanguage(TextManager::RU);
  EXPECT_EQ(tm.GetText("Title"), "Задание");
  EXPECT_EQ(tm.GetText(0), "Привет");
  // The setter with NA stores it but keeps the texts.
  tm.currentLanguage(TextManager::NA);
  EXPECT_EQ(tm.currentLanguage(), TextManager::NA);
  EXPECT_EQ(tm.GetText(1), "Пока");
  // After Clear the header and the language are read again.
  tm.Clear();
  // Russian was loaded before, yet Clear makes the manager read it again instead of taking it as
  // already current.
  EXPECT_TRUE(tm.LoadLanguage(TextManager::RU));
  EXPECT_EQ(m_Files.m_Reads[TextManager::HEADERNAME], 2);
  EXPECT_EQ(m_Files.m_Reads["TEXT_RU"], 2);
  EXPECT_TRUE(m_Log.Entries().empty());
}

TEST_F(QelUiTextManager, AFailedLoadEmptiesTheTextsAndStillCountsAsLoaded) {
  TextManager tm(m_Files.Reader());
  ASSERT_TRUE(tm.LoadLanguage(TextManager::EN));
  EXPECT_FALSE(tm.LoadLanguage(TextManager::SP));  // count 0
  EXPECT_TRUE(m_Log.Contains(plat::LogLevel::Error, "Error reading tablesize  mem/TEXT_SP"));
  EXPECT_EQ(tm.GetTextCount(), 0);
  EXPECT_EQ(tm.GetText("Hello"), "");
  // The failed language became the current one, so asking again returns true without a read. Only
  // the first call reports the failure.
  EXPECT_TRUE(tm.LoadLanguage(TextManager::SP));
  EXPECT_EQ(m_Files.m_Reads["TEXT_SP"], 1);
  EXPECT_FALSE(tm.LoadLanguage(TextManager::JP));  // no file at all
  // A value outside the listed languages fails to load but is still stored as the current one.
  EXPECT_FALSE(tm.LoadLanguage(static_cast<TextManager::eLANGUAGE>(42)));
  EXPECT_EQ(tm.currentLanguage(), 42);
  // A garbled header keeps the earlier keys.
  m_Files.m_Files[TextManager::HEADERNAME] = Cat({Le32(2), {0x81}});
  // Without Clear the header would not be read again and the garbled one would go unnoticed. It
  // claims two strings in a single byte. Loading English still returns true, as the result speaks
  // for the language file and not the header.
  tm.Clear();
  EXPECT_TRUE(tm.LoadLanguage(TextManager::EN));
  EXPECT_EQ(tm.GetText("Bye"), "Bye");
  EXPECT_TRUE(m_Log.Contains(plat::LogLevel::Error, "Error reading tablesize  mem/Text_TEXT_HEAD"));
}

TEST_F(QelUiTextManager, ADuplicateHeaderKeyKeepsItsFirstId) {
  // "A" stands at ids 0 and 2. Keeping the first gives "Hello"; taking the last would give
  // "Quest".
  m_Files.m_Files[TextManager::HEADERNAME] = WriteLocalisationFile({"A", "B", "A"});
  TextManager tm(m_Files.Reader());
  tm.LoadLanguage(TextManager::EN);
  EXPECT_EQ(tm.GetText("A"), "Hello");
  EXPECT_TRUE(m_Log.Contains(plat::LogLevel::Warning, "Localisation header: key \"A\" given twice"));
}

TEST_F(QelUiTextManager, ReadsTheTextResourcesOfTheCurrentEngine) {
  plat::Engine engine;
  auto& res = engine.Service<plat::Resources>();
  // Without a reader passed in, the manager looks for its files among the engine's resources under
  // the TEXT/ prefix, so the same files are added there.
  for (const auto& [name, bytes] : m_Files.m_Files) res.Add("TEXT/" + name, std::make_shared<plat::TextAsset>(name, bytes));
  TextManager tm;
  ASSERT_TRUE(tm.LoadLanguage(TextManager::RU));
  EXPECT_EQ(tm.GetText("Bye"), "Пока");
  EXPECT_FALSE(tm.LoadLanguage(TextManager::SP));
  EXPECT_TRUE(m_Log.Contains(plat::LogLevel::Error, "Error reading tablesize  TEXT/TEXT_SP"));
  // The bundle comes first while it has the file.
  TextManager::s_BundleReader = [](const std::string& name) -> std::optional<Bytes> {
    // Only English is in the bundle, with a single text that differs from the resource's, so the
    // result shows which source was used.
    if (name == "TEXT_EN") return WriteLocalisationFile({"From the bundle"});
    return std::nullopt;
  };
  EXPECT_TRUE(tm.LoadLanguage(TextManager::EN));
  EXPECT_EQ(tm.GetText(0), "From the bundle");
  // The reader is static and shared by all managers, so leaving it set would feed later tests from
  // the bundle. The checks above are EXPECTs, which do not return before this reset.
  TextManager::s_BundleReader = {};
}

}  // namespace
