// Fuzz target of the table sources: a TSV text that parses is packed into a table file, which must
// read back to the same cells and print as the same TSV; the first byte picks a typed table that
// then loads the file, ending in a clean load error at worst.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/ConfigLibInterface.h"
#include "config/RawTable.h"
#include "config/TEA.h"
#include "config/TableTsv.h"

namespace {

const TableKey kKey = {0x01234567u, 0x89abcdefu, 0xfedcba98u, 0x76543210u};

void Load(int choice) {
    ConfigLibInterface& c = ConfigLibInterface::Instance();
    switch (choice % 8) {
        case 0: c.GetTableUnit(); break;
        case 1: c.GetTableSkill(); break;
        case 2: c.GetTableItem(); break;
        case 3: c.GetTableSynergy(); break;
        case 4: c.GetTableRound(); break;
        case 5: c.GetTablePlayerLv(); break;
        case 6: c.GetTableLeague(); break;
        default: c.GetTableModelUnitData(); break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    TsvTable tsv;
    std::string error;
    if (!ParseTsv(text, tsv, error)) return 0;
    std::vector<std::uint8_t> file;
    try {
        file = EncodeTableFile(tsv.m_Rows, tsv.m_Columns, tsv.m_Cells, kKey);
    } catch (const std::exception&) {
        return 0;  // a table too large for the file format
    }
    RawTable raw;
    try {
        raw.ReadPlain("tFuzz", TEA::decode(file, kKey));
    } catch (const TableLoadError&) {
        __builtin_trap();  // the packer wrote what the reader refuses
    }
    if (raw.Rows() != tsv.m_Rows || raw.Columns() != tsv.m_Columns) __builtin_trap();
    std::vector<std::string> cells;
    for (int r = 0; r < raw.Rows(); ++r) {
        for (int c = 0; c < raw.Columns(); ++c) cells.push_back(raw.GetStr(r, c));
    }
    if (cells != tsv.m_Cells) __builtin_trap();
    const std::string printed = FormatTsv(tsv.m_Header, tsv.m_Rows, tsv.m_Columns, cells);
    TsvTable again;
    if (!ParseTsv(printed, again, error) || again.m_Cells != tsv.m_Cells || again.m_Header != tsv.m_Header ||
        FormatTsv(again.m_Header, again.m_Rows, again.m_Columns, again.m_Cells) != printed) {
        __builtin_trap();
    }
    ConfigLibInterface::Reset();
    ConfigLibInterface::Instance().SetTableKey(kKey);
    ConfigLibInterface::Instance().SetBytesHandler(
        [&file](const std::string&) { return std::optional<std::vector<std::uint8_t>>(file); });
    try {
        Load(data[0]);
    } catch (const TableLoadError&) {
    }
    ConfigLibInterface::Reset();
    return 0;
}
