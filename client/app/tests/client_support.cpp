// The client test kit: temporary folders, a qelserver process, the recording transport and the
// headless client world.
#include "client/app/tests/ClientTestKit.h"

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <utility>
#include <thread>

#include "client/home/HomeView.h"
#include "client/services/data/CommonManager.h"
#include "client/services/login/AccountManager.h"
#include "client/services/network/NetworkEngine.h"
#include "client/services/network/NetworkRequests.h"
#include "client/ui/framework/MsgBox.h"
#include "client/ui/screens/LoginNoticeView.h"
#include "client/ui/screens/SigninView.h"
#include "client/ui/screens/SplashView.h"
#include "client/ui/screens/TutorialView.h"
#include "client/battle_screens/BattleView.h"
#include "client/battle_screens/CardHandler.h"
#include "client/effects/QelCamera.h"
#include "gameserver/LeagueRules.h"
#include "gameserver/RequestDecoder.h"
#include "platform/core/Log.h"
#include "platform/net/CurlTransport.h"
#include "platform/net/InProcessTransport.h"
#include "platform/net/WebRequests.h"
#include "platform/render/Camera.h"
#include "platform/room/HubRoomService.h"
#include "platform/room/RoomHubScheduler.h"
#include "platform/scene/RectTransform.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"
#include "platform/ui/Widgets.h"
#include "scene/agents/QelAILibVornAgent_Kinds.h"
#include "scene/bridge/QelVornLibInterface.h"
#include "simulation/state/QelAILibInterface.h"
#include "simulation/state/QelBrainData_Level.h"
#include "simulation/state/QelBrainData_Player.h"

// Drives a whole client without a window inside a test: builds a world, steps its frames, taps its
// widgets and reads back what it showed and sent. Each request goes from the engine's request
// service through a forwarder to the recorder, which notes it and hands it to the inner transport,
// either an in-process server or real HTTP. Taps, waits and purchases all advance the world
// through the same frame stepper, so client time moves only when a test asks for it. The helpers
// at the end play the shop with touches and start other programs as child processes.
extern char** environ;

namespace clienttest {

// mkdtemp replaces the X characters inside the string itself, so the pattern is a local, writable
// string. The path is kept only on success; after a failure it stays empty, which the destructor
// takes as nothing to remove.
TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "qel-client-XXXXXX").string();
  if (mkdtemp(pattern.data()) != nullptr) m_Path = pattern;
}

TempDir::~TempDir() {
  // The error_code overload reports a failed removal here instead of throwing out of a destructor.
  std::error_code ec;
  if (!m_Path.empty()) std::filesystem::remove_all(m_Path, ec);
}

// Lists the commands of each post to one gateway, in sending order, leaving out command 10001, the
// heartbeat. A post that carried nothing else disappears: posts with {10001, 7} and {10001} give
// just {{7}}.
std::vector<std::vector<int>> Batches(const std::vector<Post>& posts, bool account) {
  std::vector<std::vector<int>> out;
  for (const Post& p : posts) {
    if (p.m_Account != account) continue;
    std::vector<int> cmds;
    for (int c : p.m_Cmds)
      if (c != 10001) cmds.push_back(c);
    if (!cmds.empty()) out.push_back(cmds);
  }
  return out;
}

// Takes posts to both gateways, one entry per heartbeat command, so a post holding two of them
// gives its time twice.
std::vector<float> HeartbeatTimes(const std::vector<Post>& posts) {
  std::vector<float> out;
  for (const Post& p : posts)
    for (int c : p.m_Cmds)
      if (c == 10001) out.push_back(p.m_Time);
  return out;
}

