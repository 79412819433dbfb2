// The watch: the match driver, its client stand-in reactions, the unit markers and the panes.
#include "scene/battle/QelBattleWatch.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/assets/Resources.h"
#include "platform/core/Log.h"
#include "platform/physics/Collider.h"
#include "platform/render/Camera.h"
#include "platform/render/Mesh.h"
#include "platform/render/RenderWorld.h"
#include "platform/render/Renderer.h"
#include "platform/render/Shader.h"
#include "scene/agents/QelAILibVornAgentFactory.h"
#include "scene/agents/QelAILibVornAgentModelRoot.h"
#include "scene/agents/QelAILibVornAgent_Player.h"
#include "scene/assets/QelAssetBundleDownload.h"
#include "scene/assets/QelStandInAssets.h"
#include "scene/audio/AudioManager.h"
#include "scene/battle/QelBattleScene.h"
#include "scene/bridge/QelGameDataAssets.h"
#include "scene/bridge/QelHealthBar.h"
#include "scene/bridge/QelVornLibInterface.h"
#include "simulation/state/QelAILibInterface.h"
#include "simulation/state/QelBrainData_Level.h"
#include "simulation/state/QelBrainData_Player.h"
#include "simulation/state/QelBrainData_Unit.h"
#include "simulation/state/QelInput.h"

using Event = QelDelegateCenter::Event;

namespace {

// An event's object may be a brain or an agent object. A brain leads to its agent through
// m_ConstData, and null comes back when that is not set. The final dynamic_cast also gives null
// for an agent of another kind, so callers need only one check.
template <class T>
T* AgentIn(const std::any& object) {
    if (const auto* brain = std::any_cast<QelBrainData*>(&object); brain != nullptr && *brain != nullptr) {
        if (!(*brain)->m_ConstData) return nullptr;
        return dynamic_cast<T*>(QelAILibVornAgent::FromAgentObject((*brain)->m_ConstData->m_AgentObject));
    }
    return dynamic_cast<T*>(QelAILibVornAgent::FromAgentObject(object));
}

// any_cast matches the exact type only: the value must have been stored as QelBrainData*, and a
// pointer stored as a derived brain type gives null. Callers cast the result down to the kind they
// need.
QelBrainData* BrainIn(const std::any& object) {
    const auto* brain = std::any_cast<QelBrainData*>(&object);
    return brain != nullptr ? *brain : nullptr;
}

plat::GameObject& Child(plat::GameObject& parent, const char* name, plat::Vec3 local = {}) {
    plat::GameObject& c = parent.GetEngine().CreateObject(name);
    c.GetTransform().SetParent(&parent.GetTransform(), false);
    c.GetTransform().SetLocalPosition(local);
    return c;
}

// The back and the fill both take this size, so a full bar covers its back exactly.
plat::SpriteRenderer& Bar(plat::GameObject& object, plat::Color color) {
    auto& sprite = object.AddComponent<plat::SpriteRenderer>();
    sprite.SetSize({QelWatchUnitMarker::kBarWidth, 0.12f});
    sprite.SetColor(color);
    sprite.SetShadowCasting(plat::ShadowCastingMode::Off);
    return sprite;
}

}  // namespace

plat::Color QelBattleWatch::SideColor(eSide side) {
    switch (side) {
        case eSide::Player: return {0.25f, 0.55f, 1.0f, 1};
        case eSide::Enemy: return {1.0f, 0.28f, 0.22f, 1};
        default: return {1.0f, 0.8f, 0.25f, 1};
    }
}

bool QelBattleWatch::PrepareEngine(plat::Engine& engine, const std::filesystem::path& dataFolder,
                                   plat::SettingsStore& settings, std::string& error) {
    plat::Resources& resources = engine.Service<plat::Resources>();
    TableKey key{};
    if (!QelRegisterGameDataAssets(resources, dataFolder, key, error)) return false;
    QelVornHost host;
    host.m_Engine = &engine;
    host.m_TableKey = key;
    host.m_DataFolder = dataFolder;
    host.m_Settings = &settings;
    QelVornLibInterface::Instance().SetHost(host);
    if (!QelRegisterStandInAssets(resources, dataFolder, error)) return false;
    QelRegisterBattleScene(engine);
    engine.LoadScene(kQelBattleSceneName);
    engine.Step(0);
    auto& download = engine.CreateObject("QelAssetBundleDownload").AddComponent<QelAssetBundleDownload>();
    download.SetBundleTxtNameWhenGameLoad("bundle");
    // Called directly here, after the name is set, so the table is dealt with before PrepareEngine
    // returns instead of waiting for a frame.
    download.DoUpdate();
    engine.CreateObject("AudioManager").AddComponent<AudioManager>();
    return true;
}

