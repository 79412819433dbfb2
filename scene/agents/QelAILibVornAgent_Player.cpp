// The player agent: the local player, board tests, damage statistics, the bench hint and red
// area, the event table, the combine fly and the chain lightning.
#include "scene/agents/QelAILibVornAgent_Player.h"

#include <algorithm>
#include <cmath>

#include "config/ConfigLibInterface.h"
#include "platform/assets/Resources.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/fx/ParticleSystem.h"
#include "platform/render/Mesh.h"
#include "platform/render/Renderer.h"
#include "platform/scene/Engine.h"
#include "platform/tween/Tween.h"
#include "scene/agents/QelAILibVornAgentModelRoot.h"
#include "scene/agents/QelAILibVornAgent_Level.h"
#include "scene/agents/QelAILibVornAgent_Unit.h"
#include "scene/assets/QelPrefabLoader.h"
#include "scene/assets/QelStage.h"
#include "scene/audio/AudioManager.h"
#include "scene/bridge/QelExtensions.h"
#include "scene/bridge/QelVornLibInterface.h"
#include "simulation/state/QelAILibInterface.h"
#include "simulation/state/QelBrainData_Player.h"
#include "simulation/state/QelBrainData_Unit.h"

using Event = QelDelegateCenter::Event;

namespace {

// Mirrors one player brain in the scene: it tests world positions against the board, totals
// damage, and turns the brain's events into sounds, effects and client calls. Events come in
// through OnEvent and leave through Raise, which does nothing while no client hook is set. IsMe
// decides which of them are kept for the local player, and also records that player in s_Me. The
// combine and the lightning run as routines over many frames, so they hold Refs and test them
// again after waiting.
void Raise(Event ev, std::any obj1, std::any obj2, int64_t p1, int64_t p2, int64_t p3) {
    if (QelExtensions::HandleEvent) QelExtensions::HandleEvent(ev, std::move(obj1), std::move(obj2), p1, p2, p3);
}

// The unit agent mirroring the unit brain of that id in the current frame, or none.
QelAILibVornAgent_Unit* UnitAgentOf(const QelContext* context, int64_t brainId) {
    if (context == nullptr) return nullptr;
    QelBrainData* brain = QelAILibInterface::GetBrainData(*context, brainId, eQelAIType::Unit);
    if (brain == nullptr || !brain->m_ConstData) return nullptr;
    return dynamic_cast<QelAILibVornAgent_Unit*>(QelAILibVornAgent::FromAgentObject(brain->m_ConstData->m_AgentObject));
}

// Toward zero, as a cast does; far or undefined positions land far outside every board.
int TruncateToCell(float v) {
    // NaN and infinity go first, since converting them to int is undefined and a clamp would not
    // stop NaN. The clamp then keeps huge values within int range. So 5.9 gives 5 and -1.2 gives
    // -1.
    if (!std::isfinite(v)) return -1000000;
    return static_cast<int>(std::clamp(v, -1.0e6f, 1.0e6f));
}

bool IsOneOf(Event ev, std::initializer_list<Event> events) {
    return std::find(events.begin(), events.end(), ev) != events.end();
}

}  // namespace

bool QelAILibVornAgent_Player::IsMe() {
    const QelContext* context = ContextObj();
    bool me = false;
    // Without a context the mode cannot be read, so the brain id rule of the else branch decides.
    if (context != nullptr && QelAILibInterface::GetGameMode(*context) == eGameMode::Pvp) {
        const plat::RoomService* room = QelVornLibInterface::Instance().Host().m_RoomService;
        // With no room service nobody counts as local in this mode.
        me = room != nullptr && BrainConstData().m_SpawnStruct.m_Name == room->LocalUserId();
    } else {
        me = BrainId() == 1;
    }
    // A true answer rewrites the shared s_Me, while a false one leaves it alone. Me() therefore
    // stays empty until some agent has been asked and answered true.
    if (me) s_Me = this;
    return me;
}

bool QelAILibVornAgent_Player::IsAlive() const {
    // The cast turns a missing brain into null too, so a player absent from the current frame
    // counts as not alive.
    const auto* player = dynamic_cast<const QelBrainData_Player*>(BrainConstData().CurrentFrameBrainData());
    return player != nullptr && player->m_DynamicStruct.m_Life > QelFloat();
}

// ---- Position tests ----

