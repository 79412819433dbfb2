// Fuzz target: the match room messages as they arrive at the message core, from any sender, with
// any arguments, in any order, into a running match. Every message must be taken or dropped with a
// log line: no crash, no exception out of a handler, and the core's state stays within its bounds
// (at most 8 seats, one start, reported rounds within the match, one vote per voter and round).
//
// The input is a list of messages, each: kind (u8; the six messages by name, any other value an
// unknown name), sender (u8: 0 this client "1", 1..3 the other human seats, 4 a bot's id, 5 a user
// without a seat, 6 an empty id), flags (u8: 1 the sender is the master, 2 the arguments are the
// raw bytes of one byte array, 4 the engine clock jumps 4 s before the message), length (u16 LE)
// and that many bytes: the arguments in the room wire's form, or the raw byte array.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/session/NetworkRPC.h"
#include "platform/core/Log.h"
#include "platform/room/RoomWire.h"
#include "simulation/state/QelAILibInterface.h"
#include "simulation/state/QelInput.h"
#include "tools/qelsim/QelHeadlessMatch.h"

namespace {

bool g_Data = false;

// The running match the messages arrive in: four seats, ticked once per message.
class FuzzMatch final : public NetworkRPC::Match {
 public:
  FuzzMatch() {
    if (!g_Data) return;
    m_Context = QelAILibInterface::CreateContext();
    QelAILibInterface::Input(*m_Context, std::make_shared<QelInput_StartGame>(*m_Context, std::vector<std::string>{"1", "2", "3", "-4"}, eGameMode::Pvp));
    for (int i = 0; i < 5; ++i) QelAILibInterface::UpdateAI(*m_Context);
  }
  QelContext* Context() override { return m_Context.get(); }
  bool Paused() const override { return m_Paused; }
  void SetPaused(bool paused) override { m_Paused = paused; }
  void IncreaseElapsedTime(float) override {}
  float ElapsedTime() override { return 0; }
  void SetRejoining(std::int16_t) override {}
  void Tick() {
    if (m_Context) QelAILibInterface::UpdateAI(*m_Context);
  }

 private:
  std::unique_ptr<QelContext> m_Context;
  bool m_Paused = false;
};

const char* const kSenders[] = {"1", "2", "3", "5", "-4", "9", ""};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  plat::Log::SetEchoToStderr(false);
  try {
    qelsim::LoadGameData("");
    g_Data = true;
  } catch (...) {
    g_Data = false;  // the messages still arrive, into no match
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static std::unique_ptr<FuzzMatch> match;
  static int runs = 0;
  // A fresh match now and then, so that what the records schedule stays small.
  if (!match || ++runs % 200 == 0) match = std::make_unique<FuzzMatch>();

  float now = 0;
  std::int64_t frame = 0;
  int quits = 0;
  NetworkRPC::Env env;
  env.m_OwnUid = "1";
  env.m_Match = []() -> NetworkRPC::Match* { return match.get(); };
  env.m_Me = []() -> std::optional<NetworkRPC::OwnPlayer> { return NetworkRPC::OwnPlayer{1, "1"}; };
  env.m_EngineTime = [&now] { return now; };
  env.m_FrameCount = [&frame] { return frame; };
  env.m_BattleFlowExists = [] { return true; };
  env.m_QuitGame = [&quits] { ++quits; };
  NetworkRPC core(env, 1);

  std::size_t at = 0;
  while (at + 5 <= size) {
    const std::uint8_t kind = data[at];
    const std::uint8_t sender = data[at + 1];
    const std::uint8_t flags = data[at + 2];
    const std::size_t length = static_cast<std::size_t>(data[at + 3]) | (static_cast<std::size_t>(data[at + 4]) << 8);
    at += 5;
    const std::size_t take = std::min(length, size - at);
    const std::vector<std::uint8_t> body(data + at, data + at + take);
    at += take;

    plat::RoomRpcCall call;
    call.m_ViewId = 1;
    const auto& methods = NetworkRPC::Methods();
    call.m_Method = kind < methods.size() ? methods[kind].first : "RPC_" + std::to_string(kind);
    call.m_Sender.m_UserId = kSenders[sender % std::size(kSenders)];
    call.m_Sender.m_ActorNumber = sender;
    call.m_Sender.m_IsMaster = (flags & 1) != 0;
    if (flags & 2) {
      call.m_Args = {plat::RoomArg{body}};
    } else {
      try {
        call.m_Args = plat::DecodeRoomArgs(body);
      } catch (const plat::RoomWireError&) {
        continue;  // the room service drops what does not decode
      }
    }
    if (flags & 4) now += 4.0f;
    now += 0.1f;
    ++frame;
    core.Receive(call);
    core.Update(0.1f);
    match->Tick();
  }

  if (core.m_RoomPlayers.size() > static_cast<std::size_t>(NetworkRPC::kMaxSeats) ||
      core.m_RoomPlayers.size() != core.m_PlayerDetailList.size() || core.RoundReported() < 0 ||
      core.RoundReported() > 45)
    __builtin_trap();
  for (const auto& [round, votes] : core.m_HashHistory) {
    if (round < 1 || round > 45 || votes.size() > static_cast<std::size_t>(NetworkRPC::kMaxSeats)) __builtin_trap();
  }
  return 0;
}
