// The gateway post reader: every malformed post is refused with a reason, and good ones read
// back their commands.
#include <gtest/gtest.h>

#include "TestPosts.h"
#include "client/services/network/NetworkCodec.h"
#include "gameserver/RequestDecoder.h"

namespace {
// Feeds whole form posts to DecodeRequest and checks which of its two results comes back, a
// DecodedRequest or a DecodeFailure. The session table here stands in for the server's: user 7 has
// two sessions and other users have none. Posts come from MakePost when the commands are well
// formed, and from MakeRawPost or Plain when the envelope is written by hand. A fault in the
// envelope fails the whole post, while a bad command id or parameter marks just its own element.
const SessionLookup kSessions = [](std::int64_t uid) {
  return uid == 7 ? std::vector<std::string>{"new-sid", "old-sid"} : std::vector<std::string>{};
};

// The digest is made from this very text with an empty session, so the post passes the digest
// check and a refusal comes from the JSON itself.
std::string Plain(const std::string& json) { return MakeRawPost("0", json, NetworkCodec::Digest(json, "")); }
}  // namespace

TEST(GameServerDecoder, ReadsPlainAndScrambledPosts) {
  auto plain = DecodeRequest(MakePost(0, "", {{3, "11001", {{"deviceId", "d"}}}}), kSessions);
  ASSERT_TRUE(std::holds_alternative<DecodedRequest>(plain));
  const auto& p = std::get<DecodedRequest>(plain);
  EXPECT_EQ(p.m_Uid, 0);
  EXPECT_EQ(p.m_SessionId, "");
  ASSERT_EQ(p.m_Elements.size(), 1u);
  EXPECT_EQ(p.m_Elements[0].m_Serial, 3);
  EXPECT_EQ(p.m_Elements[0].m_Cmd, 11001);
  EXPECT_EQ(p.m_Elements[0].m_Params["deviceId"], "d");

  // The session is the one whose digest matches, an older one included.
  for (const char* sid : {"new-sid", "old-sid"}) {
    // The first command carries no parameters of its own and the second does, so both shapes go
    // through the scrambled path.
    auto scrambled = DecodeRequest(MakePost(7, sid, {{1, "12002"}, {2, "10001", {{"sid", sid}}}}), kSessions);
    ASSERT_TRUE(std::holds_alternative<DecodedRequest>(scrambled)) << std::get<DecodeFailure>(scrambled).m_Reason;
    EXPECT_EQ(std::get<DecodedRequest>(scrambled).m_SessionId, sid);
    EXPECT_EQ(std::get<DecodedRequest>(scrambled).m_Elements.size(), 2u);
  }
}

TEST(GameServerDecoder, RefusesMalformedPosts) {
  // A sound envelope, so that in the rows using it the fault lies in the form around it.
  const std::string good = R"({"u":0,"t":1,"s":"","d":[{"o":1,"c":"9999","p":{}}]})";
  struct Case {
    const char* name;
    std::string body;
    int status;
  };
  // Each row is meant to break one rule and keep the others, so a new row needs a matching digest
  // and count unless those are its subject. "serial twice" has t 2 for its two commands, and "no
  // commands" has t 0 for none. 4294967296 is 2^32, one past the largest unsigned 32-bit number,
  // and 2u << 20 is 2097152 spaces. The 403 rows have a user without sessions, or a session that
  // is not in the user's list.
  const Case cases[] = {
      {"not a form", "u=%zz", 400},
      {"no digest", "u=0&data=x", 400},
      {"field twice", Plain(good) + "&u=0", 400},
      {"u not a number", MakeRawPost("-1", good, NetworkCodec::Digest(good, "")), 400},
      {"u too large", MakeRawPost("4294967296", good, NetworkCodec::Digest(good, "")), 400},
      {"k not hex", MakeRawPost("0", good, "XYZ"), 400},
      {"wrong digest", MakeRawPost("0", good, NetworkCodec::Digest(good + " ", "")), 400},
      {"unknown user", MakePost(8, "sid", {{1, "12002"}}), 403},
      {"digest of no session", MakePost(7, "guess", {{1, "12002"}}), 403},
      {"not json", Plain("{not json"), 400},
      {"not an object", Plain("[1]"), 400},
      {"too deep", Plain(std::string(40, '[') + std::string(40, ']')), 400},
      {"u differs", Plain(R"({"u":3,"t":1,"s":"","d":[{"o":1,"c":"9999"}]})"), 400},
      {"s differs", Plain(R"({"u":0,"t":1,"s":"x","d":[{"o":1,"c":"9999"}]})"), 400},
      {"t differs", Plain(R"({"u":0,"t":2,"s":"","d":[{"o":1,"c":"9999"}]})"), 400},
      {"t a text", Plain(R"({"u":0,"t":"1","s":"","d":[{"o":1,"c":"9999"}]})"), 400},
      {"no commands", Plain(R"({"u":0,"t":0,"s":"","d":[]})"), 400},
      {"command not an object", Plain(R"({"u":0,"t":1,"s":"","d":[5]})"), 400},
      {"no serial", Plain(R"({"u":0,"t":1,"s":"","d":[{"c":"9999"}]})"), 400},
      {"serial 0", Plain(R"({"u":0,"t":1,"s":"","d":[{"o":0,"c":"9999"}]})"), 400},
      {"serial 2147483647", Plain(R"({"u":0,"t":1,"s":"","d":[{"o":2147483647,"c":"9999"}]})"), 400},
      {"serial a text", Plain(R"({"u":0,"t":1,"s":"","d":[{"o":"1","c":"9999"}]})"), 400},
      {"serial twice", Plain(R"({"u":0,"t":2,"s":"","d":[{"o":1,"c":"9999"},{"o":1,"c":"9999"}]})"), 400},
      {"body too large", Plain(std::string(2u << 20, ' ')), 413},
  };
  for (const auto& c : cases) {
    const auto r = DecodeRequest(c.body, kSessions);
    // Ends the test at the first post that is wrongly accepted, because std::get below would throw
    // on it.
    ASSERT_TRUE(std::holds_alternative<DecodeFailure>(r)) << c.name;
    EXPECT_EQ(std::get<DecodeFailure>(r).m_HttpStatus, c.status) << c.name;
    EXPECT_FALSE(std::get<DecodeFailure>(r).m_Reason.empty()) << c.name;
  }
}

TEST(GameServerDecoder, MarksCommandsWithBadIdsOrParametersButKeepsTheBatch) {
  const auto r = DecodeRequest(
      Plain(R"({"u":0,"t":4,"s":"","d":[{"o":1,"c":"9999"},{"o":2,"c":9999},{"o":3,"c":"99x"},{"o":4,"c":"1","p":[]}]})"),
      kSessions);
  ASSERT_TRUE(std::holds_alternative<DecodedRequest>(r));
  const auto& e = std::get<DecodedRequest>(r).m_Elements;
  // All four elements must be there, the three bad ones included, before they are read by index.
  ASSERT_EQ(e.size(), 4u);
  EXPECT_TRUE(e[0].m_Problem.empty());
  EXPECT_TRUE(e[0].m_Params.is_object());  // a missing "p" reads as {}
  // Here "c" is a number, not a text.
  EXPECT_FALSE(e[1].m_Problem.empty());
  // "99x" starts with digits but is not a number as a whole.
  EXPECT_FALSE(e[2].m_Problem.empty());
  // The id is fine, but "p" is an array where an object is needed.
  EXPECT_FALSE(e[3].m_Problem.empty());
}
