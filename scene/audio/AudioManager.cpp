// The audio manager's volumes, music, ambient sound and pooled effect sounds.
#include "scene/audio/AudioManager.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Transform.h"
#include "scene/agents/QelAILibVornAgent_Level.h"
#include "scene/assets/QelAssetBundleManager.h"
#include "scene/assets/QelAssetBundleType.h"
#include "scene/assets/QelSceneResources.h"
#include "scene/bridge/QelVornLibInterface.h"
#include "simulation/state/QelAILibInterface.h"

namespace {

// Sets the mixer volumes, runs one music and one ambient source, and recycles the objects that
// play short effects. An effect request takes a sound from the pool or builds one, fills it in,
// registers it if it has an identifier and starts it. The sound then watches itself in its update
// and, once finished or cut off from its bound object, deactivates and hands itself back to the
// manager. The pool and the register of identified sounds are shared by these steps, and both hold
// references that can turn empty when an object is destroyed.
constexpr float kMinVolume = 0.0001f;

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// 20 ln(v): the decibels the mixer parameters hold.
float Decibels(float v) { return 20.0f * std::log(v); }

}  // namespace

std::string QelSfxTypeName(eQelSfxType type) {
    switch (type) {
        case eQelSfxType::None: return "None";
        case eQelSfxType::Unit: return "Unit";
        case eQelSfxType::UI: return "UI";
    }
    // A value outside the named ones becomes its number, so identifiers built from it still differ
    // by type.
    return std::to_string(static_cast<int>(type));
}

void AudioManager::OnCreate() {
    TarnSingleton<AudioManager>::OnCreate();
    // The music, ambient and effect objects are children of this one, so keeping it lets them
    // outlast a scene load.
    GetEngine().KeepAcrossLoads(GetGameObject());
    plat::AudioMixer& mixer = GetEngine().Service<plat::AudioMixer>();
    // Groups that were set before creation win over the mixer's own.
    if (!m_MGBgm) m_MGBgm = mixer.FindGroup("Music");
    if (!m_MGSfx) m_MGSfx = mixer.FindGroup("SFX");
}

void AudioManager::OnStart() {
    const plat::SettingsStore& store = QelVornLibInterface::Instance().Host().Settings();
    // Loading goes through the setters, which also drive the mixer and write the value back, so
    // the first run stores the default 0.5.
    SetBgmVolume(store.HasKey(BGM_VOLUME_KEY) ? store.GetFloat(BGM_VOLUME_KEY, kDefaultVolume) : kDefaultVolume);
    SetSfxVolume(store.HasKey(SFX_VOLUME_KEY) ? store.GetFloat(SFX_VOLUME_KEY, kDefaultVolume) : kDefaultVolume);
}

void AudioManager::SetMixerGroups(std::shared_ptr<plat::AudioMixerGroup> bgm, std::shared_ptr<plat::AudioMixerGroup> sfx) {
    m_MGBgm = std::move(bgm);
    m_MGSfx = std::move(sfx);
}

void AudioManager::SetBgmVolume(float v) {
    v = Clamp01(v);
    m_fBgmVolume = v;
    // The stored value is the player's volume without the battle scaler, so a battle never changes
    // the setting.
    QelVornLibInterface::Instance().Host().Settings().SetFloat(BGM_VOLUME_KEY, v);
    // The floor keeps the logarithm finite at volume 0. Volume 0.5 in battle gives 20 ln(0.5 x
    // 0.7), about -21, and volume 0 outside battle gives about -184.
    GetEngine().Service<plat::AudioMixer>().SetFloat(
        "BgmVolume", Decibels(std::clamp(v, kMinVolume, 1.0f) * m_fBgmVolumeScaler));
}

void AudioManager::SetSfxVolume(float v) {
    v = Clamp01(v);
    m_fSfxVolume = v;
    QelVornLibInterface::Instance().Host().Settings().SetFloat(SFX_VOLUME_KEY, v);
    GetEngine().Service<plat::AudioMixer>().SetFloat("SfxVolume", Decibels(std::clamp(v, kMinVolume, 1.0f)));
}

void AudioManager::SetInBattle(bool inBattle) {
    m_fBgmVolumeScaler = inBattle ? kBattleBgmScaler : 1.0f;
    // Setting the unchanged volume again recomputes the mixer parameter with the new scaler.
    SetBgmVolume(m_fBgmVolume);
}

