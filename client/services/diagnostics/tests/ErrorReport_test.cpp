// Error reports: which log lines are reported, once per distinct text, with the report head,
// redacted and capped; and the colour lines of the log helpers.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "client/services/boot/GameConstants.h"
#include "client/services/diagnostics/DebugUtils.h"
#include "client/services/diagnostics/ErrorReporter.h"
#include "client/services/diagnostics/Redaction.h"
#include "client/services/testing/ServicesTestKit.h"
#include "client/services/utils/Device.h"

namespace {
class ServicesErrorReport : public ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    DeviceInfo::SetCurrent({"Pixel 3", DeviceType::Handheld});
    ErrorReporter::Register();
    // The bug-report command's own rule: nothing is sent without a session.
    ErrorReporter::SetReportBugSender([this](const std::string& report) {
      if (!m_Session.empty()) m_Sent.push_back(report);
    });
  }
  std::string m_Session = "sess-abcdef";
  std::vector<std::string> m_Sent;
};
}  // namespace

TEST_F(ServicesErrorReport, OnlyErrorsAssertionsAndExceptionsAreReportedEachTextOnce) {
  // The same exception every frame: one report.
  for (int frame = 0; frame < 100; ++frame) {
    try {
      throw std::runtime_error("index out of range");
    } catch (...) {
      plat::Log::Exception(std::current_exception());
    }
  }
  plat::Log::Warning("slow frame");
  plat::Log::Info("App Goes BackGround");
  DebugUtils::Error(42);
  ErrorReporter::LogCallback("assertion failed", "at Board.cpp:10", LogType::Assert);
  ErrorReporter::LogCallback("", "", LogType::Error);  // an empty text ends there
  ASSERT_EQ(m_Sent.size(), 3u);
  EXPECT_EQ(m_Sent[0], "0.0.17  0  Pixel 3  Handheld  \r\nindex out of range\r\n");
  EXPECT_EQ(m_Sent[1], "0.0.17  0  Pixel 3  Handheld  \r\n42\r\n");
  EXPECT_EQ(m_Sent[2], "0.0.17  0  Pixel 3  Handheld  \r\nassertion failed\r\nat Board.cpp:10");

  // Registering again (a new boot object after a restart) adds no second callback, and the texts
  // already reported stay reported.
  ErrorReporter::Register();
  CommonManager::Instance().SetUid(305);
  plat::Log::Error("42");
  plat::Log::Error("a new one");
  ASSERT_EQ(m_Sent.size(), 4u);
  EXPECT_EQ(m_Sent[3], "0.0.17  305  Pixel 3  Handheld  \r\na new one\r\n");
}

TEST_F(ServicesErrorReport, ATextLoggedBeforeLoginIsMarkedAndNeverSentLater) {
  m_Session.clear();
  plat::Log::Error("config missing");
  EXPECT_TRUE(m_Sent.empty());
  EXPECT_EQ(ErrorReporter::ReportedCount(), 1u);
  m_Session = "sess-abcdef";
  plat::Log::Error("config missing");
  EXPECT_TRUE(m_Sent.empty());
  plat::Log::Error("after login");
  EXPECT_EQ(m_Sent.size(), 1u);
}

TEST_F(ServicesErrorReport, ReportsAreRedactedCappedAndBounded) {
  Redaction::AddSecret("sess-abcdef-0123");
  Redaction::AddSecret("FB_10987654");
  plat::Log::Error("login failed for FB_10987654 in session sess-abcdef-0123: {\"s\":\"other-sid\",\"u\":7}");
  ASSERT_EQ(m_Sent.size(), 1u);
  EXPECT_EQ(m_Sent[0].find("FB_10987654"), std::string::npos);
  EXPECT_EQ(m_Sent[0].find("sess-abcdef"), std::string::npos);
  EXPECT_EQ(m_Sent[0].find("other-sid"), std::string::npos);
  EXPECT_NE(m_Sent[0].find("\"u\":7"), std::string::npos);

  // A long text with multi-byte characters is cut at 4 KB, on a character boundary.
  std::string longText;
  while (longText.size() < 6000) longText += "\xC3\xA9t\xC3\xA9 ";
  plat::Log::Error(longText);
  ASSERT_EQ(m_Sent.size(), 2u);
  EXPECT_LE(m_Sent[1].size(), Redaction::kMaxReportBytes);
  EXPECT_GT(m_Sent[1].size(), Redaction::kMaxReportBytes - 4);
  EXPECT_NE(static_cast<unsigned char>(m_Sent[1].back()), 0xC3u);

  // A text that changes every frame stops being reported once the set is full.
  for (std::size_t i = 0; i < ErrorReporter::kMaxDistinctReports + 50; ++i) plat::Log::Error("frame " + std::to_string(i));
  EXPECT_EQ(ErrorReporter::ReportedCount(), ErrorReporter::kMaxDistinctReports);
  EXPECT_EQ(m_Sent.size(), ErrorReporter::kMaxDistinctReports);
}

