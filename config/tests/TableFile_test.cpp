// The table file format: cipher, plain layer, length prefixes, bad files, cell getters, the
// number syntax, the key text and the TSV form.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "config/RawTable.h"
#include "config/TableTsv.h"
#include "config/tests/TableFixture.h"

namespace {

// Checks the table format layer by layer, from the block cipher up to typed cells. The plain-layer
// tests build bytes by hand or with EncodeTablePlain and pass them to RawTable::ReadPlain, so a
// fault there shows without the cipher in between. Bad input has to end in a TableLoadError that
// names the table, and the cell where there is one. The last tests cover the two text forms, the
// key file and the TSV source, whose parsers return false with an error text instead of throwing.
std::vector<std::uint8_t> Bytes(std::initializer_list<int> v) {
  std::vector<std::uint8_t> out;
  for (int b : v) out.push_back(static_cast<std::uint8_t>(b));
  return out;
}

// Builds the 8-byte head of a plain table, rows at offset 0 and columns at offset 4. Tests append
// the cells themselves, which lets the counts disagree with what follows.
std::vector<std::uint8_t> Counts(std::int32_t rows, std::int32_t columns) {
  std::vector<std::uint8_t> out(8);
  TEA::uintToByte(static_cast<std::uint32_t>(rows), out, 0);
  TEA::uintToByte(static_cast<std::uint32_t>(columns), out, 4);
  return out;
}

RawTable ReadPlainOk(const std::vector<std::uint8_t>& plain) {
  RawTable raw;
  raw.ReadPlain("tTest", plain);
  return raw;
}

}  // namespace

TEST(TableCipher, PublishedXteaVector) {
  const TableKey key = {0x00010203u, 0x04050607u, 0x08090A0Bu, 0x0C0D0E0Fu};
  std::uint32_t y = 0, z = 0;
  TEA::code(0x41424344u, 0x45464748u, key, y, z);
  EXPECT_EQ(y, 0x497DF3D0u);
  EXPECT_EQ(z, 0x72612CB5u);
  // y and z are both input and output here, so decode has to give the right result even when its
  // outputs overwrite its inputs.
  TEA::decode(y, z, key, y, z);
  EXPECT_EQ(y, 0x41424344u);
  EXPECT_EQ(z, 0x45464748u);
}

TEST(TableCipher, LengthsAndPartialBlocks) {
  const TableKey key = TestKey();
  EXPECT_EQ(TEA::code({}, key).size(), 8u);
  std::vector<std::uint8_t> plain20(20);
  for (std::size_t i = 0; i < plain20.size(); ++i) plain20[i] = static_cast<std::uint8_t>(i + 1);
  const auto coded = TEA::code(plain20, key);
  // 20 bytes are filled up with four zeros to the next multiple of 8. Decoding does not strip
  // them, so whoever reads the result must cope with trailing zeros.
  ASSERT_EQ(coded.size(), 24u);
  auto back = TEA::decode(coded, key);
  ASSERT_EQ(back.size(), 24u);
  EXPECT_TRUE(std::equal(plain20.begin(), plain20.end(), back.begin()));
  EXPECT_EQ(back[20] | back[21] | back[22] | back[23], 0);
  // A 12-byte file: one full block and one padded with zeros; the output keeps 12 bytes.
  EXPECT_EQ(TEA::decode(std::vector<std::uint8_t>(12, 7), key).size(), 12u);
  // Little-endian, and a byte past the end counts as zero, which is what lets a partial last block
  // be read.
  EXPECT_EQ(TEA::byteToUint(Bytes({1, 2, 3}), 0), 0x030201u);
}

