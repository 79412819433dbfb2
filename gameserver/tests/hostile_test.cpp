// The qelserver program under hostile and heavy traffic on loopback (its own process, a free
// port): request content encodings and oversized bodies refused without the server growing,
// hundreds of slow connections that leave a normal client served, the share of connections one
// address may hold, idle connections closed, a batch of three long bug reports and a post near the
// 1 MiB bound taken whole, and a resend after a crash (kill -9) answered from the store and not
// acted on again.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "TestPosts.h"
#include "gameserver/HttpFront.h"
#include "gameserver/testing/RawHttp.h"
#include "gameserver/testing/ServerProcess.h"
#include "platform/net/CurlTransport.h"

// Under AddressSanitizer memory is measured against the start only.
#if defined(__SANITIZE_ADDRESS__)
#define QEL_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QEL_TEST_ASAN 1
#endif
#endif

using nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {
// Room for the hundreds of sockets these tests open.
void MoreFiles() {
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
  }
}

// A gzip stream of `megabytes` MB of zeros (about a thousandth of that in size).
std::string GzipBomb(int megabytes) {
  z_stream z{};
  deflateInit2(&z, 9, Z_DEFLATED, 31, 9, Z_DEFAULT_STRATEGY);
  const std::string zeros(1u << 20, '\0');
  std::string out;
  char buffer[65536];
  for (int i = 0; i <= megabytes; ++i) {
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
    z.avail_in = i < megabytes ? static_cast<uInt>(zeros.size()) : 0;
    const int flush = i < megabytes ? Z_NO_FLUSH : Z_FINISH;
    do {
      z.next_out = reinterpret_cast<Bytef*>(buffer);
      z.avail_out = sizeof buffer;
      deflate(&z, flush);
      out.append(buffer, sizeof buffer - z.avail_out);
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  return out;
}

// One post on a connection of its own, its answer within two seconds.
std::optional<rawhttp::Reply> PostOnce(int port, const std::string& request, const std::string& from = "127.0.0.1") {
  const int fd = rawhttp::Connect(port, from);
  if (fd < 0) return std::nullopt;
  rawhttp::SendAll(fd, request);
  std::string buffer;
  auto reply = rawhttp::Read(fd, 2000, buffer);
  close(fd);
  return reply;
}

json Elements(const rawhttp::Reply& reply) {
  GatewayAnswer answer;
  answer.m_Body = reply.m_Body;
  return ReadAnswer(answer);
}

std::pair<std::int64_t, std::string> Login(int port, const std::string& device, std::int32_t serial = 1) {
  const auto reply = PostOnce(port, rawhttp::Post(HttpFront::kLogicPath, MakePost(0, "", {{serial, "11001", {{"deviceId", device}, {"deviceType", 2}}}})));
  if (!reply) return {0, ""};
  const json d = Elements(*reply).at(0).at("d");
  return {std::stoll(d.at("uid").get<std::string>()), d.at("sid").get<std::string>()};
}
}  // namespace

TEST(GameServerHostile, EncodedAndOversizedPostsAreRefusedWithoutTheServerGrowing) {
  ServerProcess server(QELSERVER_PATH, ":memory:");
  ASSERT_GT(server.Port(), 0);
  EXPECT_GT(Login(server.Port(), "before-the-bombs").first, 0);
  const std::size_t before = server.PeakMemory();
  ASSERT_GT(before, 0u);
  const std::string bomb = GzipBomb(200);  // 200 MB once inflated
  for (const char* encoding : {"gzip", "deflate", "br", "gzip, identity"}) {
    const auto reply = PostOnce(server.Port(), rawhttp::Post(HttpFront::kLogicPath, bomb, std::string("Content-Encoding: ") + encoding + "\r\n"));
    ASSERT_TRUE(reply) << encoding;
    EXPECT_EQ(reply->m_Status, 415) << encoding;
  }
  // A body past the bound: by its length at once, or sent in chunks.
  const std::string huge = "POST /logic/gateway.php HTTP/1.1\r\nHost: x\r\nContent-Length: 2000000\r\n\r\n";
  const auto byLength = PostOnce(server.Port(), huge);
  ASSERT_TRUE(byLength);
  EXPECT_EQ(byLength->m_Status, 413);
  std::string chunked = "POST /logic/gateway.php HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n";
  const std::string piece(64 << 10, 'a');
  for (int i = 0; i < 24; ++i) chunked += "10000\r\n" + piece + "\r\n";
  chunked += "0\r\n\r\n";
  const auto byChunks = PostOnce(server.Port(), chunked);
  ASSERT_TRUE(byChunks);
  EXPECT_EQ(byChunks->m_Status, 413);
  // Headers past their bound.
  const auto longHeaders = PostOnce(server.Port(), rawhttp::Post(HttpFront::kLogicPath, "", "X-Big: " + std::string(100000, 'h') + "\r\n"));
  EXPECT_TRUE(!longHeaders || longHeaders->m_Status >= 400);

  EXPECT_GT(Login(server.Port(), "after-the-bombs").first, 0);
  EXPECT_LT(server.PeakMemory(), before + (16u << 20));
#ifndef QEL_TEST_ASAN
  EXPECT_LT(server.PeakMemory(), 100u << 20);  // the sanitizers' shadow memory alone is about that
#endif
}

TEST(GameServerHostile, SlowConnectionsCostASocketAndLeaveANormalClientServed) {
  MoreFiles();
  ServerProcess server(QELSERVER_PATH, ":memory:", {"--max-per-address", "64", "--idle-seconds", "3"});
  ASSERT_GT(server.Port(), 0);
  const auto [uid, sid] = Login(server.Port(), "normal-client");
  ASSERT_GT(uid, 0);

  // 500 connections from ten addresses, each sending its headers a byte at a time.
  std::vector<int> slow;
  for (int i = 0; i < 500; ++i) {
    const int fd = rawhttp::Connect(server.Port(), "127.0.0." + std::to_string(10 + i % 10));
    ASSERT_GE(fd, 0) << i;
    rawhttp::SendAll(fd, "POST /logic/gateway.php HTTP/1.1\r\nX-Slow: ");
    slow.push_back(fd);
  }
  const int normal = rawhttp::Connect(server.Port());
  ASSERT_GE(normal, 0);
  std::string buffer;
  int answered = 0, quick = 0;
  for (std::int32_t serial = 2; serial < 12; ++serial) {
    for (int fd : slow) rawhttp::SendAll(fd, "s");
    const auto start = Clock::now();
    rawhttp::SendAll(normal, rawhttp::Post(HttpFront::kLogicPath, MakePost(uid, sid, {{serial, "10001", {{"sid", sid}}}})));
    const auto reply = rawhttp::Read(normal, 2000, buffer);
    const auto took = Clock::now() - start;
    if (reply && reply->m_Status == 200 && Elements(*reply).at(0).at("r") == 0) ++answered;
    if (took < std::chrono::milliseconds(100)) ++quick;
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
  }
  EXPECT_EQ(answered, 10);
  EXPECT_GE(quick, 9) << "answers on a loopback connection beside 500 slow ones take under 100 ms";
  // The slow ones are still held: they kept sending.
  int open = 0;
  for (int fd : slow) open += rawhttp::SendAll(fd, "s") && !rawhttp::ClosedWithin(fd, 0) ? 1 : 0;
  EXPECT_EQ(open, 500);
  for (int fd : slow) close(fd);
  close(normal);
}

TEST(GameServerHostile, OneAddressHoldsItsShareOfConnectionsAndIdleOnesAreClosed) {
  MoreFiles();
  ServerProcess server(QELSERVER_PATH, ":memory:", {"--max-per-address", "16", "--idle-seconds", "2"});
  ASSERT_GT(server.Port(), 0);
  std::vector<int> held;
  for (int i = 0; i < 16; ++i) held.push_back(rawhttp::Connect(server.Port(), "127.0.0.30"));
  for (int fd : held) rawhttp::SendAll(fd, "POST /logic/gateway.php HTTP/1.1\r\n");
  // One more from that address is closed at once; another address is served.
  const int extra = rawhttp::Connect(server.Port(), "127.0.0.30");
  ASSERT_GE(extra, 0);
  EXPECT_TRUE(rawhttp::ClosedWithin(extra, 1000));
  EXPECT_GT(Login(server.Port(), "other-address").first, 0);
  // Silent for longer than the idle time: closed.
  const auto start = Clock::now();
  for (int fd : held) EXPECT_TRUE(rawhttp::ClosedWithin(fd, 6000));
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(6));
  for (int fd : held) close(fd);
  close(extra);
  // The share is free again.
  EXPECT_GT(Login(server.Port(), "share-again").first, 0);
}

