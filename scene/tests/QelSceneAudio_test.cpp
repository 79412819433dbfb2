// The audio manager: volumes in the settings store and the mixer's decibels, music and ambient
// sound, pooled effect sounds that give themselves back, and the dedupe of one simulation frame
// during a battle only.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/assets/Resources.h"
#include "platform/audio/Audio.h"
#include "scene/agents/QelAILibVornAgent_Level.h"
#include "scene/audio/AudioManager.h"
#include "scene/bridge/QelVornLibInterface.h"
#include "simulation/state/QelAILibInterface.h"
#include "scene/tests/QelSceneTestKit.h"

namespace {

struct AudioWorld {
    AudioWorld() {
        EXPECT_EQ(world.m_DataError, "");
        for (const char* path : {"Sounds/SFX/Unit/Hit", "Sounds/SFX/UI/Click", "Sounds/SFX/Bell"}) {
            const std::string name = std::string(path).substr(std::string(path).rfind('/') + 1);
            resources.Add(path, std::make_shared<plat::AudioClip>(name, 0.5f));
        }
        for (const char* track : {"Menu", "Battle", "Rain", "Wind"}) {
            resources.Add(std::string("Sounds/Music/") + track, std::make_shared<plat::AudioClip>(track, 4.0f));
        }
    }
    // The manager, started (it reads the stored volumes in its first frame).
    AudioManager& Manager() {
        if (AudioManager::Instance() == nullptr) {
            world.m_Engine.CreateObject("AudioManager").AddComponent<AudioManager>();
            world.Frame(0.02f);
        }
        return *AudioManager::Instance();
    }
    float Parameter(const char* name) {
        float dB = 0;
        EXPECT_TRUE(world.m_Engine.Service<plat::AudioMixer>().GetFloat(name, dB));
        return dB;
    }
    float Gain(const char* group) {
        plat::AudioMixer& mixer = world.m_Engine.Service<plat::AudioMixer>();
        return mixer.Gain(mixer.FindGroup(group).get());
    }
    QelSceneWorld world;
    plat::Resources& resources = world.m_Engine.Service<plat::Resources>();
};

TEST(QelSceneAudio, VolumesLiveInTheStoreAndDriveTheMixer) {
    AudioWorld w;
    AudioManager& audio = w.Manager();
    // No stored volumes: both read 0.5 and are written back at start.
    EXPECT_FLOAT_EQ(audio.BgmVolume(), 0.5f);
    EXPECT_FLOAT_EQ(audio.SfxVolume(), 0.5f);
    EXPECT_FLOAT_EQ(w.world.m_Settings.GetFloat("BgmVolume", -1), 0.5f);
    EXPECT_FLOAT_EQ(w.world.m_Settings.GetFloat("SfxVolume", -1), 0.5f);
    EXPECT_NEAR(w.Parameter("BgmVolume"), -13.86f, 0.01f);

    struct Case {
        float m_Set, m_Stored, m_Decibels;
    };
    for (const Case& c : {Case{1.5f, 1.0f, 0.0f}, Case{1.0f, 1.0f, 0.0f}, Case{0.5f, 0.5f, -13.86f},
                          Case{0.0f, 0.0f, -184.21f}, Case{-2.0f, 0.0f, -184.21f}}) {
        audio.SetBgmVolume(c.m_Set);
        audio.SetSfxVolume(c.m_Set);
        EXPECT_FLOAT_EQ(audio.BgmVolume(), c.m_Stored) << c.m_Set;
        EXPECT_FLOAT_EQ(w.world.m_Settings.GetFloat("BgmVolume", -1), c.m_Stored) << c.m_Set;
        EXPECT_FLOAT_EQ(w.world.m_Settings.GetFloat("SfxVolume", -1), c.m_Stored) << c.m_Set;
        EXPECT_NEAR(w.Parameter("BgmVolume"), c.m_Decibels, 0.01f) << c.m_Set;
        EXPECT_NEAR(w.Parameter("SfxVolume"), c.m_Decibels, 0.01f) << c.m_Set;
    }
    // -184 dB is the store's arithmetic; the mixer hears silence.
    EXPECT_EQ(w.Gain("Music"), 0.0f);
    EXPECT_EQ(w.Gain("SFX"), 0.0f);

    // In battle the music plays at 0.7 of its volume; the stored value stays.
    audio.SetBgmVolume(1);
    audio.SetInBattle(true);
    EXPECT_NEAR(w.Parameter("BgmVolume"), 20 * std::log(0.7f), 1e-4);
    EXPECT_NEAR(w.Parameter("BgmVolume"), -7.13f, 0.01f);
    EXPECT_FLOAT_EQ(w.world.m_Settings.GetFloat("BgmVolume", -1), 1.0f);
    EXPECT_NEAR(w.Gain("Music"), std::pow(10.0f, 20 * std::log(0.7f) / 20), 1e-5) << "gain = 10^(dB/20)";
    audio.SetInBattle(false);
    EXPECT_NEAR(w.Parameter("BgmVolume"), 0.0f, 1e-6);
}

TEST(QelSceneAudio, StoredVolumesAreReadAtStart) {
    AudioWorld w;
    w.world.m_Settings.SetFloat("BgmVolume", 0.25f);
    w.world.m_Settings.SetFloat("SfxVolume", 1.0f);
    AudioManager& audio = w.Manager();
    EXPECT_FLOAT_EQ(audio.BgmVolume(), 0.25f);
    EXPECT_FLOAT_EQ(audio.SfxVolume(), 1.0f);
    EXPECT_TRUE(audio.GetGameObject().IsPersistent()) << "kept across scene loads";
}

TEST(QelSceneAudio, MusicAndAmbientSound) {
    AudioWorld w;
    AudioManager& audio = w.Manager();
    EXPECT_TRUE(audio.BgmPaused()) << "no music";
    audio.PlayBgm("Menu");
    plat::AudioSource* menu = audio.CurrentBgm();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->IsPlaying());
    EXPECT_TRUE(menu->Loop());
    EXPECT_EQ(menu->Clip()->Name(), "Menu");
    EXPECT_EQ(menu->OutputGroup()->Name(), "Music");
    w.world.Frame(1.0f);
    audio.PlayBgm("Menu");
    EXPECT_EQ(audio.CurrentBgm(), menu) << "the same track goes on";
    EXPECT_GT(menu->Time(), 0.5f);
    audio.SetBgmPaused(true);
    EXPECT_TRUE(audio.BgmPaused());
    audio.SetBgmPaused(false);
    EXPECT_FALSE(audio.BgmPaused());

