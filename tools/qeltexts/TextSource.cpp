// The TSV source of the texts and its packed folder.
#include "tools/qeltexts/TextSource.h"

#include <fstream>
#include <iterator>
#include <set>

#include "client/ui/framework/LocalisationFile.h"
#include "config/TableTsv.h"

namespace fs = std::filesystem;

// Cuts the five characters "TEXT_" off the file name. The language is used as an index, so it must
// be from 0 to LANGUAGE_COUNT - 1.
std::string LanguageCode(int language) {
  return std::string(TextManager::FILENAME[static_cast<std::size_t>(language)]).substr(5);
}

bool ParseTextSource(std::string_view tsv, TextSet& out, std::string& error) {
  TsvTable table;
  if (!ParseTsv(tsv, table, error)) return false;
  std::vector<std::string> header = {"key"};
  for (int l = 0; l < TextManager::LANGUAGE_COUNT; ++l) header.push_back(LanguageCode(l));
  // The whole header must match, order included, because the cells below are assigned to languages
  // by position alone.
  if (table.m_Header != header) {
    error = "line 1: the header must be key and the thirteen language codes EN ... TCN";
    return false;
  }
  if (table.m_Rows == 0) {
    error = "line 2: no texts";
    return false;
  }
  // Filled locally and moved to out at the end, so a failed parse leaves the caller's set as it
  // was.
  TextSet set;
  std::set<std::string, std::less<>> seen;
  const auto columns = static_cast<std::size_t>(table.m_Columns);
  for (std::int32_t r = 0; r < table.m_Rows; ++r) {
    // Cells lie row after row. With 14 columns, r = 2 starts at cell 28: the key is there, English
    // at 29 and the thirteenth language at 41.
    const std::size_t row = static_cast<std::size_t>(r) * columns;
    const std::string& key = table.m_Cells[row];
    const std::string where = "line " + std::to_string(r + 2) + ": ";
    if (key.empty()) {
      error = where + "empty key";
      return false;
    }
    if (!seen.insert(key).second) {
      error = where + "key \"" + key + "\" given twice";
      return false;
    }
    // The key and its texts are appended together, so their shared position is the text id.
    set.m_Keys.push_back(key);
    for (int l = 0; l < TextManager::LANGUAGE_COUNT; ++l)
      set.m_Texts[static_cast<std::size_t>(l)].push_back(table.m_Cells[row + 1 + static_cast<std::size_t>(l)]);
  }
  out = std::move(set);
  return true;
}

std::string FormatTextSource(const TextSet& set) {
  std::vector<std::string> header = {"key"};
  for (int l = 0; l < TextManager::LANGUAGE_COUNT; ++l) header.push_back(LanguageCode(l));
  std::vector<std::string> cells;
  for (std::size_t n = 0; n < set.m_Keys.size(); ++n) {
    cells.push_back(set.m_Keys[n]);
    // A language with too few texts gets empty cells, which keeps every row at the header's width;
    // texts beyond the last key are not written.
    for (const auto& texts : set.m_Texts) cells.push_back(n < texts.size() ? texts[n] : std::string());
  }
  return FormatTsv(header, static_cast<std::int32_t>(set.m_Keys.size()), static_cast<std::int32_t>(header.size()), cells);
}

namespace {

// Encodes before it opens the file, so a string that cannot be encoded does not truncate an
// existing file.
bool WriteFile(const fs::path& file, const std::vector<std::string>& strings, std::string& error) {
  std::vector<std::uint8_t> bytes;
  try {
    bytes = WriteLocalisationFile(strings);
  } catch (const std::exception& e) {
    error = file.filename().string() + ": " + e.what();
    return false;
  }
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // If the file did not open, the stream is already in a failed state and the write does nothing,
  // so this one test covers both.
  if (!out) {
    error = "cannot write " + file.string();
    return false;
  }
  return true;
}

}  // namespace

// Stops at the first failure and leaves the files already written. The result of creating the
// folder is not tested: without a folder, writing the header fails and gives the reason.
bool WriteTextFolder(const TextSet& set, const fs::path& folder, std::string& error) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (!WriteFile(folder / TextManager::HEADERNAME, set.m_Keys, error)) return false;
  for (int l = 0; l < TextManager::LANGUAGE_COUNT; ++l)
    if (!WriteFile(folder / TextManager::FILENAME[static_cast<std::size_t>(l)], set.m_Texts[static_cast<std::size_t>(l)], error))
      return false;
  return true;
}

bool ReadTextFile(const fs::path& file, std::vector<std::string>& out, std::string& error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = "cannot read " + file.string();
    return false;
  }
  // The extra parentheses around the first argument keep this from being parsed as a function
  // declaration.
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!ReadLocalisationFile(bytes, out, error)) {
    // The decoder's reason does not carry the file, so its name is put in front here.
    error = file.filename().string() + ": " + error;
    return false;
  }
  return true;
}