// Hands every post to the inner transport after writing down what it carries; scrambled posts
// are read with the session the account manager holds.
class ClientWorld::Recorder final : public plat::WebTransport {
 public:
  // Keeps references only, so the inner transport, the list of posts and the engine must outlive
  // the recorder.
  Recorder(plat::WebTransport& inner, std::vector<clienttest::Post>& posts, const plat::Engine& engine)
      : m_Inner(inner), m_Posts(posts), m_Engine(engine) {}
  std::unique_ptr<plat::WebRequest> Post(std::string url, const plat::WebForm& form) override {
    // The decoder asks for the sessions of the uid named in the request. The lambda offers the
    // client's own session only when that uid is the one logged in, and otherwise an empty list.
    const auto decoded = DecodeRequest(plat::FormEncode(form), [](std::int64_t uid) {
      std::vector<std::string> sids;
      if (const AccountManager* account = AccountManager::Instance(); account && account->AccountInfo.UId() == uid)
        sids.push_back(account->AccountInfo.SessionId());
      return sids;
    });
    clienttest::Post post;
    // An address without "/logic/" counts as the account gateway, the same test the in-process
    // server uses to choose its gateway.
    post.m_Account = url.find("/logic/") == std::string::npos;
    post.m_Time = m_Engine.Time().UnscaledTime();
    // A post that can't be decoded is still recorded, with its gateway and time but no commands.
    // The three lists grow together, so one index means the same element in each.
    if (const auto* request = std::get_if<DecodedRequest>(&decoded))
      for (const DecodedElement& e : request->m_Elements) {
        post.m_Serials.push_back(e.m_Serial);
        post.m_Cmds.push_back(e.m_Cmd);
        post.m_Params.push_back(e.m_Params);
      }
    m_Posts.push_back(std::move(post));
    return m_Inner.Post(std::move(url), form);
  }
  std::unique_ptr<plat::WebRequest> Get(std::string url) override { return m_Inner.Get(std::move(url)); }
  void Poll() override { m_Inner.Poll(); }

 private:
  plat::WebTransport& m_Inner;
  std::vector<clienttest::Post>& m_Posts;
  const plat::Engine& m_Engine;
};

