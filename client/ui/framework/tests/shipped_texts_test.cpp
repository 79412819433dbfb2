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

TEST(QelUiShippedTexts, TextIdxNamesTheHeaderKeysAndEveryLanguageIsComplete) {
  TextManager tm(DataFolder());
  ASSERT_TRUE(tm.LoadLanguage(TextManager::EN));
  const auto& header = tm.GetTextHeader();
  int named = 0;
#define QEL_CHECK_TEXT_IDX(name, id)                 \
  {                                                  \
    const auto it = header.find(#name);              \
    ASSERT_NE(it, header.end()) << #name;            \
    EXPECT_EQ(it->second, id) << #name;              \
    EXPECT_FALSE(tm.GetText(id).empty()) << #name;   \
    ++named;                                         \
  }
  QEL_TEXT_IDX_LIST(QEL_CHECK_TEXT_IDX)
#undef QEL_CHECK_TEXT_IDX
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
