// qeltables: packs a TSV source into an enciphered table file, prints a table file back as
// TSV, and checks a folder of table files through the configuration library.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "config/DataDefine.h"
#include "config/RawTable.h"
#include "config/TEA.h"
#include "config/TableTsv.h"
#include "platform/core/FileRead.h"
#include "tools/qeltables/Check.h"

namespace fs = std::filesystem;

namespace {

// These are the process exit codes, so a calling script can tell problems found in the tables from
// input that could not be read at all.
constexpr int kGood = 0;
constexpr int kProblems = 1;
constexpr int kBadInput = 2;

const char* kHelp = R"(usage: qeltables [--key KEYFILE] COMMAND ...

Commands:
  pack SRC.tsv OUT   write the enciphered table file OUT from the UTF-8 TSV source SRC.tsv
  dump FILE          print the table file FILE as TSV on standard output
  check DIR          load every table file of DIR through the configuration library and
                     print each problem with its table, row and column; a table whose
                     file is missing but whose source NAME.tsv is there is packed in
                     memory, and a folder of sources also gets the whole-data-set checks
  --help             this text

TSV form: one line per row, cells separated by a single tab, lines ended by LF. The first
line holds the column names: the packer takes only their count, and dump prints the names of
the known tables (so pack then dump gives the source back) or Column0, Column1, ... for other
tables. Inside a cell a backslash escapes: \t tab, \n line feed, \r carriage return,
\\ backslash; any other backslash sequence or a raw carriage return is an error. The table
name is the file name of OUT or FILE without folders ("tUnit").

Rows in messages count from 0, the first row under the header; "source line" is the line of
the TSV source.

Key: the cipher key is read from KEYFILE, else from the file named by the environment
variable QEL_TABLE_KEY_FILE, else from the project's data/table.key. Its text form: '#'
starts a comment; four hexadecimal 32-bit words (0x optional), blank-separated.

Size limits: a key file at most 4 KiB, a TSV source or table file at most 16 MiB, a state-step
script at most 1 MiB. A larger file, a folder given as a file, or a file that cannot be read
is unreadable input.

Exit codes: 0 good, 1 problems found, 2 bad arguments or unreadable input.
)";

// Reads the file within its cap; prints why not and gives nothing otherwise.
std::optional<std::string> ReadText(const fs::path& path, std::size_t cap) {
  std::string text;
  const plat::FileReadResult read = plat::ReadWholeFile(path, cap, text);
  // The result tests false on failure and then carries the reason. A good read of an empty file
  // would still give a set optional, so callers must test the optional and not the text.
  if (!read) {
    std::cerr << "qeltables: " << read.m_Message << "\n";
    return std::nullopt;
  }
  return text;
}

// Picks the key file in the order option, environment variable, built-in default, and parses its
// text into `key`. On false the reason is already on standard error and `key` must not be used.
bool LoadKey(const std::string& keyFile, TableKey& key) {
  std::string path = keyFile;
  if (path.empty()) {
    const char* env = std::getenv("QEL_TABLE_KEY_FILE");
    // A variable that is set but empty counts as not set; without the `*env` test an empty path
    // would be read instead of the default file.
    path = env && *env ? env : QEL_DEFAULT_TABLE_KEY_FILE;
  }
  const std::optional<std::string> text = ReadText(path, kMaxKeyFileBytes);
  if (!text) return false;
  std::string error;
  if (!TEA::ParseKeyText(*text, key, error)) {
    std::cerr << "qeltables: key file " << path << ": " << error << "\n";
    return false;
  }
  return true;
}

