// The gauntlet flow: its scene objects and cameras, the champions' cards, the entries' answers,
// the count-down, the fight and its ending.
#include "client/session/GachaFlow.h"

#include <algorithm>
#include <string>

#include "client/effects/RenderSetting.h"
#include "client/services/boot/ClientScreens.h"
#include "client/services/data/CommonManager.h"
#include "client/services/network/NetworkRequests.h"
#include "client/ui/framework/MsgBox.h"
#include "client/ui/framework/TextIdx.h"
#include "client/ui/framework/UIMgr.h"
#include "client/ui/framework/UIUtils.h"
#include "client/ui/widgets/FloatingView.h"
#include "config/ConfigLibInterface.h"
#include "platform/assets/Resources.h"
#include "platform/audio/Audio.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/physics/Collider.h"
#include "platform/render/Camera.h"
#include "platform/render/DrawList.h"
#include "platform/render/Mesh.h"
#include "platform/render/Shader.h"
#include "platform/render/Renderer.h"
#include "platform/scene/Engine.h"
#include "platform/ui/Text.h"
#include "scene/agents/QelAILibVornAgentFactory.h"
#include "scene/agents/QelAILibVornAgent_Kinds.h"
#include "scene/assets/QelStage.h"
#include "scene/audio/AudioManager.h"
#include "scene/bridge/QelPlatform.h"
#include "scene/bridge/QelVornLibInterface.h"
#include "simulation/state/QelAILibInterface.h"
#include "simulation/state/QelBrainData_Unit.h"
#include "simulation/state/QelInput.h"