// The slots are chained before StartGame, so events and agents that come up while the game starts
// already reach the watch. OnDestroy undoes the chaining.
QelBattleWatch& QelBattleWatch::Start(plat::Engine& engine, std::vector<std::string> uids, eGameMode mode) {
    QelBattleWatch& watch = engine.CreateObject("BattleWatch").AddComponent<QelBattleWatch>();
    watch.m_Uids = std::move(uids);
    watch.m_Mode = std::make_shared<QelPlatform_SingleGamePlay>();
    // The mode and the global slots can outlive this component, so their callbacks hold a Ref and
    // test it before use instead of keeping a plain pointer.
    plat::Ref<QelBattleWatch> self(&watch);
    watch.m_Mode->AddTickCallback([self] {
        if (self) ++self->m_Ticks;
    });

    // The earlier handler is kept twice: in the member, for OnDestroy to put back, and as a copy
    // inside the new handler, which passes every event on to it.
    watch.m_PreviousHandler = QelExtensions::HandleEvent;
    QelExtensions::HandleEvent = [self, previous = watch.m_PreviousHandler](Event ev, std::any o1, std::any o2, int64_t p1,
                                                                            int64_t p2, int64_t p3) -> int64_t {
        // React has to run first, since it only reads the objects while the next line moves them
        // away. The caller gets the earlier handler's result, or -1000 when there was none; React
        // has no say in it.
        if (self) self->React(ev, o1, o2, p1, p2, p3);
        return previous ? previous(ev, std::move(o1), std::move(o2), p1, p2, p3) : -1000;
    };
    watch.m_PreviousCreated = QelAILibVornAgentFactory::s_AgentCreatedCallback;
    // The watch adds its components before the earlier callback runs, so that callback already
    // sees them on the agent.
    QelAILibVornAgentFactory::s_AgentCreatedCallback = [previous = watch.m_PreviousCreated](QelAILibVornAgent& agent) {
        if (agent.AIType() == eQelAIType::Unit) {
            agent.GetGameObject().AddComponent<QelWatchUnitMarker>();
            if (auto* unit = dynamic_cast<QelAILibVornAgent_Unit*>(&agent)) {
                plat::Engine* engine = &agent.GetEngine();
                // Captures the engine and not the agent: the lookup needs only the main camera and
                // the local player.
                unit->m_CbGetBenchIndex = [engine](plat::Vec2 screen) { return BenchIndexAt(*engine, screen); };
            }
        }
        if (agent.AIType() == eQelAIType::Ammo) agent.GetGameObject().AddComponent<QelWatchTrailReset>();
        if (previous) previous(agent);
    };
    // The client installs its champion-model lookup at boot, which also lets dead units sink;
    // the watch's answers leave every name to the unit model table.
    watch.m_PreviousModelNames = QelAILibVornAgent_Unit::ModelNameHandler;
    if (!QelAILibVornAgent_Unit::ModelNameHandler) {
        QelAILibVornAgent_Unit::ModelNameHandler = [](const TableUnit::TableUnitData&, int) { return std::string(); };
    }

    // Reset puts this watch's mode into the bridge, and Update drives the bridge only while that
    // mode is in place, so this comes before StartGame.
    QelVornLibInterface::Instance().Reset(watch.m_Mode);
    QelVornLibInterface::Instance().StartGame(watch.m_Uids, mode);
    return watch;
}

void QelBattleWatch::Update() {
    // Once another mode sits in the bridge, this watch stops updating it; otherwise two watches
    // alive together would drive one match twice in a frame.
    if (QelVornLibInterface::Instance().Platform() == m_Mode.get()) QelVornLibInterface::Instance().Update();
}

