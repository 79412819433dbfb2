// The shipped localisation files: every TextIdx constant names the header key at its id, and
// every language loads with one text per key.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "client/ui/framework/LocalisationFile.h"
#include "client/ui/framework/TextIdx.h"
#include "client/ui/framework/TextManager.h"

namespace {

TextManager::FileReader DataFolder() {
  const char* dir = std::getenv("QEL_DATA_DIR");
  const std::string folder = std::string(dir ? dir : "data") + "/texts/";
  return [folder](const std::string& name, std::string& shown) -> std::optional<std::vector<std::uint8_t>> {
    shown = folder + name;
    std::ifstream in(shown, std::ios::binary);
    if (!in) return std::nullopt;
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
}

// The named ids as a table, so that the checks below are compiled once, not once per id (728
// copies of them in one function took minutes to optimise).
struct NamedText {
  const char* m_Name;
  int m_Id;
};
constexpr NamedText kNamedTexts[] = {
#define QEL_NAMED_TEXT(name, id) {#name, id},
    QEL_TEXT_IDX_LIST(QEL_NAMED_TEXT)
#undef QEL_NAMED_TEXT
};

TEST(QelUiShippedTexts, TextIdxNamesTheHeaderKeysAndEveryLanguageIsComplete) {
  TextManager tm(DataFolder());
  ASSERT_TRUE(tm.LoadLanguage(TextManager::EN));
  const auto& header = tm.GetTextHeader();
  int named = 0;
  for (const NamedText& text : kNamedTexts) {
    const auto it = header.find(text.m_Name);
    ASSERT_NE(it, header.end()) << text.m_Name;
    EXPECT_EQ(it->second, text.m_Id) << text.m_Name;
    EXPECT_FALSE(tm.GetText(text.m_Id).empty()) << text.m_Name;
    ++named;
  }
  EXPECT_EQ(named, 728);
  EXPECT_EQ(TextIdx::MsgBox_NewVersion_SDesc, 738);
  EXPECT_EQ(tm.GetText(TextIdx::CommonBTN_Yes), "Yes");
  EXPECT_FALSE(tm.GetText("Error_Title").empty());
  const int count = tm.GetTextCount();
  for (int l = 1; l < TextManager::LANGUAGE_COUNT; ++l) {
    ASSERT_TRUE(tm.LoadLanguage(static_cast<TextManager::eLANGUAGE>(l))) << TextManager::FILENAME[static_cast<std::size_t>(l)];
    EXPECT_EQ(tm.GetTextCount(), count) << TextManager::FILENAME[static_cast<std::size_t>(l)];
  }
  tm.LoadLanguage(TextManager::RU);
  EXPECT_EQ(tm.GetText(TextIdx::CommonBTN_Yes), "Да");
  tm.LoadLanguage(TextManager::THAI);
  EXPECT_EQ(tm.GetText(TextIdx::CommonBTN_No), "ไม่");
}

}  // namespace
