// The agent base: the scene component that mirrors one simulation brain. It links to its brain
// (looked up each frame in the current simulation frame), starts and updates the agent kind with
// it and destroys itself once the brain is gone; it shows one model taken from the stage's pool
// or loaded from the model's bundle, finds named parts inside it, drives its animator, runs the
// agent's effects, plays sounds heard only for the watched board, keeps the anchors where
// projectiles start and hits land, smooths positions and rotations, and keeps the records that
// show a fired state step at most once per frame time, state and step index.
#pragma once
#include <any>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/Animation.h"
#include "platform/audio/Audio.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/scene/Component.h"
#include "platform/scene/Transform.h"
#include "simulation/kernel/QelAIState.h"
#include "simulation/kernel/QelAIStateStepCmd.h"
#include "simulation/kernel/QelDelegateCenter.h"
#include "simulation/kernel/QelFloat.h"
#include "simulation/state/QelBrainData.h"

class AgentEffectBase;
class PositionBlendInfo;
class QelAILibVornAgentModelRoot;
class QelContext;

class QelAILibVornAgent : public plat::Component {
public:
    QelAILibVornAgent();
    ~QelAILibVornAgent() override;

    // ---- Brain link ----
    // The immutable part of the mirrored brain (a copy the agent owns, so it stays readable after
    // the brain and its snapshots are gone).
    const QelBrainConstData& BrainConstData() const { return *m_BrainConstData; }
    void SetBrainConstData(const QelBrainConstData& constData);

    plat::Transform& MyTransform() const { return GetTransform(); }
    bool UpdateFromAILib() const { return m_UpdateFromAILib; }
    void SetUpdateFromAILib(bool on) { m_UpdateFromAILib = on; }

    // The bridge's context; none without a play mode.
    static QelContext* ContextObj();
    int64_t BrainId() const { return m_BrainConstData->m_SpawnStruct.m_BrainId; }
    int32_t AIArrayIndex() const { return m_BrainConstData->m_InputStruct.m_ArrayIndex; }
    eQelAIType AIType() const { return m_BrainConstData->m_SpawnStruct.m_TypeAI; }

    // The kind's hooks: at the first frame, each frame (brain none when it is gone and the agent
    // lives on), and for every event the agent's own brain raises.
    virtual void OnStart(QelBrainData* brain) = 0;
    virtual void OnUpdate(QelBrainData* brain) = 0;
    virtual void OnEvent(QelBrainData* brain, QelDelegateCenter::Event ev, const std::any& obj, int64_t p1,
                         int64_t p2, int64_t p3) = 0;
    virtual QelAILibVornAgentModelRoot* ModelRoot() const;
    virtual bool DestroyModelWhenNoBrainData() { return true; }
    // Leaves the play mode's agent table, gives model and effects back to the stage's pools and
    // destroys the agent's scene object with its children.
    virtual void DestroyAgent();
    virtual void HandleHpChange(QelFloat, QelFloat, QelFloat) {}
    virtual void HandleDeath(const std::any&) {}
    // The model's renderers and every effect shown or hidden.
    virtual void HandleVisible(bool visible);
    virtual bool CacheModelWhenDestroyModel() { return true; }

    // Nothing while the play mode is paused; the brain's disappearance destroys the agent.
    void DoUpdate();

    // ---- Model ----
    // Shows the model of that name and type: an empty name removes the model (world-space
    // effects stay), the same name and type change nothing, another one swaps the model (the old
    // one back to the stage's pool). A model that cannot be found leaves the agent without one.
    virtual void UsePrefab(const std::string& modelName, eQelModelType modelType, QelBrainData* brain);
    // A kind may replace the step's model; the base answers false.
    virtual bool GetModelNameAndTypeOverride(QelBrainData* brain, const std::string& originName,
                                             eQelModelType originType, std::string& name, eQelModelType& type);
    // The concrete model name for a model key at a level; the base answers the key.
    virtual std::string GetModelName(eQelModelType type, const std::string& itemName, int level, int index);
    // The stage's pooled instance of that name and type, else a new one from the type's bundle
    // ("Building", "Ammo", "Unit", "Skill"); none for other types or a missing model.
    plat::Transform* GetModel(const std::string& modelName, eQelModelType modelType);
    // "root" is the agent's transform, "rootmodel" the model's (any letter case); any other path
    // is looked up below the agent with its first segment standing for the model. Found
    // transforms are cached until the model goes; misses are not.
    plat::Transform* FindTransform(const std::string& path);
    // Gives effects and model back to the pools: all effects when the agent goes, else only
    // those that are not in world space. The model name and type stay recorded.
    void DoThingsToDestroyModel(bool destroyAgent);

    const std::string& ModelName() const { return m_ModelName; }
    eQelModelType ModelType() const { return m_ModelType; }
    plat::Transform* ModelTransform() const { return m_ModelTransform.Get(); }

    // ---- Anchors ----
    void SetAmmoPosition(const std::string& path);
    void SetHurtPosition(const std::string& path);
    // Finds both anchors again in the current model (after each model change).
    void SetHurtPositionAgain();
    plat::Transform* AmmoPos() const { return m_AmmoPos.Get(); }
    plat::Transform* HurtPos() const { return m_HurtPos.Get(); }
    const std::string& HurtPosPath() const { return m_HurtPosPath; }

    // ---- Animation ----
    // Without a model root the warning "Something Wrong When Trying To Get Animator".
    void PlayAnimation(eQelAnimationType type);
    // Sets "Anim" and the trigger "Play" only when "Anim" holds another animation.
    static void PlayAnimation(plat::Animator& animator, eQelAnimationType type);
    void PauseAnimators(bool pause);
    void ResetAnimatorForDebug();