TEST(TablePlainLayer, RoundTripWithSurrogatePairAndEmptyCell) {
  const std::vector<std::string> cells = {"1001", "Icon_A", "name with \xC3\xBC", "", "30#45", "\xF0\x9F\x98\x80 end"};
  const auto plain = EncodeTablePlain(2, 3, cells);
  // 8 bytes of counts, 6 one-byte prefixes and 64 bytes of text (8 + 12 + 22 + 0 + 10 + 12) make
  // 78. The cipher pads this to 80, so the reader must accept two spare bytes after the last cell.
  EXPECT_EQ(plain.size(), 78u);
  EXPECT_EQ(TEA::code(plain, TestKey()).size(), 80u);
  // U+1F600 as the surrogates D83D DE00, low byte first.
  const std::vector<std::uint8_t> pair = Bytes({0x3D, 0xD8, 0x00, 0xDE});
  EXPECT_NE(std::search(plain.begin(), plain.end(), pair.begin(), pair.end()), plain.end());
  const RawTable raw = ReadPlainOk(TEA::decode(TEA::code(plain, TestKey()), TestKey()));
  ASSERT_EQ(raw.Rows(), 2);
  ASSERT_EQ(raw.Columns(), 3);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(raw.GetStr(i / 3, i % 3), cells[static_cast<std::size_t>(i)]);
}

TEST(TablePlainLayer, LengthPrefixes) {
  // Byte counts 0, 126 (7E), 128 (80 01), 300 (AC 02), 16384 (80 80 01).
  for (const auto& [chars, prefix] : std::vector<std::pair<std::size_t, std::vector<std::uint8_t>>>{
           {0, Bytes({0x00})}, {63, Bytes({0x7E})}, {64, Bytes({0x80, 0x01})},
           {150, Bytes({0xAC, 0x02})}, {8192, Bytes({0x80, 0x80, 0x01})}}) {
    const std::string text(chars, 'x');
    const auto plain = EncodeTablePlain(1, 1, {text});
    // The prefix starts after the 8 bytes of counts. It holds 7 bits per byte, lowest first, with
    // the top bit set while more follow: 300 = 2 * 128 + 44 gives AC 02.
    EXPECT_TRUE(std::equal(prefix.begin(), prefix.end(), plain.begin() + 8)) << chars;
    EXPECT_EQ(ReadPlainOk(plain).GetStr(0, 0), text);
  }
  // 127 bytes is a legal prefix 7F even though our writer only makes even counts.
  auto odd = Counts(1, 1);
  odd.push_back(0x7F);
  odd.resize(odd.size() + 127, 0x41);
  RawTable raw;
  // Utf16LeToUtf8 would just drop the odd last byte, so the refusal has to come from the reader.
  EXPECT_THROW(raw.ReadPlain("tTest", odd), TableLoadError);  // odd byte count: not UTF-16
}

TEST(TablePlainLayer, ZeroCountsLogAndGiveAnEmptyGrid) {
  std::vector<std::string> logs;
  ConfigLib::DebugUtils::m_LogHandler = [&](const std::string& m) { logs.push_back(m); };
  const RawTable raw = ReadPlainOk(Counts(0, 5));
  const RawTable noColumns = ReadPlainOk(Counts(0x7FFFFFFF, 0));  // no rows, not 2^31 empty ones
  // The handler is shared by the whole program and refers to the local logs, so it must be gone
  // before this test returns, including an early return by ASSERT_EQ.
  ConfigLib::DebugUtils::m_LogHandler = nullptr;
  EXPECT_EQ(raw.Rows(), 0);
  EXPECT_EQ(raw.Columns(), 5);  // a header-only source packs and dumps back with its header
  EXPECT_EQ(noColumns.Rows(), 0);
  EXPECT_EQ(noColumns.Columns(), 0);
  ASSERT_EQ(logs.size(), 2u);
  EXPECT_EQ(logs[0], "Error reading tablesize Rows is 0 and _nColumns is 5.");
  EXPECT_EQ(logs[1], "Error reading tablesize Rows is 2147483647 and _nColumns is 0.");
}