bool QelAILibVornAgent_Player::IsValidPos(plat::Vec3 worldPos) const {
    const plat::Vec3 local = MyTransform().InverseTransformPoint(worldPos);
    // The same strip that DrawBench outlines. Both ends count, so x = 6 passes here although it
    // belongs to no cell.
    return local.x >= 0 && local.x <= 6 && local.z >= -1.3f && local.z <= -0.3f;
}

bool QelAILibVornAgent_Player::IsPosDeployable(plat::Vec3 worldPos, int& gridX, int& gridZ, int zRange) const {
    const plat::Vec3 local = MyTransform().InverseTransformPoint(worldPos);
    gridX = TruncateToCell(local.x);
    gridZ = TruncateToCell(local.z);
    // The cells are already written at this point, so a caller can read them after a false answer.
    // The test must precede the division below, where a zRange of 0 would divide by zero.
    if (zRange < 1) return false;
    // Local (2.7, 4.2) is cell (2, 4): with zRange 2 the limit is 8 / 2 = 4 and it fails, with
    // zRange 1 the limit is 8 and it passes. Because of the truncation z = -0.5 lands in row 0, so
    // such a point passes both this test and IsValidPos.
    return gridX >= 0 && gridZ >= 0 && gridX < 6 && gridZ < 8 / zRange;
}

bool QelAILibVornAgent_Player::IsPosInsideDeployArea(plat::Vec3 worldPos) const {
    const plat::Vec3 local = MyTransform().InverseTransformPoint(worldPos);
    return local.x >= 0 && local.x <= 6 && local.z >= 0 && local.z <= 8;
}

// ---- Damage statistics ----

void QelAILibVornAgent_Player::AddUnitDamage(const QelBrainConstData& attacker, QelFloat damage) {
    if (attacker.m_SpawnStruct.m_Side != eSide::Player) return;
    // Credit moves up one step only; a parent's own parent is not followed.
    const QelBrainConstData& credited = attacker.m_SpawnStruct.m_Parent ? *attacker.m_SpawnStruct.m_Parent : attacker;
    // Entries are matched by brain id, so two units of the same table id stay apart. If brain 14
    // deals 30 and something with brain 14 as parent deals 20, there is one entry of 50.
    for (UnitDamage& entry : m_UnitsDamage) {
        if (entry.BrainId == credited.m_SpawnStruct.m_BrainId) {
            entry.Damage = entry.Damage + damage;
            return;
        }
    }
    CreateUnitDamage(credited, damage);
}

// Appends without looking for an existing entry, so AddUnitDamage searches first. Id and level are
// copied at the first hit, and later hits only raise the damage.
void QelAILibVornAgent_Player::CreateUnitDamage(const QelBrainConstData& constData, QelFloat damage) {
    UnitDamage entry;
    entry.Id = constData.m_SpawnStruct.m_IdInMyClass;
    entry.Star = constData.m_SpawnStruct.m_Level;
    entry.BrainId = constData.m_SpawnStruct.m_BrainId;
    entry.Damage = damage;
    m_UnitsDamage.push_back(entry);
}

// ---- Bench hint and red area ----

void QelAILibVornAgent_Player::InitBenchAreaHint() {
    // Either prefab may fail to load. Its Ref then stays as it was, and the methods that use it
    // test it before acting.
    if (plat::GameObject* hint = QelPrefabLoader::GetPrefab("Prefab/Widget/BenchAreaUI", MyTransform().Position(),
                                                            plat::Quat::Identity(), &MyTransform())) {
        hint->GetTransform().SetLocalPosition({3, 2.3f, -2.65f});
        // The first child carries the collider kept here and also the sprite that
        // SwitchBenchAreaColor tints, so the prefab's child order matters.
        if (plat::Transform* first = hint->GetTransform().Child(0)) {
            m_BenchAreaCollider = first->GetGameObject().GetComponent<plat::BoxCollider>();
        }
        hint->SetActive(false);
        m_BenchAreaUI = hint;
    }
    if (plat::GameObject* red =
            QelPrefabLoader::GetPrefab("fx_RedArea", MyTransform().Position(), plat::Quat::Identity(), &MyTransform())) {
        red->GetTransform().SetLocalPosition({0, 0, 0});
        red->SetActive(false);
        m_RedArea = red;
    }
}

void QelAILibVornAgent_Player::SwitchBenchArea(bool show) {
    plat::GameObject* hint = m_BenchAreaUI.Get();
    if (hint == nullptr || hint->ActiveSelf() == show) return;
    // One switch at most should be waiting, so a routine queued earlier under this name is stopped
    // before the new one starts.
    StopRoutine("_SwitchBenchArea");
    StartRoutine("_SwitchBenchArea", SwitchBenchAreaRoutine(show));
}