void QelBattleWatch::OnDestroy() {
    // Puts back what Start found, which also drops anything chained onto these slots since then.
    // Watches that overlap therefore have to end in the reverse order of their start.
    QelExtensions::HandleEvent = m_PreviousHandler;
    QelAILibVornAgentFactory::s_AgentCreatedCallback = m_PreviousCreated;
    QelAILibVornAgent_Unit::ModelNameHandler = m_PreviousModelNames;
    if (m_Overlay != 0) GetEngine().Service<plat::RenderWorld>().RemoveOverlay(m_Overlay);
    // The pane cameras are root objects and not children of the watch, so they would stay in the
    // scene unless destroyed here.
    for (const plat::Ref<plat::GameObject>& camera : m_Cameras) {
        if (camera) GetEngine().Destroy(camera.Get());
    }
}

// Cases that take objects check their types first and do nothing when they do not fit. The handler
// set in Start passes the event on afterwards in either case, so returning early here does not
// swallow it.
void QelBattleWatch::React(Event ev, const std::any& obj1, const std::any& obj2, int64_t p1, int64_t, int64_t p3) {
    switch (ev) {
        case Event::PlayerAgentStart: {
            auto* player = AgentIn<QelAILibVornAgent_Player>(obj1);
            if (player == nullptr) return;
            // There is no ground for ids outside 1 to 8. The player then keeps its ground fields
            // as they were but is still moved to its x offset below.
            if (plat::GameObject* ground = QelBattleGround(GetEngine(), player->BrainId())) {
                ground->SetActive(true);
                plat::Transform& t = ground->GetTransform();
                player->m_Ground = &t;
                player->m_CamAnchorPortrait = t.Find("CamAnchorPortrait");
                player->m_CamLookAtPt = t.Find("CamLookAtPt");
                player->m_CamPosBoundary_1 = t.Find("CamPosBoundary_1");
                player->m_CamPosBoundary_2 = t.Find("CamPosBoundary_2");
                player->m_GroundCollider = ground->GetComponentInChildren<plat::BoxCollider>();
                if (player->IsMe()) player->InitBenchAreaHint();
            }
            player->MyTransform().SetPosition({player->XOffset(), 0, 0});
            break;
        }
        case Event::UnitSpawn: {
            const auto* unit = dynamic_cast<const QelBrainData_Unit*>(BrainIn(obj1));
            auto* agent = AgentIn<QelAILibVornAgent_Unit>(obj1);
            if (unit == nullptr || agent == nullptr) return;
            const TableUnit::TableUnitData* row = unit->TableConfig();
            // An enemy presentation needs both a side other than the player's and a table row with
            // an id up to 9999. Any other unit falls through to the bench check, whatever its
            // side.
            const bool summoned = unit->m_ConstData->m_SpawnStruct.m_Side != eSide::Player && row != nullptr &&
                                  row->Ref().m_Id <= 9999;
            if (summoned) {
                agent->OnEnemySummon(unit);
            } else if (p1 >= 0 && p1 < 6) {
                // p1 is the bench slot the unit came from: 2 makes it hop from (2.5, 0, -0.8) on
                // its board. A value outside 0 to 5 means no hop at all.
                agent->JumpFromBench(BenchSlotPosition(static_cast<int>(p1)));
            }
            // Independent of the branch above: a summoned unit and one from the bench can both get
            // this effect.
            if (p3 >= 1) {
                agent->PlayEffect("fx_BornOnBoard", "root", {}, plat::Quat::Identity(), false, 2, false, true,
                                  eQelAIState::None, 5, 0, {}, nullptr, nullptr);
            }
            break;
        }
        case Event::CombineOnBoard: {
            auto* player = AgentIn<QelAILibVornAgent_Player>(obj1);
            const auto* records = std::any_cast<std::vector<std::array<int32_t, 3>>>(&obj2);
            if (player == nullptr || records == nullptr) return;
            // The slot lookup may be called after this event is over, so it holds a Ref and
            // answers with a default vector once the board is gone. For slot 2 it gives the world
            // position of the board-local point (2.5, 0.5, -0.8).
            plat::Ref<QelAILibVornAgent_Player> board(player);
            player->PlayCombineFly(BrainIn(obj1), *records, [board](int slot) {
                return board ? board->MyTransform().TransformPoint(BenchSlotPosition(slot) + plat::Vec3{0, 0.5f, 0})
                             : plat::Vec3{};
            });
            break;
        }
        case Event::PlayFX: {
            const auto* targets = std::any_cast<std::vector<QelBrainInfo>*>(&obj2);
            const auto* unit = dynamic_cast<const QelBrainData_Unit*>(BrainIn(obj1));
            // Only this one skill is shown here. obj2 carries a pointer to the target list, so
            // both the any_cast result and the pointer inside it need a check.
            if (p1 != static_cast<int64_t>(eSkillId::ItemElectricityBolt) || targets == nullptr || *targets == nullptr ||
                unit == nullptr || unit->PlayerBrain() == nullptr) {
                return;
            }
            const QelBrainData_Player* owner = unit->PlayerBrain();
            // The bolt is played by the agent of the player who owns the unit, not by the unit's
            // own agent, so the owner's brain is followed to its agent.
            auto* player = dynamic_cast<QelAILibVornAgent_Player*>(
                QelAILibVornAgent::FromAgentObject(owner->m_ConstData->m_AgentObject));
            if (player != nullptr) player->PlayElecBoltFx(**targets, unit->Context());
            break;
        }
        case Event::SendInput: {
            // The person's drag: no room in between, the input goes to the simulation at once.
            const auto* input = std::any_cast<std::shared_ptr<QelInput>>(&obj1);
            QelContext* context = QelVornLibInterface::Instance().ContextObj();
            // Without a running context the input is dropped, not kept for later.
            if (input != nullptr && *input && context != nullptr) QelAILibInterface::Input(*context, *input);
            break;
        }
        case Event::GameEnd:
            // Only raises the flag that Ended() reports. Update goes on driving the bridge, so
            // whoever owns the watch decides when to stop.
            m_Ended = true;
            break;
        default:
            break;
    }
}

