// The program itself: `qel --headless --frames 600 --shot home.png` against a qelserver process,
// for a device whose account has a name, ends logged in on the home view and writes a picture
// that is not blank; with a start mode it starts the offline match, and with 3 s match frames it
// plays the whole match and comes home.
#include <gtest/gtest.h>
#include <png.h>


#include <fstream>
#include <set>

#include <nlohmann/json.hpp>

#include "client/app/tests/ClientTestKit.h"
#include "gameserver/GameStore.h"


namespace {

using clienttest::RunProgram;
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

struct Picture {
  int m_Width = 0, m_Height = 0;
  std::vector<std::uint8_t> m_Rgba;
  std::array<int, 3> At(int x, int y) const {
    const std::size_t i = (static_cast<std::size_t>(y) * m_Width + x) * 4;
    return {m_Rgba[i], m_Rgba[i + 1], m_Rgba[i + 2]};
  }
};

bool ReadPng(const std::filesystem::path& file, Picture& out) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, file.c_str())) return false;
  image.format = PNG_FORMAT_RGBA;
  out.m_Width = static_cast<int>(image.width);
  out.m_Height = static_cast<int>(image.height);
  out.m_Rgba.resize(PNG_IMAGE_SIZE(image));
  return png_image_finish_read(&image, nullptr, out.m_Rgba.data(), 0, nullptr) != 0;
}


// A user folder whose device has an account named `name` in the server's store.
std::filesystem::path NamedDevice(const clienttest::TempDir& dir, const std::string& name) {
  const std::filesystem::path user = dir.Path() / "user";
  const std::string deviceId = "0123456789abcdef0123456789abcdef";
  std::filesystem::create_directories(user);
  std::ofstream settings(user / "settings.json");
  settings << nlohmann::json{{"strings", {{"device_id", deviceId}}}}.dump();
  GameStore store((dir.Path() / "server.db").string());
  SqliteTransaction tx(store.Db());
  const Account account = store.CreateAccount(deviceId, "", 1);
  store.CreateUser(account.m_Uid, name, 250, 40, 1);
  tx.Commit();
  return user;
}
}  // namespace

TEST(QelClientProgram, HeadlessRunEndsOnTheHomeViewAndWritesAPicture) {
  clienttest::TempDir dir;
  const std::filesystem::path user = NamedDevice(dir, "Shot");
  ServerProcess server(QELSERVER_PATH, (dir.Path() / "server.db").string());
  ASSERT_GT(server.Port(), 0) << "qelserver did not start";
  const std::filesystem::path shot = dir.Path() / "home.png";
  ASSERT_EQ(RunProgram({QEL_PATH, "--headless", "--frames", "600", "--shot", shot.string(), "--gateway", server.Url("/gateway.php"),
                 "--data-dir", user.string()}),
            0);

  // The login went all the way to the home screen's requests.
  const nlohmann::json stats = nlohmann::json::parse(server.Control("stats"));
  EXPECT_EQ(stats["acted"].value("11001", 0), 1);
  EXPECT_EQ(stats["acted"].value("12003", 0), 1);
  EXPECT_EQ(stats["acted"].value("12001", 0), 0);

  Picture picture;
  ASSERT_TRUE(ReadPng(shot, picture));
  EXPECT_EQ(picture.m_Width, 540);
  EXPECT_EQ(picture.m_Height, 960);
  std::set<std::uint32_t> colours;
  long differ = 0;
  const auto corner = picture.At(0, 0);
  for (int y = 0; y < picture.m_Height; ++y)
    for (int x = 0; x < picture.m_Width; ++x) {
      const auto c = picture.At(x, y);
      differ += c != corner;
      if (colours.size() < 64) colours.insert(static_cast<std::uint32_t>(c[0] | (c[1] << 8) | (c[2] << 16)));
    }
  EXPECT_GE(colours.size(), 16u);
  EXPECT_GT(static_cast<double>(differ) / (static_cast<double>(picture.m_Width) * picture.m_Height), 0.2);
  // The splash has closed: the top shows the home view's bar (under the notice's shade), not
  // the splash's background.
  const auto top = picture.At(270, 10);
  EXPECT_NE(top, (std::array<int, 3>{0x14, 0x1B, 0x2B}));

  // Without a picture the offscreen backend never opens; the program still ends cleanly (the
  // text fonts it used are closed at exit while their library is still up).
  EXPECT_EQ(RunProgram({QEL_PATH, "--headless", "--frames", "60", "--gateway", server.Url("/gateway.php"), "--data-dir",
                        user.string()}),
            0);
}

