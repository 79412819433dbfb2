// The folder check of qeltexts: the packed localisation files agree with each other, English
// is complete, every key the tables and the view templates name exists, and every text with
// placeholders takes the arguments its callers pass.
#pragma once
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "config/TEA.h"

struct TextCheckOptions {
  std::filesystem::path m_Folder;  // the packed files
  std::optional<std::filesystem::path> m_Tables;     // packed table files
  std::optional<TableKey> m_TableKey;
  std::optional<std::filesystem::path> m_Templates;  // asset data files (*.json)
  std::optional<std::filesystem::path> m_Arguments;  // key, argument count, caller (TSV)
};

// The placeholder numbers of a text ("{0} of {1}" gives 0 and 1); doubled braces are not
// placeholders.
std::set<int> PlaceholderNumbers(std::string_view text);

// The keys a folder of asset data files names through "UILTxt" components.
bool CollectTemplateKeys(const std::filesystem::path& folder, std::vector<std::pair<std::string, std::string>>& keys,
                         std::string& error);

// Prints one line per problem; 0 good, 1 problems, 2 unreadable input.
int RunTextCheck(const TextCheckOptions& options, std::ostream& out, std::ostream& err);