TEST(TablePlainLayer, BadFilesFailCleanly) {
  auto truncatedCell = Counts(1, 1);
  truncatedCell.push_back(10);
  truncatedCell.push_back(0x41);
  auto endInPrefix = Counts(1, 1);
  endInPrefix.push_back(0x80);
  auto longPrefix = Counts(1, 1);
  for (int i = 0; i < 5; ++i) longPrefix.push_back(0xFF);
  longPrefix.push_back(0x01);
  // The spare bytes make sure the load fails on the length of the prefix and not on the end of the
  // data.
  longPrefix.resize(longPrefix.size() + 40, 0);
  auto hugePrefix = Counts(1, 1);
  // Five bytes are a legal length, but the value is 0xFFFFFFFF, more than a signed 32-bit count
  // can hold.
  for (int b : {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}) hugePrefix.push_back(static_cast<std::uint8_t>(b));
  struct Case {
    const char* name;
    std::vector<std::uint8_t> plain;
    const char* detail;
  };
  // A cell takes at least its one prefix byte, so rows times columns is a lower bound for the
  // bytes needed. 2 by 2 needs four bytes and has one; the huge counts show that the product must
  // not be worked out in 32 bits.
  const std::vector<Case> cases = {
      {"empty", {}, "too short"},
      {"seven bytes", std::vector<std::uint8_t>(7, 0), "too short"},
      {"negative rows", Counts(-1, 2), "negative count"},
      {"huge counts", Counts(0x7FFFFFFF, 0x7FFFFFFF), "need at least"},
      {"more cells than bytes", [] { auto p = Counts(2, 2); p.push_back(0); return p; }(), "need at least"},
      {"cell past the end", truncatedCell, "runs past the end"},
      {"end inside a prefix", endInPrefix, "ends inside a length prefix"},
      {"prefix of six bytes", longPrefix, "longer than five bytes"},
      {"prefix above int32", hugePrefix, "out of range"},
  };
  for (const Case& c : cases) {
    RawTable raw;
    try {
      raw.ReadPlain("tUnit", c.plain);
      ADD_FAILURE() << c.name << " loaded";
    } catch (const TableLoadError& e) {
      EXPECT_EQ(e.Table(), "tUnit") << c.name;
      EXPECT_NE(std::string(e.what()).find(c.detail), std::string::npos) << c.name << ": " << e.what();
    }
  }
}

TEST(TablePlainLayer, WrongKeyFailsWithoutHugeAllocation) {
  const auto file = EncodeTableFile(3, 2, {"a", "b", "c", "d", "e", "f"}, TestKey());
  TableKey other = TestKey();
  // One flipped key bit turns the decoded counts into arbitrary numbers, so they have to be
  // checked against the file size before memory is reserved for them.
  other[0] ^= 1u;
  RawTable raw;
  EXPECT_THROW(raw.ReadPlain("tUnit", TEA::decode(file, other)), TableLoadError);
}

TEST(TablePlainLayer, UnpairedSurrogateBecomesReplacement) {
  auto plain = Counts(1, 1);
  for (int b : {0x04, 0x00, 0xD8, 0x41, 0x00}) plain.push_back(static_cast<std::uint8_t>(b));
  // The units are D800 and 0041. The second is not a low surrogate, so it is kept as a letter of
  // its own. The literal is split because \xBDA would be read as one hex escape.
  EXPECT_EQ(ReadPlainOk(plain).GetStr(0, 0), "\xEF\xBF\xBD" "A");
}

