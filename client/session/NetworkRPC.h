// The network object of one match room ("Network/NetworkView"): every client of a match talks to
// the others only through its remote calls: the start message, the players' input records, the
// time sync, the resume message, the hash votes and the round reports. It starts the match at one
// agreed room time on every client, relays every input (a client never applies its own input
// directly), keeps the clocks in step and votes on the per-round hashes.
//
// This is the message core, an instance: its room service, own user id, the running match (its
// simulation context and play-mode clock), the engine's clocks and the client around it (the
// loading view, the battle flow, the boxes, the game server) come in through its environment, so
// several cores with their own simulations run side by side in one process. The client's core
// lives on the room's scene object (NetworkRPCView) and Instance() reaches it.
//
// Nobody in the room is trusted: every delivery carries the sender the room service stamped on
// it, and each message is taken only from whom it may come from (see the receivers).
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/session/RoomnetLogic.h"
#include "platform/room/RoomService.h"
#include "simulation/kernel/QelFloat.h"
#include "platform/scene/Component.h"
#include "simulation/state/QelByteStream.h"

class QelContext;
class QelInput;

class NetworkRPC {
 public:
  // What the core needs of the running match; none before the start message installs one.
  class Match {
   public:
    virtual ~Match() = default;
    virtual QelContext* Context() = 0;
    virtual bool Paused() const = 0;
    virtual void SetPaused(bool paused) = 0;
    // Adds to the play mode's elapsed time: the simulation ticks faster until it catches up.
    virtual void IncreaseElapsedTime(float seconds) = 0;
    // The play mode's elapsed time: where the simulation's frame time is heading. While the
    // simulation catches up (a late start, a rejoin) the frame time lags far behind it.
    virtual float ElapsedTime() = 0;
    // Below this round the simulation is replayed without agents, steps and events.
    virtual void SetRejoining(std::int16_t round) = 0;
  };

  // The local player's brain, once its agent exists.
  struct OwnPlayer {
    std::int64_t m_BrainId = 0;
    std::string m_Name;  // its spawn name: the user id it was started with
  };

  struct Env {
    plat::RoomService* m_Room = nullptr;
    std::string m_OwnUid;                           // the logged-in user id in decimal
    std::function<std::string()> m_OwnNickName;     // the own room nickname (offline start)
    std::function<bool()> m_IsRejoin;               // the session is rejoining a running match
    std::function<Match*()> m_Match;                // the running match, or none
    std::function<std::optional<OwnPlayer>()> m_Me;  // the local player agent's brain, or none
    std::function<float()> m_EngineTime;            // scaled engine seconds
    std::function<std::int64_t()> m_FrameCount;     // engine frames
    // The object was made: the loading view opens, opaque.
    std::function<void()> m_OnCreated;
    // A start message came: the battle scene loads, the home view closes, a new single-game
    // play mode is installed (the next m_Match).
    std::function<void(const std::string& roomName)> m_OnStartMessage;
    // The battle flow exists (the battle scene is loaded), and starts it with the time elapsed.
    std::function<bool()> m_BattleFlowExists;
    std::function<void(float elapsed)> m_StartGame;
    // The player leaves the match as if he had quit (home view, room left, user data asked).
    std::function<void()> m_QuitGame;
    // The box of text 10 and 11 whose OK restarts the client.
    std::function<void()> m_ConnectionBox;
    // The master's round summary to the game server (15011).
    std::function<void(const std::string& summary)> m_SendRoundSummary;
    // The application is in the background.
    std::function<bool()> m_AppPaused;
  };

  // A received vote.
  struct HashInfo {
    std::string player;
    std::int32_t hash = 0;
  };
  // A local vote waiting to be sent.
  struct HashVoteInfo {
    float m_HashVoteTime = 0;
    std::int32_t m_HashVote = 0;
    std::int16_t m_HashVoteRound = 0;
  };

  // The room object's methods are registered on `viewId` at once.
  NetworkRPC(Env env, int viewId);
  // A messenger in no room (the screens' tests): the bridge's running match, the local player
  // agent and the current engine's clocks; its inputs pass the gate and go straight to the
  // running match, as an offline room delivers them at once.
  NetworkRPC();
  ~NetworkRPC();
  NetworkRPC(const NetworkRPC&) = delete;
  NetworkRPC& operator=(const NetworkRPC&) = delete;

  // The scene's live network object, or none.
  static NetworkRPC* Instance() { return s_Instance; }
  static void SetInstance(NetworkRPC* rpc) { s_Instance = rpc; }

