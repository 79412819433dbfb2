// Sources play for their clip's length in unscaled time, loop, pause, follow the mixer's dB
// parameters; tones come from names.
#include <gtest/gtest.h>

#include "platform/audio/Audio.h"
#include "platform/headless/HeadlessDriver.h"

using namespace plat;

// Steps a headless engine and checks sources through their own state and through the voices a
// silent backend records. The cases cover timing, looping, pausing and deactivation, then mixer
// gain, then generated tones. Gain checks step a frame after each parameter change, because the
// service passes new gains on during its update.
TEST(PlatAudio, SourcePlaysForItsClipLengthInUnscaledTime) {
  Engine engine;
  HeadlessDriver driver(engine);
  auto backend = std::make_shared<SilentAudioBackend>();
  engine.Service<AudioSystem>().SetBackend(backend);
  auto clip = std::make_shared<AudioClip>("SummonUnit_1", 0.5f);
  auto& obj = engine.CreateObject("Sound");
  auto& src = obj.AddComponent<AudioSource>();
  src.SetClip(clip);
  engine.Time().SetTimeScale(0);  // a paused game still finishes its sounds

  src.Play();
  EXPECT_TRUE(src.IsPlaying());
  // A new service numbers its voices from 1.
  EXPECT_EQ(backend->Active().at(1).first, "SummonUnit_1");
  // 29 steps make about 0.483 s, just short of the 0.5 s clip; two more pass its end.
  driver.Steps(29, 1.0f / 60);
  EXPECT_TRUE(src.IsPlaying());
  driver.Steps(2, 1.0f / 60);
  EXPECT_FALSE(src.IsPlaying());
  EXPECT_TRUE(backend->Active().empty());

  src.SetPitch(2);  // twice as fast
  src.Play();
  // 16 steps at double pitch advance the clip by about 0.533 s.
  driver.Steps(16, 1.0f / 60);
  EXPECT_FALSE(src.IsPlaying());

  src.SetPitch(1);
  src.SetLoop(true);
  src.Play();
  driver.Steps(10, 0.1f);
  EXPECT_TRUE(src.IsPlaying());
  EXPECT_NEAR(src.Time(), 0.0f, 1e-3f);  // wrapped twice
  src.Pause();
  driver.Steps(10, 0.1f);
  EXPECT_TRUE(src.IsPaused());
  EXPECT_FALSE(src.IsPlaying());
  src.UnPause();
  EXPECT_TRUE(src.IsPlaying());
  obj.SetActive(false);  // deactivation stops it
  EXPECT_FALSE(src.IsPlaying());
  EXPECT_EQ(engine.Service<AudioSystem>().PlayingCount(), 0);

  auto& silent = engine.CreateObject("NoClip").AddComponent<AudioSource>();
  // Play() returns before a voice is started when there is no clip.
  silent.Play();
  EXPECT_FALSE(silent.IsPlaying());
}

TEST(PlatAudio, MixerParametersSetTheGain) {
  Engine engine;
  HeadlessDriver driver(engine);
  auto backend = std::make_shared<SilentAudioBackend>();
  engine.Service<AudioSystem>().SetBackend(backend);
  AudioMixer& mixer = engine.Service<AudioMixer>();
  auto& src = engine.CreateObject("Music").AddComponent<AudioSource>();
  src.SetClip(GenerateTone("Sounds/Music/Battle", ToneKind::Music));
  src.SetOutputGroup(mixer.FindGroup("Music"));
  src.SetVolume(0.5f);
  src.SetLoop(true);
  src.Play();
  // Parameters start at 0 dB, a gain of 1, so only the source's volume counts.
  EXPECT_FLOAT_EQ(backend->Active().begin()->second.second, 0.5f);

  struct Case {
    float dB, gain;
  };
  // -6.0206 dB halves the 0.5 volume to 0.25; -80 and anything below it give silence.
  for (const Case c : {Case{-6.0206f, 0.25f}, Case{-80, 0}, Case{-100, 0}, Case{0, 0.5f}}) {
    ASSERT_TRUE(mixer.SetFloat("BgmVolume", c.dB));
    driver.Step();
    EXPECT_NEAR(backend->Active().begin()->second.second, c.gain, 1e-4f);
  }
  mixer.SetFloat("SfxVolume", -80);  // another group: no effect here
  driver.Step();
  EXPECT_FLOAT_EQ(backend->Active().begin()->second.second, 0.5f);
  // A start value other than the expected one shows that GetFloat wrote to it.
  float dB = 1;
  EXPECT_TRUE(mixer.GetFloat("SfxVolume", dB));
  EXPECT_FLOAT_EQ(dB, -80);
  EXPECT_FALSE(mixer.SetFloat("Nope", 0));
}

TEST(PlatAudio, TonesFromNames) {
  auto a = GenerateTone("LeveUp_2", ToneKind::Effect);
  auto b = GenerateTone("LeveUp_2", ToneKind::Effect);
  EXPECT_EQ(a->Samples(), b->Samples());
  EXPECT_GE(a->Length(), 0.15f);
  // The longest effect is 0.60 s; the margin allows for rounding.
  EXPECT_LE(a->Length(), 0.61f);
  // Four chords of one second each.
  EXPECT_FLOAT_EQ(GenerateTone("Battle", ToneKind::Music)->Length(), 4.0f);
  EXPECT_NE(*std::max_element(a->Samples().begin(), a->Samples().end()), 0);
}
