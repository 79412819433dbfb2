// The request base: envelope elements, answer-field reading, and the session-start commands'
// parameters and answers.
#include <gtest/gtest.h>

#include "client/services/network/VastelProtocol.h"
#include "platform/core/Log.h"

using nlohmann::json;
using namespace VastelProtocol;

// Exercises the JSON boundary without a connection: the first test feeds single values to
// AnswerField::Read, the second builds commands, compares their serialised text and hands
// ready-made answers to Respond. Requests that are only serialised get a null handler. The three
// that receive answers share the counter handled, so its expected values depend on the order of
// the blocks.
TEST(ServicesVastelRequest, NumbersArriveAsDecimalTextsAndOddValuesReadAsZero) {
  struct Case {
    json value;
    std::int32_t expected;
    bool warns;
  };
  const Case cases[] = {
      {"305", 305, false},         {"-9", -9, false},           {"2147483647", 2147483647, false},
      {"-2147483648", INT32_MIN, false}, {42, 42, false},        {"2147483648", 0, true},
      {"+5", 0, true},             {" 5", 0, true},             {"5x", 0, true},
      {"", 0, true},               {"-", 0, true},              {1.5, 0, true},
      {nullptr, 0, true},          {json::array(), 0, true},    {4294967296LL, 0, true},
  };
  for (const auto& c : cases) {
    plat::LogCapture log;
    // Starting from 77 separates a field that was set to zero from one that was never written.
    std::int32_t field = 77;
    AnswerField::Read(json{{"n", c.value}}, "n", field);
    EXPECT_EQ(field, c.expected) << c.value.dump();
    // 4294967296 is 2 to the power 32, so plain truncation to 32 bits would also give 0; the
    // warning count is what proves the value was rejected.
    EXPECT_EQ(log.Count(plat::LogLevel::Warning), c.warns ? 1 : 0) << c.value.dump();
  }
  // A missing key is no odd value: the field keeps what it held, which is why members need
  // sensible defaults.
  std::int32_t absent = 77;
  AnswerField::Read(json::object(), "n", absent);
  EXPECT_EQ(absent, 77);
  std::int64_t wide = 0;
  AnswerField::Read(json{{"t", "1730455200123"}}, "t", wide);
  EXPECT_EQ(wide, 1730455200123);
  std::string text;
  AnswerField::Read(json{{"t", 1730455200}}, "t", text);
  EXPECT_EQ(text, "1730455200");
}

TEST(ServicesVastelRequest, CommandsSendTheirKeysInOrderWithTheirJsonTypes) {
  R_GetVersionAndStatus version(nullptr);
  version.SerialId = 4;
  version.cversion = "0.0.17";
  version.cdeviceId = "dev";
  // Starts at 1 so that the 0 checked below must have been written by ToDictionary.
  int hash = 1;
  EXPECT_EQ(version.ToDictionary(hash).dump(), R"({"o":4,"c":"9999","p":{"version":"0.0.17","deviceId":"dev","socialId":null}})");
  EXPECT_EQ(hash, 0);
  R_LoginByDeviceId login(nullptr);
  login.cdeviceId = "dev";
  login.cdeviceType = 2;
  EXPECT_EQ(login.MakeRequestParam()->dump(), R"({"deviceId":"dev","deviceType":2})");
  R_GetUserInfo info(nullptr);
  EXPECT_EQ(info.MakeRequestParam()->dump(), "{}");  // commands without keys still send "p"

  int handled = 0;
  R_GetUserInfo user([&](VastelRequest&) { ++handled; });
  user.Respond(json{{"o", 1}, {"r", 0}, {"d", {{"uid", "305"}, {"name", "Zoë"}, {"candy", "12"}, {"language", "3"}}}});
  EXPECT_TRUE(user.isData);
  EXPECT_EQ(user.suid, 305);
  EXPECT_EQ(user.sname, "Zoë");
  EXPECT_EQ(user.scandy, 12);
  EXPECT_EQ(user.slanguage, 3);
  // The answer has no gem key, so the default stays.
  EXPECT_EQ(user.sgem, 0);
  R_GetUserInfo nobody([&](VastelRequest&) { ++handled; });
  // An array in place of the map means no data, yet the request completes and its handler runs,
  // which brings handled to 2.
  nobody.Respond(json{{"o", 2}, {"r", 0}, {"d", json::array()}});
  EXPECT_FALSE(nobody.isData);
  EXPECT_TRUE(nobody.IsDone);
  EXPECT_EQ(handled, 2);
  // A non-zero result leaves the request waiting and its handler unrun.
  R_GetUserInfo refused([&](VastelRequest&) { ++handled; });
  refused.Respond(json{{"o", 3}, {"r", 77778}});
  EXPECT_EQ(refused.ResultFlag, 77778);
  EXPECT_FALSE(refused.IsDone);
  EXPECT_EQ(handled, 2);
}
