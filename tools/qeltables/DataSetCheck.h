// Whole-data-set checks of the table sources and state-step scripts: every id one table names exists
// in the other, every row the match rules will ask for exists, and every step script parses and loops where it must.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace qeltables {

// One table source: the header line and the data rows, cells unescaped.
struct DataSetTable {
    std::vector<std::string> m_Header;
    std::vector<std::vector<std::string>> m_Rows;
};

// A whole data set: the tables by name ("tUnit", ...) and the step scripts by name ("levelBrain", ...).
struct DataSet {
    std::map<std::string, DataSetTable> m_Tables;
    std::map<std::string, std::string> m_Steps;
};

// Reads <tablesDir>/<name>.tsv for every table of the game and <stepsDir>/<name>.txt for every script
// found there. A table that cannot be read is reported in `problems` and left out.
void LoadDataSet(const std::string& tablesDir, const std::string& stepsDir, DataSet& out,
                 std::vector<std::string>& problems);

// Splits one tab-separated source line into cells, undoing the \t, \n and \\ escapes.
std::vector<std::string> SplitSourceLine(const std::string& line);

// All problems of the data set, each naming the table, its source line and column, or the script.
std::vector<std::string> CheckDataSet(const DataSet& data);

// Checks the data set of a data folder: tables in DIR/tables and scripts in DIR/steps when DIR/tables
// exists, else tables in DIR and scripts in DIR/../steps. Appends every problem to `problems` and
// returns their number.
int CheckDataSetDir(const std::string& dir, std::vector<std::string>& problems);

}  // namespace qeltables
