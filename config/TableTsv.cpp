// The tab-separated text form of a table: parsing and printing with explicit cell escapes.
#include "config/TableTsv.h"

#include <limits>

// Converts tables between memory and tab-separated text. Escaping turns tabs, line ends and
// backslashes inside a cell into two-character sequences, so a raw tab or line feed can only be a
// separator. ParseTsv relies on this: it cuts the text into lines, SplitLine cuts a line at its
// tabs, and only then is each cell unescaped. FormatTsv does the reverse with EscapeTsvCell.
std::string EscapeTsvCell(std::string_view cell) {
  std::string out;
  out.reserve(cell.size());
  for (const char c : cell) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

bool UnescapeTsvCell(std::string_view text, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    // A backslash at the very end has no character to pair with. On failure out holds the part
    // decoded so far.
    if (i + 1 >= text.size()) return false;
    switch (text[++i]) {
      case '\\': out += '\\'; break;
      case 't': out += '\t'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      default: return false;
    }
  }
  return true;
}

namespace {

// A line with n tabs gives n + 1 fields, so an empty line still gives one empty cell. Field
// numbers in the error count from 1.
bool SplitLine(std::string_view line, std::size_t lineNo, std::vector<std::string>& fields, std::string& error) {
  fields.clear();
  std::size_t start = 0;
  while (true) {
    const std::size_t tab = line.find('\t', start);
    const std::string_view raw = line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start);
    std::string cell;
    if (!UnescapeTsvCell(raw, cell)) {
      error = "line " + std::to_string(lineNo) + ", field " + std::to_string(fields.size() + 1) +
              ": bad backslash escape (use \\t \\n \\r or \\\\)";
      return false;
    }
    fields.push_back(std::move(cell));
    if (tab == std::string_view::npos) return true;
    start = tab + 1;
  }
}

}  // namespace

bool ParseTsv(std::string_view text, TsvTable& out, std::string& error) {
  out = TsvTable{};
  // Checked over the whole text first, so this error is reported ahead of any other, even one on
  // an earlier line.
  if (text.find('\r') != std::string_view::npos) {
    std::size_t line = 1;
    for (std::size_t i = 0; i < text.find('\r'); ++i) line += text[i] == '\n';
    error = "line " + std::to_string(line) + ": raw carriage return (use LF line ends, or \\r inside a cell)";
    return false;
  }
  if (text.empty()) {
    error = "line 1: no header line";
    return false;
  }
  std::vector<std::string> fields;
  std::size_t pos = 0;
  std::size_t lineNo = 0;
  while (pos < text.size()) {
    const std::size_t nl = text.find('\n', pos);
    const std::string_view line = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
    // A final line feed moves pos to the end and stops the loop, so it does not add an empty row.
    pos = nl == std::string_view::npos ? text.size() : nl + 1;
    ++lineNo;
    if (!SplitLine(line, lineNo, fields, error)) return false;
    if (lineNo == 1) {
      out.m_Header = fields;
      out.m_Columns = static_cast<std::int32_t>(fields.size());
      continue;
    }
    // Every row needs exactly as many cells as the header. A blank line therefore passes only in a
    // one-column table. Rows read before a failure remain in out.
    if (fields.size() != out.m_Header.size()) {
      error = "line " + std::to_string(lineNo) + ": " + std::to_string(fields.size()) + " cells, the header has " +
              std::to_string(out.m_Header.size());
      return false;
    }
    // Tested before the increment, since m_Rows is a signed 32-bit number and must not overflow.
    if (out.m_Rows == std::numeric_limits<std::int32_t>::max()) {
      error = "line " + std::to_string(lineNo) + ": too many rows";
      return false;
    }
    for (std::string& f : fields) out.m_Cells.push_back(std::move(f));
    ++out.m_Rows;
  }
  return true;
}

// cells must hold at least rows * columns entries in row-major order, and columns should match the
// header size for ParseTsv to accept the result. Zero rows give just the header line.
std::string FormatTsv(const std::vector<std::string>& header, std::int32_t rows, std::int32_t columns,
                      const std::vector<std::string>& cells) {
  std::string out;
  for (std::size_t c = 0; c < header.size(); ++c) {
    if (c) out += '\t';
    out += EscapeTsvCell(header[c]);
  }
  out += '\n';
  for (std::int32_t r = 0; r < rows; ++r) {
    for (std::int32_t c = 0; c < columns; ++c) {
      if (c) out += '\t';
      // With 3 columns, row 1 and column 2 give index 5. The product is formed in size_t because
      // it can exceed 32 bits where the row and column numbers do not.
      out += EscapeTsvCell(cells[static_cast<std::size_t>(r) * static_cast<std::size_t>(columns) + static_cast<std::size_t>(c)]);
    }
    out += '\n';
  }
  return out;
}
