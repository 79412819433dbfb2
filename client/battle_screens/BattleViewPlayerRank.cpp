// The player ranking: rows, their order and looks, and the switch of the watched board.
#include "client/battle_screens/BattleViewPlayerRank.h"

#include <algorithm>
#include <charconv>

#include "client/battle_screens/BattlePanelUtils.h"
#include "client/battle_screens/BattleTransLoading.h"
#include "client/battle_screens/BattleView.h"
#include "client/effects/QelCamera.h"
#include "client/effects/QelCameraMgr.h"
#include "client/services/data/CommonManager.h"
#include "client/services/data/LeagueManager.h"
#include "client/session/BattleGround.h"
#include "client/session/NetworkRPC.h"
#include "client/ui/framework/TextIdx.h"
#include "client/ui/framework/UIMgr.h"
#include "client/ui/framework/UIUtils.h"
#include "client/ui/screens/ViewFields.h"
#include "client/ui/widgets/EnemySynergyView.h"
#include "client/ui/widgets/CardDisplayer.h"
#include "client/ui/widgets/FloatingView.h"
#include "config/ConfigLibInterface.h"
#include "platform/anim/Animation.h"
#include "platform/render/Camera.h"
#include "platform/assets/Resources.h"
#include "platform/scene/Engine.h"
#include "platform/scene/RectTransform.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Text.h"
#include "scene/agents/QelAILibVornAgent_Kinds.h"
#include "scene/audio/AudioManager.h"
#include "simulation/kernel/QelMath.h"
#include "simulation/state/QelAILibInterface.h"
#include "simulation/state/QelBrainData_Player.h"

using battlepanels::Show;

