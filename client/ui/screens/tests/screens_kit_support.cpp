// The shared screens' test kit.
#include "client/ui/screens/tests/ScreensTestKit.h"

#include <cstdlib>
#include <set>

#include "client/services/boot/ClientScreens.h"
#include "client/services/data/CommonManager.h"
#include "client/services/data/PlayerPrefsManager.h"
#include "client/services/diagnostics/AnalyticsManager.h"
#include "client/services/network/NetworkEngine.h"
#include "client/services/network/NetworkHooks.h"
#include "client/ui/framework/MsgBox.h"
#include "client/ui/framework/TextManager.h"
#include "client/ui/framework/ViewTypes.h"
#include "client/ui/screens/MailScreens.h"
#include "config/ConfigLibInterface.h"
#include "tests/host/QelTestData.h"
#include "platform/assets/AssetData.h"
#include "platform/assets/Resources.h"
#include "platform/core/Log.h"
#include "platform/scene/RectTransform.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Raster.h"
#include "platform/ui/Text.h"
#include "platform/ui/UITypes.h"
#include "platform/ui/tests/text_fit_check.h"

namespace screentest {
namespace {
std::filesystem::path DataDir() {
  const char* dir = std::getenv("QEL_DATA_DIR");
  return dir && *dir ? std::filesystem::path(dir) : std::filesystem::path("data");
}
NetworkPass& Logic() { return *NetworkEngine::instance().Pass(GameConstants::eLogicServer); }
}  // namespace

// A failed ASSERT here leaves SetUp at once, so the later steps don't run; TearDown still does and
// has to cope with a half-built fixture.
void ScreensTest::SetUp() {
  plat::Log::SetEchoToStderr(false);
  PlayerPrefsManager::SetStore(&m_Settings);
  CommonManager::Instance().SetUid(kMe);
  CommonManager::Instance().m_IsTutorialFinish = false;
  plat::ComponentTypes& types = m_Engine.Service<plat::ComponentTypes>();
  plat::RegisterUITypes(types);
  RegisterViewTypes(types);
  RegisterMailViewTypes(types);
  ASSERT_TRUE(LoadViewTemplates(m_Engine, DataDir() / "ui"));
  ASSERT_TRUE(LoadViewTemplates(m_Engine, DataDir() / "ui" / "mail"));
  AddTextResources(m_Engine.Service<plat::Resources>(), DataDir() / "texts");
  // Texts left by an earlier test are dropped first, so lookups see only the English set loaded
  // next.
  TextManager::Instance().Clear();
  ASSERT_TRUE(TextManager::Instance().LoadLanguage(TextManager::EN));
  m_Engine.Service<plat::UISystem>().SetScreenSize({1080, 1920});
  m_Mgr = &m_Engine.CreateObject("UIMgr").AddComponent<UIMgr>();

  std::string error;
  ASSERT_TRUE(QelInstallTestData(m_Host, error)) << error;
  // Clearing comes before InstallMailScreens and the slots below, because it would wipe them if it
  // ran later.
  ClientScreens::Clear();
  InstallMailScreens(m_Engine.Service<plat::Resources>());
  ClientScreens::IsHomeOpen = [] { return true; };
  // These slots capture the fixture and log each call as text, so mode 2 becomes "Start(2)".
  ClientScreens::HomeStartMode = [this](int mode) { m_Calls.push_back("Start(" + std::to_string(mode) + ")"); };
  ClientScreens::OpenGainReward = [this](std::int32_t candy) { m_Calls.push_back("GainReward(" + std::to_string(candy) + ")"); };
  AnalyticsManager::instance().SetSink(this);

  NetworkHooks::Clear();
  NetworkEngine::ReleaseInstance();
  // The clock stands still at 42, so network timing can't depend on how fast a test runs.
  NetworkEngine::SetClock([] { return 42.0; });
  NetworkEngine::instance().Start();
}

// The settings store, the analytics sink and the screen slots all point into this fixture, so they
// must be detached before it is destroyed.
void ScreensTest::TearDown() {
  NetworkEngine::ReleaseInstance();
  NetworkEngine::SetClock({});
  NetworkHooks::Clear();
  ClientScreens::Clear();
  ConfigLibInterface::Reset();
  AnalyticsManager::instance().SetSink(nullptr);
  CommonManager::Instance().SetUid(0);
  PlayerPrefsManager::SetStore(nullptr);
  TextManager::Instance().Clear();
  plat::Log::SetEchoToStderr(true);
}

// Keeps only "Step" values held as a 32-bit integer: an event "Guide" with Step 3 is stored as
// "Guide:3", and other keys or value types are ignored.
void ScreensTest::CustomEvent(const std::string& name, const AnalyticsValues& values) {
  for (const auto& [key, value] : values)
    if (key == "Step" && std::holds_alternative<std::int32_t>(value)) m_Analytics.push_back(name + ":" + std::to_string(std::get<std::int32_t>(value)));
}

// Returns null when no template has that path; otherwise one frame runs before the page is handed
// back.
plat::GameObject* ScreensTest::MakePage(const std::string& path) {
  auto tmpl = m_Engine.Service<plat::Resources>().Load<plat::Template>(path);
  if (!tmpl) return nullptr;
  plat::GameObject& page = plat::Instantiate(m_Engine, *tmpl);
  Frames(1);
  return &page;
}

// Updates the UI first so the centre is read from the current layout, then presses and releases at
// that same point in separate steps.
void ScreensTest::Tap(const plat::GameObject& object) {
  m_Engine.Service<plat::UISystem>().Update();
  // Canvas space is screen pixels on overlay and camera canvases alike.
  const plat::Vec2 at = plat::CanvasRectOf(plat::RectTransform::Of(const_cast<plat::GameObject&>(object))).Center();
  m_Driver.TouchDown(0, at);
  m_Driver.Step();
  m_Driver.TouchUp(0, at);
  m_Driver.Step();
}

// Copies the queue before emptying it, so the shared pointers keep the requests alive for Answer.
// A second call with nothing new sent returns an empty list.
std::vector<std::shared_ptr<VastelRequest>> ScreensTest::Take() {
  std::vector<std::shared_ptr<VastelRequest>> taken = Logic().VastelRequests();
  Logic().VastelRequests().clear();
  return taken;
}

std::vector<int> ScreensTest::TakeCmds() {
  std::vector<int> cmds;
  for (const auto& r : Take()) cmds.push_back(r->CmdId);
  return cmds;
}

// The reply carries the request's own SerialId under "o", which ties it to that request.
void ScreensTest::Answer(VastelRequest& request, const nlohmann::json& data) {
  request.Respond(nlohmann::json{{"o", request.SerialId}, {"r", 0}, {"d", data}});
}

// An empty result means either no box or a box without text. The text is copied before the box is
// closed.
std::string ScreensTest::TakeBox() {
  MessageBoxView* box = m_Mgr->GetUIViewInstance<MessageBoxView>();
  if (!box) return "";
  const std::string text = box->Text_Content ? box->Text_Content->GetText() : std::string();
  m_Mgr->CloseUIViewInstance<MessageBoxView>();
  Frames(1);
  return text;
}

// A missing path counts as not shown, and so does an active object under an inactive parent.
bool ScreensTest::Shown(const plat::Component& c, const std::string& path) {
  plat::Transform* t = c.GetTransform().Find(path);
  return t && t->GetGameObject().ActiveInHierarchy();
}

std::string ScreensTest::TextAt(const plat::Component& c, const std::string& path) {
  plat::Transform* t = c.GetTransform().Find(path);
  plat::Text* text = t ? t->GetGameObject().GetComponent<plat::Text>() : nullptr;
  return text ? text->GetText() : std::string();
}

int ScreensTest::Picture(const std::string& file) {
  constexpr int kWidth = 540, kHeight = 960;
  plat::UISystem& ui = m_Engine.Service<plat::UISystem>();
  // Lays the UI out at half the usual size in both directions for the picture; the full size is
  // put back once the image is drawn, so later taps use the normal layout.
  ui.SetScreenSize({kWidth, kHeight});
  ui.Update();
  const std::vector<plat::UIDrawItem> items = ui.BuildDrawList();
  plattest::ExpectTextsFit(items, file);
  const plat::RgbaImage image = plat::RasterizeUI(items, kWidth, kHeight, {0, 0, 0, 1});
  ui.SetScreenSize({1080, 1920});
  EXPECT_TRUE(plat::WritePng(file, image));
  // Samples every third pixel both ways and counts distinct colours, which lets a test tell a
  // drawn screen from a blank one.
  std::set<std::uint32_t> colours;
  for (int y = 0; y < kHeight; y += 3)
    for (int x = 0; x < kWidth; x += 3) {
      const plat::Color c = image.Pixel(x, y);
      // Each channel is cut to 0..31 and packed into 15 bits, so 0.5 becomes 15 and white becomes
      // 32767. Near-equal shades therefore count once.
      colours.insert(static_cast<std::uint32_t>(c.r * 31) | static_cast<std::uint32_t>(c.g * 31) << 5 |
                     static_cast<std::uint32_t>(c.b * 31) << 10);
    }
  return static_cast<int>(colours.size());
}

}  // namespace screentest