ClientWorld::ClientWorld(Setup setup) {
  plat::Log::SetEchoToStderr(false);
  m_Dir = std::make_unique<TempDir>();
  // A folder given by the caller lies outside this world's temporary one, so it isn't removed with
  // it and a later world can start from the same user data.
  m_UserData = setup.m_UserData.empty() ? m_Dir->Path() / "user" : setup.m_UserData;
  ClientOptions options;
  const char* data = std::getenv("QEL_DATA_DIR");
  options.m_GameData = data && *data ? data : "data";
  options.m_UserData = m_UserData;
  options.m_EngineClock = true;
  options.m_RoomService = setup.m_RoomService;
  if (setup.m_GatewayUrl.empty()) {
    // The local server in process: a post is answered at the next poll.
    // With the game data's league tables, as the program runs it, so that matches are settled.
    ServerConfig config{"http://127.0.0.1:1/logic/gateway.php", setup.m_ServerVersion};
    std::string leagueError;
    config.m_Leagues = LeagueRules::Load(options.m_GameData, leagueError);
    // A non-fatal check, since gtest's ASSERT macros return from the function and can't be used in
    // a constructor. Setup goes on and the test is marked failed.
    EXPECT_TRUE(config.m_Leagues) << leagueError;
    m_Server = std::make_unique<GameServer>((m_Dir->Path() / "server.db").string(), std::move(config));
    GameServer* server = m_Server.get();
    m_Inner = std::make_unique<plat::InProcessTransport>([server](const plat::WebCall& call) -> std::optional<plat::WebReply> {
      const Gateway gateway = call.m_Url.find("/logic/") == std::string::npos ? Gateway::Account : Gateway::Logic;
      const GatewayAnswer answer = server->Handle(gateway, call.m_Body);
      // A dropped answer becomes a transport failure rather than a reply with a status, so the
      // client sees a broken connection.
      if (answer.m_Drop) return plat::WebReply::Failure("the connection was dropped");
      return plat::WebReply{answer.m_Status, answer.m_Body, {}};
    });
    // The handler above looks only at the path of this address to pick the gateway.
    options.m_Gateway = "http://127.0.0.1:1/gateway.php";
  } else {
    m_Inner = std::make_unique<plat::CurlTransport>();
    options.m_Gateway = setup.m_GatewayUrl;
  }
  if (setup.m_Hub)
    options.m_MakeRoomService = [this](const plat::RoomClientSettings& settings) -> std::unique_ptr<plat::RoomClient> {
      // The hub is made when the client asks for its room service, because the clock it runs on
      // comes with those settings. The world owns the hub and the service only refers to it.
      m_Hub = std::make_unique<plat::RoomHubScheduler>(plat::RoomHubSettings{settings.m_Clock, 0, true}, 47);
      return std::make_unique<plat::HubRoomService>(*m_Hub, plat::RoomLinkFaults{}, settings);
    };
  m_Transport = std::make_unique<Recorder>(*m_Inner, m_Posts, m_Engine);
  m_Client = std::make_unique<Client>(m_Engine);
  std::string error;
  EXPECT_TRUE(m_Client->Setup(options, error)) << error;
  // The client's requests go through the recorder, polled once a frame by the engine.
  struct Forward final : plat::WebTransport {
    // Not owned. The request service takes ownership of the forwarder it is given, while the
    // recorder stays with the world.
    plat::WebTransport* m_To;
    explicit Forward(plat::WebTransport* to) : m_To(to) {}
    std::unique_ptr<plat::WebRequest> Post(std::string url, const plat::WebForm& form) override { return m_To->Post(std::move(url), form); }
    std::unique_ptr<plat::WebRequest> Get(std::string url) override { return m_To->Get(std::move(url)); }
    void Poll() override { m_To->Poll(); }
  };
  // Installed before Boot, so the requests the client sends while booting are recorded too.
  m_Engine.Service<plat::WebRequests>().SetTransport(std::make_unique<Forward>(m_Transport.get()));
  m_Engine.Service<plat::UISystem>().SetScreenSize({1080, 1920});
  // Both hooks run before Boot, so whatever they put in the store, the user folder or the engine
  // is in place when the client starts.
  if (setup.m_Prepare) setup.m_Prepare(*m_Server, m_UserData);
  if (setup.m_BeforeBoot) setup.m_BeforeBoot(m_Engine);
  m_Client->Boot();
}

ClientWorld::~ClientWorld() {
  // The client goes first, while the engine it was built on and the transports are still alive.
  m_Client.reset();
  plat::Log::SetEchoToStderr(true);
}

namespace {
// A pass of the request engine waits for an answer.
bool Waiting() {
  // Either gateway's pass is enough; a pass that doesn't exist counts as not waiting.
  for (const auto type : {GameConstants::eAccountServer, GameConstants::eLogicServer}) {
    const NetworkPass* pass = NetworkEngine::instance().Pass(type);
    if (pass && (pass->GetState() == NetworkPass::eState::WaitingCombinedResponse ||
                 pass->GetState() == NetworkPass::eState::WaitingResponse))
      return true;
  }
  return false;
}
}  // namespace

