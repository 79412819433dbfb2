// The client's sound: one looping music track, an optional looping ambient sound and pooled
// one-shot effect sounds. The two volumes live in the settings store ("BgmVolume", "SfxVolume")
// and drive the mixer's exposed parameters in decibels (20 x natural log). During a battle an
// effect sound of the same kind and name asked for twice in one simulation frame plays once.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/Audio.h"
#include "platform/core/Ref.h"
#include "platform/scene/GameObject.h"
#include "scene/bridge/TarnSingleton.h"
#include "simulation/kernel/QelAIStateStepCmd.h"

class QelSound;

// "None", "Unit", "UI".
std::string QelSfxTypeName(eQelSfxType type);

class AudioManager : public TarnSingleton<AudioManager> {
public:
    static constexpr std::string_view BGM_VOLUME_KEY = "BgmVolume";
    static constexpr std::string_view SFX_VOLUME_KEY = "SfxVolume";
    static constexpr float kDefaultVolume = 0.5f;
    static constexpr float kBattleBgmScaler = 0.7f;

    // The music and effects groups (the mixer's "Music" and "SFX" unless the scene sets others).
    void SetMixerGroups(std::shared_ptr<plat::AudioMixerGroup> bgm, std::shared_ptr<plat::AudioMixerGroup> sfx);

    float BgmVolume() const { return m_fBgmVolume; }
    // Clamped to 0..1 and stored; the music parameter becomes 20 ln(max(v, 0.0001) x scaler).
    void SetBgmVolume(float v);
    float SfxVolume() const { return m_fSfxVolume; }
    void SetSfxVolume(float v);
    // The music plays at 0.7 of its volume in battle.
    void SetInBattle(bool inBattle);

    // Nothing when that track already plays (unless forced); otherwise the track
    // "Sounds/Music/<name>" starts from its beginning, looping.
    void PlayBgm(const std::string& name, bool forceOverride = false);
    void StopBgm();
    // True when no music plays; setting pauses or resumes the current music.
    bool BgmPaused() const;
    void SetBgmPaused(bool paused);

    // The clip of that name from the bundle "Music", looping on the effects group, in place of
    // the previous ambient sound (which stops). Nothing for an empty name.
    void PlayAmbient(const std::string& name);
    void StopAmbient();

    // Plays the clip once, from the pool, without identifier or bound object.
    void PlaySfx(std::shared_ptr<plat::AudioClip> clip, float volume, float pitch);
    // Plays "Sounds/SFX/" + ("UI/" | "Unit/" | "") + name once; the sound that plays, or none
    // when the same sound already started in this simulation frame of a shown battle. A bound
    // object takes the sound with it when it goes away or is deactivated.
    QelSound* PlaySfx(eQelSfxType type, const std::string& name, float volume, float pitch,
                      plat::GameObject* boundObj = nullptr);
    // Destroys every pooled and every registered playing sound.
    void CleanSound();
    void ReclaimSoundObj(QelSound& sound);

    plat::AudioSource* CurrentBgm() const { return m_asCurBgm.Get(); }
    plat::AudioSource* CurrentAmbient() const { return m_asCurAmbient.Get(); }
    float BgmVolumeScaler() const { return m_fBgmVolumeScaler; }
    std::size_t PooledSoundCount() const { return m_soundCache.size(); }
    // The playing sound registered under the identifier, or none.
    QelSound* OnStageSound(const std::string& identifier) const;

protected:
    void OnCreate() override;
    void OnStart() override;

private:
    plat::AudioSource& NewLoopingSource(const std::string& name, std::shared_ptr<plat::AudioClip> clip,
                                        const std::shared_ptr<plat::AudioMixerGroup>& group);
    QelSound* TakeSound();
    QelSound* Play(std::shared_ptr<plat::AudioClip> clip, float volume, float pitch, const std::string& identifier,
                   plat::GameObject* boundObj);
    void Destroy(plat::AudioSource* source);

    std::shared_ptr<plat::AudioMixerGroup> m_MGBgm;
    std::shared_ptr<plat::AudioMixerGroup> m_MGSfx;
    plat::Ref<plat::AudioSource> m_asCurBgm;
    plat::Ref<plat::AudioSource> m_asCurAmbient;
    float m_fBgmVolume = 0;
    float m_fSfxVolume = 0;
    float m_fBgmVolumeScaler = 1;
    std::vector<plat::Ref<QelSound>> m_soundCache;
    std::map<std::string, plat::Ref<QelSound>, std::less<>> m_onStageSound;
};

// One pooled effect sound on its own object under the manager: it gives itself back when its
// clip ends or when the object it is bound to goes away or is deactivated.
class QelSound : public plat::Component {
public:
    void Init(std::shared_ptr<plat::AudioMixerGroup> group, std::shared_ptr<plat::AudioClip> clip, float volume,
              float pitch, std::string identifier, plat::GameObject* boundObj);
    void Play(bool loop);
    void Stop();
    const std::string& StrIdentifier() const { return m_strIdentifier; }
    plat::AudioSource* Source() const { return m_as.Get(); }

protected:
    // Without an audio source on its object it logs an error and destroys the object.
    void OnCreate() override;
    void Update() override;

private:
    plat::Ref<plat::AudioSource> m_as;
    bool m_bPlaying = false;
    std::string m_strIdentifier;
    plat::Ref<plat::GameObject> m_goBoundObj;
    bool m_bBoundWithObj = false;
};