plat::AudioSource& AudioManager::NewLoopingSource(const std::string& name, std::shared_ptr<plat::AudioClip> clip,
                                                  const std::shared_ptr<plat::AudioMixerGroup>& group) {
    plat::GameObject& object = GetEngine().CreateObject(name);
    object.GetTransform().SetParent(&GetTransform(), false);
    auto& source = object.AddComponent<plat::AudioSource>();
    source.SetClip(std::move(clip));
    source.SetOutputGroup(group);
    source.SetLoop(true);
    source.Play();
    return source;
}

void AudioManager::Destroy(plat::AudioSource* source) {
    if (source == nullptr) return;
    source->Stop();  // silent at once; the object goes at the end of the frame
    GetEngine().Destroy(&source->GetGameObject());
}

void AudioManager::PlayBgm(const std::string& name, bool forceOverride) {
    plat::AudioSource* current = m_asCurBgm.Get();
    // The test compares clip names and does not ask whether the source is playing, so requesting a
    // paused track again leaves it paused. A source without a clip never matches.
    if (!forceOverride && current != nullptr && current->Clip() && current->Clip()->Name() == name) return;
    Destroy(current);
    m_asCurBgm = &NewLoopingSource("Bgm", QelLoadResource<plat::AudioClip>("Sounds/Music/" + name), m_MGBgm);
}

void AudioManager::StopBgm() {
    Destroy(m_asCurBgm.Get());
    m_asCurBgm.Reset();
}

bool AudioManager::BgmPaused() const {
    const plat::AudioSource* current = m_asCurBgm.Get();
    // A paused track and no track at all both count as paused.
    return current == nullptr || !current->IsPlaying();
}

void AudioManager::SetBgmPaused(bool paused) {
    plat::AudioSource* current = m_asCurBgm.Get();
    if (current == nullptr) return;
    if (paused) {
        current->Pause();
    } else {
        current->UnPause();
    }
}

void AudioManager::PlayAmbient(const std::string& name) {
    if (name.empty()) return;
    // The old ambient sound ends before the new clip is looked up, so it stops even when the
    // bundle or the clip is not there.
    StopAmbient();
    QelAssetBundleManager* manager = QelAssetBundleManager::Instance();
    QelAssetBundle* bundle = manager != nullptr ? manager->GetBundle(QelAssetBundleType::Music) : nullptr;
    std::shared_ptr<plat::AudioClip> clip = bundle != nullptr ? bundle->LoadWav(name) : nullptr;
    // Ambient sound uses the effects group and therefore follows the effects volume, not the music
    // volume.
    m_asCurAmbient = &NewLoopingSource("Ambient", std::move(clip), m_MGSfx);
}

void AudioManager::StopAmbient() {
    Destroy(m_asCurAmbient.Get());
    m_asCurAmbient.Reset();
}

QelSound* AudioManager::TakeSound() {
    // Pooled entries whose object was destroyed in the meantime are dropped until a live one turns
    // up.
    while (!m_soundCache.empty()) {
        QelSound* sound = m_soundCache.back().Get();
        m_soundCache.pop_back();
        if (sound != nullptr) return sound;
    }
    plat::GameObject& object = GetEngine().CreateObject("SoundObj");
    object.GetTransform().SetParent(&GetTransform(), false);
    // The audio source has to be added before the sound component, which looks for it in its
    // OnCreate and destroys the object if there is none. The check on return covers that case.
    object.AddComponent<plat::AudioSource>();
    QelSound& sound = object.AddComponent<QelSound>();
    return sound.IsAlive() && sound.Source() != nullptr ? &sound : nullptr;
}

QelSound* AudioManager::Play(std::shared_ptr<plat::AudioClip> clip, float volume, float pitch,
                             const std::string& identifier, plat::GameObject* boundObj) {
    QelSound* sound = TakeSound();
    if (sound == nullptr) return nullptr;
    sound->Init(m_MGSfx, std::move(clip), volume, pitch, identifier, boundObj);
    // Registering under the identifier is what lets a later request in the same frame find this
    // sound. Sounds without one are not tracked while they play.
    if (!identifier.empty()) m_onStageSound[identifier] = sound;
    sound->Play(false);
    return sound;
}

void AudioManager::PlaySfx(std::shared_ptr<plat::AudioClip> clip, float volume, float pitch) {
    Play(std::move(clip), volume, pitch, "", nullptr);
}