TEST_F(ServicesErrorReport, AFailingSenderIsSwallowedAndItsTextStaysReported) {
  int calls = 0;
  ErrorReporter::SetReportBugSender([&](const std::string&) {
    ++calls;
    // The engine logs its own failure while sending: reported once like any other text.
    plat::Log::Error("NetDataError! eCode:201");
    throw std::runtime_error("no engine");
  });
  EXPECT_NO_THROW(plat::Log::Error("first"));
  EXPECT_NO_THROW(plat::Log::Error("first"));
  EXPECT_EQ(calls, 2);  // "first", then the engine's own line inside it
  EXPECT_EQ(ErrorReporter::ReportedCount(), 2u);
}

TEST(ServicesRedaction, SecretFieldsAndRegisteredValuesAreMasked) {
  Redaction::ClearSecrets();
  Redaction::AddSecret("abc");  // too short to mask safely
  Redaction::AddSecret("device-1234567890");
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {R"({"u":5,"t":1,"s":"q9w8e7","d":[]})", R"({"u":5,"t":1,"s":"<redacted>","d":[]})"},
      {R"({"sid" : "x\"y", "status":"1"})", R"({"sid" : "<redacted>", "status":"1"})"},
      {R"(deviceId="device-1234567890" socialId=null)", R"(deviceId="<redacted>" socialId=<redacted>)"},
      {"u=5&sid=abcdef&k=00", "u=5&sid=<redacted>&k=00"},
      {"mysid=abcdef stays, abc stays", "mysid=abcdef stays, abc stays"},
      {R"(unbalanced " quote then "socialId":"FB_1")", R"(unbalanced " quote then "socialId":"<redacted>")"},
      {R"("s": 12)", R"("s": 12)"},
      {R"({"roomJwt":"eyJ0.x.y","roomSeed":"SUAB"})", R"({"roomJwt":"<redacted>","roomSeed":"<redacted>"})"},
  };
  for (const Case& c : cases) EXPECT_EQ(Redaction::Redact(c.in), c.out) << c.in;
  Redaction::ClearSecrets();
  EXPECT_EQ(Redaction::Cap("abc", 2), "ab");
  EXPECT_EQ(Redaction::Cap("a\xE2\x82\xAC", 3), "a");  // never half a euro sign
}

TEST(ServicesDebugUtils, LogCWritesTheColourPartsAsHexadecimal) {
  plat::Log::SetEchoToStderr(false);
  plat::LogCapture log;
  DebugUtils::LogC("hello", plat::Color(1.0f, 0.5f, 0.0f, 0.25f));
  EXPECT_TRUE(log.Contains(plat::LogLevel::Info, "<color=#FF7F00FF>hello</color>"));
  EXPECT_EQ(DebugUtils::ColorText("x", plat::Color(2.0f, -1.0f, 0.0625f)), "<color=#FF000FFF>x</color>");

  GameConstants::LOG_NETWORK_ENABLE = false;
  DebugUtils::LogNetwork("trace");
  GameConstants::LOG_NETWORK_ENABLE = true;
  GameConstants::LOG_ENABLE = false;
  DebugUtils::Log("a");
  DebugUtils::Error("b");
  GameConstants::LOG_ENABLE = true;
  DebugUtils::LogNetwork("trace 2");
  ASSERT_EQ(log.Entries().size(), 2u);
  EXPECT_EQ(log.Entries()[1].m_Text, "trace 2");
  plat::Log::SetEchoToStderr(true);
}
