// The readable source of the localisation files: one UTF-8 TSV whose first column is the key
// and whose next thirteen columns are the languages, one row per text id; and the packed
// folder (the key header and the thirteen language files) it turns into.
#pragma once
#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "client/ui/framework/TextManager.h"

struct TextSet {
  std::vector<std::string> m_Keys;
  // m_Texts[language][id]
  std::array<std::vector<std::string>, TextManager::LANGUAGE_COUNT> m_Texts;
};

// The column name of a language ("EN" for "TEXT_EN").
std::string LanguageCode(int language);

// Parses the source. False with "line N: ..." in error for a bad TSV, a header other than
// "key" and the thirteen codes, no rows, an empty or repeated key.
bool ParseTextSource(std::string_view tsv, TextSet& out, std::string& error);
std::string FormatTextSource(const TextSet& set);

// Writes the header and the language files into the folder (made when missing). False with
// the reason for text that is not UTF-8 or a file that cannot be written.
bool WriteTextFolder(const TextSet& set, const std::filesystem::path& folder, std::string& error);
// Reads one packed file's strings; false with the reason.
bool ReadTextFile(const std::filesystem::path& file, std::vector<std::string>& out, std::string& error);
