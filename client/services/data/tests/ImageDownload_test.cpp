// The picture download queue: addresses queued once and only from the allowed places, pictures
// fetched one after the other into textures, a stall of more than 15 s without progress, a
// failed or broken download that stops the queue with its address at the head, and a rested
// queue that starts again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "client/services/data/ImageDownLoadManager.h"
#include "platform/core/Log.h"
#include "platform/net/InProcessTransport.h"
#include "platform/render/DrawList.h"
#include "platform/scene/Engine.h"
#include "platform/ui/Raster.h"

namespace {
// A 3 x 2 PNG whose top-left pixel is red.
std::string PngBytes() {
  plat::RgbaImage img;
  img.m_Width = 3;
  img.m_Height = 2;
  img.m_Pixels.assign(3 * 2 * 4, 255);
  img.m_Pixels[1] = img.m_Pixels[2] = 0;
  const auto file = std::filesystem::temp_directory_path() / ("qel-picture-" + std::to_string(::getpid()) + ".png");
  EXPECT_TRUE(plat::WritePng(file, img));
  std::ifstream in(file, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove(file);
  return bytes;
}

class ServicesImageDownload : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::Log::SetEchoToStderr(false);
    ImageDownLoadManager::s_AllowedPrefixes = {"https://cdn.example/pics/", "http://127.0.0.1:9/"};
    ImageDownLoadManager::s_Transport = &m_Transport;
    m_Mgr = &m_Engine.CreateObject("Images").AddComponent<ImageDownLoadManager>();
    m_Transport.SetHandler([this](const plat::WebCall& call) -> std::optional<plat::WebReply> {
      if (m_Hold) return std::nullopt;
      if (call.m_Url.find("broken") != std::string::npos) return plat::WebReply::Ok("not a picture");
      if (call.m_Url.find("missing") != std::string::npos) return plat::WebReply{404, "", {}};
      return plat::WebReply::Ok(m_Png);
    });
  }
  void TearDown() override {
    ImageDownLoadManager::s_AllowedPrefixes.clear();
    ImageDownLoadManager::s_Transport = nullptr;
    plat::Log::SetEchoToStderr(true);
  }
  void Frames(int n, float dt = 0.5f) {
    for (int i = 0; i < n; ++i) {
      m_Engine.Step(dt);
      m_Transport.Poll();
    }
  }
  plat::Engine m_Engine;
  plat::InProcessTransport m_Transport;
  ImageDownLoadManager* m_Mgr = nullptr;
  std::string m_Png = PngBytes();
  bool m_Hold = false;
  plat::LogCapture m_Log;
};
}  // namespace

TEST_F(ServicesImageDownload, OnlyAllowedAddressesAreFetched) {
  const std::pair<const char*, bool> cases[] = {
      {"https://cdn.example/pics/a.png", true},   {"http://cdn.example/pics/a.png", false},  // https off loopback
      {"https://cdn.example/other/a.png", false}, {"https://evil.example/pics/a.png", false},
      {"http://127.0.0.1:9/a.png", true},         {"https://cdn.example/pics/a b.png", false},
      {"", false},
  };
  for (const auto& [url, allowed] : cases) EXPECT_EQ(ImageDownLoadManager::IsAllowedAddress(url), allowed) << url;
  ImageDownLoadManager::s_AllowedPrefixes = {"http://"};
  EXPECT_FALSE(ImageDownLoadManager::IsAllowedAddress("http://user@127.0.0.1.evil/a.png"));
  EXPECT_FALSE(ImageDownLoadManager::IsAllowedAddress("http://10.0.0.1/a.png"));
}

TEST_F(ServicesImageDownload, ThreePicturesArriveInTurnAndAreNotQueuedAgain) {
  const std::vector<std::string> urls = {"https://cdn.example/pics/1.png", "https://cdn.example/pics/2.png",
                                         "http://127.0.0.1:9/3.png"};
  m_Mgr->addUrlList({urls[0], urls[1], urls[0], "", "https://evil.example/x.png", urls[2]});
  EXPECT_EQ(m_Mgr->Queue(), urls);
  Frames(10);
  EXPECT_EQ(m_Mgr->GetResult(), ImageDownLoadManager::eOK);
  EXPECT_EQ(m_Mgr->GetState(), ImageDownLoadManager::eEnd);
  EXPECT_TRUE(m_Mgr->Queue().empty());
  ASSERT_EQ(m_Transport.Calls().size(), 3u);
  for (std::size_t i = 0; i < urls.size(); ++i) EXPECT_EQ(m_Transport.Calls()[i].m_Url, urls[i]);
  const auto tex = m_Mgr->GetTextureFromLoadDown(urls[1]);
  ASSERT_TRUE(tex);
  EXPECT_EQ(tex->Width(), 3);
  EXPECT_EQ(tex->Height(), 2);
  EXPECT_GT(tex->GetPixel(0, 1).r, 0.9f);  // the picture's top row is the texture's last
  EXPECT_LT(tex->GetPixel(0, 1).g, 0.1f);

  // Downloaded addresses are not queued again.
  m_Mgr->addUrlList({urls[0]});
  m_Mgr->addUrl(urls[1]);
  EXPECT_TRUE(m_Mgr->Queue().empty());
  EXPECT_EQ(m_Mgr->GetResult(), ImageDownLoadManager::eOK);
  // A rested manager takes a new address and fetches it.
  m_Mgr->addUrl("https://cdn.example/pics/4.png");
  Frames(4);
  EXPECT_EQ(m_Mgr->GetResult(), ImageDownLoadManager::eOK);
  EXPECT_TRUE(m_Mgr->GetTextureFromLoadDown("https://cdn.example/pics/4.png"));
}

TEST_F(ServicesImageDownload, AStallOfMoreThanFifteenSecondsEndsTheQueue) {
  m_Hold = true;
  m_Mgr->addUrlList({"https://cdn.example/pics/slow.png", "https://cdn.example/pics/next.png"});
  Frames(1, 0.25f);  // the request starts
  Frames(60, 0.25f);  // 15 s without progress: still waited for
  EXPECT_EQ(m_Mgr->GetResult(), ImageDownLoadManager::eWaiting);
  Frames(1, 0.25f);
  EXPECT_EQ(m_Mgr->GetResult(), ImageDownLoadManager::eLostNetworkConnection);
  EXPECT_EQ(m_Mgr->GetState(), ImageDownLoadManager::eEnd);
  EXPECT_EQ(m_Mgr->Queue().front(), "https://cdn.example/pics/slow.png");

  // Started again by a new list, the stalled address is tried first.
  m_Hold = false;
  m_Mgr->addUrlList({"https://cdn.example/pics/third.png"});
  Frames(10);
  EXPECT_EQ(m_Mgr->GetResult(), ImageDownLoadManager::eOK);
  EXPECT_EQ(m_Transport.Calls()[1].m_Url, "https://cdn.example/pics/slow.png");
}

TEST_F(ServicesImageDownload, AFailedOrBrokenDownloadStopsWithItsAddressFirst) {
  for (const char* bad : {"https://cdn.example/pics/missing.png", "https://cdn.example/pics/broken.png"}) {
    m_Mgr->Init();
    m_Mgr->addUrlList({bad, "https://cdn.example/pics/fine.png"});
    Frames(6);
    EXPECT_EQ(m_Mgr->GetResult(), ImageDownLoadManager::eFail) << bad;
    EXPECT_EQ(m_Mgr->Queue().front(), bad);
    EXPECT_FALSE(m_Mgr->GetTextureFromLoadDown("https://cdn.example/pics/fine.png"));
  }
}
