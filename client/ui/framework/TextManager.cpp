// The localisation reader: files from the text bundle or the "TEXT/" resources, checked as
// they are read; a file that cannot be read leaves every text empty, never an error.
#include "client/ui/framework/TextManager.h"

#include "client/ui/framework/LocalisationFile.h"
#include "platform/assets/Resources.h"
#include "platform/core/Log.h"
#include "platform/scene/Engine.h"

// Loads localisation files and looks texts up in them. The header file is read first and turned
// into a map from key to position; a language file then fills m_Texts, where that position is the
// id. Both pass through ReadTextFile and share m_Texts, so the header must be read before the
// language. The bundle reader is consulted at each default read, so it has to be installed before
// loading starts.
TextManager::BundleReader TextManager::s_BundleReader;

namespace {

// A bundle that lacks the file is not final: the engine's resources are tried next, and shownName
// then names that second place.
std::optional<std::vector<std::uint8_t>> ReadDefault(const std::string& name, std::string& shownName) {
  if (TextManager::s_BundleReader) {
    shownName = name;
    if (auto bytes = TextManager::s_BundleReader(name)) return bytes;
  }
  shownName = "TEXT/" + name;
  plat::Engine* engine = plat::Engine::Current();
  if (!engine) return std::nullopt;
  auto asset = engine->Service<plat::Resources>().Load<plat::TextAsset>(shownName);
  if (!asset) return std::nullopt;
  return asset->Bytes();
}

}  // namespace

TextManager& TextManager::Instance() {
  static TextManager instance;
  return instance;
}

TextManager::TextManager(FileReader reader) : m_Reader(reader ? std::move(reader) : FileReader(ReadDefault)) {}

// Parses into a local list and replaces m_Texts only on success, so after a failure the old table
// stays until the caller clears it.
bool TextManager::ReadTextFile(const std::string& name) {
  std::string shown = name;
  const std::optional<std::vector<std::uint8_t>> bytes = m_Reader(name, shown);
  std::vector<std::string> strings;
  std::string error = "no such file";
  if (!bytes || !ReadLocalisationFile(*bytes, strings, error)) {
    plat::Log::Error("Error reading tablesize  " + shown);
    plat::Log::Warning("Localisation file " + shown + ": " + error);
    return false;
  }
  m_Texts = std::move(strings);
  m_TextsCount = static_cast<int>(m_Texts.size());
  return true;
}

void TextManager::LoadHeader() {
  if (ReadTextFile(HEADERNAME)) {
    m_HeaderDictionary.clear();
    for (int n = 0; n < m_TextsCount; ++n) {
      // A key given twice keeps its first id.
      if (!m_HeaderDictionary.emplace(m_Texts[static_cast<std::size_t>(n)], n).second)
        plat::Log::Warning("Localisation header: key \"" + m_Texts[static_cast<std::size_t>(n)] + "\" given twice");
    }
    m_Texts.clear();
    m_TextsCount = 0;
  }
  // Set even after a failed read, so the header is not tried again until Clear.
  m_HasLoadHeader = true;
}

bool TextManager::LoadLanguage(eLANGUAGE lan) {
  if (!m_HasLoadHeader) LoadHeader();
  if (lan == NA || lan == m_CurrentLoadedLanguage) return true;
  m_CurrentLanguage = lan;
  // Recorded before the read, so a language that failed is not retried on each call; Clear or a
  // switch to another language allows it.
  m_CurrentLoadedLanguage = lan;
  if (lan >= 0 && lan < LANGUAGE_COUNT && ReadTextFile(FILENAME[static_cast<std::size_t>(lan)])) return true;
  m_Texts.clear();
  m_TextsCount = 0;
  return false;
}

void TextManager::currentLanguage(eLANGUAGE lan) {
  // Stored here as well because LoadLanguage returns early for NA without storing it.
  m_CurrentLanguage = lan;
  LoadLanguage(lan);
}

std::string TextManager::GetText(int id) const {
  if (id < 0 || id >= m_TextsCount) return {};
  return m_Texts[static_cast<std::size_t>(id)];
}

std::string TextManager::GetText(std::string_view key) const {
  if (key.empty()) return {};
  const auto it = m_HeaderDictionary.find(key);
  // A key whose id lies past the end of the language file gives an empty text through the range
  // check.
  return it == m_HeaderDictionary.end() ? std::string() : GetText(it->second);
}

void TextManager::Clear() {
  m_HasLoadHeader = false;
  m_CurrentLoadedLanguage = NA;
}

int AddTextResources(plat::Resources& resources, const std::filesystem::path& folder) {
  int added = 0;
  auto add = [&](const char* name) {
    const std::filesystem::path file = folder / name;
    std::error_code ec;
    // The error_code overload does not throw, so a missing file is simply not counted.
    if (std::filesystem::is_regular_file(file, ec) && resources.AddTextFile(std::string("TEXT/") + name, file)) ++added;
  };
  add(TextManager::HEADERNAME);
  for (const char* name : TextManager::FILENAME) add(name);
  return added;
}
