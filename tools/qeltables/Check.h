// The folder check of qeltables: loads every table through the configuration library and
// collects each problem with its table, row and column.
#pragma once
#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

#include "config/TEA.h"

struct TableProblem {
  std::string m_Table;
  int m_Row = -1;     // zero-based data row, -1 when not in one row
  int m_Column = -1;  // zero-based column, -1 when not in one column
  std::string m_Message;
};

class ProblemList {
 public:
  void Add(const std::string& table, int row, int column, const std::string& message) {
    m_Problems.push_back({table, row, column, message});
  }
  const std::vector<TableProblem>& All() const { return m_Problems; }
  bool Empty() const { return m_Problems.empty(); }

 private:
  std::vector<TableProblem> m_Problems;
};

// Size caps of the files qeltables reads.
constexpr std::size_t kMaxKeyFileBytes = 4 * 1024;
constexpr std::size_t kMaxTableFileBytes = 16 * 1024 * 1024;  // a table file or its TSV source
constexpr std::size_t kMaxStepScriptBytes = 1024 * 1024;

// The seventeen table files of the game.
const std::vector<std::string>& GameTableNames();

// Checks the folder DIR of table files (tUnit, ...). A table whose file is missing but whose
// TSV source (tUnit.tsv) is there is packed in memory and loaded from that. When the folder
// holds the TSV sources, the whole-data-set checks (DataSetCheck.h) run as well. Prints one line
// per problem to out. Returns 0 when good, 1 with problems, 2 when the folder or one of its
// files cannot be read (a folder in place of a file, a file over its cap).
int RunCheck(const std::string& dir, const TableKey& key, std::ostream& out, std::ostream& err);

// "tUnit, row 3 (source line 5), column 18 AtkPhysicPower: ..."
std::string FormatProblem(const TableProblem& p);
