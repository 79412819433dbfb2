// The hashing, hexadecimal and number helpers, form encoding, and the desktop device id.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

#include "client/services/diagnostics/Redaction.h"
#include "client/services/testing/ServicesTestKit.h"
#include "client/services/utils/FormEncoding.h"
#include "client/services/utils/Utils.h"

// Checks the text helpers against fixed answers and the device id against a settings store. The
// hexadecimal, MD5, grouping and form tests need no set-up. The device id test runs on the
// ServicesTest fixture and reads its m_Settings to see what was stored and how often it was saved.
TEST(ServicesUtils, HexAndMd5AreLowerCase) {
  const std::vector<std::uint8_t> bytes = {0x0A, 0xFF};
  EXPECT_EQ(Utils::GetString(bytes), "0aff");
  EXPECT_EQ(Utils::GetString(std::vector<std::uint8_t>{}), "");
  EXPECT_EQ(Utils::GetMd5Hash(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(Utils::GetMd5Hash("abc"), "900150983cd24fb0d6963f7d28e17f72");
  // The same three bytes as the text above, so both overloads have to agree.
  EXPECT_EQ(Utils::GetMd5Hash(std::vector<std::uint8_t>{'a', 'b', 'c'}), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(ServicesUtils, NumbersAreGroupedByThreeWithBlanks) {
  struct Case {
    int value;
    const char* text;
  } cases[] = {{0, "0"}, {-5, "0"}, {INT_MIN, "0"}, {7, "7"}, {999, "999"}, {1000, "1 000"},
               {123456, "123 456"}, {1234567, "1 234 567"}, {INT_MAX, "2 147 483 647"}};
  for (const Case& c : cases) EXPECT_EQ(Utils::GetFormatStringFromInt(c.value), c.text) << c.value;
}

TEST(ServicesUtils, FormEncodingKeepsOnlyUnreservedCharacters) {
  EXPECT_EQ(FormEncode("aZ09-._~"), "aZ09-._~");
  EXPECT_EQ(FormEncode("a b+c/d=e&f%"), "a+b%2Bc%2Fd%3De%26f%25");
  // A two-byte UTF-8 character and a line break: bytes above 0x7F and control characters are
  // escaped one by one.
  EXPECT_EQ(FormEncode("\xC3\xA9\n"), "%C3%A9%0A");
}

using ServicesDeviceId = ServicesTest;

TEST_F(ServicesDeviceId, ARandomIdIsMadeOnceKeptAndNeverReported) {
  const std::string id = Utils::GetUniqueIdentifier();
  ASSERT_EQ(id.size(), 32u);
  EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(m_Settings.GetString("device_id"), id);
  EXPECT_EQ(m_Settings.SaveCount(), 1);
  EXPECT_EQ(Utils::GetUniqueIdentifier(), id);
  // The save count stays at 1, because a valid stored id is returned without being written again.
  EXPECT_EQ(m_Settings.SaveCount(), 1);
  EXPECT_EQ(Redaction::Redact("login " + id), "login <redacted>");

  // Another device, or a damaged value, gets a new id.
  m_Settings.SetString("device_id", "not-an-id");
  // The text is not 32 digits long, so it fails the form check and is replaced.
  const std::string other = Utils::GetUniqueIdentifier();
  EXPECT_NE(other, id);
  EXPECT_EQ(other.size(), 32u);
}