// Only the x of the hit point counts, so a point far in front of or behind the bench still gets a
// column. Beyond the sides the index is clamped: a local x of -0.7 gives 0 and 8.2 gives 5.
int QelBattleWatch::BenchIndexAt(plat::Engine& engine, plat::Vec2 screen) {
    const plat::Camera* camera = plat::Camera::Main(engine);
    const QelAILibVornAgent_Player* me = QelAILibVornAgent_Player::Me();
    if (camera == nullptr || me == nullptr) return -1;
    const plat::Ray ray = camera->ScreenPointToRay(screen);
    // A ray almost level with the ground would make the division below blow up.
    if (std::fabs(ray.direction.y) < 1e-6f) return -1;
    // The board's plane is y = 0. From a camera at height 10.5 with a direction y of -0.7, t is
    // 15; a negative t means the plane lies behind the camera.
    const float t = -ray.origin.y / ray.direction.y;
    if (t < 0) return -1;
    // Player agents stand at their board's x offset, so this turns a hit at world x 103.4 on the
    // first board into 3.4, which is slot 3.
    const plat::Vec3 local = me->MyTransform().InverseTransformPoint(ray.origin + ray.direction * t);
    return std::clamp(static_cast<int>(std::floor(local.x)), 0, 5);
}

// Can be called again: the earlier cameras and overlay are removed before new ones are made, so
// panes do not pile up.
void QelBattleWatch::FrameBoards() {
    plat::Engine& engine = GetEngine();
    for (const plat::Ref<plat::GameObject>& camera : m_Cameras) {
        if (camera) engine.Destroy(camera.Get());
    }
    m_Cameras.clear();
    if (plat::GameObject* scene = engine.Find("BattleCamera")) scene->SetActive(false);
    // At least one seat, because rows is divided by columns and columns would be 0 without any.
    const int seats = std::max(1, Seats());
    const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(seats))));
    // Division rounded up. Eight seats give 3 columns and (8 + 2) / 3 = 3 rows, with the last cell
    // left empty.
    const int rows = (seats + columns - 1) / columns;
    for (int seat = 1; seat <= seats; ++seat) {
        plat::GameObject* ground = QelBattleGround(engine, seat);
        if (ground == nullptr) continue;
        plat::GameObject& object = engine.CreateObject("WatchCamera" + std::to_string(seat));
        // Seat 1 is the local player's, so its camera takes the tag that the scene's own camera
        // carries.
        if (seat == 1) object.SetTag("MainCamera");
        auto& camera = object.AddComponent<plat::Camera>();
        camera.SetFieldOfView(45);
        camera.SetBackgroundColor({0.1f, 0.12f, 0.17f, 1});
        const int column = (seat - 1) % columns, row = (seat - 1) / columns;
        const float w = 1.0f / static_cast<float>(columns), h = 1.0f / static_cast<float>(rows);
        // Rows count from the top while the viewport's y starts at the bottom, hence the 1 - ...
        // term. Seat 5 of 8 is column 1, row 1, and gets x = 1/3 and y = 1/3.
        camera.SetViewportRect({static_cast<float>(column) * w, 1 - static_cast<float>(row + 1) * h, w, h});
        const plat::Transform& t = ground->GetTransform();
        object.GetTransform().SetPosition(t.Find("CamAnchorPortrait")->Position());
        object.GetTransform().LookAt(t.Find("CamLookAtPt")->Position());
        m_Cameras.emplace_back(&object);
    }
    if (m_Overlay != 0) engine.Service<plat::RenderWorld>().RemoveOverlay(m_Overlay);
    plat::Ref<QelBattleWatch> self(this);
    // One overlay draws the labels of all panes. It reads the match state each time it runs, so
    // life and round stay current without anything being pushed to it.
    m_Overlay = engine.Service<plat::RenderWorld>().AddOverlay(10, [self](plat::DrawList& list, const plat::Camera*) {
        if (!self || !self->m_PanesVisible) return;
        const QelContext* context = QelVornLibInterface::Instance().ContextObj();
        const QelBrainData_Level* level = context != nullptr ? QelBrainData_Level::GetLevelBrain(context) : nullptr;
        // Entry i belongs to seat i + 1. This holds because FrameBoards fills m_Cameras in seat
        // order and grounds are missing only above the last one, not in between.
        for (std::size_t i = 0; i < self->m_Cameras.size(); ++i) {
            const plat::GameObject* object = self->m_Cameras[i].Get();
            const plat::Camera* camera = object != nullptr ? object->GetComponent<plat::Camera>() : nullptr;
            if (camera == nullptr) continue;
            const plat::Rect pane = camera->PixelRect();
            const auto id = static_cast<int64_t>(i + 1);
            std::string label = "Player " + std::to_string(id) + "  " + self->m_Uids[i];
            // Before the game has a context, or when the player's brain is not found, the label is
            // left with just the seat and the user id.
            const auto* player = context != nullptr ? dynamic_cast<const QelBrainData_Player*>(
                                                          QelAILibInterface::GetBrainData(*context, id, eQelAIType::Player))
                                                    : nullptr;
            if (player != nullptr) label += "   life " + std::to_string(static_cast<int>(player->m_DynamicStruct.m_Life.floatValue()));
            if (level != nullptr) label += "   round " + std::to_string(level->m_DynamicStruct.m_Round);
            // For a pane from y 0 with height 360 the strip runs from 336 to 360 and the text sits
            // at 356.
            list.Quad({pane.x, pane.y + pane.h - 24, pane.w, 24}, {0, 0, 0, 0.55f});
            list.Text(label, {pane.x + 8, pane.y + pane.h - 4}, 15, {1, 1, 1, 1});
        }
    });
}