TEST(GameServerHostile, ABatchOfThreeLongBugReportsAndAPostNearTheBoundAreTakenWhole) {
  ServerProcess server(QELSERVER_PATH, ":memory:");
  ASSERT_GT(server.Port(), 0);
  const auto [uid, sid] = Login(server.Port(), "reporter");
  ASSERT_GT(uid, 0);
  // Reports of text that deflates poorly, so that the form is past 20 KB.
  std::uint32_t seed = 7;
  const auto reports = [&](std::int32_t first, int count, std::size_t bytes) {
    std::vector<TestCommand> out;
    for (std::int32_t serial = first; serial < first + count; ++serial) {
      std::string bug;
      while (bug.size() < bytes) {
        seed = seed * 1103515245u + 12345u;
        bug.push_back(static_cast<char>('!' + (seed >> 16) % 90));
      }
      out.push_back({serial, "10003", {{"bug", bug}}});
    }
    return out;
  };
  plat::CurlTransport transport;
  const auto send = [&](const std::string& form) {
    auto post = transport.Post(server.Url(HttpFront::kLogicPath), *plat::FormDecode(form));
    for (int i = 0; i < 10000 && !post->IsDone(); ++i) {
      transport.Poll();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(post->Error(), "");
    GatewayAnswer answer;
    answer.m_Body = post->Bytes();
    return ReadAnswer(answer);
  };
  const std::string three = MakePost(uid, sid, reports(2, 3, 7000));
  ASSERT_GT(three.size(), 20000u);
  const json elements = send(three);
  ASSERT_EQ(elements.size(), 3u);
  for (const json& e : elements) EXPECT_EQ(e["r"], 0);
  EXPECT_EQ(json::parse(server.Control("stats"))["acted"]["10003"], 3);

  // A post near the 1 MiB bound is taken too.
  const std::string big = MakePost(uid, sid, reports(5, 180, 4000));
  ASSERT_GT(big.size(), 700000u);
  ASSERT_LT(big.size(), 1u << 20);
  const json many = send(big);
  ASSERT_EQ(many.size(), 180u);
  EXPECT_EQ(many[179]["r"], 0);
}

TEST(GameServerHostile, AResendAfterACrashIsAnsweredFromTheStoreAndNotActedAgain) {
  std::string pattern = (std::filesystem::temp_directory_path() / "qelcrash-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const std::string db = pattern + "/game.db";
  {
    ServerProcess server(QELSERVER_PATH, db);
    ASSERT_GT(server.Port(), 0);
    const auto [uid, sid] = Login(server.Port(), "crashing");
    const std::string batch = rawhttp::Post(HttpFront::kLogicPath, MakePost(uid, sid, {{2, "10003", {{"bug", "once"}}}, {3, "12008", {{"lan", 2}}}}));
    const auto first = PostOnce(server.Port(), batch);
    ASSERT_TRUE(first);
    ASSERT_EQ(Elements(*first).size(), 2u);

    server.Crash();
    ASSERT_TRUE(server.Restart());
    const auto again = PostOnce(server.Port(), batch);
    ASSERT_TRUE(again);
    EXPECT_EQ(Elements(*again), Elements(*first));
    EXPECT_EQ(json::parse(server.Control("stats"))["acted"].value("10003", 0), 0);
    // The same serial with another request is refused.
    const auto other = PostOnce(server.Port(), rawhttp::Post(HttpFront::kLogicPath, MakePost(uid, sid, {{2, "10003", {{"bug", "twice"}}}})));
    ASSERT_TRUE(other);
    EXPECT_EQ(Elements(*other).at(0).at("r"), ResultCode::kSerialReused);
  }
  // Live sessions and device ids are for the server's owner only.
  for (const char* suffix : {"", "-wal"}) {
    struct stat st {};
    if (stat((db + suffix).c_str(), &st) == 0) {
      EXPECT_EQ(st.st_mode & 0777, 0600u) << suffix;
    }
  }
  GameStore store(db);
  EXPECT_EQ(store.BugReportsOf(store.AccountByDevice("crashing")->m_Uid), std::vector<std::string>{"once"});
  std::filesystem::remove_all(pattern);
}
