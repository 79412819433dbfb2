// The wire codec: zlib both ways with its limits, Base64, the scramble, and request bodies.
#include <gtest/gtest.h>

#include "client/services/network/NetworkCodec.h"

using namespace NetworkCodec;

// Pins down the wire format of the codec, from single steps to whole request bodies. Most tests
// are round trips or tables of input and expected result, with a few fixed outputs that a round
// trip alone would not protect. A failure here means that the two ends may no longer understand
// each other.
TEST(ServicesNetworkCodec, DeflatesToAZlibStreamThatInflatesBack) {
  const std::string text = R"({"u":0,"t":1,"s":"","d":[{"o":1,"c":"10001","p":{}}]})";
  const std::string z = Deflate(text);
  // A zlib stream has a 2-byte header and a 4-byte checksum at its end, so it is never shorter
  // than 6 bytes.
  ASSERT_GE(z.size(), 6u);
  EXPECT_EQ(static_cast<unsigned char>(z[0]), 0x78);  // zlib header, default level
  const auto back = Inflate(z);
  EXPECT_EQ(back.m_Status, InflateStatus::Ok);
  EXPECT_EQ(back.m_Bytes, text);
  // Bytes after the stream's end are ignored.
  EXPECT_EQ(Inflate(z + "tail").m_Bytes, text);
}

TEST(ServicesNetworkCodec, InflateTellsEmptyFromBroken) {
  const std::string big(100000, 'a');
  const std::string z = Deflate(big);
  struct Case {
    const char* name;
    std::string input;
    std::size_t cap;
    InflateStatus status;
  };
  // Half a stream never reaches its end, and flipping the lowest bit of the last byte spoils the
  // Adler-32 checksum. The cap is inclusive: 100000 bytes pass under a cap of 100000 and fail
  // under 99999.
  const Case cases[] = {
      {"no input", "", kMaxInflatedBytes, InflateStatus::Empty},
      {"stream of nothing", Deflate(""), kMaxInflatedBytes, InflateStatus::Empty},
      {"garbage", "not a zlib stream", kMaxInflatedBytes, InflateStatus::Failed},
      {"truncated", z.substr(0, z.size() / 2), kMaxInflatedBytes, InflateStatus::Failed},
      {"wrong checksum", z.substr(0, z.size() - 1) + static_cast<char>(z.back() ^ 1), kMaxInflatedBytes, InflateStatus::Failed},
      {"over the cap", z, big.size() - 1, InflateStatus::Failed},
      {"at the cap", z, big.size(), InflateStatus::Ok},
  };
  for (const auto& c : cases) {
    const auto r = Inflate(c.input, c.cap);
    EXPECT_EQ(r.m_Status, c.status) << c.name;
    // A failure must not hand out the part inflated so far, and it must say why.
    if (c.status == InflateStatus::Failed) {
      EXPECT_TRUE(r.m_Bytes.empty()) << c.name;
      EXPECT_FALSE(r.m_Message.empty()) << c.name;
    }
  }
}

TEST(ServicesNetworkCodec, SkipsLeadingBreaksUnlessThatIsAll) {
  EXPECT_EQ(SkipLeadingBreaks("\r\n \nx\r\n"), "x\r\n");
  // Input of nothing but breaks comes back whole, so it is not mistaken for an empty input.
  EXPECT_EQ(SkipLeadingBreaks("\r\n "), "\r\n ");
  EXPECT_EQ(SkipLeadingBreaks("\tx"), "\tx");  // a tab is not skipped
  EXPECT_EQ(SkipLeadingBreaks(""), "");
}

TEST(ServicesNetworkCodec, Base64IsStandardPaddedAndStrict) {
  // Lengths 1 to 4 cover two, one and no padding signs; the bytes fb ff give the 6-bit values 62,
  // 63 and 60, which reach both "+" and "/".
  const std::pair<const char*, const char*> vectors[] = {
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"\xfb\xff", "+/8="}};
  for (const auto& [plain, coded] : vectors) {
    EXPECT_EQ(Base64Encode(plain), coded);
    EXPECT_EQ(Base64Decode(coded), plain);
  }
  // Covers short or misplaced padding, text after the padding, a line break, a foreign character
  // and the URL-safe alphabet.
  for (const char* bad : {"Zg=", "Zg", "Z===", "Zg==Zg==", "Zm9v\n", "Z$==", "=Zg=", "Zm-_"}) EXPECT_FALSE(Base64Decode(bad)) << bad;
}

TEST(ServicesNetworkCodec, ScrambleRepeatsTheKeyAndUndoesItself) {
  const std::string bytes = "\x01\x02\x03\x04\x05\x06\x07";
  const std::string s = Scramble(bytes, "abc");
  // With a key of three bytes, positions 0, 3 and 6 all meet 'a'.
  for (std::size_t i : {0u, 3u, 6u}) EXPECT_EQ(s[i], static_cast<char>(bytes[i] ^ 'a')) << i;
  EXPECT_EQ(s[1], static_cast<char>(bytes[1] ^ 'b'));
  EXPECT_EQ(Scramble(s, "abc"), bytes);
  EXPECT_EQ(Scramble(bytes, ""), bytes);
  // The accented letter is two bytes in UTF-8, and each byte becomes its own "?".
  EXPECT_EQ(AsciiKey("ab\xc3\xa9"), "ab??");
}

TEST(ServicesNetworkCodec, RequestBodyIsPlainBeforeLoginAndScrambledAfter) {
  const std::string json = "{}";
  // Before login (no uid, or no session): the JSON in clear, digest of the JSON alone.
  for (const auto& [uid, sid] : {std::pair<long long, const char*>{0, ""}, {0, "abc"}, {5, ""}}) {
    const RequestBody body = EncodeRequest(json, uid, sid);
    EXPECT_EQ(body.m_Data, json);
    EXPECT_EQ(body.m_Digest, Digest(json, sid));
  }
  EXPECT_EQ(EncodeRequest(json, 0, "").m_Digest, "99914b932bd37a50b983c5e7c90ae93b");  // MD5 of "{}"
  // Logged in: Base64 of the scrambled stream, digest of that text and the session id.
  const RequestBody body = EncodeRequest(json, 5, "s3ss");
  EXPECT_NE(body.m_Data, json);
  EXPECT_EQ(body.m_Digest, Digest(body.m_Data, "s3ss"));
  EXPECT_EQ(DecodeScrambledRequest(body.m_Data, "s3ss", 1024), json);
  // A wrong session id must give no result at all rather than garbled text.
  EXPECT_FALSE(DecodeScrambledRequest(body.m_Data, "other", 1024));
  EXPECT_FALSE(DecodeScrambledRequest("not base64!", "s3ss", 1024));
}

TEST(ServicesNetworkCodec, MeasuresNestingOutsideStrings) {
  // The innermost list sits at depth 4: map, list, map, list. A limit of 4 therefore passes and 3
  // fails.
  EXPECT_TRUE(NestingWithin(R"({"a":[1,{"b":[]}]})", 4));
  EXPECT_FALSE(NestingWithin(R"({"a":[1,{"b":[]}]})", 3));
  // Brackets inside a string do not count, and the escaped quote does not end that string.
  EXPECT_TRUE(NestingWithin(R"({"a":"[[[[\"[[["})", 1));
  // The lists are never closed, so the limit has to act on the opening brackets alone.
  EXPECT_FALSE(NestingWithin(std::string(100, '['), 16));
}