TEST(TableCells, GettersAndNumberSyntax) {
  const RawTable raw = ReadPlainOk(EncodeTablePlain(1, 8, {"", "abc", " 12 ", "+3", "1.5e2", "1,5", "32768", "a,,b"}));
  EXPECT_EQ(raw.GetStr(1, 0), "");
  EXPECT_EQ(raw.GetStr(0, 8), "");
  EXPECT_EQ(raw.GetStr(-1, 0), "");
  EXPECT_EQ(raw.GetInt(0, 0), 0);
  EXPECT_EQ(raw.GetFloat(0, 0), 0.0f);
  EXPECT_THROW(raw.GetInt(0, 1), TableLoadError);
  EXPECT_EQ(raw.GetInt(0, 2), 12);
  EXPECT_EQ(raw.GetShort(0, 3), 3);
  EXPECT_EQ(raw.GetFloat(0, 4), 150.0f);
  EXPECT_THROW(raw.GetFloat(0, 5), TableLoadError);  // never the locale's comma
  EXPECT_THROW(raw.GetShort(0, 6), TableLoadError);  // does not fit 16 bits
  EXPECT_EQ(raw.GetInt(0, 6), 32768);
  EXPECT_THROW(raw.GetByte(0, 6), TableLoadError);
  // Empty pieces are dropped, so positions in the result need not match those in the cell.
  EXPECT_EQ(*raw.GetStrArray(0, 7, ','), (std::vector<std::string>{"a", "b"}));
  EXPECT_FALSE(raw.GetStrArray(1, 0, ',').has_value());
  float f = 0;
  EXPECT_TRUE(ParseTableFloat("0.1", f));
  EXPECT_EQ(f, 0.1f);  // correctly rounded to single precision
  // The same call is already required to throw above; this looks at the position the error
  // carries.
  try {
    raw.GetInt(0, 1);
  } catch (const TableLoadError& e) {
    EXPECT_EQ(e.Row(), 0);
    EXPECT_EQ(e.Column(), 1);
  }
}

TEST(TableCells, ComputeHash) {
  // The last byte has the highest weight: 99 * 31 * 31 + 98 * 31 + 97 = 98274. Hashing from the
  // front would give 96354.
  EXPECT_EQ(RawTable::ComputeHash(Bytes({'a', 'b', 'c'})), 98274u);
  EXPECT_EQ(RawTable::ComputeHash({}), 0u);
}

TEST(TableKeyText, ParsesTheShippedKeyAndRejectsBadText) {
  std::ifstream in(QEL_SOURCE_TABLE_KEY_FILE);
  const std::string shipped((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  TableKey key{};
  std::string error;
  EXPECT_TRUE(TEA::ParseKeyText(shipped, key, error)) << error;
  EXPECT_TRUE(TEA::ParseKeyText("# c\n0x1 2 3 # four\n 0xFFFFFFFF\n", key, error));
  EXPECT_EQ(key, (TableKey{1, 2, 3, 0xFFFFFFFFu}));
  // Words are hexadecimal even without 0x: 100000000 would fit 32 bits as a decimal number but is
  // refused as nine hex digits.
  for (const char* bad : {"", "1 2 3", "1 2 3 g", "1 2 3 100000000", "0x"}) {
    EXPECT_FALSE(TEA::ParseKeyText(bad, key, error)) << bad;
  }
}

TEST(TableTsvForm, EscapesRoundTripAndErrors) {
  // The first row holds escapes for tab, newline, backslash and carriage return; the second is a
  // lone tab, which means two empty cells and not a missing row.
  const std::string text = "A\tB\n1\ta\\tb\\nc\\\\d\\r\n\t\n";
  TsvTable t;
  std::string error;
  ASSERT_TRUE(ParseTsv(text, t, error)) << error;
  ASSERT_EQ(t.m_Rows, 2);
  EXPECT_EQ(t.m_Cells[1], "a\tb\nc\\d\r");
  EXPECT_EQ(t.m_Cells[2], "");
  EXPECT_EQ(FormatTsv(t.m_Header, t.m_Rows, t.m_Columns, t.m_Cells), text);
  // No header, too few cells, an unknown escape, a raw carriage return, and a backslash with
  // nothing after it.
  for (const char* bad : {"", "A\tB\n1\n", "A\n\\x\n", "A\r\n1\r\n", "A\nend\\\n"}) {
    EXPECT_FALSE(ParseTsv(bad, t, error)) << bad;
  }
  ASSERT_FALSE(ParseTsv("A\tB\n1\t2\n3\n", t, error));
  EXPECT_EQ(error.rfind("line 3", 0), 0u) << error;
}
