// Reading a table file into its string grid, the cell getters, number syntax and the writer
// of the plain layer. Every count and length is checked against the bytes that remain.
#include "config/RawTable.h"

#include <charconv>
#include <limits>

#include "config/DataDefine.h"
#include "config/DebugUtils.h"
#include "config/TextEncoding.h"

// Turns a table file into a grid of UTF-8 strings and converts single cells to numbers or lists.
// readBinary asks the installed handler for the raw bytes, deciphers them with the installed key
// and passes the result to ReadPlain, which checks and decodes counts and cells. The handler and
// the key are static, so all grids share them and both must be set before readBinary runs. Getters
// go through GetStr or GetStrArray and report bad text through Fail, which throws with the table,
// row and column. EncodeTablePlain and EncodeTableFile write the layout that ReadPlain and
// readBinary read.
TableBytesHandler RawTable::m_TableBytesHandler;
std::optional<TableKey> RawTable::m_TableKey;

namespace {

// Builds the location prefix of an error message. A row or column of -1 is left out, so a fault of
// the whole file reads just "table tItems".
std::string DescribeWhere(const std::string& table, int row, int column) {
  std::string where = "table " + (table.empty() ? std::string("(unnamed)") : table);
  if (row >= 0) where += ", row " + std::to_string(row);
  if (column >= 0) {
    where += ", column " + std::to_string(column);
    const std::string name = DataDefine::ColumnName(table, column);
    if (!name.empty()) where += " (" + name + ")";
  }
  return where;
}

// Works on the view and copies nothing, so the result points into the caller's text and must not
// outlive it. Text of blanks alone becomes empty.
std::string_view Trim(std::string_view t) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!t.empty() && blank(t.front())) t.remove_prefix(1);
  while (!t.empty() && blank(t.back())) t.remove_suffix(1);
  return t;
}

// Drops a leading '+' that is followed by a digit or a point (from_chars takes only '-').
std::string_view DropPlus(std::string_view t) {
  if (t.size() >= 2 && t[0] == '+' && ((t[1] >= '0' && t[1] <= '9') || t[1] == '.')) t.remove_prefix(1);
  return t;
}

// Shared by the three integer parsers; T sets the range, so 300 fails for a byte and passes for a
// short. from_chars stops at the first character it can't use, hence the check that it reached the
// end: "12x" is refused. out is written on success alone and keeps its old value otherwise.
template <typename T>
bool ParseInteger(std::string_view text, T& out) {
  std::string_view t = DropPlus(Trim(text));
  if (t.empty()) return false;
  T value{};
  const auto res = std::from_chars(t.data(), t.data() + t.size(), value, 10);
  if (res.ec != std::errc() || res.ptr != t.data() + t.size()) return false;
  out = value;
  return true;
}

}  // namespace

// The base class gets the full sentence for what(), while m_Detail keeps the bare reason without
// the location.
TableLoadError::TableLoadError(const std::string& table, int row, int column, const std::string& detail)
    : std::runtime_error(DescribeWhere(table, row, column) + ": " + detail),
      m_Table(table), m_Row(row), m_Column(column), m_Detail(detail) {}

bool ParseTableInt(std::string_view text, std::int32_t& out) { return ParseInteger(text, out); }
bool ParseTableShort(std::string_view text, std::int16_t& out) { return ParseInteger(text, out); }
bool ParseTableByte(std::string_view text, std::uint8_t& out) { return ParseInteger(text, out); }

// Same contract as ParseInteger: the whole trimmed text must be consumed, and out stays untouched
// on failure. A value outside the float range is refused through res.ec.
bool ParseTableFloat(std::string_view text, float& out) {
  std::string_view t = DropPlus(Trim(text));
  if (t.empty()) return false;
  float value = 0.0f;
  const auto res = std::from_chars(t.data(), t.data() + t.size(), value, std::chars_format::general);
  if (res.ec != std::errc() || res.ptr != t.data() + t.size()) return false;
  out = value;
  return true;
}

