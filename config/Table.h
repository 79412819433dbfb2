// The base of every table class with its load sequence, and the generic row holder.
#pragma once
#include <memory>
#include <string>

#include "config/RawTable.h"

// A row object: holds a copy of its record; Struct() gives a copy.
template <typename T>
class TableData {
 public:
  explicit TableData(const T& record) : m_Struct(record) {}
  T Struct() const { return m_Struct; }
  // Read access without a copy.
  const T& Ref() const { return m_Struct; }

 protected:
  T m_Struct;
};

class Table {
 public:
  virtual ~Table() = default;
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  virtual std::string GetFileName() const = 0;

 protected:
  Table() = default;
  // Reads the file and calls ParseData; every table class's constructor calls it last.
  // Throws TableLoadError naming the table on any failure.
  void Load();
  void ReadTable();
  virtual void ParseData() = 0;

  std::unique_ptr<RawTable> m_Raw;
};
