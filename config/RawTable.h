// The string grid of one table file while it is parsed: reading the file (decipher, counts,
// cells), the cell getters, and the load error that names table, row and column.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "config/TEA.h"

// A failed table load. Row and column are zero-based, or -1 when the fault is not in one cell.
class TableLoadError : public std::runtime_error {
 public:
  TableLoadError(const std::string& table, int row, int column, const std::string& detail);
  const std::string& Table() const { return m_Table; }
  int Row() const { return m_Row; }
  int Column() const { return m_Column; }
  const std::string& Detail() const { return m_Detail; }

 private:
  std::string m_Table;
  int m_Row;
  int m_Column;
  std::string m_Detail;
};

// The host's hook: table name in, the file's raw bytes out (nullopt when it has none).
using TableBytesHandler = std::function<std::optional<std::vector<std::uint8_t>>(const std::string& tableName)>;

class RawTable {
 public:
  static TableBytesHandler m_TableBytesHandler;
  static std::optional<TableKey> m_TableKey;

  // Fills the grid from the bytes the handler gives for the name; throws TableLoadError.
  void readBinary(const std::string& tableName);
  // Fills the grid from an already deciphered plain layer; throws TableLoadError.
  void ReadPlain(const std::string& tableName, const std::vector<std::uint8_t>& plain);

  const std::string& TableName() const { return m_TableName; }
  std::int32_t Rows() const { return _nRows; }
  std::int32_t Columns() const { return _nColumns; }

  // The cell text; "" outside the grid.
  const std::string& GetStr(int row, int column) const;
  // 0 for an empty cell; otherwise the text must parse and fit, else TableLoadError.
  std::int32_t GetInt(int row, int column) const;
  std::int16_t GetShort(int row, int column) const;
  std::uint8_t GetByte(int row, int column) const;
  float GetFloat(int row, int column) const;
  // nullopt outside the grid; else the cell split at the separator, empty parts dropped.
  std::optional<std::vector<std::string>> GetStrArray(int row, int column, char seperator) const;
  std::optional<std::vector<std::int32_t>> GetIntArray(int row, int column, char seperator) const;
  std::optional<std::vector<float>> GetFloatArray(int row, int column, char seperator) const;
  void ClearData();

  // h = h * 31 + byte over the bytes from last to first, modulo 2^32.
  static std::uint32_t ComputeHash(const std::vector<std::uint8_t>& s);

  // A TableLoadError for this table at a cell.
  [[noreturn]] void Fail(int row, int column, const std::string& detail) const;

 private:
  std::string m_TableName;
  std::vector<std::string> _data;
  std::int32_t _nRows = 0;
  std::int32_t _nColumns = 0;
};

// Culture-independent number syntax of table cells: blanks around the number are ignored, an
// optional sign, decimal digits, for floats an optional fraction and exponent. The whole text
// must be the number and it must fit the type.
bool ParseTableInt(std::string_view text, std::int32_t& out);
bool ParseTableShort(std::string_view text, std::int16_t& out);
bool ParseTableByte(std::string_view text, std::uint8_t& out);
bool ParseTableFloat(std::string_view text, float& out);

// Splits at a separator keeping empty parts ("a##b" gives a, "", b; "" gives one empty part).
std::vector<std::string> SplitKeepEmpty(std::string_view text, char separator);

// Builds the plain layer of a table file from UTF-8 cells (rows x columns, row-major), and the
// enciphered file. Throw std::invalid_argument for a cell that is not valid UTF-8 or too long.
std::vector<std::uint8_t> EncodeTablePlain(std::int32_t rows, std::int32_t columns, const std::vector<std::string>& cells);
std::vector<std::uint8_t> EncodeTableFile(std::int32_t rows, std::int32_t columns, const std::vector<std::string>& cells, const TableKey& key);