// Reads, parses and enciphers wholly in memory before OUT is opened, so a faulty source or a
// failed encoding leaves an existing OUT as it was.
int Pack(const std::string& src, const std::string& outPath, const TableKey& key) {
  const std::optional<std::string> text = ReadText(src, kMaxTableFileBytes);
  if (!text) return kBadInput;
  TsvTable tsv;
  std::string error;
  if (!ParseTsv(*text, tsv, error)) {
    std::cerr << src << ": " << error << "\n";
    return kBadInput;
  }
  // The table name comes from the output path, as Dump takes it from its own file argument:
  // packing to out/tUnit looks up "tUnit", while out/tUnit.bin would look up "tUnit.bin". A name
  // without known columns skips the header comparison.
  const std::string name = fs::path(outPath).filename().string();
  if (const auto* names = DataDefine::ColumnNames(name)) {
    std::vector<std::string> expected(names->begin(), names->end());
    // The comparison covers count, order and spelling. A difference is only a warning because the
    // header text does not go into the packed file: the encoder gets the row and column counts and
    // the cells.
    if (tsv.m_Header != expected) {
      std::cerr << src << ": warning: the header differs from the column names of " << name
                << "; dump will print those names\n";
    }
  }
  std::vector<std::uint8_t> bytes;
  try {
    bytes = EncodeTableFile(tsv.m_Rows, tsv.m_Columns, tsv.m_Cells, key);
  } catch (const std::exception& e) {
    std::cerr << src << ": " << e.what() << "\n";
    return kBadInput;
  }
  // Binary mode keeps the enciphered bytes as they are; text mode would change line-feed bytes on
  // Windows.
  std::ofstream out(outPath, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // After a failed open the stream is already in a failed state and the write does nothing, so
  // this test covers the open too.
  if (!out) {
    std::cerr << "qeltables: cannot write " << outPath << "\n";
    return kBadInput;
  }
  return kGood;
}

int Dump(const std::string& file, const TableKey& key) {
  const std::optional<std::string> text = ReadText(file, kMaxTableFileBytes);
  if (!text) return kBadInput;
  const std::string name = fs::path(file).filename().string();
  RawTable raw;
  try {
    // The text holds raw bytes. Conversion to uint8_t keeps each byte's value even where char is
    // signed: -1 becomes 255.
    raw.ReadPlain(name, TEA::decode(std::vector<std::uint8_t>(text->begin(), text->end()), key));
  } catch (const TableLoadError& e) {
    std::cerr << "qeltables: " << e.what() << "\n";
    return kBadInput;
  }
  std::vector<std::string> header;
  const auto* names = DataDefine::ColumnNames(name);
  for (int c = 0; c < raw.Columns(); ++c) {
    // The known names are used only when their number equals the file's column count, which also
    // keeps the index in range. If a table has four known names but the file three columns, the
    // whole header becomes Column0, Column1, Column2.
    if (names && names->size() == static_cast<std::size_t>(raw.Columns())) {
      header.emplace_back((*names)[static_cast<std::size_t>(c)]);
    } else {
      header.push_back("Column" + std::to_string(c));
    }
  }
  std::vector<std::string> cells;
  cells.reserve(static_cast<std::size_t>(raw.Rows()) * static_cast<std::size_t>(raw.Columns()));
  for (int r = 0; r < raw.Rows(); ++r) {
    // Cells go in row by row, so cell (r, c) lands at r * Columns() + c: row 2, column 1 of a
    // five-column table is entry 11.
    for (int c = 0; c < raw.Columns(); ++c) cells.push_back(raw.GetStr(r, c));
  }
  std::cout << FormatTsv(header, raw.Rows(), raw.Columns(), cells);
  return std::cout ? kGood : kBadInput;
}

}  // namespace

// Options are taken out wherever they stand and the rest is kept in order, so "pack a.tsv --key k
// tUnit" leaves pack, a.tsv, tUnit.
int main(int argc, char** argv) {
  std::vector<std::string> args;
  std::string keyFile;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Help returns before the key is loaded, so it works without a key file.
    if (a == "--help" || a == "-h") {
      std::cout << kHelp;
      return kGood;
    }
    if (a == "--key") {
      if (i + 1 >= argc) {
        std::cerr << "qeltables: --key needs a file\n";
        return kBadInput;
      }
      // The next argument is taken as it stands, even if it looks like an option, and a later
      // --key replaces an earlier one.
      keyFile = argv[++i];
      continue;
    }
    args.push_back(a);
  }
  // The emptiness test must come first, as it guards args[0]. An unknown option was kept as a
  // plain argument, so "dump --raw x" has three entries and is refused here.
  const bool known = !args.empty() && ((args[0] == "pack" && args.size() == 3) ||
                                       (args[0] == "dump" && args.size() == 2) ||
                                       (args[0] == "check" && args.size() == 2));
  if (!known) {
    std::cerr << "qeltables: bad arguments (see qeltables --help)\n";
    return kBadInput;
  }
  TableKey key{};
  // All three commands need the key, so it is loaded once here, after the argument check: a wrong
  // command line is reported without reading the key file.
  if (!LoadKey(keyFile, key)) return kBadInput;
  if (args[0] == "pack") return Pack(args[1], args[2], key);
  if (args[0] == "dump") return Dump(args[1], key);
  const int rc = RunCheck(args[1], key, std::cout, std::cerr);
  // Any result of RunCheck other than 0 or 1 ends as kBadInput.
  return rc == 0 ? kGood : (rc == 1 ? kProblems : kBadInput);
}
