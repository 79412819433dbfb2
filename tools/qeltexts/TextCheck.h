// The folder check of qeltexts: the packed localisation files agree with each other, English
// is complete, every key the tables and the view templates name exists, every text with
// placeholders takes the arguments its callers pass, and no language shows English texts
// beyond those it keeps on purpose.
#pragma once
#include <array>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "client/ui/framework/TextManager.h"
#include "config/TEA.h"

struct TextCheckOptions {
  std::filesystem::path m_Folder;  // the packed files
  std::optional<std::filesystem::path> m_Tables;     // packed table files
  std::optional<TableKey> m_TableKey;
  std::optional<std::filesystem::path> m_Templates;  // asset data files (*.json)
  std::optional<std::filesystem::path> m_Arguments;  // key, argument count, caller (TSV)
  std::optional<std::filesystem::path> m_English;    // the texts kept as in English (README list)
};

// The texts kept as in English on purpose, read from the list that tools/gen_texts.py writes
// into data/texts/README.md: a line "- ... (`TEXT_<LANG>`): ..." keeps the keys in backticks
// after its "`): " for that language, a line "- ... (`lang/ALL.txt`): ..." for every language
// (a language may still give such a key its own text). Every other line is ignored.
struct KeptEnglish {
  std::set<std::string, std::less<>> m_Every;
  std::array<std::set<std::string, std::less<>>, TextManager::LANGUAGE_COUNT> m_Own;  // English's stays empty
};
bool ParseKeptEnglish(std::string_view list, KeptEnglish& kept, std::string& error);

// The placeholder numbers of a text ("{0} of {1}" gives 0 and 1); doubled braces are not
// placeholders.
std::set<int> PlaceholderNumbers(std::string_view text);

// Where a text's zero-width space (U+200B, a place where a line may break between words of a
// script written without spaces) cannot stand, or empty when every one stands between two
// words: at the text's start or end, beside a space, a line break or another mark, before a
// combining mark or a Thai vowel or repeat mark that follows its letter, after a Thai vowel
// that is written before its consonant, or inside a placeholder or a rich-text tag.
std::string MisplacedBreakMark(std::string_view text);

// The keys a folder of asset data files names through "UILTxt" components.
bool CollectTemplateKeys(const std::filesystem::path& folder, std::vector<std::pair<std::string, std::string>>& keys,
                         std::string& error);

// Prints one line per problem; 0 good, 1 problems, 2 unreadable input.
int RunTextCheck(const TextCheckOptions& options, std::ostream& out, std::ostream& err);