    static inline const int s_NameHash_Anim = plat::Animator::StringToHash("Anim");
    static inline const int s_NameHash_Play = plat::Animator::StringToHash("Play");
    static inline const int s_NameHash_Speed = plat::Animator::StringToHash("Speed");
    static constexpr std::string_view s_LayerName_Base = "Base Layer";

    // ---- Sound ----
    // The agent's own sound source ("Sound/AgentAudioSource") under the agent.
    void InitSound();
    plat::AudioSource* AgentAudioSource() const { return m_AudioSource.Get(); }
    // Heard only for the watched player's board (ids of 0 or less are always heard), through
    // the audio manager and bound to the agent's object; nothing without an audio manager.
    void PlaySound(eQelSfxType type, const std::string& soundName, int64_t playerBrainId, float volume);

    // ---- Fired state steps ----
    // Raw frame time + ((state << 24) | step index), the shifted part a 32-bit value widened with
    // its sign.
    static int64_t GetStateStepRecordKey(const QelBrainData& brain);
    // Two rotating records of 128 keys: the full one becomes the spare, the spare is emptied.
    void AddStateStepRecord(const QelBrainData& brain);
    bool StateStepHappened(const QelBrainData& brain) const;
    static constexpr std::size_t kStateStepRecordSize = 128;

    // ---- Effects ----
    using EffectCreated = std::function<void(plat::Transform&)>;
    // Plays the effect unless maxEffectCount particle effects of that name on that anchor run
    // already; the uid, or 0 when nothing was played.
    virtual int PlayEffect(const std::string& effectName, const std::string& dummyName, plat::Vec3 positionOffset,
                           plat::Quat localRotation, bool worldspace, float duration, bool stopWhenSwitchState,
                           bool canBePaused, eQelAIState stateName, int maxEffectCount, float delay, plat::Vec3 dir,
                           EffectCreated onEffectCreated, plat::Transform* effectAnchor);
    // The same without the cap.
    int PlayEffect_(const std::string& effectName, const std::string& dummyName, plat::Vec3 positionOffset,
                    plat::Quat localRotation, bool worldspace, float duration, bool stopWhenSwitchState,
                    bool canBePaused, eQelAIState stateName, float delay, plat::Vec3 dir,
                    EffectCreated onEffectCreated, plat::Transform* effectAnchor);
    // Adds a prepared record (placed at once without a delay); its uid.
    int PlayEffect(std::unique_ptr<AgentEffectBase> effect);
    // A line from the anchor to the target's hit anchor, in world space.
    void PlayLineAmmoEffect(const std::string& effectName, const std::string& dummyName, float during,
                            bool stopWhenSwitchState, eQelAIState stateName, QelAILibVornAgent* target,
                            float widthStart, float widthEnd);
    void StopEffect(int uid);
    void StopEffect(const std::string& effectName);
    void PauseEffects(bool pause);
    void SetEffectsVisible(bool visible);
    AgentEffectBase* GetAgentEffectByUId(int uid) const;
    plat::Transform* GetEffectTransformByUId(int uid) const;
    // From the last effect to the first; effects that end leave the list.
    void UpdateEffects(QelBrainData& brain);
    const std::vector<std::shared_ptr<AgentEffectBase>>& EffectList() const { return m_EffectList; }
    // The next uid of the process (the first is 1).
    static int NextEffectUId() { return ++s_EffectCounter; }
    // The last uid handed out (0 before the first).
    static int LastEffectUId() { return s_EffectCounter; }

    // ---- Smoothing ----
    plat::Vec3 BlendTransformPosition(plat::Vec3 pos);
    void ClearTransformPositionBlendInfo();
    plat::Quat BlendTransformRotation(plat::Quat q);
    void ClearTransformRotationBlendInfo() { m_RotationBlendList.clear(); }

    // The brain's agent object as the simulation stores it, and back (none when not a live agent).
    static std::any ToAgentObject(QelAILibVornAgent& agent);
    static QelAILibVornAgent* FromAgentObject(const std::any& agentObject);

protected:
    void OnStart() final;
    void Update() final { DoUpdate(); }

private:
    // Forgets the anchors that lie inside the model about to go.
    void ForgetAnchorsIn(const plat::Transform& model);

    std::shared_ptr<const QelBrainConstData> m_BrainConstData;
    std::string m_ModelName;
    eQelModelType m_ModelType = eQelModelType::None;
    plat::Ref<plat::Transform> m_ModelTransform;
    bool m_UpdateFromAILib = true;
    plat::Vec3 m_Position_At_First;
    plat::Quat m_Rotation_At_First;
    std::map<std::string, plat::Ref<plat::Transform>, std::less<>> m_TransformTable;
    plat::Ref<QelAILibVornAgentModelRoot> m_ModelRoot;
    std::deque<plat::Quat> m_RotationBlendList;
    std::unique_ptr<PositionBlendInfo> m_PositionBlendInfo;
    std::set<int64_t> m_StateStepRecord;
    std::set<int64_t> m_StateStepRecord2;
    bool m_AnimatorPaused = false;
    // Shared so that a record stays alive while it runs, even when one of its callbacks stops it,
    // swaps the model or destroys the agent (which empties the list).
    std::vector<std::shared_ptr<AgentEffectBase>> m_EffectList;
    static inline int s_EffectCounter = 0;
    plat::Ref<plat::AudioSource> m_AudioSource;
    plat::Ref<plat::Transform> m_AmmoPos;
    std::string m_AmmoPosPath;
    plat::Ref<plat::Transform> m_HurtPos;
    std::string m_HurtPosPath;
};