plat::Routine QelAILibVornAgent_Player::SwitchBenchAreaRoutine(bool show) {
    co_await plat::EndOfFrame();
    // Fetched again, since the hint may have been destroyed during the wait.
    plat::GameObject* hint = m_BenchAreaUI.Get();
    if (hint == nullptr) co_return;
    hint->SetActive(show);
    // A newly shown hint starts in the plain colour. This has to follow SetActive, because the
    // colour call ignores an inactive hint.
    if (show) SwitchBenchAreaColor(false);
}

void QelAILibVornAgent_Player::SwitchBenchAreaColor(bool highlight) {
    plat::GameObject* hint = m_BenchAreaUI.Get();
    if (hint == nullptr || !hint->ActiveSelf()) return;
    plat::Transform* first = hint->GetTransform().Child(0);
    plat::SpriteRenderer* image = first != nullptr ? first->GetGameObject().GetComponent<plat::SpriteRenderer>() : nullptr;
    if (image == nullptr) return;
    image->SetColor(highlight ? plat::Color{0.4f, 0.8f, 1, 0.8f} : plat::Color{0.8f, 0.9f, 1, 0.8f});
}

void QelAILibVornAgent_Player::ShowRedArea(bool show) {
    // Hiding works on every agent and, through the short circuit, does not call IsMe, so it cannot
    // change s_Me.
    if (plat::GameObject* red = m_RedArea.Get()) red->SetActive(show && IsMe());
}