  // The creation steps: the loading view, then (unless rejoining) the start message offline, or
  // online from the master with the room made invisible and kept to its seats.
  void Create();
  // Gates one local input and sends it to everyone, the sender included.
  void Input(std::shared_ptr<QelInput> input);
  // The first detail of that user id; an empty detail when there is none.
  RoomnetLogic::LinkorPlayerDetail GetLinkorPlayerInfo(const std::string& userId) const;
  // Sends the resume message with the own user id.
  void ResumeGame();
  // True offline, or connected and in a room; otherwise the connection box opens.
  bool CheckConnection();
  // Sends the time sync unless the match is paused.
  void SyncTime();
  std::int16_t RoundReported() const { return m_RoundReported; }
  // The simulation raised the per-round hash.
  void HashVote(std::int16_t round, std::int32_t hash);
  // The master's report of a round.
  void ReportRound(std::int16_t round);
  // One engine frame of deltaTime scaled seconds.
  void Update(float deltaTime);
  // One delivered call, as the room service hands it over (its arguments are checked here too).
  void Receive(const plat::RoomRpcCall& call);

  // The bridge's installed play mode as the running match (none without one), and the local
  // player agent's brain.
  static Match* BridgeMatch();
  static std::optional<OwnPlayer> LocalPlayerAgent();

  // The round summary of the simulation's current ranking: "uid,place,card:count.card:count|...".
  static std::string RoundSummary(const QelContext& context);
  // The same from the ranking's (user id, board card ids) pairs, best first.
  static std::string FormatRoundSummary(const std::vector<std::pair<std::string, std::vector<std::int16_t>>>& ranking);
  // Whether the local gate lets the input go now (the level's and the player's state).
  static bool GatePasses(const QelContext* context, const QelInput& input);

  std::vector<std::string> m_RoomPlayers;
  std::vector<RoomnetLogic::LinkorPlayerDetail> m_PlayerDetailList;
  double m_StartGameTime = 0;
  QelFloat m_InputTimeCompare;
  std::int32_t m_InputBlocked = 0;
  float m_SyncTimeTime = SyncTimeInterval;
  std::vector<HashVoteInfo> m_HashVoteToSend;
  std::map<int, std::vector<HashInfo>> m_HashHistory;
  std::int16_t m_MaxHashVoteRound = 0;
  std::int16_t m_RoundReported = 0;

  static constexpr float SyncTimeInterval = 5.0f;
  static constexpr int kMaxSeats = 8;
  static constexpr const char* kStartGame = "RPC_StartGame";
  static constexpr const char* kGameInput = "RPC_GameInput";
  static constexpr const char* kHashVote = "RPC_HashVote";
  static constexpr const char* kReportRound = "RPC_ReportRound";
  static constexpr const char* kResumeGame = "RPC_ResumeGame";
  static constexpr const char* kSyncTime = "RPC_SyncTime";
  // The six methods and their argument types.
  static const std::vector<std::pair<std::string, plat::RoomArgTypes>>& Methods();

  int ViewId() const { return m_ViewId; }
  bool StartReceived() const { return m_StartReceived; }

 private:
  struct PendingCheck {
    float m_Due = 0;
    std::int16_t m_Round = 0;
  };
  void OnStartGame(const plat::RoomRpcCall& call);
  void OnGameInput(const plat::RoomRpcCall& call);
  void OnHashVote(const plat::RoomRpcCall& call);
  void OnReportRound(const plat::RoomRpcCall& call);
  void OnResumeGame(const plat::RoomRpcCall& call);
  void OnSyncTime(const plat::RoomRpcCall& call);
  // True when the client left the match (and this object may be gone).
  bool CheckHashVoteError(std::int16_t round);
  void SendStart(double startTime, const std::vector<std::string>& seats, const std::vector<std::string>& nicknames);
  bool Send(const char* method, plat::RoomRpcTarget target, const plat::RoomArgs& args);
  void Drop(const plat::RoomRpcCall& call, const std::string& why) const;
  // The seat of a user id (brain id = seat + 1); none for a user who has no seat.
  std::optional<std::size_t> SeatOf(const std::string& userId) const;
  bool IsHumanSeat(const std::string& userId) const;
  Match* CurrentMatch() const;
  bool MatchPaused() const;
  float EngineTime() const;

  static inline NetworkRPC* s_Instance = nullptr;

  Env m_Env;
  int m_ViewId = 0;
  // Read by the handlers the room service keeps: false once this object is gone.
  std::shared_ptr<bool> m_Alive = std::make_shared<bool>(true);
  QelByteWriteStream m_WriteStream;
  bool m_StartReceived = false;
  std::vector<PendingCheck> m_PendingChecks;
  std::vector<float> m_PendingResumes;
  std::map<std::string, float> m_LastSyncFrom;  // engine time of each sender's last time sync taken
};

// The room's network object in the client's scene: it holds the client's core, runs it once per
// engine frame and is its Instance while it lives. Made under the boot object when the room
// creates its "Network/NetworkView" (so that it survives the change to the battle scene).
class NetworkRPCView : public plat::Component {
 public:
  void Bind(std::unique_ptr<NetworkRPC> core);
  NetworkRPC* Core() const { return m_Core.get(); }
  // The view whose core is the Instance, or none.
  static NetworkRPCView* Live();

 protected:
  void Update() override;
  void OnDestroy() override;

 private:
  std::unique_ptr<NetworkRPC> m_Core;
};
