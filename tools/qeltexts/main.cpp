// qeltexts: packs the UTF-8 TSV source of the texts into the localisation files, prints them
// back, and checks a folder of them against the tables, the view templates and the callers.
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "config/TEA.h"
#include "config/TableTsv.h"
#include "tools/qeltexts/TextCheck.h"
#include "tools/qeltexts/TextSource.h"

namespace fs = std::filesystem;

namespace {

constexpr int kGood = 0;
constexpr int kProblems = 1;
constexpr int kBadInput = 2;

const char* kHelp = R"(usage: qeltexts COMMAND ...

Commands:
  pack SRC.tsv OUTDIR   write the key header Text_TEXT_HEAD and the thirteen language files
                        TEXT_EN ... TEXT_TCN into OUTDIR from the UTF-8 TSV source SRC.tsv
  dump FILE             print the strings of one localisation file, one line each:
                        the id, a tab and the text
  dump DIR              print a packed folder as the TSV source (pack then dump gives the
                        source back)
  check DIR [--tables TABLEDIR --key KEYFILE] [--templates UIDIR] [--args ARGS.tsv]
            [--english LIST]
                        check a packed folder: every file reads, every language has one text
                        per key, keys are unique, English has every text; with --tables every
                        text key of the packed tables exists (unit names, titles and quotes,
                        skill, item, synergy lines, league, avatar and product names); with
                        --templates every UILTxt key of the asset data files of UIDIR exists;
                        with --args the texts listed there (key, argument count, caller)
                        format with that many arguments in every language and use the same
                        placeholders as English, and no other text has placeholders;
                        with --english no other language shows the English text of a key
                        unless LIST keeps it so on purpose, and every text LIST keeps still
                        reads as in English (LIST: data/texts/README.md, whose lines
                        "- ... (`TEXT_<LANG>`): `key` ..." or "- ... (`lang/ALL.txt`): ..."
                        keep the backticked keys for that language or for all of them)
  --help                this text

Source form: the first line is "key" and the language codes EN SP PT THAI VN KR RU JP FR IT
GM CN TCN, tab-separated; then one line per text id, in id order: the key and its thirteen
texts. Inside a cell a backslash escapes: \t tab, \n line feed, \r carriage return, \\
backslash. Keys are unique and not empty.

File form: a little-endian 32-bit count, then each string as a 7-bit-group length in bytes
and that many bytes of UTF-16LE text.

Exit codes: 0 good, 1 problems found, 2 bad arguments or unreadable input.
)";

std::optional<std::string> ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int Pack(const std::string& src, const std::string& outDir) {
  const std::optional<std::string> text = ReadText(src);
  if (!text) {
    std::cerr << "qeltexts: cannot read " << src << "\n";
    return kBadInput;
  }
  TextSet set;
  std::string error;
  if (!ParseTextSource(*text, set, error) || !WriteTextFolder(set, outDir, error)) {
    std::cerr << src << ": " << error << "\n";
    return kBadInput;
  }
  return kGood;
}

int Dump(const fs::path& path) {
  std::string error;
  std::error_code ec;
  if (fs::is_directory(path, ec)) {
    TextSet set;
    if (!ReadTextFile(path / TextManager::HEADERNAME, set.m_Keys, error)) {
      std::cerr << "qeltexts: " << error << "\n";
      return kBadInput;
    }
    for (int l = 0; l < TextManager::LANGUAGE_COUNT; ++l)
      if (!ReadTextFile(path / TextManager::FILENAME[static_cast<std::size_t>(l)], set.m_Texts[static_cast<std::size_t>(l)], error)) {
        std::cerr << "qeltexts: " << error << "\n";
        return kBadInput;
      }
    std::cout << FormatTextSource(set);
    return std::cout ? kGood : kBadInput;
  }
  std::vector<std::string> strings;
  if (!ReadTextFile(path, strings, error)) {
    std::cerr << "qeltexts: " << error << "\n";
    return kBadInput;
  }
  for (std::size_t n = 0; n < strings.size(); ++n) std::cout << n << '\t' << EscapeTsvCell(strings[n]) << '\n';
  return std::cout ? kGood : kBadInput;
}

bool LoadKey(const std::string& path, TableKey& key) {
  const std::optional<std::string> text = ReadText(path);
  std::string error = "cannot be read";
  if (!text || !TEA::ParseKeyText(*text, key, error)) {
    std::cerr << "qeltexts: key file " << path << ": " << error << "\n";
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  for (const std::string& a : args)
    if (a == "--help" || a == "-h") {
      std::cout << kHelp;
      return kGood;
    }
  if (args.size() == 3 && args[0] == "pack") return Pack(args[1], args[2]);
  if (args.size() == 2 && args[0] == "dump") return Dump(args[1]);
  if (args.size() >= 2 && args[0] == "check") {
    TextCheckOptions o;
    o.m_Folder = args[1];
    std::string keyFile;
    for (std::size_t i = 2; i < args.size(); i += 2) {
      if (i + 1 >= args.size()) {
        std::cerr << "qeltexts: " << args[i] << " needs a value (see qeltexts --help)\n";
        return kBadInput;
      }
      const std::string& v = args[i + 1];
      if (args[i] == "--tables") o.m_Tables = v;
      else if (args[i] == "--key") keyFile = v;
      else if (args[i] == "--templates") o.m_Templates = v;
      else if (args[i] == "--args") o.m_Arguments = v;
      else if (args[i] == "--english") o.m_English = v;
      else {
        std::cerr << "qeltexts: unknown option " << args[i] << " (see qeltexts --help)\n";
        return kBadInput;
      }
    }
    if (o.m_Tables.has_value() != !keyFile.empty()) {
      std::cerr << "qeltexts: --tables and --key go together\n";
      return kBadInput;
    }
    if (!keyFile.empty()) {
      TableKey key{};
      if (!LoadKey(keyFile, key)) return kBadInput;
      o.m_TableKey = key;
    }
    const int rc = RunTextCheck(o, std::cout, std::cerr);
    return rc == 0 ? kGood : (rc == 1 ? kProblems : kBadInput);
  }
  std::cerr << "qeltexts: bad arguments (see qeltexts --help)\n";
  return kBadInput;
}
