// Directory entries and the server's connection reports as the authority reads them: integers
// only and within range (a fraction, an exponent form or an out-of-range number is no entry), a
// time to live that cannot overflow, and events and lists of any shape refused without a throw.
#include <gtest/gtest.h>

#include <limits>

#include <nlohmann/json.hpp>

#include "platform/room/authority/RoomDirectory.h"

namespace plat {
namespace {

std::string Entry(const std::string& field, const std::string& value) {
    nlohmann::json j = nlohmann::json::parse(
        R"({"inc":"i0123456789abcdef","max":4,"open":true,"visible":true,"ttl":60000,"members":["101"],)"
        R"("empty_since":0,"created":1700000000000,"closed":false,"started":false,"owner":"a1","creator":"101",)"
        R"("token":"00000000000000ff"})");
    if (!field.empty()) j[field] = nlohmann::json::parse(value);
    return j.dump();
}

TEST(PlatRoomDirectory, AnEntryReadsOnlyWhenEveryFieldIsOfItsKindAndRange) {
    const std::optional<RoomEntry> good = ParseRoomEntry(Entry("", ""));
    ASSERT_TRUE(good);
    EXPECT_EQ(good->m_CreatorToken, 255u);
    EXPECT_EQ(ParseRoomEntry(DumpRoomEntry(*good)).value().m_Members, good->m_Members);
    struct Case {
        const char* m_Field;
        const char* m_Value;
    };
    for (const Case& c : {Case{"max", "6831983590e0"}, Case{"max", "4.5"}, Case{"max", "256"}, Case{"max", "-1"},
                          Case{"ttl", "1e300"}, Case{"ttl", "-5"}, Case{"empty_since", "-9223372036854775808"},
                          Case{"empty_since", "18446744073709551615"}, Case{"created", "1.5"}, Case{"inc", "\"x\""},
                          Case{"members", "[\"a.b\"]"}, Case{"members", "\"101\""}, Case{"open", "1"},
                          Case{"owner", "\"A\""}, Case{"token", "\"xyz\""}, Case{"creator", "null"}}) {
        SCOPED_TRACE(std::string(c.m_Field) + "=" + c.m_Value);
        EXPECT_NO_THROW(EXPECT_FALSE(ParseRoomEntry(Entry(c.m_Field, c.m_Value))));
    }
    for (const char* bad : {"", "[]", "{", "null", "{\"inc\":1}"}) EXPECT_FALSE(ParseRoomEntry(bad)) << bad;

    // An empty room's time to live, at the ends of any clock reading.
    RoomEntry e = *ParseRoomEntry(Entry("members", "[]"));
    e.m_EmptySinceMs = std::int64_t(1) << 52;
    EXPECT_FALSE(e.Over(0));
    EXPECT_TRUE(e.Over((std::int64_t(1) << 52) + 60000));
    e.m_TtlMs = 0;
    EXPECT_TRUE(e.Over(0)) << "no time to live: over once empty";
}

TEST(PlatRoomDirectory, TheServersReportsAreReadWithoutTrust) {
    const auto ref = ParseDisconnectEvent(R"({"server":{"id":"NABC"},"client":{"id":17}})");
    ASSERT_TRUE(ref);
    EXPECT_EQ(ref->m_ServerId, "NABC");
    EXPECT_EQ(ref->m_ClientId, 17u);
    for (const char* bad : {R"({"server":{"id":"NABC"},"client":{"id":1.5}})", R"({"server":{"id":5},"client":{"id":1}})",
                            R"({"server":"x","client":{"id":1}})", R"({"client":{"id":1}})", "[]", "x"})
        EXPECT_NO_THROW(EXPECT_FALSE(ParseDisconnectEvent(bad))) << bad;

    // "name" of the JWT the connection signed in with: {"name":"101"}.
    const auto list = ParseConnectionList(
        R"({"data":{"server_id":"NABC","total":2,"offset":0,"connections":[{"cid":3,"jwt":"h.eyJuYW1lIjoiMTAxIn0.s"},{"cid":4}]}})");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->m_Users.at(3), "101");
    EXPECT_EQ(list->m_Users.at(4), "");
    for (const char* bad : {R"({"data":{"server_id":"NABC","total":-1,"offset":0}})",
                            R"({"data":{"server_id":"NABC","total":1,"offset":0,"connections":[{"cid":"3"}]}})",
                            R"({"data":{"server_id":"NABC","total":1,"offset":0,"connections":{}}})", R"({"data":[]})"})
        EXPECT_NO_THROW(EXPECT_FALSE(ParseConnectionList(bad))) << bad;
    EXPECT_TRUE(ParseConnectionList(R"({"data":{"server_id":"NABC","total":0,"offset":0,"connections":[{"cid":9,"jwt":"%%%"}]}})"))
        << "a JWT that does not read names nobody";
}

}  // namespace
}  // namespace plat
