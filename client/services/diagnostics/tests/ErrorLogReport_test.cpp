// The error-log upload: its time text, key and form body, and when it refuses to send.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/services/diagnostics/ErrorLogReport.h"
#include "client/services/testing/ServicesTestKit.h"

namespace {
// Checks the upload without a network: the fixture installs a poster that records each address and
// body and keeps the completion callback. The tests can then play a good or a failed post by
// calling it themselves. The text helpers are tested without the fixture, as they depend only on
// their arguments.
constexpr const char* kSalt = "a-salt-of-thirty-seven-characters-xyz";

class ServicesErrorLogReport : public ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    ErrorLogReport::SetFormPoster([this](const std::string& url, const std::string& body,
                                         std::function<void(const std::string&)> done) {
      m_Posts.push_back({url, body});
      m_Done = std::move(done);
    });
  }
  void TearDown() override {
    // The installed poster captures this fixture, so it must be removed before the fixture goes
    // away.
    ErrorLogReport::SetFormPoster(nullptr);
    ServicesTest::TearDown();
  }
  struct Post {
    std::string url, body;
  };
  std::vector<Post> m_Posts;
  std::function<void(const std::string&)> m_Done;
};
}  // namespace

TEST(ServicesErrorLogReportText, TheTimeTextUsesTheTwelveHourClock) {
  const std::int64_t day = 1'546'300'800;  // 2019-01-01 00:00 UTC
  EXPECT_EQ(ErrorLogReport::TimeText(day), "2019-01-0112");
  // 3659 seconds is 01:00:59, so minutes and seconds leave no trace in the text.
  EXPECT_EQ(ErrorLogReport::TimeText(day + 3600 + 59), "2019-01-0101");
  EXPECT_EQ(ErrorLogReport::TimeText(day + 12 * 3600), "2019-01-0112");
  EXPECT_EQ(ErrorLogReport::TimeText(day + 23 * 3600 + 3599), "2019-01-0111");
}

TEST(ServicesErrorLogReportText, EachFormValueIsEncodedSoATextCannotAddFields) {
  // The '&' and '=' inside the text become %26 and %3D, so its "key=" stays part of data; the
  // blank becomes '+'.
  EXPECT_EQ(ErrorLogReport::Body("a&key=b c", "2019-01-0112", kSalt),
            "data=a%26key%3Db+c&time=2019-01-0112&key=3002564b7ff77edcc9bb27510d53a365");
}

TEST_F(ServicesErrorLogReport, SendsOnlyWithAnEndpointAndASaltFromTheSettings) {
  m_Clock.SetUtcMilliseconds(1'546'300'800'000);
  EXPECT_FALSE(ErrorLogReport::SendError("boom"));  // no settings: nothing leaves
  m_Settings.SetString(ErrorLogReport::SALT_KEY, kSalt);
  // In turn: plain http to a remote host, another scheme, https with nothing after it, and a host
  // that merely begins with "localhost".
  for (const char* refused : {"http://logs.example.com/backend/log.php", "ftp://x/backend/log.php", "https://",
                              "http://localhost.example.com/"}) {
    m_Settings.SetString(ErrorLogReport::URL_KEY, refused);
    EXPECT_FALSE(ErrorLogReport::SendError("boom")) << refused;
  }
  EXPECT_TRUE(m_Posts.empty());

  for (const char* allowed : {"https://logs.example.com/backend/log.php", "http://127.0.0.1:8080/backend/log.php"}) {
    EXPECT_TRUE(ErrorLogReport::IsAllowedEndpoint(allowed)) << allowed;
  }
  m_Settings.SetString(ErrorLogReport::URL_KEY, "https://logs.example.com/backend/log.php");
  Redaction::AddSecret("device-42-42");
  // The clock stands at midnight UTC, hence the hour 12 in the expected body.
  EXPECT_TRUE(ErrorLogReport::SendError("boom on device-42-42"));
  ASSERT_EQ(m_Posts.size(), 1u);
  EXPECT_EQ(m_Posts[0].url, "https://logs.example.com/backend/log.php");
  EXPECT_EQ(m_Posts[0].body, ErrorLogReport::Body("boom on <redacted>", "2019-01-0112", kSalt));

  // A failed post logs its error text as an error; a good one logs nothing.
  m_Done("");
  EXPECT_EQ(m_Log.Count(plat::LogLevel::Error), 0);
  m_Done("Cannot resolve host");
  EXPECT_TRUE(m_Log.Contains(plat::LogLevel::Error, "Cannot resolve host"));
}