    const plat::Ref<plat::AudioSource> old(menu);
    audio.PlayBgm("Menu", true);
    EXPECT_FALSE(old->IsPlaying()) << "forced: the old one stops at once";
    ASSERT_NE(audio.CurrentBgm(), nullptr);
    EXPECT_NE(audio.CurrentBgm(), menu);
    EXPECT_EQ(audio.CurrentBgm()->Time(), 0.0f) << "and the track starts from its beginning";
    w.world.Frame(0.02f);
    EXPECT_FALSE(old) << "its object is gone";
    audio.PlayBgm("Battle");
    EXPECT_EQ(audio.CurrentBgm()->Clip()->Name(), "Battle");
    audio.StopBgm();
    EXPECT_EQ(audio.CurrentBgm(), nullptr);

    // A new ambient sound stops the previous one; both come from the bundle "Music".
    audio.PlayAmbient("");
    EXPECT_EQ(audio.CurrentAmbient(), nullptr);
    audio.PlayAmbient("Rain");
    const plat::Ref<plat::AudioSource> rain(audio.CurrentAmbient());
    ASSERT_TRUE(rain);
    EXPECT_TRUE(rain->IsPlaying());
    EXPECT_EQ(rain->OutputGroup()->Name(), "SFX");
    audio.PlayAmbient("Wind");
    EXPECT_FALSE(rain->IsPlaying());
    EXPECT_EQ(audio.CurrentAmbient()->Clip()->Name(), "Wind");
    w.world.Frame(0.02f);
    EXPECT_FALSE(rain);
    audio.StopAmbient();
    EXPECT_EQ(audio.CurrentAmbient(), nullptr);
}

