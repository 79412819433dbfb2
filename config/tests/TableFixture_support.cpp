// Test helpers: tables from TSV text served through the library's table reader hook.
#include "config/tests/TableFixture.h"

#include <fstream>
#include <iterator>

#include "config/TableTsv.h"

TableKey TestKey() { return {0x01234567u, 0x89ABCDEFu, 0xFEDCBA98u, 0x76543210u}; }

std::vector<std::uint8_t> PackTsv(const std::string& tsv) {
  TsvTable t;
  std::string error;
  if (!ParseTsv(tsv, t, error)) throw std::runtime_error("fixture: " + error);
  return EncodeTableFile(t.m_Rows, t.m_Columns, t.m_Cells, TestKey());
}

std::string ReadFixture(const std::string& fileName) {
  std::ifstream in(std::string(QEL_CONFIG_FIXTURES_DIR) + "/" + fileName, std::ios::binary);
  if (!in) throw std::runtime_error("fixture missing: " + fileName);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void ConfigFixture::SetUp() {
  ConfigLibInterface::Reset();
  ConfigLibInterface& c = ConfigLibInterface::Instance();
  c.SetTableKey(TestKey());
  c.SetBytesHandler([this](const std::string& name) -> std::optional<std::vector<std::uint8_t>> {
    ++m_Reads[name];
    const auto it = m_Files.find(name);
    if (it == m_Files.end()) return std::nullopt;
    return it->second;
  });
  c.RegisterDebugHandler([this](const std::string& m) { m_Logs.push_back(m); }, nullptr,
                         [this](const std::string& m) { m_Errors.push_back(m); });
}

void ConfigFixture::TearDown() {
  ConfigLibInterface::Instance().RegisterDebugHandler(nullptr, nullptr, nullptr);
  ConfigLibInterface::Instance().SetBytesHandler(nullptr);
  ConfigLibInterface::Reset();
}