QelSound* AudioManager::PlaySfx(eQelSfxType type, const std::string& name, float volume, float pitch,
                                plat::GameObject* boundObj) {
    std::string identifier;
    // Outside a battle level the identifier stays empty, so nothing is filtered and equal sounds
    // may overlap.
    if (QelAILibVornAgent_Level::Instance() != nullptr) {
        const QelContext* context = QelVornLibInterface::Instance().ContextObj();
        const int32_t frame = context != nullptr ? QelAILibInterface::CurrentFrameCount(*context) : 0;
        // Frame 120, type Unit and name "hit" give "120_Unit_hit". A second request in that frame
        // finds the first still registered and gets null; in frame 121 the key differs and the
        // sound plays.
        identifier = std::to_string(frame) + "_" + QelSfxTypeName(type) + "_" + name;
        if (OnStageSound(identifier) != nullptr) return nullptr;
    }
    // A type other than UI or Unit adds no folder, so the clip is looked up directly under
    // "Sounds/SFX/".
    const std::string folder = type == eQelSfxType::UI ? "UI/" : (type == eQelSfxType::Unit ? "Unit/" : "");
    return Play(QelLoadResource<plat::AudioClip>("Sounds/SFX/" + folder + name), volume, pitch, identifier, boundObj);
}

QelSound* AudioManager::OnStageSound(const std::string& identifier) const {
    const auto it = m_onStageSound.find(identifier);
    return it != m_onStageSound.end() ? it->second.Get() : nullptr;
}

void AudioManager::CleanSound() {
    for (const plat::Ref<QelSound>& sound : m_soundCache) {
        if (sound) GetEngine().Destroy(&sound->GetGameObject());
    }
    for (const auto& [identifier, sound] : m_onStageSound) {
        if (sound) GetEngine().Destroy(&sound->GetGameObject());
    }
    // Both containers are emptied so that no destroyed sound is handed out or found again. Sounds
    // playing without an identifier are in neither and return to the pool when they end.
    m_soundCache.clear();
    m_onStageSound.clear();
}

void AudioManager::ReclaimSoundObj(QelSound& sound) {
    m_soundCache.emplace_back(sound);
    // The sound keeps its identifier until the next Init, which is why it can still be used here
    // to clear the register.
    if (!sound.StrIdentifier().empty()) m_onStageSound.erase(sound.StrIdentifier());
}

void QelSound::OnCreate() {
    m_as = GetGameObject().GetComponent<plat::AudioSource>();
    if (!m_as) {
        plat::Log::Error("No available audio source !!!");
        GetEngine().Destroy(&GetGameObject());
    }
}

void QelSound::Init(std::shared_ptr<plat::AudioMixerGroup> group, std::shared_ptr<plat::AudioClip> clip, float volume,
                    float pitch, std::string identifier, plat::GameObject* boundObj) {
    // A sound from the pool was deactivated when it was given back, so it has to be switched on
    // before it is set up.
    GetGameObject().SetActive(true);
    if (plat::AudioSource* source = m_as.Get()) {
        source->SetOutputGroup(std::move(group));
        source->SetClip(std::move(clip));
        source->SetVolume(volume);
        source->SetPitch(pitch);
    }
    m_strIdentifier = std::move(identifier);
    m_goBoundObj = boundObj;
    // The reference reads empty both for a sound that was never bound and for one whose object is
    // gone. This flag tells the two apart in Update.
    m_bBoundWithObj = boundObj != nullptr;
}

void QelSound::Play(bool loop) {
    if (plat::AudioSource* source = m_as.Get()) {
        source->SetLoop(loop);
        source->Play();
    }
    // The flag is set even without a source, so that Update sees the sound as ended and returns it
    // to the pool.
    m_bPlaying = true;
}

void QelSound::Stop() {
    // The playing flag stays set on purpose of the next Update, which finds the source silent and
    // gives the sound back.
    if (plat::AudioSource* source = m_as.Get()) source->Stop();
}

void QelSound::Update() {
    const plat::AudioSource* source = m_as.Get();
    // Ended needs the playing flag as well, so a sound that was set up but not yet started is not
    // mistaken for a finished one.
    const bool ended = m_bPlaying && (source == nullptr || !source->IsPlaying());
    const plat::GameObject* bound = m_goBoundObj.Get();
    const bool unbound = m_bBoundWithObj && (bound == nullptr || !bound->ActiveInHierarchy());
    if (!ended && !unbound) return;
    // The sound is marked idle and switched off before the manager gets it, so whatever the pool
    // holds is inactive until the next Init.
    m_bPlaying = false;
    GetGameObject().SetActive(false);
    if (AudioManager* manager = AudioManager::Instance()) manager->ReclaimSoundObj(*this);
}
