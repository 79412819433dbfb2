// `qel --replay FILE`: a stored bot match played back headless to its end, drawn into a picture;
// a file that cannot be played ends the program with status 1. The picture of the last frame is
// written beside the test (replay_end.png).
#include <gtest/gtest.h>
#include <png.h>


#include <cstdlib>
#include <fstream>
#include <sstream>

#include "client/app/tests/ClientTestKit.h"
#include "config/TEA.h"
#include "platform/assets/Resources.h"
#include "platform/core/Log.h"
#include "platform/scene/Engine.h"
#include "scene/bridge/QelGameDataAssets.h"
#include "scene/bridge/QelPlatform.h"
#include "scene/bridge/QelVornLibInterface.h"
#include "simulation/state/QelAILibInterface.h"


namespace {

using clienttest::RunProgram;


std::string ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The replay text of `seconds` of a match of four bots, with its "time:" line, as a replay file.
std::string RecordBotMatch(float seconds) {
  plat::Log::SetEchoToStderr(false);
  plat::Engine engine;
  QelVornHost host;
  host.m_Engine = &engine;
  TableKey key{};
  std::string error;
  const char* dir = std::getenv("QEL_DATA_DIR");
  if (dir == nullptr || !QelRegisterGameDataAssets(engine.Service<plat::Resources>(), dir, key, error)) return {};
  host.m_TableKey = key;
  QelVornLibInterface::Instance().SetHost(host);
  auto mode = std::make_shared<QelPlatform_SingleGamePlay>();
  QelVornLibInterface::Instance().Reset(mode);
  QelVornLibInterface::Instance().StartGame({"-2", "-3", "-4", "-5"}, eGameMode::Pve);
  QelContext& context = *mode->ContextObj();
  while (QelAILibInterface::CurrentFrameTime(context) < seconds) QelAILibInterface::UpdateAI(context);
  std::string text = "a stored match\ntime:" + QelAILibInterface::CurrentFrameTime(context).ToString() + "\n" +
                     QelAILibInterface::GetReplayStr(context);
  QelVornLibInterface::Instance().Reset(nullptr);
  QelVornLibInterface::Instance().SetHost({});
  return text;
}

TEST(QelReplayProgram, PlaysAStoredMatchToItsEndAndDrawsIt) {
  clienttest::TempDir dir;
  const std::string text = RecordBotMatch(25);
  ASSERT_FALSE(text.empty());
  const std::filesystem::path file = dir.Path() / "match.txt";
  std::ofstream(file) << text;
  // Written beside the test, to be looked at.
  const std::filesystem::path shot = std::filesystem::current_path() / "replay_end.png";
  std::filesystem::remove(shot);
  const std::filesystem::path errors = dir.Path() / "stderr.txt";
  ASSERT_EQ(RunProgram({QEL_PATH, "--headless", "--replay", file.string(), "--shot", shot.string(), "--data-dir",
                        (dir.Path() / "user").string()},
                       errors),
            0)
      << ReadAll(errors);
  const std::string log = ReadAll(errors);
  EXPECT_NE(log.find("replay end"), std::string::npos) << log;
  EXPECT_EQ(log.find("[exception]"), std::string::npos) << log;
  EXPECT_EQ(log.find("replay stopped"), std::string::npos) << log;
  // The watched board's grass fills the middle of the last frame.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, shot.c_str()));
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
  long green = 0, middle = 0;
  for (std::uint32_t y = image.height * 2 / 5; y < image.height * 3 / 5; ++y)
    for (std::uint32_t x = image.width / 4; x < image.width * 3 / 4; ++x, ++middle) {
      const std::uint8_t* c = &rgb[(static_cast<std::size_t>(y) * image.width + x) * 3];
      green += c[1] > c[0] + 20 && c[1] > c[2] + 20;
    }
  EXPECT_GT(static_cast<double>(green) / static_cast<double>(middle), 0.5);
}

TEST(QelReplayProgram, AFileThatCannotBePlayedEndsWithStatusOne) {
  clienttest::TempDir dir;
  const std::filesystem::path file = dir.Path() / "bad.txt";
  std::ofstream(file) << "##12\t\t1,2,x,\n";
  const std::filesystem::path errors = dir.Path() / "stderr.txt";
  for (const std::filesystem::path& replay : {file, dir.Path() / "missing.txt"}) {
    EXPECT_EQ(RunProgram({QEL_PATH, "--headless", "--replay", replay.string(), "--data-dir", (dir.Path() / "user").string()}, errors), 1);
    EXPECT_NE(ReadAll(errors).find("replay stopped"), std::string::npos) << ReadAll(errors);
  }
}

}  // namespace
