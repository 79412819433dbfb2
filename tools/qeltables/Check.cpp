// The folder check of qeltables: each table loaded through the configuration library, its
// load error and every error logged while loading reported with table, row and column.
#include "tools/qeltables/Check.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>

#include "config/ConfigLibInterface.h"
#include "config/DataDefine.h"
#include "config/TableTsv.h"
#include "platform/core/FileRead.h"
#include "tools/qeltables/DataSetCheck.h"

namespace fs = std::filesystem;

// Each name needs its own branch in LoadOne. A name without one would load nothing there and raise
// no error, yet still count in the closing "ok" line.
const std::vector<std::string>& GameTableNames() {
  static const std::vector<std::string> names = {
      "tAccountLv", "tAvatar",     "tItems",      "tLeague",   "tLeagueReward", "tModelAmmo",
      "tModelHero", "tModelSkill", "tModelTower", "tModelUnit", "tPayment",      "tPlayer",
      "tPlayerLv",  "tRound",      "tSkill",      "tSynergy",  "tUnit"};
  return names;
}

// The source line is the row plus 2: one for the header line of the TSV and one because rows count
// from zero. A row or column of -1 drops its part, so a whole-table problem reads "tUnit: table
// file is missing".
std::string FormatProblem(const TableProblem& p) {
  std::string s = p.m_Table;
  if (p.m_Row >= 0) s += ", row " + std::to_string(p.m_Row) + " (source line " + std::to_string(p.m_Row + 2) + ")";
  if (p.m_Column >= 0) {
    s += ", column " + std::to_string(p.m_Column);
    const std::string name = DataDefine::ColumnName(p.m_Table, p.m_Column);
    if (!name.empty()) s += " " + name;
  }
  return s + ": " + p.m_Message;
}

namespace {

// The file's bytes; nothing when there is no such file. A file that is there but cannot be read
// (a folder, over its cap, no permission) sets the flag and throws, failing that table's load.
std::optional<std::string> ReadFile(const fs::path& path, bool& unreadable) {
  std::string bytes;
  const plat::FileReadResult read = plat::ReadWholeFile(path, kMaxTableFileBytes, bytes);
  // Only a missing file gives nullopt, since that is what sends the bytes handler on to the TSV
  // source.
  if (read.m_Error == plat::FileReadError::Missing) return std::nullopt;
  if (!read) {
    // The flag outlives the exception: RunCheck lists the exception like other load problems, and
    // the flag turns its exit code from 1 into 2.
    unreadable = true;
    throw std::runtime_error(read.m_Message);
  }
  return bytes;
}

// Loads one table by name through the library.
void LoadOne(ConfigLibInterface& c, const std::string& name) {
  // The results are dropped, as the calls are made for the loading they cause. A failure reaches
  // RunCheck as an exception.
  if (name == "tAccountLv") c.GetTableAccountLv();
  else if (name == "tAvatar") c.GetTableAvatar();
  else if (name == "tItems") c.GetTableItem();
  else if (name == "tLeague") c.GetTableLeague();
  else if (name == "tLeagueReward") c.GetTableLeagueReward();
  else if (name == "tModelAmmo") c.GetTableModelAmmoData();
  else if (name == "tModelHero") c.GetTableModelHeroData();
  else if (name == "tModelSkill") c.GetTableModelSkillData();
  else if (name == "tModelTower") c.GetTableModelTowerData();
  else if (name == "tModelUnit") c.GetTableModelUnitData();
  else if (name == "tPayment") c.GetTablePayment();
  else if (name == "tPlayer") c.GetTablePlayer();
  else if (name == "tPlayerLv") c.GetTablePlayerLv();
  else if (name == "tRound") c.GetTableRound();
  else if (name == "tSkill") c.GetTableSkill();
  else if (name == "tSynergy") c.GetTableSynergy();
  else if (name == "tUnit") c.GetTableUnit();
}

}  // namespace

