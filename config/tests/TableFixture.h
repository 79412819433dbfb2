// Test helpers: tables built from TSV text or fixture files, served to the library through
// its table reader hook, with the log lines recorded.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "config/ConfigLibInterface.h"

// A key for the tests only (the shipped one lives in the data folder).
TableKey TestKey();
// The enciphered table file of a TSV text (first line the header).
std::vector<std::uint8_t> PackTsv(const std::string& tsv);
std::string ReadFixture(const std::string& fileName);

class ConfigFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  ConfigLibInterface& Config() { return ConfigLibInterface::Instance(); }
  void AddTsv(const std::string& table, const std::string& tsv) { m_Files[table] = PackTsv(tsv); }
  void AddFixture(const std::string& table) { AddTsv(table, ReadFixture(table + ".tsv")); }

  std::map<std::string, std::vector<std::uint8_t>> m_Files;
  std::map<std::string, int> m_Reads;
  std::vector<std::string> m_Logs;
  std::vector<std::string> m_Errors;
};
