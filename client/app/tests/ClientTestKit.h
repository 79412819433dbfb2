// Test kit of the whole client: a headless engine with the client put together on it, its user
// folder in a fresh temporary directory, the request engine on the engine's clock, and a game
// server: the local one in process (its store at hand, answers at the next frame) or a qelserver
// process over HTTP. Every post the client makes is recorded with its commands and the time.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/app/Client.h"
#include "client/ui/framework/UIMgr.h"
#include "gameserver/GameServer.h"
#include "gameserver/testing/ServerProcess.h"
#include "platform/headless/HeadlessDriver.h"
#include "platform/net/WebRequest.h"
#include "platform/scene/Engine.h"

class HomeView;
class QelBrainData_Player;
namespace plat {
class RoomHubScheduler;
}

namespace clienttest {

// A temporary directory, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& Path() const { return m_Path; }

 private:
  std::filesystem::path m_Path;
};

// One post as the server read it.
struct Post {
  bool m_Account = false;  // to the account gateway
  std::vector<int> m_Serials;
  std::vector<int> m_Cmds;
  std::vector<nlohmann::json> m_Params;
  float m_Time = 0;  // the engine's unscaled time when it left
  bool Has(int cmd) const { return std::find(m_Cmds.begin(), m_Cmds.end(), cmd) != m_Cmds.end(); }
};

// The batches' command lists of one gateway, heartbeats left out.
std::vector<std::vector<int>> Batches(const std::vector<Post>& posts, bool account);
// The times heartbeats left.
std::vector<float> HeartbeatTimes(const std::vector<Post>& posts);

class ClientWorld {
 public:
  // With no server url the local server runs in process on a store in the folder.
  struct Setup {
    std::string m_ServerVersion = "0.0.17";
    std::string m_GatewayUrl;  // a running server's account gateway
    std::filesystem::path m_UserData;  // empty: a fresh folder of its own
    std::string m_RoomService;         // the room service's address; empty: offline only
    // Runs before the boot, with the in-process server and the user folder.
    std::function<void(GameServer&, const std::filesystem::path& userData)> m_Prepare;
    // Runs right before the boot, with the engine (a test opens its offscreen backend here, so
    // that the camera manager of the boot scene sees that screen).
    std::function<void(plat::Engine&)> m_BeforeBoot;
    // The client's room service is a room on an in-process hub on the engine's clock (seeded),
    // instead of the offline one.
    bool m_Hub = false;
    static Setup Version(std::string version) {
      Setup s;
      s.m_ServerVersion = std::move(version);
      return s;
    }
    static Setup Remote(std::string gatewayUrl, std::filesystem::path userData) {
      Setup s;
      s.m_GatewayUrl = std::move(gatewayUrl);
      s.m_UserData = std::move(userData);
      return s;
    }
  };
  ClientWorld() : ClientWorld(Setup{}) {}
  explicit ClientWorld(Setup setup);
  ~ClientWorld();

  // Frames of dt seconds (1 ms of real time each, so that a server process can answer).
  void Frames(int n, float dt = 1.0f / 30);
  // Frames until done holds; false after maxSeconds of engine time.
  bool RunUntil(const std::function<bool()>& done, float maxSeconds = 30, float dt = 1.0f / 30);
  template <class T>
  T* View() const {
    UIMgr* mgr = UIMgr::Instance();
    return mgr ? mgr->GetUIViewInstance<T>() : nullptr;
  }
  // A tap at the centre of the object's rectangle (two frames).
  void Tap(const plat::GameObject& object);
  // Taps the home view's practice start; the first start of a run shows how to play, whose Play
  // then starts the match. False when the home view or the pages are missing.
  bool StartOffline();
  // The body of the open message box, or "" when none is open (tracked or not).
  std::string BoxText() const;
  std::string BoxTitle() const;
  // Taps the open box's OK, Yes or No button.
  void TapBoxOk();
  void TapBoxYes();
  void TapBoxNo();
  // Posts from the given one on that carry the command.
  int CountPosts(int cmd, std::size_t from = 0) const;
  float Now() const;

  GameServer& Server() { return *m_Server; }  // the in-process server
  plat::RoomHubScheduler* Hub() { return m_Hub.get(); }
  const std::vector<Post>& Posts() const { return m_Posts; }
  const std::filesystem::path& UserData() const { return m_UserData; }

  plat::Engine m_Engine;
  plat::HeadlessDriver m_Driver{m_Engine};
  std::vector<std::string> m_Scenes;  // the active scene after every frame, when it changed

 private:
  class Recorder;
  std::unique_ptr<TempDir> m_Dir;
  std::filesystem::path m_UserData;
  std::unique_ptr<GameServer> m_Server;
  std::unique_ptr<plat::RoomHubScheduler> m_Hub;  // outlives the client's room service
  std::unique_ptr<plat::WebTransport> m_Inner;
  std::unique_ptr<plat::WebTransport> m_Transport;
  std::vector<Post> m_Posts;
  std::unique_ptr<Client> m_Client;
};

// Signs up as Ann once the splash is gone and closes the login notice over the home view: the
// home view, or null when a step did not come.
HomeView* SignedUpHome(ClientWorld& world);

// A match played as a player would, through touches on the battle view.
// The local player's brain, none before its agent exists.
QelBrainData_Player* LocalPlayer();
// A fresh deal of the preparation is on the shop strip: five cards, each on its slot.
bool InShop();
// The simple strategy of one preparation: every affordable card dragged onto a free cell of the
// own half; one the board does not take (its population is full) tapped onto the bench. Answers
// how many cards were bought. The battle camera draws with lookMask while touches go in (they
// are seen through it) and nothing while they wait to be taken; it is left with lookMask.
int BuyAndPlace(ClientWorld& world, std::uint32_t lookMask);

// Program runs for the tests that start qel or qelserver themselves. args[0] is the program's
// path; its standard error goes to `errors` (dropped into the test's own when empty).
// SpawnProgram answers the child's process id, or -1 when it could not start; RunProgram waits
// for its end and answers its exit code (-1 when it did not start or did not exit).
int SpawnProgram(const std::vector<std::string>& args, const std::filesystem::path& errors);
int RunProgram(const std::vector<std::string>& args, const std::filesystem::path& errors = {});

}  // namespace clienttest
