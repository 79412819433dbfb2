// The agent base: brain link, per-frame update, model, named parts, anchors, animation, sound,
// effects, smoothing, destruction and the fired-step records.
#include "scene/agents/QelAILibVornAgent.h"

#include <algorithm>
#include <cctype>

#include "platform/core/Log.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "scene/agents/AgentEffect.h"
#include "scene/agents/PositionBlendInfo.h"
#include "scene/agents/QelAILibVornAgentFactory.h"
#include "scene/agents/QelAILibVornAgentModelRoot.h"
#include "scene/agents/QelAILibVornAgent_Level.h"
#include "scene/assets/QelPrefabLoader.h"
#include "scene/assets/QelStage.h"
#include "scene/audio/AudioManager.h"
#include "scene/bridge/QelExtensions.h"
#include "scene/bridge/QelPlatform.h"
#include "scene/bridge/QelVornLibInterface.h"
#include "simulation/state/QelAILibInterface.h"

namespace {

// The lookup goes by array index, id and type. DoUpdate compares the id of the result once more
// before using it, while OnStart passes the result on as it comes, null included.
QelBrainData* FindBrain(const QelAILibVornAgent& agent) {
    QelContext* context = QelAILibVornAgent::ContextObj();
    if (context == nullptr) return nullptr;
    return QelAILibInterface::GetBrainData(*context, agent.AIArrayIndex(), agent.BrainId(), agent.AIType());
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    // The size test must come first, because this form of std::equal reads as many characters from
    // b as a has. The casts are there because std::tolower accepts only EOF and values an unsigned
    // char can hold.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// A fresh record with a new uid, age 0, not paused, without a delay.
void NewEffectRecord(AgentEffectBase& effect, const std::string& effectName, const std::string& dummyName,
                     bool worldspace, float duration, bool stopWhenSwitchState, eQelAIState stateName) {
    effect.m_UId = QelAILibVornAgent::NextEffectUId();
    effect.m_EffectName = effectName;
    effect.m_DummyName = dummyName;
    effect.m_WorldSpace = worldspace;
    effect.m_DurationMax = duration;
    effect.m_Duration = 0;
    effect.m_State = stateName;
    effect.m_StopWhenSwitchState = stopWhenSwitchState;
    effect.m_Paused = false;
    // PlayEffect_ writes its own delay after this call, so the record has to be reset before its
    // other fields are filled.
    effect.m_Delay = 0;
}

}  // namespace

// The const data exists from construction on, so DestroyAgent can dereference it even if
// SetBrainConstData was not called.
QelAILibVornAgent::QelAILibVornAgent() : m_BrainConstData(std::make_shared<QelBrainConstData>()) {}

// Defined here, where PositionBlendInfo is a complete type, as the unique_ptr needs in order to
// delete it.
QelAILibVornAgent::~QelAILibVornAgent() = default;

// Makes a new shared object instead of writing into the old one, so whoever still holds the
// earlier pointer keeps the earlier values.
void QelAILibVornAgent::SetBrainConstData(const QelBrainConstData& constData) {
    m_BrainConstData = std::make_shared<QelBrainConstData>(constData);
}

QelContext* QelAILibVornAgent::ContextObj() { return QelVornLibInterface::Instance().ContextObj(); }

QelAILibVornAgentModelRoot* QelAILibVornAgent::ModelRoot() const { return m_ModelRoot.Get(); }

void QelAILibVornAgent::OnStart() {
    OnStart(FindBrain(*this));
    // Cleared after the start hook, so positions blended during the hook do not pull on the first
    // position that follows.
    ClearTransformPositionBlendInfo();
}

// While the platform is paused nothing here runs, so effects do not age either. Otherwise effects
// are updated before OnUpdate, and only when the agent's brain is found.
void QelAILibVornAgent::DoUpdate() {
    const QelPlatform* platform = QelVornLibInterface::Instance().Platform();
    if (platform != nullptr && platform->Pause()) return;
    QelBrainData* brain = FindBrain(*this);
    if (brain != nullptr && brain->BrainId() == BrainId()) {
        UpdateEffects(*brain);
    } else {
        // A brain with another id counts as none: OnUpdate then gets null, unless the agent is
        // destroyed just below.
        brain = nullptr;
        if (DestroyModelWhenNoBrainData()) {
            DestroyAgent();
            // The agent has just been torn down, so OnUpdate must not run on it.
            return;
        }
    }
    if (m_UpdateFromAILib) OnUpdate(brain);
}

void QelAILibVornAgent::DestroyAgent() {
    if (auto* mode = dynamic_cast<QelPlatform_GamePlay*>(QelVornLibInterface::Instance().Platform())) {
        mode->AgentFactory().RemoveAgentComponentInTable(*m_BrainConstData);
    }
    // The model and the effect objects are given back before the agent's own object is destroyed,
    // since they may hang below it.
    DoThingsToDestroyModel(true);
    GetEngine().Destroy(&GetGameObject());
}

void QelAILibVornAgent::HandleVisible(bool visible) {
    if (QelAILibVornAgentModelRoot* root = ModelRoot()) root->SetRenderersEnable(visible);
    SetEffectsVisible(visible);
}

// ---- Model ----

void QelAILibVornAgent::UsePrefab(const std::string& modelName, eQelModelType modelType, QelBrainData* brain) {
    if (modelName.empty()) {
        m_ModelName = modelName;
        m_ModelType = modelType;
        DoThingsToDestroyModel(false);
        return;
    }
    // A repeated request costs nothing. The name is stored even when loading fails, so asking
    // again for the same name and type does not load again.
    if (modelName == m_ModelName && modelType == m_ModelType) return;
    // The old name and type must still be in place here, because DoThingsToDestroyModel files the
    // model in the pool under them.
    if (!m_ModelName.empty()) DoThingsToDestroyModel(false);
    m_ModelName = modelName;
    m_ModelType = modelType;
    plat::Transform* model = GetModel(modelName, modelType);
    m_ModelTransform = model;
    if (model == nullptr) return;

    // The pose is read before the model is moved under the agent and zeroed;
    // DoThingsToDestroyModel puts it back before the model goes to the pool.
    m_Rotation_At_First = model->Rotation();
    m_Position_At_First = model->Position();
    model->GetGameObject().SetName(modelName);
    model->SetParent(&MyTransform(), false);
    model->SetLocalPosition({0, 0, 0});
    model->SetLocalRotation(plat::Quat::Identity());

    auto& root = QelExtensions::AddAloneComponent<QelAILibVornAgentModelRoot>(model->GetGameObject());
    m_ModelRoot = &root;
    root.Init(this, brain);
    if (modelType == eQelModelType::Unit) MyTransform().SetLocalScale({1, 1, 1});
    // Comes last because FindTransform needs the new model to be stored and already parented under
    // the agent.
    SetHurtPositionAgain();
}

// This default offers no override: it empties both outputs and returns false.
bool QelAILibVornAgent::GetModelNameAndTypeOverride(QelBrainData*, const std::string&, eQelModelType,
                                                    std::string& name, eQelModelType& type) {
    name.clear();
    type = eQelModelType::None;
    return false;
}

std::string QelAILibVornAgent::GetModelName(eQelModelType, const std::string& itemName, int, int) { return itemName; }

// The stage's pool is asked first, then the loader that fits the type. A type without a loader, or
// a failed load, gives null, and UsePrefab then leaves the agent without a model.
plat::Transform* QelAILibVornAgent::GetModel(const std::string& modelName, eQelModelType modelType) {
    if (QelStage* stage = QelStage::Instance()) {
        if (plat::GameObject* pooled = stage->GetModelFromCache(modelName, modelType)) return &pooled->GetTransform();
    }
    plat::GameObject* made = nullptr;
    switch (modelType) {
        case eQelModelType::Building: made = QelPrefabLoader::GetBuildingModel(modelName); break;
        case eQelModelType::Ammo: made = QelPrefabLoader::GetAmmoModel(modelName); break;
        case eQelModelType::Unit: made = QelPrefabLoader::GetUnitModel(modelName); break;
        case eQelModelType::Skill: made = QelPrefabLoader::GetSkillModel(modelName); break;
        default: break;
    }
    return made != nullptr ? &made->GetTransform() : nullptr;
}

plat::Transform* QelAILibVornAgent::FindTransform(const std::string& path) {
    if (const auto it = m_TransformTable.find(path); it != m_TransformTable.end()) {
        // A reference whose transform is gone reads as null; the entry is then dropped and the
        // path searched afresh.
        if (plat::Transform* cached = it->second.Get()) return cached;
        m_TransformTable.erase(it);
    }
    plat::Transform* found = nullptr;
    plat::Transform* model = m_ModelTransform.Get();
    if (EqualsIgnoringCase(path, "root")) {
        found = &MyTransform();
    } else if (EqualsIgnoringCase(path, "rootmodel")) {
        found = model;
    } else if (model != nullptr) {
        // The first segment stands for the model, whatever it says.
        const std::size_t slash = path.find('/');
        // With a model object named "Tank", the path "Body/Turret/Muzzle" becomes
        // "Tank/Turret/Muzzle", searched from the agent's own transform. A path without a slash,
        // such as "Body", becomes "Tank", the model itself.
        std::string relative = model->GetGameObject().Name();
        if (slash != std::string::npos) relative += path.substr(slash);
        found = MyTransform().Find(relative);
    }
    // Only hits are stored, so a path that fails now, for example before the model is set, is
    // searched again next time.
    if (found != nullptr) m_TransformTable[path] = found;
    return found;
}

// Drops only anchors that lie inside the model. One set through the path "root" is the agent's own
// transform and outlives a model swap.
void QelAILibVornAgent::ForgetAnchorsIn(const plat::Transform& model) {
    if (plat::Transform* hurt = m_HurtPos.Get(); hurt != nullptr && hurt->IsChildOf(model)) m_HurtPos.Reset();
    if (plat::Transform* ammo = m_AmmoPos.Get(); ammo != nullptr && ammo->IsChildOf(model)) m_AmmoPos.Reset();
}

// Effects go first, because those under an anchor may sit inside the model and would otherwise
// leave with it. With destroyAgent every effect ends; on a model swap the world-space ones stay,
// as they do not hang on the model.
void QelAILibVornAgent::DoThingsToDestroyModel(bool destroyAgent) {
    if (destroyAgent) {
        for (const std::shared_ptr<AgentEffectBase>& effect : m_EffectList) effect->ReturnEffectObject(false);
        m_EffectList.clear();
    } else {
        // Runs backwards so that erasing does not skip a record: with four records, erasing index
        // 2 moves the last one down to 2, and that one has been looked at already.
        for (std::size_t i = m_EffectList.size(); i-- > 0;) {
            if (m_EffectList[i]->m_WorldSpace) continue;
            // False skips the remove hook, so particles are not stopped by this record before the
            // object is handed over.
            m_EffectList[i]->ReturnEffectObject(false);
            m_EffectList.erase(m_EffectList.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }

    if (plat::Transform* model = m_ModelTransform.Get()) {
        ForgetAnchorsIn(*model);
        plat::GameObject* object = &model->GetGameObject();
        QelStage* stage = CacheModelWhenDestroyModel() ? QelStage::Instance() : nullptr;
        if (stage != nullptr) {
            // Undoes the pose UsePrefab gave the model, so the next UsePrefab that takes it from
            // the pool reads the same first pose again.
            model->SetPosition(m_Position_At_First);
            model->SetRotation(m_Rotation_At_First);
            if (QelAILibVornAgentModelRoot* root = ModelRoot()) root->GetGameObject().SetActive(true);
            stage->AddModelToCache(object, m_ModelName, m_ModelType);
        } else {
            GetEngine().Destroy(object);
        }
    }
    m_ModelTransform.Reset();
    // A pooled model's transforms stay alive, so their references would not turn null by
    // themselves; without this, FindTransform could return parts of a model the agent no longer
    // has.
    m_TransformTable.clear();
    m_ModelRoot.Reset();
}

// ---- Anchors ----

void QelAILibVornAgent::SetAmmoPosition(const std::string& path) {
    // The path is kept as well as the transform, so SetHurtPositionAgain can find the anchor again
    // in the next model.
    m_AmmoPosPath = path;
    m_AmmoPos = FindTransform(path);
}

void QelAILibVornAgent::SetHurtPosition(const std::string& path) {
    m_HurtPosPath = path;
    // May be null while there is no model; UsePrefab repeats the search when one arrives.
    m_HurtPos = FindTransform(path);
}

void QelAILibVornAgent::SetHurtPositionAgain() {
    // An empty path means none was set, and the anchor is left as it is.
    if (!m_HurtPosPath.empty()) m_HurtPos = FindTransform(m_HurtPosPath);
    // The projectile anchor follows the model the same way, so it never points into a model
    // that went back to the pool.
    if (!m_AmmoPosPath.empty()) m_AmmoPos = FindTransform(m_AmmoPosPath);
}

// ---- Animation ----

void QelAILibVornAgent::PlayAnimation(eQelAnimationType type) {
    QelAILibVornAgentModelRoot* root = ModelRoot();
    if (root == nullptr) {
        plat::Log::Warning("Something Wrong When Trying To Get Animator");
        return;
    }
    if (plat::Animator* animator = root->Animator()) PlayAnimation(*animator, type);
}

void QelAILibVornAgent::PlayAnimation(plat::Animator& animator, eQelAnimationType type) {
    // By name: an id reaches only parameters the controller declares.
    const int value = static_cast<int>(type);
    // The same value again fires no trigger, so calling this every frame does not restart a
    // running animation.
    if (animator.GetInteger("Anim") == value) return;
    animator.SetInteger("Anim", value);
    // The number is set before the trigger, so it is already in place when the trigger is handled.
    animator.SetTrigger("Play");
}

void QelAILibVornAgent::PauseAnimators(bool pause) {
    if (pause == m_AnimatorPaused) return;
    if (QelAILibVornAgentModelRoot* root = ModelRoot()) {
        // Resuming sets the speed to 1, whatever it was before the pause.
        if (plat::Animator* animator = root->Animator()) animator->SetSpeed(pause ? 0.0f : 1.0f);
    }
    m_AnimatorPaused = pause;
}

void QelAILibVornAgent::ResetAnimatorForDebug() {
    QelAILibVornAgentModelRoot* root = ModelRoot();
    plat::Animator* animator = root != nullptr ? root->Animator() : nullptr;
    if (animator == nullptr) return;
    // The largest 32-bit int differs from the value of any ordinary animation type, so the next
    // PlayAnimation passes its equality test and fires the trigger, even for the type played last.
    animator->SetInteger("Anim", 2147483647);
    animator->ResetTrigger("Play");
}

// ---- Sound ----

void QelAILibVornAgent::InitSound() {
    plat::GameObject* object = QelPrefabLoader::LoadAgentSoundObject();
    if (object == nullptr) return;
    m_AudioSource = object->GetComponent<plat::AudioSource>();
    plat::Transform& t = object->GetTransform();
    // The parent is set first because the local values below are relative to it; they put the
    // sound source exactly on the agent.
    t.SetParent(&MyTransform(), false);
    t.SetLocalPosition({0, 0, 0});
    t.SetLocalRotation(plat::Quat::Identity());
    t.SetLocalScale({1, 1, 1});
}

void QelAILibVornAgent::PlaySound(eQelSfxType type, const std::string& soundName, int64_t playerBrainId, float volume) {
    AudioManager* audio = AudioManager::Instance();
    if (audio == nullptr) return;
    const QelAILibVornAgent_Level* level = QelAILibVornAgent_Level::Instance();
    // A positive id limits the sound to the player being watched: with id 7 while player 9 is
    // watched, nothing plays. An id of 0 or less, or no level agent, lets the sound through for
    // everyone.
    if (playerBrainId > 0 && level != nullptr && playerBrainId != level->CurWatchingPlayerBrainId()) return;
    audio->PlaySfx(type, soundName, volume, 1.0f, &GetGameObject());
}

// ---- Fired state steps ----

int64_t QelAILibVornAgent::GetStateStepRecordKey(const QelBrainData& brain) {
    // A brain without a context counts as time 0.
    int64_t frameTime = 0;
    if (const QelContext* context = brain.Context()) frameTime = QelAILibInterface::CurrentFrameTime(*context).i();
    const auto state = static_cast<uint8_t>(brain.m_StaticStruct.m_InfoStruct.m_StateName);
    const uint8_t step = brain.m_StaticStruct.m_StateStruct.m_AIStepIndex;
    // State goes into the top byte and step into the lowest: state 2 with step 3 gives 0x02000003,
    // or 33554435, and at frame time 100 the key is 33554535. States from 128 up set the sign bit
    // and make this part negative.
    const auto shifted = static_cast<int32_t>((static_cast<uint32_t>(state) << 24) | step);
    return frameTime + shifted;
}

// Two sets take turns, so old keys are dropped in blocks without tracking their age. With a limit
// of 4 and distinct keys, the fifth moves the first four to the second set, and the ninth discards
// them.
void QelAILibVornAgent::AddStateStepRecord(const QelBrainData& brain) {
    if (m_StateStepRecord.size() >= kStateStepRecordSize) {
        std::swap(m_StateStepRecord, m_StateStepRecord2);
        // After the swap this is the older set, so clearing it forgets the oldest keys and keeps
        // the block just filled.
        m_StateStepRecord.clear();
    }
    m_StateStepRecord.insert(GetStateStepRecordKey(brain));
}

bool QelAILibVornAgent::StateStepHappened(const QelBrainData& brain) const {
    const int64_t key = GetStateStepRecordKey(brain);
    // Both sets are searched, since a recent key may have moved to the second one at the last
    // swap.
    return m_StateStepRecord.count(key) > 0 || m_StateStepRecord2.count(key) > 0;
}

// ---- Effects ----

int QelAILibVornAgent::PlayEffect(const std::string& effectName, const std::string& dummyName, plat::Vec3 positionOffset,
                                  plat::Quat localRotation, bool worldspace, float duration, bool stopWhenSwitchState,
                                  bool canBePaused, eQelAIState stateName, int maxEffectCount, float delay,
                                  plat::Vec3 dir, EffectCreated onEffectCreated, plat::Transform* effectAnchor) {
    // Counts particle effects with the same name and anchor path, those still waiting out their
    // delay included; an explicit anchor is not compared. With a maximum of 2 and two such effects
    // listed, the call returns 0, which is never a uid. A maximum of 0 or less refuses every call.
    int running = 0;
    for (const std::shared_ptr<AgentEffectBase>& effect : m_EffectList) {
        if (dynamic_cast<const AgentEffect*>(effect.get()) != nullptr && effect->m_EffectName == effectName &&
            effect->m_DummyName == dummyName) {
            ++running;
        }
    }
    if (running >= maxEffectCount) return 0;
    return PlayEffect_(effectName, dummyName, positionOffset, localRotation, worldspace, duration, stopWhenSwitchState,
                       canBePaused, stateName, delay, dir, std::move(onEffectCreated), effectAnchor);
}

int QelAILibVornAgent::PlayEffect_(const std::string& effectName, const std::string& dummyName, plat::Vec3 positionOffset,
                                   plat::Quat localRotation, bool worldspace, float duration, bool stopWhenSwitchState,
                                   bool canBePaused, eQelAIState stateName, float delay, plat::Vec3 dir,
                                   EffectCreated onEffectCreated, plat::Transform* effectAnchor) {
    auto effect = std::make_unique<AgentEffect>();
    NewEffectRecord(*effect, effectName, dummyName, worldspace, duration, stopWhenSwitchState, stateName);
    effect->m_CanBePaused = canBePaused;
    effect->m_Delay = delay;
    effect->m_PositionOffset = positionOffset;
    effect->m_LocalRotation = localRotation;
    effect->m_Dir = dir;
    effect->m_OnEffectObjectCreated = std::move(onEffectCreated);
    effect->m_EffectAnchor = effectAnchor;
    return PlayEffect(std::move(effect));
}

int QelAILibVornAgent::PlayEffect(std::unique_ptr<AgentEffectBase> effect) {
    if (!effect) return 0;
    effect->m_Agent = this;
    // The local share matters because the created-callback may stop this very effect, which takes
    // it off the list while its PlayEffect is still running.
    const std::shared_ptr<AgentEffectBase> record(std::move(effect));  // alive through its callbacks
    // Listed before it is placed, so the created-callback can already find the effect by its uid.
    m_EffectList.push_back(record);
    const int uid = record->m_UId;
    // A delayed effect is left to UpdateEffects. The uid is returned even if placing fails; such a
    // record leaves the list at the next update.
    if (record->m_Delay <= 0) record->PlayEffect();
    return uid;
}

void QelAILibVornAgent::PlayLineAmmoEffect(const std::string& effectName, const std::string& dummyName, float during,
                                           bool stopWhenSwitchState, eQelAIState stateName, QelAILibVornAgent* target,
                                           float widthStart, float widthEnd) {
    auto effect = std::make_unique<AgentLineEffect>();
    NewEffectRecord(*effect, effectName, dummyName, true, during, stopWhenSwitchState, stateName);
    // The target and widths must be set before PlayEffect: the delay is 0, so the object is made
    // and the line first drawn within that call.
    effect->m_TargetVornComponent = target;
    effect->m_WidthStart = widthStart;
    effect->m_WidthEnd = widthEnd;
    PlayEffect(std::move(effect));
}

void QelAILibVornAgent::StopEffect(int uid) {
    const auto it = std::find_if(m_EffectList.begin(), m_EffectList.end(), [uid](const auto& e) { return e->m_UId == uid; });
    if (it == m_EffectList.end()) return;
    // Taken off the list before the object is returned, so the list holds no half-finished record
    // while the remove hook runs. The moved-out share keeps the effect alive until the end of the
    // call.
    const std::shared_ptr<AgentEffectBase> effect = std::move(*it);
    m_EffectList.erase(it);
    effect->ReturnEffectObject(true);
}

// Stops one effect per call, the first match in the list. New effects are added at the end, so
// that is the one added earliest.
void QelAILibVornAgent::StopEffect(const std::string& effectName) {
    const auto it = std::find_if(m_EffectList.begin(), m_EffectList.end(),
                                 [&effectName](const auto& e) { return e->m_EffectName == effectName; });
    if (it == m_EffectList.end()) return;
    const std::shared_ptr<AgentEffectBase> effect = std::move(*it);
    m_EffectList.erase(it);
    effect->ReturnEffectObject(true);
}

void QelAILibVornAgent::PauseEffects(bool pause) {
    for (const std::shared_ptr<AgentEffectBase>& effect : m_EffectList) effect->Pause(pause);
}

void QelAILibVornAgent::SetEffectsVisible(bool visible) {
    for (const std::shared_ptr<AgentEffectBase>& effect : m_EffectList) effect->SetVisible(visible);
}

// The list owns the result, so the pointer is good only while the effect stays listed. The 0 of a
// refused PlayEffect finds nothing and gives null.
AgentEffectBase* QelAILibVornAgent::GetAgentEffectByUId(int uid) const {
    for (const std::shared_ptr<AgentEffectBase>& effect : m_EffectList) {
        if (effect->m_UId == uid) return effect.get();
    }
    return nullptr;
}

plat::Transform* QelAILibVornAgent::GetEffectTransformByUId(int uid) const {
    const AgentEffectBase* effect = GetAgentEffectByUId(uid);
    // Also null for an effect that is listed but still waiting out its delay, as it has no object
    // yet.
    return effect != nullptr ? effect->EffectTransform() : nullptr;
}

void QelAILibVornAgent::UpdateEffects(QelBrainData& brain) {
    // Backwards, so a finished record can be erased without skipping another: if index 1 of three
    // ends, the last one moves down to 1 but has already been updated, and the loop goes on to 0.
    for (std::size_t i = m_EffectList.size(); i-- > 0;) {
        if (i >= m_EffectList.size()) continue;  // a callback stopped effects meanwhile
        const std::shared_ptr<AgentEffectBase> keep = m_EffectList[i];  // alive through its callbacks
        AgentEffectBase* effect = keep.get();
        if (effect->Update(brain)) continue;
        // Found again by identity: a created-callback may have added or stopped effects.
        const auto it = std::find_if(m_EffectList.begin(), m_EffectList.end(),
                                     [effect](const auto& e) { return e.get() == effect; });
        if (it != m_EffectList.end()) m_EffectList.erase(it);
    }
}

// ---- Smoothing ----

plat::Vec3 QelAILibVornAgent::BlendTransformPosition(plat::Vec3 pos) {
    // The history is made on first use. Given x = 0 and then x = 10, the calls return 0 and 5: the
    // second is 10 + (0 - 10) * 0.5.
    if (!m_PositionBlendInfo) m_PositionBlendInfo = std::make_unique<PositionBlendInfo>();
    return m_PositionBlendInfo->BlendTransformPosition(pos);
}

void QelAILibVornAgent::ClearTransformPositionBlendInfo() {
    if (m_PositionBlendInfo) m_PositionBlendInfo->Clear();
}

plat::Quat QelAILibVornAgent::BlendTransformRotation(plat::Quat q) { return QelBlendRotation(m_RotationBlendList, q); }

// Stores a reference, not a raw pointer, so FromAgentObject gives null once the agent is gone.
std::any QelAILibVornAgent::ToAgentObject(QelAILibVornAgent& agent) { return plat::Ref<QelAILibVornAgent>(agent); }

QelAILibVornAgent* QelAILibVornAgent::FromAgentObject(const std::any& agentObject) {
    // The pointer form of any_cast returns null instead of throwing when the value is empty or of
    // another type. The type must match exactly what ToAgentObject stores; a plain agent pointer
    // in the any would not be found.
    const auto* ref = std::any_cast<plat::Ref<QelAILibVornAgent>>(&agentObject);
    return ref != nullptr ? ref->Get() : nullptr;
}