// Returns one part more than there are separators, so the result has at least one element.
std::vector<std::string> SplitKeepEmpty(std::string_view text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t at = text.find(separator, start);
    if (at == std::string_view::npos) {
      parts.emplace_back(text.substr(start));
      return parts;
    }
    parts.emplace_back(text.substr(start, at - start));
    // start may now equal text.size(), when the separator was the last character. find then gives
    // npos and substr an empty view, so "a#" yields "a" and "".
    start = at + 1;
  }
}

void RawTable::Fail(int row, int column, const std::string& detail) const {
  throw TableLoadError(m_TableName, row, column, detail);
}

// Leaves m_TableName alone; both readers set it right after this call, before their first Fail, so
// that errors name the right table.
void RawTable::ClearData() {
  _data.clear();
  _data.shrink_to_fit();
  _nRows = 0;
  _nColumns = 0;
}

// Clears first, so a failed load leaves an empty grid instead of the previous table's cells.
void RawTable::readBinary(const std::string& tableName) {
  ClearData();
  m_TableName = tableName;
  if (!m_TableBytesHandler) Fail(-1, -1, "no table reader is installed");
  if (!m_TableKey) Fail(-1, -1, "no table key is installed");
  std::optional<std::vector<std::uint8_t>> bytes = m_TableBytesHandler(tableName);
  if (!bytes) Fail(-1, -1, "the table reader gave no bytes");
  ReadPlain(tableName, TEA::decode(*bytes, *m_TableKey));
}

void RawTable::ReadPlain(const std::string& tableName, const std::vector<std::uint8_t>& plain) {
  ClearData();
  m_TableName = tableName;
  const std::size_t n = plain.size();
  // Must come before the counts are read, because byteToUint takes missing bytes as zero and would
  // turn a truncated header into plausible counts. It also keeps n - pos below from wrapping.
  if (n < 8) Fail(-1, -1, "file of " + std::to_string(n) + " bytes is too short for its row and column counts");
  const auto rows = static_cast<std::int32_t>(TEA::byteToUint(plain, 0));
  const auto columns = static_cast<std::int32_t>(TEA::byteToUint(plain, 4));
  // The counts are stored as unsigned words; the bytes FF FF FF FF arrive here as -1.
  if (rows < 0 || columns < 0) {
    Fail(-1, -1, "negative count (rows " + std::to_string(rows) + ", columns " + std::to_string(columns) +
                     "): damaged file or wrong key");
  }
  // An empty table is logged but accepted; loading goes on.
  if (rows == 0 || columns == 0) {
    ConfigLib::DebugUtils::Log("Error reading tablesize Rows is " + std::to_string(rows) + " and _nColumns is " +
                               std::to_string(columns) + ".");
  }
  // Every cell takes at least one byte, so the counts must fit in what remains.
  const std::uint64_t cells = static_cast<std::uint64_t>(rows) * static_cast<std::uint64_t>(columns);
  std::size_t pos = 8;
  // Tested before the reserve below, so garbled counts can't ask for a huge allocation. A table of
  // 2 rows and 3 columns needs at least 6 bytes here, one zero prefix per empty cell.
  if (cells > n - pos) {
    Fail(-1, -1, "counts (rows " + std::to_string(rows) + ", columns " + std::to_string(columns) + ") need at least " +
                     std::to_string(cells) + " bytes of cells but only " + std::to_string(n - pos) +
                     " remain: damaged file or wrong key");
  }
  // Cells are collected in a local vector and moved into the member at the end, so a Fail halfway
  // leaves the grid empty.
  std::vector<std::string> data;
  data.reserve(static_cast<std::size_t>(cells));
  // The test on cells skips the loop for zero columns, where a large row count would otherwise
  // spin through empty rows.
  for (std::int32_t r = 0; cells != 0 && r < rows; ++r) {
    for (std::int32_t c = 0; c < columns; ++c) {
      // 7-bit length prefix: at most five bytes, value at most INT32_MAX.
      std::uint64_t length = 0;
      // Low seven bits come first and a set high bit means another byte follows. AC 02 gives 0x2C
      // + (2 << 7) = 44 + 256 = 300.
      int shift = 0;
      while (true) {
        if (pos >= n) Fail(r, c, "file ends inside a length prefix");
        // The fifth byte is read at shift 28; a sixth would come at 35 and is refused.
        if (shift > 28) Fail(r, c, "length prefix longer than five bytes");
        const std::uint8_t b = plain[pos++];
        // Widened to 64 bits before the shift, since the fifth byte can reach bit 34. The range
        // check after the loop then sees the true value.
        length |= static_cast<std::uint64_t>(b & 0x7F) << shift;
        shift += 7;
        if ((b & 0x80) == 0) break;
      }
      if (length > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
        Fail(r, c, "length prefix " + std::to_string(length) + " is out of range");
      }
      // Keeps the read below inside plain. pos is at most n here, so the subtraction can't wrap.
      if (length > n - pos) {
        Fail(r, c, "cell of " + std::to_string(length) + " bytes runs past the end of the file (" +
                       std::to_string(n - pos) + " bytes remain)");
      }
      if (length % 2 != 0) Fail(r, c, "cell of " + std::to_string(length) + " bytes is not whole UTF-16 units");
      data.push_back(Utf16LeToUtf8(plain.data() + pos, static_cast<std::size_t>(length)));
      pos += static_cast<std::size_t>(length);
    }
  }
  // Zero rows or zero columns make a table without rows (never rows of nothing but empty cells,
  // whose count the file alone would set); a table without rows keeps its columns.
  _data = std::move(data);
  // With 5 rows and 0 columns this stores 0 rows; with 0 rows and 4 columns it stores 0 and 4.
  // Bytes after the last cell, such as the cipher's zero padding, are ignored.
  _nRows = cells == 0 ? 0 : rows;
  _nColumns = columns;
}

