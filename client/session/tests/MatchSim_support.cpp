// A client's simulation and a scripted human seat, for the session's tests and benchmarks.
#include "client/session/tests/MatchSim.h"

#include "simulation/state/QelAILibInterface.h"
#include "simulation/state/QelBrainData_Level.h"
#include "simulation/state/QelBrainData_Player.h"

namespace sessiontest {

using Event = QelDelegateCenter::Event;

// --- TestMatch

TestMatch::TestMatch(HashHook onHash) : m_Context(QelAILibInterface::CreateContext()), m_OnHash(std::move(onHash)) {
  // The lambda captures this and is held by the context this object owns, so the object must stay
  // at its address for as long as the context can raise events.
  m_Context->m_QelDelegateCenter.m_QelEventCallback = std::make_shared<QelDelegateCenter::EventDelegate>(
      [this](QelBrainData*, Event e, std::any, int64_t a, int64_t, int64_t) {
        // Below the rejoin round the client hears no events.
        if (Rejoining()) return;
        if (e == Event::GameEnd) ++m_GameEnds;
        if (e != Event::Hash) return;
        // The round is read when the event fires. A second hash in the same round replaces the
        // stored one, while the hook is called for both.
        const std::int16_t round = Round();
        const auto hash = static_cast<std::int32_t>(a);
        m_Hashes[round] = hash;
        if (m_OnHash) m_OnHash(round, hash);
      });
}

TestMatch::~TestMatch() = default;

std::int16_t TestMatch::Round() const {
  // Round 0 stands for no level brain yet, so with a rejoin round set, events raised before the
  // level exists are dropped too.
  const QelBrainData_Level* level = QelBrainData_Level::GetLevelBrain(m_Context.get());
  return level ? level->m_DynamicStruct.m_Round : 0;
}

// With a rejoin round of 5, rounds 0 to 4 are silent and round 5 is heard.
bool TestMatch::Rejoining() const { return m_RejoinRound > 0 && Round() < m_RejoinRound; }

float TestMatch::FrameTime() const { return QelAILibInterface::CurrentFrameTime(*m_Context).floatValue(); }

void TestMatch::Start(const std::vector<std::string>& seats, eGameMode mode, float elapsed) {
  m_Elapsed = elapsed;
  m_Started = true;
  QelAILibInterface::Input(*m_Context, std::make_shared<QelInput_StartGame>(*m_Context, seats, mode));
  // This first update takes in the start input outside Frame, so m_Ticks doesn't count it.
  QelAILibInterface::UpdateAI(*m_Context);
}

void TestMatch::Frame(float dt) {
  if (!m_Started || m_Paused) return;
  m_Elapsed += dt;
  // Once reached, the rejoin round is cleared for good, so a later lower round number can't
  // silence events again.
  if (m_RejoinRound > 0 && Round() >= m_RejoinRound) m_RejoinRound = 0;
  // UpdateAI moves the frame time, so it is read anew on each pass. Backlog beyond 64 ticks stays
  // in m_Elapsed and is worked off in later frames.
  for (int n = 0; n < 64 && m_Elapsed > FrameTime(); ++n) {
    QelAILibInterface::UpdateAI(*m_Context);
    ++m_Ticks;
  }
}

// --- ScriptedHuman

std::unique_ptr<QelInput> ScriptedHuman::Act(QelContext& context) {
  const std::int32_t tick = QelAILibInterface::CurrentFrameCount(context);
  if (tick < m_NextTick) return nullptr;
  const QelBrainData_Level* level = QelBrainData_Level::GetLevelBrain(&context);
  auto* player = dynamic_cast<QelBrainData_Player*>(QelAILibInterface::GetBrainData(context, m_PlayerBrainId, eQelAIType::Player));
  if (!level || !player || player->m_DynamicStruct.m_Life <= QelFloat()) return nullptr;
  if (level->m_StaticStruct.m_InfoStruct.m_StateName != eQelAIState::Idle) return nullptr;
  // Only a call that passes the checks above starts the wait: acting at tick 100 blocks until 110,
  // while a call turned away earlier may try again at once. The action counts even if no input
  // comes of it.
  m_NextTick = tick + 10;
  ++m_Actions;
  const QelDynamicBrainStruct_Player& d = player->m_DynamicStruct;
  const std::int64_t id = m_PlayerBrainId;
  if (d.m_NeutralDropItems && !d.m_NeutralDropItems->empty())
    return std::make_unique<QelInput_ChooseItem>(context, id, *d.m_NeutralDropItems);
  int used = 0, first = -1, last = -1;
  if (d.m_HomeSlots) {
    for (std::size_t i = 0; i < d.m_HomeSlots->size(); ++i) {
      if ((*d.m_HomeSlots)[i].m_StackCount <= 0) continue;
      ++used;
      if (first < 0) first = static_cast<int>(i);
      last = static_cast<int>(i);
    }
  }
  // Four filled slots force a sale from the highest one, ahead of any deploying or buying.
  if (used >= 4) return std::make_unique<QelInput_SellBenchCard>(context, id, static_cast<std::int16_t>(last));
  const auto& board = d.BoardUnitInfoList();
  auto freeCell = [&](int& x, int& z) {
    // Scans x within each z and leaves the first free cell in the caller's x and z, which are
    // meaningful only when it returns true.
    for (z = 0; z < 4; ++z)
      for (x = 0; x < 6; ++x)
        if (player->GetUnitBrainIdByGrid(x, z) < 0) return true;
    return false;
  };
  int x = 0, z = 0;
  // The order of these cases settles clashes: action 35 fits both the 7 and the 5 rule, and moves
  // if it can, else tries to deploy as an odd action.
  if (m_Actions % 7 == 0 && board && !board->empty() && freeCell(x, z)) {
    const auto& unit = board->front();
    return std::make_unique<QelInput_MoveHero>(context, id, static_cast<std::int16_t>(x), static_cast<std::int16_t>(z),
                                               static_cast<std::int16_t>(unit.m_GridX), static_cast<std::int16_t>(unit.m_GridZ), 0);
  }
  if (first >= 0 && m_Actions % 2 == 1 && freeCell(x, z))
    return std::make_unique<QelInput_SpawnUnit>(context, id, static_cast<std::int16_t>(first), 0, static_cast<std::int16_t>(x),
                                                static_cast<std::int16_t>(z), true);
  if (m_Actions % 23 == 0) return std::make_unique<QelInput_LockCards>(context, static_cast<std::int32_t>(id), !d.m_LockCards);
  if (d.Gold() >= 12 && m_Actions % 5 == 0) return std::make_unique<QelInput_RefreshCards>(context, static_cast<std::int32_t>(id));
  if (d.m_CardDealt)
    for (std::size_t i = 0; i < d.m_CardDealt->size(); ++i)
      if ((*d.m_CardDealt)[i].m_Id > 0)
        return std::make_unique<QelInput_PickUpCard>(context, static_cast<std::int32_t>(id), static_cast<std::int16_t>(i));
  return nullptr;
}

}  // namespace sessiontest