void QelBattleWatch::SetPanesVisible(bool visible) {
    // The cameras are switched off below, but the overlay is not tied to them and checks this flag
    // itself.
    m_PanesVisible = visible;
    for (const plat::Ref<plat::GameObject>& camera : m_Cameras) {
        if (camera) camera->SetActive(visible);
    }
}

// ---- Unit markers ----

void QelWatchUnitMarker::OnStart() {
    auto* agent = GetGameObject().GetComponent<QelAILibVornAgent_Unit>();
    // On an object without a unit agent nothing is made; m_Disc stays empty, and LateUpdate
    // returns early because of it.
    if (agent == nullptr) return;
    const eSide side = agent->BrainConstData().m_SpawnStruct.m_Side;
    const plat::Color color = QelBattleWatch::SideColor(side);

    plat::GameObject& disc = Child(GetGameObject(), "WatchSide", {0, 0.015f, 0});
    // An inner radius of 0 makes the ring a full disc. It lies at y 0.015, just above the bench
    // slots at 0.005, and its queue of 1950 comes after the ground's 1900.
    disc.AddComponent<plat::MeshFilter>(plat::Primitives::Ring(0.0f, 0.4f, 20));
    auto& renderer = disc.AddComponent<plat::MeshRenderer>();
    auto material = plat::MakeMaterial(GetEngine(), "WatchSide", "Unlit/Color", color);
    material->SetRenderQueue(1950);
    renderer.SetSharedMaterial(material);
    renderer.SetShadowCasting(plat::ShadowCastingMode::Off);
    m_Disc = &disc;

    // Read once per unit, when its marker starts. Changing the switch later leaves the bars of
    // existing units as they are, and the disc is made in either case.
    if (!s_HealthBar) return;
    float height = 2;
    const auto* row = std::any_cast<const TableUnit::TableUnitData*>(&agent->BrainConstData().m_InputStruct.m_ConfigData);
    // Without a table row the height stays 2, which puts the bar at 2.55. A row height of 0.2 is
    // raised to 0.5, so the bar sits at 1.05 and not inside the model.
    if (row != nullptr && *row != nullptr) height = std::max(0.5f, (*row)->Ref().m_Height);
    plat::GameObject& bar = Child(GetGameObject(), "WatchHpBar", {0, height + 0.55f, 0});
    Bar(Child(bar, "Back"), {0.08f, 0.08f, 0.1f, 0.85f});
    // The offset of 0.01 keeps the fill from sharing a plane with the back, where the two would
    // flicker.
    plat::GameObject& fill = Child(bar, "Fill", {0, 0, -0.01f});
    Bar(fill, color);
    m_Health = &fill.AddComponent<QelHealthBar>();
    m_Bar = &bar;
}

