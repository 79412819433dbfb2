// The tab-separated text form of a table, used to author table files and to print them.
// One line per row, cells separated by one tab, lines ended by "\n". The first line names
// the columns. Inside a cell a backslash escapes: "\t" tab, "\n" line feed, "\r" carriage
// return, "\\" backslash; any other backslash sequence, and a raw carriage return, are errors.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct TsvTable {
  std::vector<std::string> m_Header;  // column names; their count is the column count
  std::int32_t m_Rows = 0;
  std::int32_t m_Columns = 0;
  std::vector<std::string> m_Cells;  // rows x columns, row-major, unescaped UTF-8
};

// Parses TSV text; on failure returns false and sets error to "line N: ...".
bool ParseTsv(std::string_view text, TsvTable& out, std::string& error);
// Formats the header and the cells, every line ended by "\n".
std::string FormatTsv(const std::vector<std::string>& header, std::int32_t rows, std::int32_t columns,
                      const std::vector<std::string>& cells);

std::string EscapeTsvCell(std::string_view cell);
// False for a backslash sequence that is not one of the four escapes.
bool UnescapeTsvCell(std::string_view text, std::string& out);