// The offline match as the program starts it once home: 25 s of 1/60 s frames reach the running
// match (its start waits 5 s of the frames' time), without an error line; the last frame shows
// the own board. (The whole match to its end and back home runs in-process, in 3 s frames.)
TEST(QelClientProgram, HeadlessRunStartsTheOfflineMatchWithoutAnError) {
  clienttest::TempDir dir;
  const std::filesystem::path user = NamedDevice(dir, "Shot");
  ServerProcess server(QELSERVER_PATH, (dir.Path() / "server.db").string());
  ASSERT_GT(server.Port(), 0) << "qelserver did not start";
  const std::filesystem::path shot = dir.Path() / "battle.png";
  const std::filesystem::path errors = dir.Path() / "stderr.txt";
  ASSERT_EQ(RunProgram({QEL_PATH, "--headless", "--frames", "1500", "--start-mode", "4", "--shot", shot.string(), "--gateway",
                        server.Url("/gateway.php"), "--data-dir", user.string()},
                       errors),
            0);
  std::ifstream in(errors);
  bool started = false;
  for (std::string line; std::getline(in, line);) {
    started |= line.find("qel: started mode 4") != std::string::npos;
    EXPECT_EQ(line.rfind("[error]", 0), std::string::npos) << line;
    EXPECT_EQ(line.rfind("[exception]", 0), std::string::npos) << line;
  }
  EXPECT_TRUE(started);
  Picture picture;
  ASSERT_TRUE(ReadPng(shot, picture));
  // The own board's grass fills the middle: neither the home view nor the loading view.
  long green = 0, middle = 0;
  for (int y = picture.m_Height * 2 / 5; y < picture.m_Height * 3 / 5; ++y)
    for (int x = picture.m_Width / 4; x < picture.m_Width * 3 / 4; ++x, ++middle) {
      const auto c = picture.At(x, y);
      green += c[1] > c[0] + 20 && c[1] > c[2] + 20;
    }
  EXPECT_GT(static_cast<double>(green) / static_cast<double>(middle), 0.5);
}

// The whole offline match as the program plays it: started once home, its frames 3 s long while
// it runs (the waits before and the home after in 1/60 s frames), to its end and back to the
// home view, without an error line; the last frame shows the home view again.
TEST(QelClientProgram, HeadlessRunPlaysAWholeOfflineMatchAndComesHome) {
  // About twenty times slower under the sanitizers, where the whole match runs in-process
  // (QelOfflineMatch) and the program's start of it above.
  if (kSanitized) GTEST_SKIP() << "the whole match of the program runs in the release build";
  clienttest::TempDir dir;
  const std::filesystem::path user = NamedDevice(dir, "Whole");
  ServerProcess server(QELSERVER_PATH, (dir.Path() / "server.db").string());
  ASSERT_GT(server.Port(), 0) << "qelserver did not start";
  const std::filesystem::path errors = dir.Path() / "stderr.txt";
  ASSERT_EQ(RunProgram({QEL_PATH, "--headless", "--frames", "3000", "--start-mode", "4", "--match-frame-time", "3", "--gateway",
                        server.Url("/gateway.php"), "--data-dir", user.string()},
                       errors),
            0);
  std::ifstream in(errors);
  bool started = false, home = false;
  for (std::string line; std::getline(in, line);) {
    started |= line.find("qel: started mode 4") != std::string::npos;
    home |= started && line.find("qel: the match is over, home again") != std::string::npos;
    EXPECT_EQ(line.rfind("[error]", 0), std::string::npos) << line;
    EXPECT_EQ(line.rfind("[exception]", 0), std::string::npos) << line;
  }
  EXPECT_TRUE(started);
  EXPECT_TRUE(home);
  // A frame time the program cannot keep to is refused.
  for (const char* bad : {"0", "3.5", "-1", "x"})
    EXPECT_EQ(RunProgram({QEL_PATH, "--headless", "--match-frame-time", bad}, dir.Path() / "bad.txt"), 2) << bad;
}