// The returned reference points into the grid and is good until the next load, ClearData or the
// end of this object. Outside the grid it refers to a static empty string.
const std::string& RawTable::GetStr(int row, int column) const {
  static const std::string kEmpty;
  if (row < 0 || column < 0 || row >= _nRows || column >= _nColumns) return kEmpty;
  // Cells lie row by row: with 4 columns, row 2, column 1 is element 9.
  return _data[static_cast<std::size_t>(row) * static_cast<std::size_t>(_nColumns) + static_cast<std::size_t>(column)];
}

// A position outside the grid also gives 0, since GetStr returns "" there. A cell of blanks alone
// isn't empty, so it reaches the parser and throws.
std::int32_t RawTable::GetInt(int row, int column) const {
  const std::string& s = GetStr(row, column);
  if (s.empty()) return 0;
  std::int32_t v = 0;
  if (!ParseTableInt(s, v)) Fail(row, column, "\"" + s + "\" is not a 32-bit integer");
  return v;
}

// Text such as "40000" throws instead of wrapping to a negative short.
std::int16_t RawTable::GetShort(int row, int column) const {
  const std::string& s = GetStr(row, column);
  if (s.empty()) return 0;
  std::int16_t v = 0;
  if (!ParseTableShort(s, v)) Fail(row, column, "\"" + s + "\" is not a 16-bit integer");
  return v;
}

// Accepts 0 to 255; "256" and "-1" both throw.
std::uint8_t RawTable::GetByte(int row, int column) const {
  const std::string& s = GetStr(row, column);
  if (s.empty()) return 0;
  std::uint8_t v = 0;
  if (!ParseTableByte(s, v)) Fail(row, column, "\"" + s + "\" is not an 8-bit unsigned integer");
  return v;
}

float RawTable::GetFloat(int row, int column) const {
  const std::string& s = GetStr(row, column);
  if (s.empty()) return 0.0f;
  float v = 0.0f;
  if (!ParseTableFloat(s, v)) Fail(row, column, "\"" + s + "\" is not a number");
  return v;
}