void ClientWorld::Frames(int n, float dt) {
  for (int i = 0; i < n; ++i) {
    // While a server process answers, the client's clock barely moves, so that a slow machine
    // never turns a late answer into a time-out.
    m_Driver.Step(!m_Server && Waiting() ? 0.001f : dt);
    const std::string& scene = m_Engine.ActiveSceneName();
    // Only changes of scene are noted: frames in A, A, B, A leave A, B, A.
    if (m_Scenes.empty() || m_Scenes.back() != scene) m_Scenes.push_back(scene);
    // Gives the server process real time to work. With the small step above, a thousand waiting
    // frames cost the client about one second of its own time and at least one real second.
    if (!m_Server) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// The limit counts client time, not real time, so it stretches while a server process is being
// waited for. The condition is tested before the limit: one that already holds costs no frame, and
// one met by the last frame still counts.
bool ClientWorld::RunUntil(const std::function<bool()>& done, float maxSeconds, float dt) {
  const float until = Now() + maxSeconds;
  while (!done()) {
    if (Now() > until) return false;
    Frames(1, dt);
  }
  return true;
}

float ClientWorld::Now() const { return m_Engine.Time().UnscaledTime(); }

void ClientWorld::Tap(const plat::GameObject& object) {
  // Brings the canvases up to date first, so the centre below is where the widget is now.
  m_Engine.Service<plat::UISystem>().Update();
  // Canvas space is screen pixels on overlay and camera canvases alike.
  const plat::Vec2 at = plat::CanvasRectOf(plat::RectTransform::Of(const_cast<plat::GameObject&>(object))).Center();
  m_Driver.TouchDown(0, at);
  // Press and release need a frame each; with both in one frame the press would never be seen as
  // held.
  Frames(1);
  m_Driver.TouchUp(0, at);
  Frames(1);
}

// False without a home view or its offline button. True means only that no tutorial is open
// afterwards, including when none appeared; it doesn't check that a battle began.
bool ClientWorld::StartOffline() {
  HomeView* home = View<HomeView>();
  if (!home || !home->BtnOffline) return false;
  Tap(home->BtnOffline->GetGameObject());
  if (TutorialView* tutorial = View<TutorialView>()) tutorial->OnPlay();
  return View<TutorialView>() == nullptr;
}

namespace {
// The newest live message box under the view manager, tracked or not.
MessageBoxView* OpenBox() {
  UIMgr* mgr = UIMgr::Instance();
  if (!mgr) return nullptr;
  MessageBoxView* found = nullptr;
  // The loop runs on after a match, so the last active child wins.
  for (plat::Transform* child : mgr->GetTransform().Children())
    if (MessageBoxView* box = child->GetGameObject().GetComponent<MessageBoxView>(); box && box->IsActiveAndEnabled())
      found = box;
  return found;
}
}  // namespace

// No open box and a box with empty text both give an empty string.
std::string ClientWorld::BoxText() const {
  const MessageBoxView* box = OpenBox();
  return box && box->Text_Content ? box->Text_Content->GetText() : std::string();
}

std::string ClientWorld::BoxTitle() const {
  const MessageBoxView* box = OpenBox();
  return box && box->Text_Title ? box->Text_Title->GetText() : std::string();
}

// A failed ASSERT leaves only this function, as in the two below, so the calling test runs on with
// the failure recorded.
void ClientWorld::TapBoxOk() {
  MessageBoxView* box = OpenBox();
  ASSERT_NE(box, nullptr);
  ASSERT_TRUE(box->Btn_OK);
  Tap(box->Btn_OK->GetGameObject());
}

void ClientWorld::TapBoxYes() {
  MessageBoxView* box = OpenBox();
  ASSERT_NE(box, nullptr);
  ASSERT_TRUE(box->Btn_Yes);
  Tap(box->Btn_Yes->GetGameObject());
}

void ClientWorld::TapBoxNo() {
  MessageBoxView* box = OpenBox();
  ASSERT_NE(box, nullptr);
  ASSERT_TRUE(box->Btn_NO);
  Tap(box->Btn_NO->GetGameObject());
}

// Counts posts, not commands: a post carrying the command twice adds one. Passing an earlier size
// of the post list as the start counts only what was sent since.
int ClientWorld::CountPosts(int cmd, std::size_t from) const {
  int n = 0;
  for (std::size_t i = from; i < m_Posts.size(); ++i) n += m_Posts[i].Has(cmd) ? 1 : 0;
  return n;
}

// Null until both the player's agent and the simulation context exist, or when the brain found
// isn't a player's.
QelBrainData_Player* LocalPlayer() {
  const QelAILibVornAgent_Player* me = QelAILibVornAgent_Player::Me();
  QelContext* ctx = QelVornLibInterface::Instance().ContextObj();
  return me && ctx ? dynamic_cast<QelBrainData_Player*>(QelAILibInterface::GetBrainData(*ctx, me->BrainId(), eQelAIType::Player))
                   : nullptr;
}

// True when the simulation and the screen agree on a full, untouched shop: the level is idle and
// the five cards show the five units dealt. A bought slot has id -1, so this turns false after the
// first purchase.
bool InShop() {
  const QelBrainData_Level* level = QelBrainData_Level::GetLevelBrain(QelVornLibInterface::Instance().ContextObj());
  const QelBrainData_Player* me = LocalPlayer();
  BattleView* view = BattleView::Instance();
  if (!level || !me || !view || level->m_StaticStruct.m_InfoStruct.m_StateName != eQelAIState::Idle) return false;
  const auto& dealt = me->m_DynamicStruct.CardDealt();
  if (!dealt || dealt->size() < 5 || view->mCards.size() < 5) return false;
  for (std::size_t i = 0; i < 5; ++i) {
    const CardHandler* card = view->mCards[i].Get();
    if ((*dealt)[i].m_Id <= 0 || !card || !card->UnitData || card->UnitData->Ref().m_Id != (*dealt)[i].m_Id) return false;
  }
  return true;
}

namespace {

// Searches row by row from z 0, x first, over 6 by 4 cells. With (0,0) and (1,0) taken it gives
// (2,0); with no board list yet, (0,0); with a full board, nothing.
std::optional<std::pair<int, int>> FreeCell(const QelBrainData_Player& me) {
  for (int z = 0; z < 4; ++z)
    for (int x = 0; x < 6; ++x) {
      bool taken = false;
      if (const auto& board = me.m_DynamicStruct.BoardUnitInfoList())
        for (const auto& u : *board) taken = taken || (u.m_GridX == x && u.m_GridZ == z);
      if (!taken) return std::make_pair(x, z);
    }
  return std::nullopt;
}

plat::Vec2 CellPoint(plat::Engine& engine, std::pair<int, int> cell) {
  const QelAILibVornAgent_Player* me = QelAILibVornAgent_Player::Me();
  const plat::Camera* cam = plat::Camera::Main(engine);
  if (!me || !cam) return {};
  // The half steps aim at the middle of the cell in the player's own space: cell (2,0) becomes
  // (2.5, 0, 0.5) before it is turned into world and then screen coordinates.
  const plat::Vec3 world = me->MyTransform().TransformPoint({static_cast<float>(cell.first) + 0.5f, 0, static_cast<float>(cell.second) + 0.5f});
  const plat::Vec3 s = cam->WorldToScreenPoint(world);
  return {s.x, s.y};
}

bool Bought(int slot) {
  const QelBrainData_Player* me = LocalPlayer();
  // A dealt id of -1 marks a sold slot. Without a player or a dealt list the answer is false, the
  // same as for a card not yet sold.
  return me && me->m_DynamicStruct.CardDealt() && (*me->m_DynamicStruct.CardDealt())[static_cast<std::size_t>(slot)].m_Id == -1;
}

}  // namespace

// Signs up a new player by way of the sign-in view and returns the home view, or null if a wait
// runs out. The splash must be gone before anything is tapped, and a login notice is closed first.
HomeView* SignedUpHome(ClientWorld& world) {
  if (!world.RunUntil([&] { return world.View<SigninView>() != nullptr && world.View<SplashView>() == nullptr; })) return nullptr;
  if (LoginNoticeView* notice = world.View<LoginNoticeView>()) world.Tap(notice->m_btnClose->GetGameObject());
  NetworkRequests::SetCreateUserByNickName("Ann");
  CommonManager& common = CommonManager::Instance();
  // The name alone isn't enough: the uid shows that the account exists, and the closed sign-in
  // view that the client has moved on.
  if (!world.RunUntil([&] { return common.NickName == "Ann" && common.Uid() > 0 && world.View<SigninView>() == nullptr; })) return nullptr;
  world.Frames(3);
  return world.View<HomeView>();
}

// Tries the slots in order, dragging each affordable card to a free cell and, if that doesn't buy
// it, tapping it. Returns how many were bought, and stops at the first card that neither way
// takes.
int BuyAndPlace(ClientWorld& world, std::uint32_t lookMask) {
  plat::Camera* cam = QelCamera::Instance() ? QelCamera::Instance()->Cam() : nullptr;
  // The battle camera sees the touches; while they wait to be taken it draws nothing.
  const auto look = [cam, lookMask](bool on) {
    if (cam) cam->SetCullingMask(on ? lookMask : 0);
  };
  int bought = 0;
  for (int slot = 0; slot < 5; ++slot) {
    BattleView* view = BattleView::Instance();
    const QelBrainData_Player* me = LocalPlayer();
    if (!view || !me || static_cast<std::size_t>(slot) >= view->mCards.size()) break;
    const CardHandler* card = view->mCards[static_cast<std::size_t>(slot)].Get();
    // Skips the card instead of stopping, since a later one may be cheap enough for the gold left.
    if (!card || !card->UnitData || !card->GetGameObject().ActiveInHierarchy() || Bought(slot) ||
        card->cardCost > me->m_DynamicStruct.Gold())
      continue;
    world.m_Engine.Service<plat::UISystem>().Update();
    const plat::Vec2 from = plat::CanvasRectOf(plat::RectTransform::Of(const_cast<plat::GameObject&>(card->GetGameObject()))).Center();
    if (const auto cell = FreeCell(*me)) {
      const plat::Vec2 to = CellPoint(world.m_Engine, *cell);
      look(true);
      world.m_Driver.TouchDown(0, from);
      world.Frames(1);
      // The finger moves in eight steps with a frame after each, so the client sees a drag and not
      // a jump; step 4 is halfway.
      for (int i = 1; i <= 8; ++i) {
        world.m_Driver.TouchMove(0, plat::Vec2::Lerp(from, to, static_cast<float>(i) / 8.0f));
        world.Frames(1);
      }
      world.m_Driver.TouchUp(0, to);
      world.Frames(1);
      look(false);
      // The sale shows up in the simulation's data some frames after the release, so it is given
      // half a second of client time.
      world.RunUntil([slot] { return Bought(slot); }, 0.5f);
    }
    // Also reached when the board has no free cell, as no drag was tried then.
    if (!Bought(slot)) {
      look(true);
      world.m_Driver.TouchDown(0, from);
      world.Frames(1);
      world.m_Driver.TouchUp(0, from);
      world.Frames(1);
      look(false);
      world.RunUntil([slot] { return Bought(slot); }, 0.5f);
    }
    // Neither the board nor the bench takes a card now.
    if (!Bought(slot)) break;
    ++bought;
  }
  // Every way out of the loop ends here, so the camera draws again even after the last wait
  // switched it off.
  look(true);
  return bought;
}

// Starts a program without waiting and returns its pid, which the caller must reap, or -1. The
// first argument is used as a path, with no search of PATH, and the child gets this process's
// environment.
int SpawnProgram(const std::vector<std::string>& args, const std::filesystem::path& errors) {
  std::vector<std::string> copy = args;
  std::vector<char*> argv;
  // argv needs writable pointers, so they point into the copy, which must stay unchanged until the
  // spawn.
  for (auto& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Sends the child's standard error to the file, emptying an old one. With an empty path the
  // child shares this process's standard error.
  if (!errors.empty()) posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns its error number directly, so zero is the only success.
  return spawned == 0 ? pid : -1;
}

// Blocks until the program ends. A failed start and a death by signal both give -1, which no
// normal exit can, since exit codes run from 0 to 255.
int RunProgram(const std::vector<std::string>& args, const std::filesystem::path& errors) {
  const pid_t pid = SpawnProgram(args, errors);
  if (pid < 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace clienttest
