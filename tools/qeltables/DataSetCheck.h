// Whole-data-set checks of the table sources and state-step scripts: every id one table names exists
// in the other, every row the match rules will ask for exists, and every step script parses and loops where it must.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qeltables {

// One table source: the header line and the data rows, cells unescaped.
struct DataSetTable {
    std::vector<std::string> m_Header;
    std::vector<std::vector<std::string>> m_Rows;
};

// A whole data set: the tables by name ("tUnit", ...) and the step scripts by name ("levelBrain", ...).
// A script named by a table but not in m_Steps is asked of m_StepLoader when one is set.
struct DataSet {
    std::map<std::string, DataSetTable> m_Tables;
    std::map<std::string, std::string> m_Steps;
    std::function<std::optional<std::string>(const std::string& name)> m_StepLoader;
};

// One problem: a table ("tUnit") with its zero-based data row and column (-1 when the problem is not
// in one row or column), or a script ("script levelBrain", row and column -1).
struct DataSetProblem {
    std::string m_Table;
    int m_Row = -1;
    int m_Column = -1;
    std::string m_Message;
};

// Reads <tablesDir>/<name>.tsv for every table of the game and <stepsDir>/<name>.txt for every script
// found there. A table that cannot be read is reported in `problems` and left out.
void LoadDataSet(const std::string& tablesDir, const std::string& stepsDir, DataSet& out,
                 std::vector<std::string>& problems);

// Splits one tab-separated source line into cells, undoing the \t, \n, \r and \\ escapes.
std::vector<std::string> SplitSourceLine(const std::string& line);

// All problems of the data set.
std::vector<DataSetProblem> CheckDataSet(const DataSet& data);

// "tUnit line 7, column SkillId: ..." (the line of the TSV source), "tRound: ..." or "script x: ...".
std::string FormatDataSetProblem(const DataSet& data, const DataSetProblem& problem);

// Checks the data set of a data folder: tables in DIR/tables and scripts in DIR/steps when DIR/tables
// exists, else tables in DIR and scripts in DIR/../steps. Appends every problem to `problems` and
// returns their number.
int CheckDataSetDir(const std::string& dir, std::vector<std::string>& problems);

}  // namespace qeltables