int RunCheck(const std::string& dir, const TableKey& key, std::ostream& out, std::ostream& err) {
  std::error_code ec;
  // A folder can exist and still refuse to be listed, so an iterator is opened as a trial. The
  // comma expression drops it and tests ec.
  if (!fs::is_directory(dir, ec) || (fs::directory_iterator(dir, ec), ec)) {
    err << "qeltables: cannot read folder " << dir << (ec ? " (" + ec.message() + ")" : "") << "\n";
    return 2;
  }
  bool unreadable = false;
  ProblemList problems;
  std::string current;
  ConfigLibInterface::Reset();
  ConfigLibInterface& config = ConfigLibInterface::Instance();
  config.SetTableKey(key);
  // The packed file wins over its source when both are there. A TSV is encoded with the same key
  // the library was given, so it is decoded like a packed file.
  config.SetBytesHandler([&](const std::string& name) -> std::optional<std::vector<std::uint8_t>> {
    if (auto bytes = ReadFile(fs::path(dir) / name, unreadable)) {
      return std::vector<std::uint8_t>(bytes->begin(), bytes->end());
    }
    const auto source = ReadFile(fs::path(dir) / (name + ".tsv"), unreadable);
    if (!source) return std::nullopt;
    TsvTable tsv;
    std::string error;
    if (!ParseTsv(*source, tsv, error)) throw std::runtime_error(name + ".tsv: " + error);
    return EncodeTableFile(tsv.m_Rows, tsv.m_Columns, tsv.m_Cells, key);
  });
  // A logged message carries no table name, so current, set before each load, supplies it. Such a
  // message counts as a problem but leaves allLoaded true, so the data set check can still run.
  config.RegisterDebugHandler(nullptr, nullptr, [&](const std::string& msg) { problems.Add(current, -1, -1, msg); });

  bool allLoaded = true;
  for (const std::string& name : GameTableNames()) {
    current = name;
    if (!fs::exists(fs::path(dir) / name, ec) && !fs::exists(fs::path(dir) / (name + ".tsv"), ec)) {
      problems.Add(name, -1, -1, "table file is missing");
      allLoaded = false;
      continue;
    }
    try {
      LoadOne(config, name);
    } catch (const TableLoadError& e) {
      // This handler stands before the one for std::exception because it alone keeps the row and
      // column.
      problems.Add(name, e.Row(), e.Column(), e.Detail());
      allLoaded = false;
    } catch (const std::exception& e) {
      problems.Add(name, -1, -1, e.what());
      allLoaded = false;
    }
  }
  // Cross-table checks work on the TSV sources; they run when the folder holds them.
  bool hasSources = false;
  for (const std::string& name : GameTableNames()) hasSources |= fs::is_regular_file(fs::path(dir) / (name + ".tsv"), ec);
  std::vector<std::string> dataSetProblems;
  // One failed or missing table skips the cross-table checks, whose results would rest on
  // incomplete data.
  if (allLoaded && hasSources) {
    try {
      qeltables::CheckDataSetDir(dir, dataSetProblems);
    } catch (const std::exception& e) {
      dataSetProblems.push_back(std::string("data set check stopped: ") + e.what());
    }
  }
  // The debug handler refers to problems and current, which are locals, so it is taken off before
  // they go out of scope.
  ConfigLibInterface::Instance().RegisterDebugHandler(nullptr, nullptr, nullptr);
  ConfigLibInterface::Reset();

  for (const TableProblem& p : problems.All()) out << FormatProblem(p) << "\n";
  for (const std::string& p : dataSetProblems) out << p << "\n";
  const std::size_t count = problems.All().size() + dataSetProblems.size();
  if (count == 0) {
    out << "ok: " << GameTableNames().size() << " tables in " << dir << "\n";
    return 0;
  }
  out << count << " problem(s) in " << dir << "\n";
  return unreadable ? 2 : 1;
}
