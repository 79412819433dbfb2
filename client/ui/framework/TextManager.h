// Localised texts of the chosen language by numeric id or by key: the key header file names
// the ids, one file per language holds the texts in the same order.
#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {
class Resources;
}

class TextManager {
 public:
  enum eLANGUAGE : int { EN = 0, SP, PT, THAI, VN, KR, RU, JP, FR, IT, GM, CN, TCN, NA };
  static constexpr int LANGUAGE_COUNT = 13;
  static constexpr const char* HEADERNAME = "Text_TEXT_HEAD";
  static constexpr std::array<const char*, LANGUAGE_COUNT> FILENAME = {
      "TEXT_EN", "TEXT_SP", "TEXT_PT", "TEXT_THAI", "TEXT_VN", "TEXT_KR", "TEXT_RU",
      "TEXT_JP", "TEXT_FR", "TEXT_IT", "TEXT_GM", "TEXT_CN", "TEXT_TCN"};

  // Finds a localisation file's bytes by file name; `shownName` is the name the error line
  // gives. None when there is no such file.
  using FileReader = std::function<std::optional<std::vector<std::uint8_t>>(const std::string& name, std::string& shownName)>;
  // The "Text" bundle's file of that name while the bundle registry has that bundle loaded;
  // none otherwise. Installed by whoever owns the bundles; empty by default.
  using BundleReader = std::function<std::optional<std::vector<std::uint8_t>>(const std::string& name)>;
  static BundleReader s_BundleReader;

  // The process's manager, made on first use with no language loaded.
  static TextManager& Instance();
  // A manager of its own; without a reader it reads the bundle, then the current engine's
  // resources "TEXT/<name>".
  explicit TextManager(FileReader reader = {});

  // Makes `lan` the current language and loads its file (the header first when it was not
  // read). True for `NA`, for the language already loaded (whether its load worked or not),
  // and for a file that read; false otherwise, with every text empty.
  bool LoadLanguage(eLANGUAGE lan);
  eLANGUAGE currentLanguage() const { return m_CurrentLanguage; }
  // Stores the language, then loads it like LoadLanguage (NA keeps the loaded table).
  void currentLanguage(eLANGUAGE lan);

  // The text of the id in the loaded language; empty for ids out of range or no language.
  std::string GetText(int id) const;
  // The text of the key's id; empty for an empty or unknown key.
  std::string GetText(std::string_view key) const;
  std::string GetText(const char* key) const { return GetText(std::string_view(key ? key : "")); }
  std::string GetText(const std::string& key) const { return GetText(std::string_view(key)); }
  int GetTextCount() const { return m_TextsCount; }
  const std::map<std::string, int, std::less<>>& GetTextHeader() const { return m_HeaderDictionary; }
  // Forgets what was loaded, so the next load reads the header and the language again; the
  // keys and texts stay until then.
  void Clear();

 private:
  bool ReadTextFile(const std::string& name);
  void LoadHeader();
  FileReader m_Reader;
  eLANGUAGE m_CurrentLanguage = NA;
  std::vector<std::string> m_Texts;
  int m_TextsCount = 0;
  std::map<std::string, int, std::less<>> m_HeaderDictionary;
  bool m_HasLoadHeader = false;
  eLANGUAGE m_CurrentLoadedLanguage = NA;
};

// Registers the localisation files found in `folder` (the header and the language files) as
// the resources "TEXT/<name>". Answers how many were added.
int AddTextResources(plat::Resources& resources, const std::filesystem::path& folder);