void QelAILibVornAgent_Player::DrawBench() {
    // Each call makes another object. It is placed at the agent's position but not parented here,
    // so it does not follow the agent if that moves later.
    plat::GameObject& bench = GetEngine().CreateObject("Bench");
    bench.GetTransform().SetPosition(MyTransform().Position());
    auto mesh = std::make_shared<plat::Mesh>("BenchGrids");
    mesh->SetDontSave(true);
    std::vector<std::pair<plat::Vec3, plat::Vec3>> segments;
    // Two long lines and seven cross lines, one at each x from 0 to 6, make 9 segments, which
    // become 36 vertices and 54 indices.
    for (float z : {-0.3f, -1.3f}) segments.push_back({{0, 0, z}, {6, 0, z}});
    for (int i = 0; i <= 6; ++i) {
        const auto x = static_cast<float>(i);
        segments.push_back({{x, 0, -0.3f}, {x, 0, -1.3f}});
    }
    constexpr float w = 0.05f;
    std::vector<plat::Vec3> vertices;
    std::vector<plat::Vec2> uvs;
    std::vector<int> triangles;
    for (const auto& [s, e] : segments) {
        // Index of this segment's first corner, read before the corners are added: 0 for the first
        // segment, 4 for the second.
        const int n = static_cast<int>(vertices.size());
        const plat::Vec3 d = (e - s).Normalized();
        const plat::Vec3 p = plat::Vec3::Cross(plat::Vec3::Up(), d).Normalized();
        // Each line becomes a flat quad, w to either side and w longer at both ends so that
        // crossing lines close at the corners. The line at z = -0.3 covers x -0.05 to 6.05 and z
        // -0.35 to -0.25.
        vertices.insert(vertices.end(), {s + p * w - d * w, s - p * w - d * w, e - p * w + d * w, e + p * w + d * w});
        uvs.insert(uvs.end(), {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
        triangles.insert(triangles.end(), {n, n + 1, n + 2, n + 2, n + 3, n});
    }
    mesh->SetVertices(std::move(vertices));
    mesh->SetUvs(std::move(uvs));
    mesh->SetTriangles(std::move(triangles));
    // Normals are computed from the triangles, so vertices and indices must be set first.
    mesh->RecalculateNormals();
    bench.AddComponent<plat::MeshFilter>(mesh);
    auto& renderer = bench.AddComponent<plat::MeshRenderer>();
    renderer.SetShadowCasting(plat::ShadowCastingMode::Off);
    renderer.SetReceiveShadows(false);
    renderer.SetSharedMaterial(GetEngine().Service<plat::Resources>().Load<plat::Material>("Material/Bench"));
}

// ---- Lifetime and events ----

void QelAILibVornAgent_Player::OnStart(QelBrainData*) {
    // Asking IsMe before raising the event means Me() already answers when the client hears that
    // the local player's agent has started.
    if (IsMe()) {
        if (QelAILibVornAgent_Level* level = QelAILibVornAgent_Level::Instance()) level->SetCurWatchingPlayerBrainId(BrainId());
    }
    Raise(Event::PlayerAgentStart, ToAgentObject(*this), std::any(), 0, 0, 0);
}

void QelAILibVornAgent_Player::OnUpdate(QelBrainData* brain) {
    // The engine's frame count is shared, so all player agents raise their update in the same
    // frame.
    if (GetEngine().Time().FrameCount() % 10 != 0) return;
    Raise(Event::PlayerBrainUpdate, brain, std::any(), 0, 0, 0);
}

void QelAILibVornAgent_Player::OnEvent(QelBrainData* brain, Event ev, const std::any& obj, int64_t p1, int64_t p2,
                                       int64_t p3) {
    const auto forward = [&] { Raise(ev, brain, obj, p1, p2, p3); };
    if (IsOneOf(ev, {Event::CardDealt, Event::PickupCard, Event::DropItems, Event::EquipHomeItem, Event::EquipBoardItem,
                     Event::UpdateItemBagUI, Event::PlayerGoldChange, Event::CombineOnBench, Event::CombineOnBoard,
                     Event::SwtichBenchPosition, Event::OnRemoveBoardUnit, Event::ShowActiveSynergy,
                     Event::OnShopRefrshWhenIdle})) {
        // For another player's agent these kinds end here and the client hears nothing of them.
        if (IsMe()) forward();
        return;
    }
    // These kinds go on for every player, local or not.
    if (IsOneOf(ev, {Event::BattleEnd, Event::CardRetrieve, Event::PlayerLoseHp, Event::PlayerExpChange,
                     Event::OnUnitSell, Event::EternalActivated, Event::DisablePlayerFighting})) {
        forward();
        return;
    }
    if (ev == Event::BattleStart) {
        // Totals are cleared at the start of a battle and not at its end, so the last battle's
        // figures stay readable until the next one. The event itself is not passed on.
        m_UnitsDamage.clear();
        return;
    }
    if (ev == Event::DeployUnit) {
        // The pointer form of any_cast gives null on a type mismatch instead of throwing. The
        // stored type must be exactly QelBrainData*; a pointer to the derived unit type would not
        // match.
        const auto* object = std::any_cast<QelBrainData*>(&obj);
        const auto* unit = object != nullptr ? dynamic_cast<const QelBrainData_Unit*>(*object) : nullptr;
        // Only the spawn sound and landing effect are limited to the local player; the event is
        // forwarded below in every case.
        if (unit != nullptr && IsMe()) {
            const TableUnit::TableUnitData* row = unit->TableConfig();
            if (row != nullptr && !row->Ref().m_SpawnSfx.empty()) {
                PlaySound(eQelSfxType::Unit, row->Ref().m_SpawnSfx, unit->m_DynamicStruct.m_PlayerBrain.m_BrainId, 1);
            }
            const plat::Vec3 at = QelExtensions::ToVector3(unit->m_ConstData->m_SpawnStruct.m_Position);
            PlayEffect("fx_Landing", "root", at, plat::Quat::Identity(), false, 2, false, true, eQelAIState::None, 16, 0,
                       {}, nullptr, nullptr);
        }
        forward();
    }
}

// ---- The combine ----

void QelAILibVornAgent_Player::PlayCombineFly(const QelBrainData*, const std::vector<CombineEntry>& records,
                                              SlotPosition slotPosition) {
    if (records.empty()) return;
    const CombineEntry& last = records.back();
    // The last entry must name the new unit and a real cell; bench slot numbers are all below 10
    // and are refused here.
    if (last[0] < 10 || last[1] < 0 || last[2] < 0) return;
    const QelAILibVornAgent_Unit* unit = UnitAgentOf(ContextObj(), last[0]);
    if (unit == nullptr) return;
    const int level = unit->BrainConstData().m_SpawnStruct.m_Level;
    // A level 1 unit has no previous level whose model could stand in.
    if (level < 2) return;
    // The routine takes the list and the callable by value, because it keeps running after this
    // call returns and the caller's list may be gone by then.
    StartRoutine("_CombineFly", CombineFlyRoutine(last[0], level, records, std::move(slotPosition)));
}

plat::Routine QelAILibVornAgent_Player::CombineFlyRoutine(int64_t unitBrainId, int newLevel,
                                                          std::vector<CombineEntry> records, SlotPosition slotPosition) {
    // Waiting for the new unit's model.
    plat::Ref<QelAILibVornAgent_Unit> unit;
    // Up to ten lookups with nine frame waits between them. The agent is looked up afresh each
    // time, since it may not exist yet on the first try.
    for (int frames = 1;; ++frames) {
        unit = UnitAgentOf(ContextObj(), unitBrainId);
        if ((unit && unit->ModelRoot() != nullptr) || frames >= 10) break;
        co_await plat::NextFrame();
    }
    // Giving up here is harmless to the display, as nothing has been hidden yet.
    if (!unit || unit->ModelRoot() == nullptr) co_return;

    // The previous level stands where the new unit will appear.
    const plat::Vec3 target = unit->MyTransform().Position();
    // The real model stays hidden from here until the end of the routine. An early exit added in
    // between would leave the unit invisible.
    unit->ModelRoot()->GetGameObject().SetActive(false);
    unit->SwitchLvFx(false);
    const int previous = newLevel - 1;
    const int unitId = unit->BrainConstData().m_SpawnStruct.m_IdInMyClass;
    std::string previousName;
    if (const TableUnit::TableUnitData* row = ConfigLibInterface::Instance().GetTableUnit().GetUnitData(unitId, previous)) {
        // The client's handler has the first say on the name, and the model table is asked when it
        // is unset or answers with an empty name. For a new level of 3 both are asked for level 2.
        if (QelAILibVornAgent_Unit::ModelNameHandler) previousName = QelAILibVornAgent_Unit::ModelNameHandler(*row, previous);
        if (previousName.empty()) {
            previousName = ConfigLibInterface::Instance().GetTableModelUnitData().GetModelName(row->Ref().m_Card, previous, 0);
        }
    }
    plat::Ref<plat::GameObject> previousModel;
    if (!previousName.empty()) {
        QelStage* stage = QelStage::Instance();
        plat::GameObject* model = stage != nullptr ? stage->GetModelFromCache(previousName, eQelModelType::Unit) : nullptr;
        if (model == nullptr) model = QelPrefabLoader::GetUnitModel(previousName);
        if (model != nullptr) {
            model->GetTransform().SetParent(&MyTransform(), false);
            model->GetTransform().SetPosition(target);
            model->GetTransform().SetRotation(unit->MyTransform().Rotation());
            previousModel = model;
        }
    }
    Raise(Event::ShowUILevelStar, std::any(), std::any(), unitBrainId, previous, 0);

    // One flight per consumed bench slot or board unit (not the new unit's own cell).
    std::vector<int> flights;
    const CombineEntry& last = records.back();
    for (std::size_t i = 0; i + 1 < records.size(); ++i) {
        // With a last entry of {25, 2, 1}, an entry starting with 3 flies from bench slot 3, {12,
        // 4, 1} flies from local (4, 0.5, 1), and {13, 2, 1} is skipped because it shares the new
        // unit's cell.
        const CombineEntry& entry = records[i];
        plat::Vec3 start;
        if (entry[0] >= 0 && entry[0] <= 5) {
            // Without the callable a slot's place is unknown, so bench flights are left out and
            // board flights still run.
            if (!slotPosition) continue;
            start = slotPosition(entry[0]);
        } else if (entry[0] >= 11 && entry[1] >= 0 && entry[2] >= 0 && (entry[1] != last[1] || entry[2] != last[2])) {
            start = MyTransform().TransformPoint({static_cast<float>(entry[1]), 0.5f, static_cast<float>(entry[2])});
        } else {
            continue;
        }
        const int uid = PlayEffect("fx_CombineFly", "root", MyTransform().InverseTransformPoint(start),
                                   plat::Quat::Identity(), false, 2, false, true, eQelAIState::None, 16, 0, {}, nullptr,
                                   nullptr);
        // An id of zero or less means no effect was started, so there is nothing to move or to
        // stop later.
        if (uid <= 0) continue;
        flights.push_back(uid);
        if (plat::Transform* fly = GetEffectTransformByUId(uid)) {
            fly->SetPosition(start);
            const plat::Vec3 end = target + plat::Vec3{0, 0.5f, 0};
            // The middle point is raised to make an arc. Its height of 2 to 3.5 is a world height,
            // not an offset from the ends. From (0, 0.5, -1) to an end at (4, 0.5, 3) it lies at x
            // 2, z 1.
            const plat::Vec3 mid{(start.x + end.x) / 2, plat::Cosmetic().Range(2.0f, 3.5f), (start.z + end.z) / 2};
            // A flight takes 0.7 to 0.8 seconds, so the effects arrive slightly apart but none is
            // planned to outlast the wait below.
            plat::PathTo(*fly, {mid, end}, kCombineFlyTime - plat::Cosmetic().Range(0.0f, 0.1f));
        }
    }

    co_await plat::WaitSeconds(kCombineFlyTime);

    if (plat::GameObject* model = previousModel.Get()) {
        if (QelStage* stage = QelStage::Instance()) {
            // The model goes back under the name it was fetched with, so that a later lookup can
            // find it. Without a stage there is no cache and it is destroyed.
            stage->AddModelToCache(previousModel, previousName, eQelModelType::Unit);
        } else {
            GetEngine().Destroy(model);
        }
    }
    for (int uid : flights) StopEffect(uid);
    // Uses the position saved before the wait, so the level-up effect plays even if the unit has
    // gone meanwhile.
    PlayEffect("fx_UnitLevelUp_" + std::to_string(newLevel), "root", MyTransform().InverseTransformPoint(target),
               plat::Quat::Identity(), false, 2, false, true, eQelAIState::None, 16, 0, {}, nullptr, nullptr);
    if (AudioManager* audio = AudioManager::Instance()) {
        audio->PlaySfx(eQelSfxType::Unit, "LeveUp_" + std::to_string(newLevel), 1, 1);
    }
    // The unit may have been destroyed during the wait, and its model root is asked for again for
    // the same reason.
    if (unit) {
        if (QelAILibVornAgentModelRoot* root = unit->ModelRoot()) root->GetGameObject().SetActive(true);
        unit->SwitchLvFx(true);
    }
    Raise(Event::ShowUILevelStar, std::any(), std::any(), unitBrainId, newLevel, 0);
}

// ---- Chain lightning ----

void QelAILibVornAgent_Player::PlayElecBoltFx(const std::vector<QelBrainInfo>& targets, const QelContext* context) {
    if (!GetGameObject().ActiveInHierarchy() || context == nullptr) return;
    std::vector<plat::Ref<plat::Transform>> hops;
    for (const QelBrainInfo& info : targets) {
        const QelBrainData* brain = info.Get(context);
        // A target without a brain in this frame, or without a unit agent, drops out and the bolt
        // goes straight on to the next one.
        if (brain == nullptr || !brain->m_ConstData) continue;
        auto* agent = dynamic_cast<QelAILibVornAgent_Unit*>(FromAgentObject(brain->m_ConstData->m_AgentObject));
        if (agent != nullptr) hops.emplace_back(&agent->MyTransform());
    }
    if (hops.empty()) return;
    const int uid = PlayEffect("fx_ItemElecBolt", "root", {}, plat::Quat::Identity(), false, 5, false, true,
                               eQelAIState::None, 16, 0, {}, nullptr, nullptr);
    if (uid <= 0) return;
    // The hops are Refs to transforms, so a unit that disappears during the chain reads as null
    // instead of dangling.
    StartRoutine("_ElecBolt", ElecBoltRoutine(uid, std::move(hops)));
}

plat::Routine QelAILibVornAgent_Player::ElecBoltRoutine(int uid, std::vector<plat::Ref<plat::Transform>> targets) {
    // With three targets the bolt flashes at the first, flies 0.2 seconds to the second, flashes,
    // flies on and flashes at the third, which takes 0.4 seconds in all.
    for (std::size_t i = 0; i < targets.size(); ++i) {
        plat::Transform* bolt = GetEffectTransformByUId(uid);
        plat::Transform* at = targets[i].Get();
        // The effect is looked up on each hop, and the chain ends once it no longer exists.
        if (bolt == nullptr) co_return;
        if (at != nullptr) {
            // Snapping to the current position makes up for a target that moved while the bolt was
            // flying to it.
            bolt->SetPosition(at->Position());
            if (plat::Transform* first = bolt->Child(0)) {
                if (auto* particles = first->GetGameObject().GetComponent<plat::ParticleSystem>()) particles->Play(true);
            }
        }
        if (i + 1 >= targets.size()) break;
        if (plat::Transform* next = targets[i + 1].Get()) {
            bolt->LookAt(next->Position());
            plat::MoveTo(*bolt, next->Position(), kBoltHopTime);
        }
        // The wait is kept even when the next target is gone, so the rhythm of the chain does not
        // change.
        co_await plat::WaitSeconds(kBoltHopTime);
    }
}