// An empty cell inside the grid gives an empty list, which callers can tell from the nullopt of a
// position outside it.
std::optional<std::vector<std::string>> RawTable::GetStrArray(int row, int column, char seperator) const {
  if (row < 0 || column < 0 || row >= _nRows || column >= _nColumns) return std::nullopt;
  std::vector<std::string> parts;
  for (std::string& p : SplitKeepEmpty(GetStr(row, column), seperator)) {
    if (!p.empty()) parts.push_back(std::move(p));
  }
  return parts;
}

// One bad part fails the whole cell, and the message quotes that part. Empty parts are already
// gone, but a part of blanks alone throws.
std::optional<std::vector<std::int32_t>> RawTable::GetIntArray(int row, int column, char seperator) const {
  auto parts = GetStrArray(row, column, seperator);
  if (!parts) return std::nullopt;
  std::vector<std::int32_t> values;
  for (const std::string& p : *parts) {
    std::int32_t v = 0;
    if (!ParseTableInt(p, v)) Fail(row, column, "\"" + p + "\" is not a 32-bit integer");
    values.push_back(v);
  }
  return values;
}

std::optional<std::vector<float>> RawTable::GetFloatArray(int row, int column, char seperator) const {
  auto parts = GetStrArray(row, column, seperator);
  if (!parts) return std::nullopt;
  std::vector<float> values;
  for (const std::string& p : *parts) {
    float v = 0.0f;
    if (!ParseTableFloat(p, v)) Fail(row, column, "\"" + p + "\" is not a number");
    values.push_back(v);
  }
  return values;
}

std::uint32_t RawTable::ComputeHash(const std::vector<std::uint8_t>& s) {
  std::uint32_t h = 0;
  // Testing i before the decrement lets the unsigned index count down to 0 without wrapping. Bytes
  // {1, 2} give 2, then 2 * 31 + 1 = 63; empty input gives 0.
  for (std::size_t i = s.size(); i-- > 0;) h = h * 31u + s[i];
  return h;
}

// The inverse of ReadPlain. The product is taken in 64 bits, so large counts can't wrap into a
// match.
std::vector<std::uint8_t> EncodeTablePlain(std::int32_t rows, std::int32_t columns, const std::vector<std::string>& cells) {
  if (rows < 0 || columns < 0 ||
      static_cast<std::uint64_t>(rows) * static_cast<std::uint64_t>(columns) != cells.size()) {
    throw std::invalid_argument("cell count does not match rows x columns");
  }
  std::vector<std::uint8_t> out(8, 0);
  TEA::uintToByte(static_cast<std::uint32_t>(rows), out, 0);
  TEA::uintToByte(static_cast<std::uint32_t>(columns), out, 4);
  std::vector<std::uint8_t> text;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    text.clear();
    if (!Utf8ToUtf16Le(cells[i], text)) {
      // columns is at least 1 here, because a table with zero columns passes the count check just
      // with no cells and skips this loop.
      throw std::invalid_argument("row " + std::to_string(i / static_cast<std::size_t>(columns)) + ", column " +
                                  std::to_string(i % static_cast<std::size_t>(columns)) + ": not valid UTF-8");
    }
    // Same limit as in ReadPlain, so each length written here can be read back.
    if (text.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
      throw std::invalid_argument("cell too long");
    }
    std::uint64_t len = text.size();
    // A do loop, so that an empty cell still writes its one zero byte. Length 300 writes AC, then
    // 02.
    do {
      std::uint8_t b = static_cast<std::uint8_t>(len & 0x7F);
      len >>= 7;
      if (len != 0) b |= 0x80;
      out.push_back(b);
    } while (len != 0);
    out.insert(out.end(), text.begin(), text.end());
  }
  return out;
}

// Enciphering pads the plain layer with zero bytes to a multiple of 8. The reader stops after the
// last counted cell and so doesn't notice them.
std::vector<std::uint8_t> EncodeTableFile(std::int32_t rows, std::int32_t columns, const std::vector<std::string>& cells,
                                          const TableKey& key) {
  return TEA::code(EncodeTablePlain(rows, columns, cells), key);
}