namespace {

constexpr plat::Color kBlack{0, 0, 0, 1};
constexpr plat::Color kRed{1, 0, 0, 1};
constexpr plat::Color kGreen{0, 1, 0, 1};

// The whole text must be one decimal number. "12" gives 12, while "12a", " 12", an empty string or
// a value too large for an int gives the fallback, because from_chars must succeed and also stop
// exactly at the end.
int ParseInt(const std::string& text, int fallback) {
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [at, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && at == end && !text.empty() ? value : fallback;
}

// Rows are keyed by this id. The spawn id from the constant data wins, and BrainId() serves when
// that data is missing. Look a row up through this function, or the key may differ from the one
// UpdateBaseInfo stored.
std::int64_t SpawnId(const QelBrainData_Player& p) { return p.m_ConstData ? p.m_ConstData->m_SpawnStruct.m_BrainId : p.BrainId(); }

// The own player's current opponent's brain id (0 for none).
std::int64_t OpponentId() {
  const QelBrainData_Player* own = battlepanels::OwnPlayer();
  return own ? own->m_DynamicStruct.m_EnemyPlayer.BrainId() : 0;
}

void SetColor(plat::Graphic* g, plat::Color c) {
  if (g) g->SetColor(c);
}

// The screen wipe over the camera's jump, made by the battle view.
void PlayWipe() {
  if (BattleView* view = BattleView::Instance())
    if (BattleTransLoading* wipe = view->TransLoading.Get()) wipe->Play();
}

// The battle camera at a board's anchor, looking at its look-at point: the camera manager's
// active camera, or the main camera itself in a scene without the manager.
void MoveCamera(plat::Engine& engine, const plat::Transform* anchor, const plat::Transform* lookAt) {
  // Without an anchor the camera stays where it is.
  if (!anchor) return;
  if (QelCameraMgr* cameras = QelCameraMgr::Instance(); cameras && cameras->ActiveCam().m_cam.Get()) {
    cameras->ActiveCam().Setup(anchor, lookAt);
    return;
  }
  plat::Camera* cam = plat::Camera::Main(engine);
  if (!cam) return;
  // The position goes first because LookAt turns the camera from where it stands. The anchor's
  // rotation remains in effect when there is no look-at point.
  cam->GetTransform().SetPosition(anchor->Position());
  cam->GetTransform().SetRotation(anchor->Rotation());
  if (lookAt) cam->GetTransform().LookAt(lookAt->Position());
}

}  // namespace

// ---- A row ----

void BattleViewPlayerSlot::OnCopied(const plat::CopyMap& map) {
  // Clone copies the members as they are, so the references still name the template's widgets
  // until they are passed through the copy map. RankSprites is left alone because the sprites are
  // shared assets, and playerRankView is set by the panel's Refresh.
  BtnClick = map.Remap(BtnClick);
  ImgAvatar = map.Remap(ImgAvatar);
  TextRank = map.Remap(TextRank);
  ImgRank = map.Remap(ImgRank);
  TextUnitNum = map.Remap(TextUnitNum);
  ImgHpBar = map.Remap(ImgHpBar);
  ImgHpBarRed = map.Remap(ImgHpBarRed);
  TextHp = map.Remap(TextHp);
  TextPlayerName = map.Remap(TextPlayerName);
  ImgFrame = map.Remap(ImgFrame);
  FrameSelf = map.Remap(FrameSelf);
  ObjWatching = map.Remap(ObjWatching);
  Atking = map.Remap(Atking);
  Fighting = map.Remap(Fighting);
  AtkingAnim = map.Remap(AtkingAnim);
  FightingAnim = map.Remap(FightingAnim);
  LowHpRemind = map.Remap(LowHpRemind);
  // A copied row starts without a player, so it matches no id and ignores clicks until
  // UpdateBaseInfo gives it one.
  curBrainId = 0;
  isDead = isFighting = false;
}

void BattleViewPlayerSlot::onAwake() {
  m_cachedGo = &GetGameObject();
  m_cachedTransform = &GetTransform();
  // Names come from the room as the players typed them: never read as markup.
  if (plat::Text* name = TextPlayerName.Get()) name->m_RichText = false;
  // The handler holds a Ref instead of a bare this, so it can test whether the row still exists.
  // It reads curBrainId at the time of the click, so a row that was given another player passes on
  // the new id.
  plat::Ref<BattleViewPlayerSlot> self(this);
  battlepanels::OnClick(BtnClick, [self] {
    if (self && self->curBrainId != 0 && self->playerRankView) self->playerRankView->ClickPlayer(self->curBrainId);
  });
}

bool BattleViewPlayerSlot::EqualThisPlayer(const QelBrainData_Player& player) const { return EqualThisPlayer(SpawnId(player)); }

// Binds the row to a player and fills in what depends on identity and rank. The id is stored first
// because the fallback avatar and name below use it, as do the later team and watching updates.
void BattleViewPlayerSlot::UpdateBaseInfo(int rank, const QelBrainData_Player& player) {
  curBrainId = SpawnId(player);
  if (plat::Text* t = TextRank.Get()) t->SetText(std::to_string(rank));
  if (plat::Image* img = ImgRank.Get()) {
    // A medal needs a rank from 1 to 3 and a sprite for it: rank 2 takes index 1. With two sprites
    // loaded, rank 3 shows no medal instead of reading past the end.
    const bool medal = rank >= 1 && rank <= 3 && static_cast<std::size_t>(rank) <= RankSprites.size();
    img->SetEnabled(medal);
    if (medal) img->SetSprite(RankSprites[static_cast<std::size_t>(rank - 1)]);
  }
  // These defaults stand when there is no NetworkRPC instance. The frame is then chosen for 0
  // trophies, and the name text is left as it was.
  int trophies = 0;
  int avatar = 1;
  if (const NetworkRPC* rpc = NetworkRPC::Instance()) {
    // One arm of the conditional is a temporary, so the result is a temporary string too. Binding
    // it to a const reference keeps it alive to the end of this block.
    const std::string& spawnName = player.m_ConstData ? player.m_ConstData->m_SpawnStruct.m_Name : std::string();
    const RoomnetLogic::LinkorPlayerDetail detail = rpc->GetLinkorPlayerInfo(spawnName);
    // The fallback avatar follows from the id, so a player keeps the same one between refreshes.
    // For id 47 it is 47 % 15 = 2: an avatar text of "7" gives 7, while an empty text or "7x"
    // gives 2.
    const int fallback = static_cast<int>(curBrainId % 15);
    avatar = detail.avatar.empty() ? fallback : ParseInt(detail.avatar, fallback);
    const std::string name = detail.nickName.empty() ? "Player" + std::to_string(curBrainId) : detail.nickName;
    if (plat::Text* t = TextPlayerName.Get()) t->SetText(name);
    trophies = ParseInt(detail.strophyNum, 0);
  }
  plat::Resources& resources = GetEngine().Service<plat::Resources>();
  if (plat::Button* button = BtnClick.Get())
    if (plat::Transform* frame = button->GetTransform().Find("frame"))
      if (auto* img = frame->GetGameObject().GetComponent<plat::RawImage>()) img->SetTexture(LeagueManager::Instance().LeagueBattleFrame(resources, trophies));
  if (plat::RawImage* img = ImgAvatar.Get())
    img->SetTexture(resources.Load<plat::Texture>("Icon/Avatar/" + CommonManager::AvatarIdxToAvatarIcon(avatar)));
}

// Draws life as a share of full life. With HpLength 200, a share of 0.25 gives a bar 50 wide, the
// text 25 and the low-HP look. The bar's share is clamped to 0..1 but the text's is not, so life
// above the full amount reads as more than 100.
void BattleViewPlayerSlot::UpdateHp(const QelBrainData_Player& player) {
  if (isDead) return;
  const float frac = player.m_DynamicStruct.m_Life.floatValue() / battlepanels::FullLife();
  if (plat::Image* bar = ImgHpBar.Get()) bar->Rect().SetSizeDelta({std::clamp(frac, 0.0f, 1.0f) * HpLength, 25});
  if (frac <= 0) {
    // Death is final for this row: later calls of UpdateHp return at once, and UpdateTeamInfo
    // stops before it recolours anything. That keeps the grey avatar, black frame and white name
    // set here.
    isDead = true;
    SetColor(ImgAvatar.Get(), {0.4f, 0.4f, 0.4f, 1});
    if (plat::Text* t = TextHp.Get()) t->SetText(UIUtils::GetText(TextIdx::Battle_FAIL));
    Show(ImgHpBarRed, false);
    SetColor(ImgFrame.Get(), kBlack);
    teamState = 0;
    Show(FrameSelf, false);
    Show(Atking, false);
    SetColor(TextPlayerName.Get(), plat::Color::White());
    return;
  }
  isDead = false;
  // The limit is inclusive, so a share of exactly kLowHpShare counts as low.
  const bool low = frac <= BattleViewPlayerRank::kLowHpShare;
  Show(ImgHpBarRed, low);
  // The warning is for the own player's row, as told by the teamState that UpdateTeamInfo last
  // stored.
  Show(LowHpRemind, low && teamState == 0);
  SetColor(ImgAvatar.Get(), plat::Color::White());
  if (plat::Text* t = TextHp.Get()) t->SetText(std::to_string(QelMath::Round(frac * 100)));
}

// The text is blanked whatever the player's data says.
void BattleViewPlayerSlot::UpdatePopulation(const QelBrainData_Player&) {
  if (plat::Text* t = TextUnitNum.Get()) t->SetText("");
}

BattleViewPlayerSlot::TeamLook BattleViewPlayerSlot::TeamLookOf(int team) {
  switch (team) {
    case 0: return {kGreen, {0, 0.75f, 0, 1}, {0.3f, 0.9f, 0.3f, 1}};
    case 1: return {kRed, {0.75f, 0, 0, 1}, kRed};
    // Another player's row lands here with state 2, as would a value outside 0 to 2.
    default: return {kBlack, {0.75f, 0.75f, 0, 1}, plat::Color::White()};
  }
}

// Works out the row's relation to the own player, stores it in teamState and colours the row to
// match. UpdateHp and UpdateFighting read that state later.
void BattleViewPlayerSlot::UpdateTeamInfo(std::int64_t ownId, std::int64_t opponentId) {
  Show(Atking, false);
  if (isDead) return;
  if (curBrainId <= 0) {
    SetColor(ImgFrame.Get(), kBlack);
    Show(FrameSelf, false);
    return;
  }
  Show(FrameSelf, false);
  // With own id 5 and opponent id 9, row 5 gets 0, row 9 gets 1 and row 7 gets 2. An opponent id
  // of 0 means no current opponent, so row 9 would get 2 as well.
  teamState = curBrainId == ownId ? 0 : (opponentId > 0 && curBrainId == opponentId ? 1 : 2);
  const TeamLook look = TeamLookOf(teamState);
  SetColor(ImgFrame.Get(), look.m_Frame);
  SetColor(ImgHpBar.Get(), look.m_HpBar);
  SetColor(TextPlayerName.Get(), look.m_Name);
  if (teamState == 1) {
    Show(Atking, true);
    // The marker is shown with its animator switched off.
    if (plat::Animator* anim = AtkingAnim.Get()) anim->SetEnabled(false);
  }
}

void BattleViewPlayerSlot::UpdateWatchingTip(std::int64_t watchedId, std::int64_t ownId) {
  // While the own board is watched no row is marked. The checks above 0 keep an empty row from
  // matching an unset watched id.
  Show(ObjWatching, curBrainId > 0 && watchedId > 0 && watchedId != ownId && watchedId == curBrainId);
}

// Records whether the player is fighting and redraws the attack marker. The fight marker is just
// hidden here, and UpdateFighting brings it back from the stored flag.
void BattleViewPlayerSlot::SetFightState(bool isFight) {
  Show(Atking, false);
  Show(Fighting, false);
  if (!isDead) isFighting = isFight;
  // The opponent is read afresh instead of from teamState, which may date from an earlier pairing.
  const std::int64_t opponent = OpponentId();
  if (isFighting && opponent > 0 && curBrainId == opponent) {
    Show(Atking, true);
    if (plat::Animator* anim = AtkingAnim.Get()) anim->SetEnabled(false);
  }
}

// The argument is ignored. What is shown follows isFighting, so SetFightState has to run before
// this.
void BattleViewPlayerSlot::UpdateFighting(bool) {
  Show(Atking, false);
  if (isDead) return;
  if (curBrainId <= 0) {
    SetColor(ImgFrame.Get(), kBlack);
    Show(Fighting, false);
    return;
  }
  // The own player's row gets no fight marker from this method.
  if (teamState == 0) return;
  Show(Fighting, isFighting);
  if (isFighting)
    if (plat::Animator* anim = FightingAnim.Get()) anim->SetEnabled(true);
}

// ---- The panel ----

void BattleViewPlayerRank::onAwake() {
  m_cachedGo = &GetGameObject();
  m_cachedTransform = &GetTransform();
  StartRoutine("StartWatching", StartWatching());
}

// Waits out the delay, then polls once a frame until the own agent exists. ClickPlayer refuses
// clicks while WatchingPlayerId is 0, so this routine is also what opens the rows to clicking.
plat::Routine BattleViewPlayerRank::StartWatching() {
  co_await plat::WaitSeconds(kWatchDelay);
  while (!QelAILibVornAgent_Player::Me()) co_await plat::NextFrame();
  // A board already chosen by then is kept.
  if (WatchingPlayerId <= 0) WatchingPlayerId = QelAILibVornAgent_Player::Me()->BrainId();
}

// Used as a sort predicate, so it must be a strict ordering: two equal players give false both
// ways. At equal life, 3 wins and 1 loss (4 fights) rank above 2 wins and 1 loss (3 fights). The
// id settles the remaining ties, which keeps rows from swapping between refreshes.
bool BattleViewPlayerRank::SortPlayers(const QelBrainData_Player& a, const QelBrainData_Player& b) {
  const QelDynamicBrainStruct_Player& da = a.m_DynamicStruct;
  const QelDynamicBrainStruct_Player& db = b.m_DynamicStruct;
  if (da.m_Life.floatValue() != db.m_Life.floatValue()) return da.m_Life.floatValue() > db.m_Life.floatValue();
  const int fa = da.m_Wins + da.m_Loses, fb = db.m_Wins + db.m_Loses;
  if (fa != fb) return fa > fb;
  return SpawnId(a) < SpawnId(b);
}

// Returns null when no row holds the id. An id of 0 finds nothing, since EqualThisPlayer rejects
// rows without a player.
BattleViewPlayerSlot* BattleViewPlayerRank::FindPlayerSlot(std::int64_t pId) const {
  for (const plat::Ref<BattleViewPlayerSlot>& row : PlayerSlots)
    if (BattleViewPlayerSlot* r = row.Get(); r && r->EqualThisPlayer(pId)) return r;
  return nullptr;
}

// Collects the players, makes sure there are enough rows, sorts, and then redraws row i from
// player i. Nothing changes until both the own agent and the context exist.
void BattleViewPlayerRank::Refresh(bool setBase, bool setHp, bool setPop, bool setTeam, bool setWatching) {
  const QelAILibVornAgent_Player* me = QelAILibVornAgent_Player::Me();
  const QelContext* ctx = QelAILibVornAgent::ContextObj();
  if (!me || !ctx) return;
  std::vector<QelBrainData*> brains;
  QelAILibInterface::GetBrains(*ctx, eQelAIType::Player, &brains);
  std::vector<const QelBrainData_Player*> players;
  for (QelBrainData* b : brains)
    if (const auto* p = dynamic_cast<const QelBrainData_Player*>(b)) players.push_back(p);
  plat::GameObject* parent = Parent.Get() ? &Parent->GetGameObject() : &GetGameObject();
  // Rows are added but never removed, so later refreshes reuse them.
  while (PlayerSlots.size() < players.size()) {
    BattleViewPlayerSlot* row = viewfields::CopyRow(PlayerSlotPre.Get(), parent);
    // Without this break a failed copy would loop forever, as the row count would not grow.
    if (!row) break;
    row->GetTransform().SetLocalRotation(plat::Quat::Identity());
    row->playerRankView = this;
    PlayerSlots.emplace_back(row);
  }
  std::stable_sort(players.begin(), players.end(), [](const QelBrainData_Player* a, const QelBrainData_Player* b) { return SortPlayers(*a, *b); });
  const std::int64_t ownId = me->BrainId();
  const std::int64_t opponent = OpponentId();
  // Everything is hidden first, and the last loop shows the rows that have a player again. Surplus
  // rows therefore stay hidden.
  for (const plat::Ref<BattleViewPlayerSlot>& row : PlayerSlots) Show(row, false);
  // Rows are moved to follow their players, so that a refresh without setBase still writes life to
  // the row bearing that player's name. This needs one row per player and rows that were bound
  // before; on the first pass the rows are simply filled in order.
  if (!PlayerSlots.empty() && PlayerSlots.size() == players.size() && PlayerSlots.front().Get() && PlayerSlots.front()->curBrainId > 0) {
    for (std::size_t i = 0; i < players.size(); ++i) {
      const auto at = std::find_if(PlayerSlots.begin(), PlayerSlots.end(), [&](const plat::Ref<BattleViewPlayerSlot>& r) {
        return r.Get() && r->EqualThisPlayer(*players[i]);
      });
      if (at == PlayerSlots.end()) continue;
      // The reference is copied out before the erase, which invalidates the iterator. For rows A,
      // B, C and players C, A, B, the first step takes C out and puts it at 0, giving C, A, B, and
      // the later steps change nothing.
      plat::Ref<BattleViewPlayerSlot> row = *at;
      PlayerSlots.erase(at);
      PlayerSlots.insert(PlayerSlots.begin() + static_cast<std::ptrdiff_t>(std::min(i, PlayerSlots.size())), row);
    }
    // The scene's child order is brought in line with the list.
    for (std::size_t i = 0; i < PlayerSlots.size(); ++i)
      if (BattleViewPlayerSlot* r = PlayerSlots[i].Get()) r->GetTransform().SetSiblingIndex(static_cast<int>(i));
  }
  for (std::size_t i = 0; i < players.size() && i < PlayerSlots.size(); ++i) {
    BattleViewPlayerSlot* row = PlayerSlots[i].Get();
    if (!row) continue;
    row->GetGameObject().SetActive(true);
    const QelBrainData_Player& p = *players[i];
    // The base info comes first because it sets curBrainId, which the watching and team updates
    // compare against.
    if (setBase) row->UpdateBaseInfo(static_cast<int>(i) + 1, p);
    if (setHp) row->UpdateHp(p);
    if (setPop) row->UpdatePopulation(p);
    if (setWatching) row->UpdateWatchingTip(WatchingPlayerId, ownId);
    // Runs whatever the flags are. Without setTeam the opponent is passed as 0, so the opponent's
    // row is drawn like any other player's.
    row->UpdateTeamInfo(ownId, setTeam ? opponent : 0);
  }
}

// Recolours the rows in place, without sorting or reading life.
void BattleViewPlayerRank::UpdateTeamInfo() {
  const QelAILibVornAgent_Player* me = QelAILibVornAgent_Player::Me();
  if (!me) return;
  const std::int64_t opponent = OpponentId();
  for (const plat::Ref<BattleViewPlayerSlot>& row : PlayerSlots)
    if (BattleViewPlayerSlot* r = row.Get()) r->UpdateTeamInfo(me->BrainId(), opponent);
}

void BattleViewPlayerRank::UpdateAllWatching(std::int64_t meBrainId) {
  for (const plat::Ref<BattleViewPlayerSlot>& row : PlayerSlots)
    if (BattleViewPlayerSlot* r = row.Get()) r->UpdateWatchingTip(WatchingPlayerId, meBrainId);
}

void BattleViewPlayerRank::UpdateOnePop(const QelBrainData_Player& player) {
  if (BattleViewPlayerSlot* r = FindPlayerSlot(SpawnId(player))) r->UpdatePopulation(player);
}

// Updates one row where it stands. A change in ranking shows at the next Refresh.
void BattleViewPlayerRank::UpdateOneHp(const QelBrainData_Player& player) {
  if (BattleViewPlayerSlot* r = FindPlayerSlot(SpawnId(player))) r->UpdateHp(player);
}

void BattleViewPlayerRank::SetAllFightStates(bool isFight) {
  for (const plat::Ref<BattleViewPlayerSlot>& row : PlayerSlots)
    if (BattleViewPlayerSlot* r = row.Get()) r->SetFightState(isFight);
}

void BattleViewPlayerRank::SetOneFightState(const QelBrainData_Player& player, bool isFighting) {
  if (BattleViewPlayerSlot* r = FindPlayerSlot(SpawnId(player))) r->SetFightState(isFighting);
}

// Shows the fight markers on the other players' rows, from the flags SetFightState left there.
void BattleViewPlayerRank::OnPlayerMeDead() {
  for (const plat::Ref<BattleViewPlayerSlot>& row : PlayerSlots)
    if (BattleViewPlayerSlot* r = row.Get()) r->UpdateFighting(true);
}

void BattleViewPlayerRank::SwitchShow(bool show) {
  Showing = show;
  // Hiding moves the panel instead of deactivating it, so its rows can still be updated meanwhile.
  if (plat::RectTransform* r = Rect.Get()) r->SetAnchoredPosition({0, show ? ShowingHeight : 500.0f});
}

bool BattleViewPlayerRank::IsShowFightIcon() const {
  for (const plat::Ref<BattleViewPlayerSlot>& row : PlayerSlots)
    if (const BattleViewPlayerSlot* r = row.Get(); r && battlepanels::Active(r->Fighting)) return true;
  return false;
}

// ---- Watching another board ----

void BattleViewPlayerRank::ClickPlayer(std::int64_t clickPId) {
  if (clickPId <= 0 || WatchingPlayerId <= 0 || clickPId == WatchingPlayerId) return;
  const QelBrainData_Player* player = battlepanels::PlayerById(clickPId);
  auto* agent = player && player->m_ConstData
                    ? dynamic_cast<QelAILibVornAgent_Player*>(QelAILibVornAgent::FromAgentObject(player->m_ConstData->m_AgentObject))
                    : nullptr;
  // The agent is checked before any state changes, so a failed lookup leaves the present board
  // watched.
  if (!agent) return;
  // Set before the delay, so a second click on the same row during the wipe is ignored.
  WatchingPlayerId = clickPId;
  if (QelAILibVornAgent_Level* level = QelAILibVornAgent_Level::Instance()) level->SetCurWatchingPlayerBrainId(clickPId);
  PlayWipe();
  if (AudioManager* audio = AudioManager::Instance()) audio->PlaySfx(eQelSfxType::UI, "Switch_scene", 1, 1);
  StartRoutine("SwitchWatching", SwitchWatching(clickPId));
  UIMgr* mgr = UIMgr::Instance();
  if (FloatingView* floating = mgr ? mgr->GetUIViewInstance<FloatingView>() : nullptr)
    floating->SetVisible(player->m_DynamicStruct.m_Life > QelFloat());
}

plat::Routine BattleViewPlayerRank::SwitchWatching(std::int64_t watchedId) {
  co_await plat::WaitSeconds(kSwitchDelay);
  // The player is looked up again by id, because a pointer taken at the click might no longer be
  // valid after the wait. If the player or agent is gone, the camera stays put.
  const QelBrainData_Player* watched = battlepanels::PlayerById(watchedId);
  auto* agent = watched && watched->m_ConstData
                    ? dynamic_cast<QelAILibVornAgent_Player*>(QelAILibVornAgent::FromAgentObject(watched->m_ConstData->m_AgentObject))
                    : nullptr;
  if (!agent) co_return;
  MoveCamera(GetEngine(), agent->m_CamAnchorPortrait.Get(), agent->m_CamLookAtPt.Get());
  if (BattleGround* grounds = BattleGround::Instance()) grounds->EnableOnlyThisOne(*agent);
  const QelBrainData_Player* own = battlepanels::OwnPlayer();
  if (!own) co_return;
  // The watched board's home displayer is given the own player's cards, not those of the watched
  // player, as long as the own player has life left.
  if (auto* bench = dynamic_cast<CardDisplayerBase*>(agent->m_HomeDisplayer.Get()); bench && own->m_DynamicStruct.m_Life > QelFloat()) {
    const auto& slots = own->m_DynamicStruct.HomeUnitInfoList();
    if (slots) bench->DisplayCards(*slots, true);
  }
  const std::int64_t ownId = QelAILibVornAgent_Player::Me() ? QelAILibVornAgent_Player::Me()->BrainId() : 0;
  // The view is told whether the board now watched is the own one.
  if (BattleView* view = BattleView::Instance()) view->OnWatchPlayer(agent->BrainId() == ownId);
  UpdateAllWatching(ownId);
  if (UIMgr* mgr = UIMgr::Instance())
    if (EnemySynergyView* synergies = mgr->CreateUIViewInstance<EnemySynergyView>()) synergies->SetData();
}