// Reads the unit's state from the simulation's current frame each time and keeps no copy, so the
// marker cannot lag behind the unit.
void QelWatchUnitMarker::LateUpdate() {
    auto* agent = GetGameObject().GetComponent<QelAILibVornAgent_Unit>();
    plat::GameObject* disc = m_Disc.Get();
    plat::GameObject* bar = m_Bar.Get();
    if (agent == nullptr || disc == nullptr) return;
    const auto* unit = dynamic_cast<const QelBrainData_Unit*>(agent->BrainConstData().CurrentFrameBrainData());
    const QelAILibVornAgentModelRoot* root = agent->ModelRoot();
    // All of these must hold: there is a brain for this frame, it has hit points left, and the
    // model exists and is active in the scene.
    const bool shown = unit != nullptr && unit->Hp() > QelFloat() && root != nullptr &&
                       root->GetGameObject().ActiveInHierarchy();
    // Only the child objects are switched, never the unit itself. This component therefore keeps
    // running and can bring them back when the model reappears.
    disc->SetActive(shown);
    if (bar != nullptr) bar->SetActive(shown);
    if (!shown || bar == nullptr) return;
    const QelFloat max = unit->GetMaxHp();
    // 300 of 1200 hit points give 0.25. A maximum of 0 shows a full bar instead of dividing by it,
    // and hit points above the maximum are held at 1.
    const float fraction = max > QelFloat() ? std::clamp((unit->Hp() / max).floatValue(), 0.0f, 1.0f) : 1.0f;
    if (auto* health = dynamic_cast<QelHealthBar*>(m_Health.Get())) health->ShowHp(fraction);
    if (const plat::Camera* camera = plat::Camera::Main(GetEngine())) {
        // Takes the camera's rotation as a world rotation, so the bar stays parallel to the
        // screen. It is set again every frame because the bar is a child of the unit and would
        // otherwise turn with it.
        bar->GetTransform().SetRotation(camera->GetTransform().Rotation());
    }
}

void QelWatchTrailReset::OnStart() {
    // Passing true takes in trails on inactive children too, so one that is switched on later does
    // not start with old points.
    for (plat::TrailRenderer* trail : GetGameObject().GetComponentsInChildren<plat::TrailRenderer>(true)) trail->Clear();
}