namespace {

// Runs the gauntlet: shows the season's champions as cards, takes the server's answer to an entry,
// and plays the fight through the shared simulation bridge. CreateScene builds the objects, and
// OnCreate registers the flow with ClientScreens. An accepted answer passes from NetworkResponse
// to StartBattle and on to the CountDown routine, Update steps the simulation, and BattleResult
// starts Ending, which clears the fight away. m_Fighting and m_Ending let one result through per
// fight and tell OnDestroy whether a fight must be taken down. The page is optional, so it is
// tested before use.
constexpr plat::Vec3 kFlowPosition{100, 0, 0};
constexpr plat::Vec3 kChampionCameraShift{100, 0, 0};
constexpr float kChampionCameraDepth = 10;
// Also the bound for indexing kDrumTimes, which needs at least this many entries.
constexpr int kMaxCountDownDrums = 4;
constexpr float kGroundSize = 14;
constexpr const char* kGroundTexture = "Gacha/GroundNormal";
constexpr plat::Color kGroundColor{0.22f, 0.27f, 0.24f, 1};

// Null while the slot is unset or has no camera to give; callers test for it.
plat::Camera* SceneCamera() { return GachaFlow::s_SceneCamera ? GachaFlow::s_SceneCamera() : nullptr; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// The champions' cards

void GachaHomeDisplayer::DisplayCards() {
  const CommonManager& common = CommonManager::Instance();
  GetGameObject().SetActive(true);
  const std::vector<std::int32_t>& champions = common.m_GachaSeasonUnitId;
  // A champion's place in the season list is also its card slot; NetworkResponse relies on this
  // when it marks and highlights by index.
  for (std::size_t i = 0; i < champions.size(); ++i) {
    // Starts at 1, so a champion for which the call below sets nothing is shown with one star.
    std::int32_t star = 1;
    common.GetChampionMasteryLevel(champions[i], star);
    DisplayCard(static_cast<int>(i), CardInfo(static_cast<std::int16_t>(champions[i]), static_cast<std::int16_t>(star)), 1);
  }
  // Cards of champions the season no longer has go.
  for (std::size_t i = champions.size(); i < m_CardList.size(); ++i) Destruct(static_cast<int>(i));
}

void GachaHomeDisplayer::DisplayCard(int idx, CardInfo card, int stack) {
  CardDisplayerBase::DisplayCard(idx, card, stack);
  // The cards face the gauntlet's camera, whatever the main camera is.
  GachaFlow* flow = GachaFlow::Instance();
  plat::Camera* cam = flow ? flow->m_Camera.Get() : nullptr;
  // The base class has placed the card by now; without the gauntlet's camera it simply keeps that
  // orientation.
  if (!cam || idx < 0 || idx >= static_cast<int>(m_CardList.size())) return;
  const plat::Vec3 eye = cam->GetTransform().Position();
  const DisplayerCardInfo& slot = m_CardList[static_cast<std::size_t>(idx)];
  // The card's object and its collider are turned alike so that they stay aligned.
  for (plat::Transform* t : {slot.m_Transform.Get() ? &slot.m_Transform->GetTransform() : nullptr,
                             slot.m_Collider.Get() ? &slot.m_Collider->GetTransform() : nullptr}) {
    if (!t) continue;
    const plat::Vec3 p = t->Position();
    // The target takes the card's own x, so the card only tilts and the row stays parallel instead
    // of fanning in towards the eye. With the eye at x 103, a card at x 101 looks at a point at x
    // 101.
    t->LookAt({p.x, eye.y, eye.z});
  }
}

// The card's x position is itself the highlight state: beyond kHighlightLine means highlighted.
// Asking for the state a card already has falls through to the return, so the shift is never added
// twice. kHighlightShift has to be large enough to carry a card across the line.
void GachaHomeDisplayer::HighlightCard(int idx, bool highlight) {
  if (idx < 0 || idx >= static_cast<int>(m_CardList.size())) return;
  plat::GameObject* card = m_CardList[static_cast<std::size_t>(idx)].m_Transform.Get();
  if (!card) return;
  plat::Transform& t = card->GetTransform();
  plat::Vec3 p = t.Position();
  if (p.x > kHighlightLine && !highlight) p.x -= kHighlightShift;
  else if (p.x < kHighlightLine && highlight) p.x += kHighlightShift;
  else return;
  t.SetPosition(p);
}

// Reads the state from the position HighlightCard sets; no separate flag has to be kept in step.
bool GachaHomeDisplayer::IsHighlighted(int idx) const {
  if (idx < 0 || idx >= static_cast<int>(m_CardList.size())) return false;
  const plat::GameObject* card = m_CardList[static_cast<std::size_t>(idx)].m_Transform.Get();
  return card && card->GetTransform().Position().x > kHighlightLine;
}

void GachaHomeDisplayer::ShowCardLvUp(int i, int lv, plat::Text* textStarLvUp) {
  // Levels 1 to 3 are the ones accepted, and the level becomes the suffix of the effect's name, as
  // in fx_StarLevelUp_2.
  if (i < 0 || i >= static_cast<int>(m_CardList.size()) || lv < 1 || lv > 3) return;
  const DisplayerCardInfo& card = m_CardList[static_cast<std::size_t>(i)];
  // Set before the collider test, so the text appears even when the card has no collider to carry
  // the effect.
  if (textStarLvUp)
    textStarLvUp->SetText(UIUtils::GetText(TextIdx::Gauntlet_upgrade, UIUtils::GetText("Unit_Name_" + std::to_string(card.m_CardInfo.m_Id))));
  plat::CapsuleCollider* collider = card.m_Collider.Get();
  if (!collider) return;
  auto fx = GetEngine().Service<plat::Resources>().Load<plat::Template>("fx_StarLevelUp_" + std::to_string(lv));
  if (fx) {
    plat::GameObject& o = plat::Instantiate(GetEngine(), *fx, &collider->GetTransform());
    o.GetTransform().SetLocalPosition({});
    o.GetTransform().SetLocalRotation({});
    o.GetTransform().SetLocalScale({kLvUpFxScale, kLvUpFxScale, kLvUpFxScale});
    // Held as a Ref because RemoveLvUpFx may destroy the effect before the timer fires.
    const plat::Ref<plat::GameObject> made(&o);
    Invoke("DestroyLvUpFx", kLvUpFxSeconds, [made] {
      if (plat::GameObject* g = made.Get()) g->GetEngine().Destroy(g);
    });
  }
  // Level 1 shows its effect without a sound.
  if (lv >= 2)
    if (AudioManager* audio = AudioManager::Instance()) audio->PlaySfx(eQelSfxType::Unit, "LeveUp_" + std::to_string(lv), 1, 1);
}

void GachaHomeDisplayer::RemoveLvUpFx() {
  for (const DisplayerCardInfo& card : m_CardList) {
    plat::CapsuleCollider* collider = card.m_Collider.Get();
    if (!collider) continue;
    plat::Transform& t = collider->GetTransform();
    // Child 0 is kept and the children after it go. Counting down keeps the remaining indices
    // valid even if a child leaves the list at once: with three children, 2 goes and then 1.
    for (int c = t.ChildCount() - 1; c >= 1; --c)
      if (plat::Transform* child = t.Child(c)) GetEngine().Destroy(&child->GetGameObject());
  }
}

// ---------------------------------------------------------------------------------------------
// The flow's scene

GachaFlow& GachaFlow::CreateScene(plat::Engine& engine) {
  if (GachaFlow* running = Instance()) return *running;
  plat::GameObject& root = engine.CreateObject("GachaFlow");
  // Stays inactive until the camera references are set below. OnCreate returns early without
  // m_Camera, so waking sooner would leave the flow without its champion camera.
  root.SetActive(false);
  plat::GameObject& pos = engine.CreateObject("CameraPos");
  pos.GetTransform().SetParent(&root.GetTransform(), false);
  // Far enough in front of the champions' cards for their row to fill the page's four slots, the
  // board of the fight under them.
  pos.GetTransform().SetLocalPosition({3, 5.8f, -15.5f});
  plat::GameObject& ground = engine.CreateObject("Ground");
  ground.GetTransform().SetParent(&root.GetTransform(), false);
  ground.GetTransform().SetLocalPosition({3, 0, 3.5f});
  ground.AddComponent<plat::MeshFilter>(plat::Primitives::Quad(kGroundSize, kGroundSize));
  auto material = plat::MakeMaterial(engine, "GachaGround", "Unlit/Color", kGroundColor);
  material->SetRenderQueue(1000);  // the background queue: drawn before everything standing on it
  ground.AddComponent<plat::MeshRenderer>().SetSharedMaterial(material);
  plat::GameObject& cam = engine.CreateObject("Camera");
  cam.GetTransform().SetParent(&root.GetTransform(), false);
  plat::Camera& camera = cam.AddComponent<plat::Camera>();
  camera.SetFieldOfView(50);
  camera.SetDepth(-1);
  camera.SetClearFlags(plat::CameraClearFlags::SolidColor);
  camera.SetBackgroundColor({0.1f, 0.12f, 0.18f, 1});
  cam.AddComponent<plat::AudioListener>();
  GachaFlow& flow = root.AddComponent<GachaFlow>();
  flow.m_Camera = &camera;
  flow.m_CameraPos = &pos.GetTransform();
  // The ground serves twice: as the point the camera looks at and as the object RefreshGround
  // colours.
  flow.m_CameraLookAt = &ground;
  root.SetActive(true);
  return flow;
}

void GachaFlow::OnCreate() {
  TarnSingleton<GachaFlow>::OnCreate();
  // The gauntlet answers reach the flow that exists.
  ClientScreens::IsGachaFlow = [] { return Instance() != nullptr; };
  ClientScreens::GachaFlowRefresh = [] {
    if (GachaFlow* flow = Instance()) flow->Refresh();
  };
  ClientScreens::GachaFlowNetworkResponse = [](std::int32_t status, std::int32_t winner, bool pay) {
    if (GachaFlow* flow = Instance()) flow->NetworkResponse(status, winner, pay ? 1 : 0);
  };
  // The root moves first because the camera's place is read below in world coordinates.
  GetTransform().SetPosition(kFlowPosition);
  plat::Camera* cam = m_Camera.Get();
  if (!cam) return;
  plat::Transform& t = cam->GetTransform();
  if (plat::Transform* pos = m_CameraPos.Get()) t.SetPosition(pos->Position());
  if (plat::GameObject* lookAt = m_CameraLookAt.Get()) t.LookAt(lookAt->GetTransform().Position());
  // The copy takes over the camera's settings, so only what differs is set afterwards.
  plat::GameObject& clone = GetEngine().Copy(cam->GetGameObject(), t.Parent());
  clone.SetName("ChampionCamera");
  // With the flow at x 100 and CameraPos 3 to its right, the gauntlet camera stands at x 103 and
  // this one at x 203.
  clone.GetTransform().SetPosition(t.Position() + kChampionCameraShift);
  clone.GetTransform().SetRotation(t.Rotation());
  if (plat::Camera* champion = clone.GetComponent<plat::Camera>()) {
    champion->SetDepth(kChampionCameraDepth);
    // Clears nothing, so the picture already drawn stays behind what this camera adds.
    champion->SetClearFlags(plat::CameraClearFlags::Nothing);
    // On while the gauntlet page is shown (the page switches it).
    champion->SetEnabled(false);
    m_ChampionCamera = champion;
  }
  // The copy brought a second listener along; only the original is to hear.
  if (plat::AudioListener* ear = clone.GetComponent<plat::AudioListener>()) ear->SetEnabled(false);
}

void GachaFlow::OnStart() {
  Refresh();
  // The order matters: the gauntlet camera takes the scene camera's rectangle first, then the
  // champion camera copies it, so all three cover the same area.
  if (plat::Camera* scene = SceneCamera())
    if (plat::Camera* cam = m_Camera.Get()) cam->SetPixelRect(scene->PixelRect());
  if (plat::Camera* cam = m_Camera.Get())
    if (plat::Camera* champion = m_ChampionCamera.Get()) champion->SetPixelRect(cam->PixelRect());
}

void GachaFlow::OnEnable() {
  if (!SceneCamera()) return;
  SetSceneCameraForGauntlet(true);
  RenderSetting::ShowBattleShadow();
}

void GachaFlow::OnDisable() { SetSceneCameraForGauntlet(false); }

// Hands the listener and the main camera tag over while the gauntlet is shown, and gives them back
// afterwards. The way back sets fixed values, SolidColor and MainCamera, not remembered ones, so
// other settings made on the scene camera before would not return.
void GachaFlow::SetSceneCameraForGauntlet(bool gauntlet) {
  plat::Camera* scene = SceneCamera();
  if (!scene) return;
  if (plat::AudioListener* ear = scene->GetGameObject().GetComponent<plat::AudioListener>()) ear->SetEnabled(!gauntlet);
  scene->SetClearFlags(gauntlet ? plat::CameraClearFlags::Nothing : plat::CameraClearFlags::SolidColor);
  scene->GetGameObject().SetTag(gauntlet ? "Untagged" : "MainCamera");
}

// The fight advances only through this call, so it stands still while the flow is not updated.
void GachaFlow::Update() { QelVornLibInterface::Instance().Update(); }

void GachaFlow::OnDestroy() {
  TarnSingleton<GachaFlow>::OnDestroy();
  // The slots are emptied only when no other flow has taken over; they look the instance up at
  // each call and so serve a newer one as they are.
  if (!Instance()) {
    ClientScreens::IsGachaFlow = {};
    ClientScreens::GachaFlowRefresh = {};
    ClientScreens::GachaFlowNetworkResponse = {};
  }
  // Gone in the middle of a fight (the home view closed, a restart): the fight goes with it, so
  // that no later flow steps it.
  if (m_Fighting) {
    // The time scale belongs to the whole engine, so a speed set during the fight must not outlast
    // it.
    GetEngine().Time().SetTimeScale(1);
    QelVornLibInterface::Instance().Reset(std::make_shared<QelPlatform_SingleGamePlay>());
    if (QelStage* stage = TarnSingleton<QelStage>::Instance()) GetEngine().Destroy(&stage->GetGameObject());
  }
}

// ---------------------------------------------------------------------------------------------
// Champions and modes

GachaFlow::eBattleMode GachaFlow::GetBattleMode() {
  // One champion below level 3 is enough for Normal. An empty season has none and so counts as
  // Hardcore.
  const CommonManager& common = CommonManager::Instance();
  for (std::int32_t id : common.m_GachaSeasonUnitId)
    if (common.GetChampionMasteryLevel(id) < 3) return eBattleMode::Normal;
  return eBattleMode::Hardcore;
}

std::vector<std::int16_t> GachaFlow::Fighters(const std::vector<std::int32_t>& champions,
                                              const std::map<std::int32_t, std::int32_t>& mastery) {
  const auto level = [&mastery](std::int32_t id) {
    const auto it = mastery.find(id);
    // A champion without an entry counts as level 0 and may therefore fight.
    return it == mastery.end() ? 0 : it->second;
  };
  bool hardcore = true;
  for (std::int32_t id : champions)
    if (level(id) < 3) hardcore = false;
  // Levels 3, 1 and 0 give limit 2, so the last two fight. Levels 3, 4 and 10 are all at least 3,
  // which gives limit 9, so the first two fight.
  const int limit = hardcore ? 9 : 2;
  std::vector<std::int16_t> ids;
  for (std::int32_t id : champions)
    if (level(id) <= limit) ids.push_back(static_cast<std::int16_t>(id));
  // A lone fighter gets the dummy unit as its opponent. An empty list stays empty, and StartBattle
  // logs that.
  if (ids.size() == 1) ids.push_back(kDummyUnitId);
  return ids;
}

void GachaFlow::Refresh() {
  const CommonManager& common = CommonManager::Instance();
  // Without season data the cards and the page are left as they are.
  if (common.m_GachaSeasonUnitId.empty()) return;
  // Made on the first refresh and then reused, so later refreshes update the same card slots.
  if (!m_HomeDisplayer) {
    plat::GameObject& display = GetEngine().CreateObject("homeDisplay");
    display.GetTransform().SetParent(&GetTransform(), false);
    display.GetTransform().SetLocalPosition({});
    m_HomeDisplayer = &display.AddComponent<GachaHomeDisplayer>();
  }
  m_HomeDisplayer->DisplayCards();
  if (s_Page) {
    s_Page->SetNormalState();
    s_Page->RefreshButtons(true);
    s_Page->RefreshLv();
  }
  RefreshGround();
}

void GachaFlow::RefreshGround() {
  plat::GameObject* ground = m_CameraLookAt.Get();
  plat::Renderer* renderer = ground ? ground->GetComponent<plat::Renderer>() : nullptr;
  if (!renderer || !renderer->SharedMaterial()) return;
  // The engine's materials carry colours: the ground takes the normal ground picture's colour.
  auto texture = std::dynamic_pointer_cast<plat::PixelTexture>(GetEngine().Service<plat::Resources>().Load<plat::Texture>(kGroundTexture));
  // When the picture is missing or has no readable pixels, the ground keeps the colour it has.
  if (!texture || texture->Width() <= 0 || texture->Height() <= 0) return;
  // One pixel from the middle stands for the whole picture: for 64 by 64 it is the one at 32, 32.
  renderer->SharedMaterial()->SetMainColor(texture->GetPixel(texture->Width() / 2, texture->Height() / 2));
}

// ---------------------------------------------------------------------------------------------
// Entries and the fight

void GachaFlow::NetworkResponse(std::int32_t status, std::int32_t winner, std::int32_t takemoney) {
  // Sorts the answer: too little candy goes to the page, any other refusal opens a box with the
  // status number, and an accepted entry starts the fight. Both refusals return before the candy
  // or the cards are touched.
  if (status == kNotEnoughCandy) {
    if (s_Page) s_Page->DisplayNotEnoughMoney();
    return;
  }
  if (status != kAccepted) {
    MsgBox::Instance().OpenMsgBox(MessageBoxViewType::OK, "Error", std::to_string(status));
    return;
  }
  CommonManager& common = CommonManager::Instance();
  if (takemoney != 0) {
    // The cost is taken from the local amount here, so the views refreshed below already show the
    // new sum.
    common.SetCandy(common.Candy() - common.GachaCost());
    if (UIMgr::Instance()) {
      if (ClientScreens::Query(ClientScreens::IsHomeOpen)) ClientScreens::Call(ClientScreens::HomeShowPlayInfo);
      if (s_Page) s_Page->ShowCandy(common.Candy());
    }
  } else {
    const std::vector<std::int32_t>& champions = common.m_GachaSeasonUnitId;
    for (std::size_t i = 0; i < champions.size(); ++i) {
      // Goes through every champion, not just the winner, so that marks from an earlier entry are
      // taken back. With champions 5, 7 and 9 and winner 7, slot 1 is marked and slots 0 and 2 are
      // cleared.
      const bool won = champions[i] == winner;
      if (s_Page) s_Page->MarkChampion(static_cast<int>(i), won);
      if (m_HomeDisplayer) m_HomeDisplayer->HighlightCard(static_cast<int>(i), won);
    }
  }
  StartBattle(winner);
}

void GachaFlow::StartBattle(std::int32_t winner) {
  m_WinnerId = static_cast<std::int16_t>(winner);
  // Set before the simulation is touched, so OnDestroy takes the fight down even if the flow goes
  // during the count-down.
  m_Fighting = true;
  m_Ending = false;
  QelVornLibInterface& bridge = QelVornLibInterface::Instance();
  bridge.Reset(std::make_shared<QelPlatform_SingleGamePlay>());
  // Remembered for the count-down, which compares it later to tell whether this fight is still the
  // current one.
  QelContext* context = bridge.ContextObj();
  // Replaces whatever callback was set before, so the agents made for this fight do not reach it.
  QelAILibVornAgentFactory::s_AgentCreatedCallback = [](QelAILibVornAgent&) {};
  const std::string player = std::to_string(plat::Cosmetic().Range(0, 2147483647));  // 0 to 2147483646
  try {
    bridge.StartGame({player}, eGameMode::Gacha);
  } catch (const std::exception& e) {
    plat::Log::Error(std::string("The gauntlet fight did not start: ") + e.what());
  }
  if (UIMgr* mgr = UIMgr::Instance()) mgr->CreateUIViewInstance<FloatingView>();
  const CommonManager& common = CommonManager::Instance();
  m_IdList = Fighters(common.m_GachaSeasonUnitId, common.m_ChampionMasteryLevel);
  // Both tests only log; the list and the winner go to the simulation unchanged.
  if (m_IdList.empty()) plat::Log::Warning("The gauntlet fight has no champion below the mastery limit");
  if (std::find(m_IdList.begin(), m_IdList.end(), m_WinnerId) == m_IdList.end())
    plat::Log::Warning("The gauntlet's winner " + std::to_string(winner) + " is not among the fighters");
  // An earlier count-down must not run on beside the new one, or its drums and page changes would
  // mix in.
  StopRoutine("CountDown");
  StartRoutine("CountDown", CountDown(context, m_WinnerId));
}

// Plays the sounds and feeds the fight its two inputs, first the spawn and then the start. The
// page, the audio manager and the context are each tested where they are used, so a missing one
// skips its own step and the timing stays the same.
plat::Routine GachaFlow::CountDown(QelContext* context, std::int16_t winner) {
  if (s_Page) {
    s_Page->ShowTimeSpeedButton(true);
    s_Page->SetShowLvUp(false);
    s_Page->StartCountDown();
  }
  float at = 0;
  // Turns times counted from the start of the routine into waits: points at 1 and 1.5 give waits
  // of 1 and 0.5. A point that is already past gives a wait of 0.
  const auto waitUntil = [&at](float t) {
    const float wait = t - at;
    at = t;
    return plat::WaitSeconds(wait > 0 ? wait : 0);
  };
  for (int i = 0; i < kMaxCountDownDrums; ++i) {
    co_await waitUntil(kDrumTimes[i]);
    if (AudioManager* audio = AudioManager::Instance()) audio->PlaySfx(eQelSfxType::Unit, "Drum", 0.5f, 1);
  }
  co_await waitUntil(kCutdownTime);
  if (AudioManager* audio = AudioManager::Instance()) audio->PlaySfx(eQelSfxType::Unit, "3_2_1_cutdown_loud", 1, 1);
  co_await waitUntil(kSpawnTime);
  // The play mode may have been replaced meanwhile (a new fight, a restart): only its own.
  if (context && context == QelVornLibInterface::Instance().ContextObj())
    QelAILibInterface::Input(*context, std::make_shared<QelInput_GachaSpawnUnit>(*context, 1, m_IdList, winner));
  co_await waitUntil(kStartTime);
  // Tested again because more time has passed since the spawn. The pointer is only compared until
  // it proves current, so a context that is gone is never read.
  if (context && context == QelVornLibInterface::Instance().ContextObj())
    QelAILibInterface::Input(*context, std::make_shared<QelInput_GachaStartBattle>(*context));
  if (s_Page) s_Page->HideCountDown();
}

void GachaFlow::BattleResult(QelBrainData_Unit* winner) {
  // Lets the first result of a fight through; a repeated one, or one outside a fight, would
  // otherwise restart the ending.
  if (!m_Fighting || m_Ending) return;
  m_Ending = true;
  // A fight may end without a winner, or with one that has no unit agent; the effect is then left
  // out and the ending runs all the same.
  if (winner)
    if (auto* agent = winner->m_ConstData ? dynamic_cast<QelAILibVornAgent_Unit*>(QelAILibVornAgent::FromAgentObject(winner->m_ConstData->m_AgentObject))
                                          : nullptr)
      agent->PlayEffect("fx_GachaWinner", "root", {}, {}, false, kWinnerFxSeconds, false, false, eQelAIState::None, 5, 0, {},
                        nullptr, nullptr);
  StopRoutine("Ending");
  StartRoutine("Ending", Ending());
}

plat::Routine GachaFlow::Ending() {
  // Leaves the stage standing for a while, so the winner's effect can be seen before everything
  // goes.
  co_await plat::WaitSeconds(kEndingDelay);
  plat::Engine& engine = GetEngine();
  engine.Time().SetTimeScale(1);
  // The simulation is replaced before the stage is destroyed, so no later step works on agents
  // whose scene objects have gone.
  QelVornLibInterface::Instance().Reset(std::make_shared<QelPlatform_SingleGamePlay>());
  if (s_Page) s_Page->ShowTimeSpeedButton(false);
  if (QelStage* stage = TarnSingleton<QelStage>::Instance()) engine.DestroyNow(&stage->GetGameObject());
  if (AudioManager* audio = AudioManager::Instance()) {
    audio->CleanSound();
    audio->PlayBgm(kMenuMusic, true);
  }
  if (s_Page) s_Page->SetShowLvUp(true);
  // Lowered only after the cleanup: until here OnDestroy still takes the fight down itself, and
  // from here BattleResult is ignored until the next StartBattle.
  m_Fighting = false;
  m_Ending = false;
  // The mastery levels decide the mode and the next fighters, so they are asked for again after
  // each fight.
  NetworkRequests::GetMasteryInfo();
}