TEST(QelSceneAudio, EffectSoundsGiveThemselvesBack) {
    AudioWorld w;
    AudioManager& audio = w.Manager();
    QelSound* ui = audio.PlaySfx(eQelSfxType::UI, "Click", 0.8f, 1.2f);
    ASSERT_NE(ui, nullptr);
    EXPECT_EQ(ui->GetGameObject().Name(), "SoundObj");
    EXPECT_EQ(ui->GetTransform().Parent(), &audio.GetTransform());
    EXPECT_EQ(ui->Source()->Clip()->Name(), "Click");
    EXPECT_FLOAT_EQ(ui->Source()->Volume(), 0.8f);
    EXPECT_FLOAT_EQ(ui->Source()->Pitch(), 1.2f);
    EXPECT_EQ(ui->Source()->OutputGroup()->Name(), "SFX");
    EXPECT_EQ(ui->StrIdentifier(), "") << "no battle, no identifier";
    QelSound* none = audio.PlaySfx(eQelSfxType::None, "Bell", 1, 1);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->Source()->Clip()->Name(), "Bell");

    // The clip ends (0.5 s, pitch 1.2): the sound goes back to the pool and is reused.
    for (int i = 0; i < 40; ++i) w.world.Frame(0.02f);
    EXPECT_EQ(audio.PooledSoundCount(), 2u);
    EXPECT_FALSE(ui->GetGameObject().ActiveSelf());
    QelSound* reused = audio.PlaySfx(eQelSfxType::Unit, "Hit", 1, 1);
    EXPECT_EQ(reused, none) << "last freed, first reused";
    EXPECT_TRUE(reused->Source()->IsPlaying());

    // A missing clip plays silence and is back one frame later.
    QelSound* silent = audio.PlaySfx(eQelSfxType::Unit, "Nothing", 1, 1);
    ASSERT_NE(silent, nullptr);
    w.world.Frame(0.02f);
    EXPECT_FALSE(silent->GetGameObject().ActiveSelf());

    // A bound object takes its sound back the frame after it is deactivated or destroyed (a
    // destroy takes effect at the end of its frame).
    plat::GameObject& agent = w.world.m_Engine.CreateObject("agent");
    plat::GameObject& other = w.world.m_Engine.CreateObject("other");
    QelSound* onAgent = audio.PlaySfx(eQelSfxType::Unit, "Hit", 1, 1, &agent);
    QelSound* onOther = audio.PlaySfx(eQelSfxType::Unit, "Hit", 1, 1, &other);
    ASSERT_TRUE(onAgent && onOther);
    w.world.Frame(0.02f);
    EXPECT_TRUE(onAgent->Source()->IsPlaying());
    agent.SetActive(false);
    w.world.m_Engine.Destroy(&other);
    w.world.Frame(0.02f);
    EXPECT_FALSE(onAgent->GetGameObject().ActiveSelf());
    EXPECT_FALSE(onAgent->Source()->IsPlaying());
    EXPECT_TRUE(onOther->GetGameObject().ActiveSelf());
    w.world.Frame(0.02f);
    EXPECT_FALSE(onOther->GetGameObject().ActiveSelf());

    // A later shot without binding is not taken back by the binding its object had before.
    QelSound* unbound = audio.PlaySfx(eQelSfxType::Unit, "Hit", 1, 1);
    EXPECT_EQ(unbound, onOther);
    w.world.Frame(0.02f);
    EXPECT_TRUE(unbound->GetGameObject().ActiveSelf());

    // A sound object without an audio source refuses to live.
    plat::GameObject& bare = w.world.m_Engine.CreateObject("bare");
    bare.AddComponent<QelSound>();
    const plat::Ref<plat::GameObject> bareRef(bare);
    w.world.Frame(0.02f);
    EXPECT_FALSE(bareRef);
    EXPECT_TRUE(w.world.m_Driver.Log().Contains(plat::LogLevel::Error, "No available audio source !!!"));

    // Cleaning destroys the pooled sounds.
    const plat::Ref<QelSound> pooled(onAgent);
    audio.CleanSound();
    w.world.Frame(0.02f);
    EXPECT_FALSE(pooled);
    EXPECT_EQ(audio.PooledSoundCount(), 0u);
}

TEST(QelSceneAudio, InBattleTheSameSoundPlaysOncePerSimulationFrame) {
    AudioWorld w;
    AudioManager& audio = w.Manager();
    // Outside a battle two identical requests in one frame both play.
    EXPECT_NE(audio.PlaySfx(eQelSfxType::Unit, "Hit", 1, 1), nullptr);
    EXPECT_NE(audio.PlaySfx(eQelSfxType::Unit, "Hit", 1, 1), nullptr);

    w.world.Install<QelPlatform_SingleGamePlay>();
    w.world.StartGame(QelBotSeats(2));
    for (int i = 0; i < 4; ++i) w.world.Frame(0.5f);
    ASSERT_NE(QelAILibVornAgent_Level::Instance(), nullptr);
    const int frame = QelAILibInterface::CurrentFrameCount(*QelVornLibInterface::Instance().ContextObj());
    QelSound* first = audio.PlaySfx(eQelSfxType::Unit, "Hit", 1, 1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->StrIdentifier(), std::to_string(frame) + "_Unit_Hit");
    EXPECT_EQ(audio.PlaySfx(eQelSfxType::Unit, "Hit", 1, 1), nullptr) << "the same frame, kind and name";
    EXPECT_NE(audio.PlaySfx(eQelSfxType::UI, "Hit", 1, 1), nullptr) << "another kind";
    EXPECT_NE(audio.PlaySfx(eQelSfxType::Unit, "Bell", 1, 1), nullptr) << "another name";

    // A later simulation frame plays again while the first still plays.
    w.world.Frame(0.05f);
    ASSERT_GT(QelAILibInterface::CurrentFrameCount(*QelVornLibInterface::Instance().ContextObj()), frame);
    EXPECT_TRUE(first->Source()->IsPlaying());
    EXPECT_NE(audio.PlaySfx(eQelSfxType::Unit, "Hit", 1, 1), nullptr);

    // Once the first has ended its identifier is free again.
    const std::string identifier = first->StrIdentifier();
    for (int i = 0; i < 40; ++i) w.world.Frame(0.02f);
    EXPECT_EQ(audio.OnStageSound(identifier), nullptr);
}

}  // namespace
