// Audio: clips with PCM samples (generated tones where no recording exists), sources on objects
// (volume, pitch, loop, output group, play, stop, pause), a mixer with groups and exposed dB
// parameters, and the audio service that keeps each source's playing state and feeds a backend.
// A source plays for its clip's length (divided by its pitch) in unscaled time, then stops.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/assets/Asset.h"
#include "platform/scene/Component.h"

namespace plat {

class Engine;

// A clip with mono 16-bit samples.
class SampledClip : public AudioClip {
 public:
  SampledClip(std::string name, std::vector<std::int16_t> samples, int rate);
  const std::vector<std::int16_t>& Samples() const { return m_Samples; }
  int SampleRate() const { return m_Rate; }

 private:
  std::vector<std::int16_t> m_Samples;
  int m_Rate;
};

enum class ToneKind { Effect, Music };
constexpr int kToneSampleRate = 22050;
// A tone made from the name: effects are a short enveloped sine (pitch and length from a hash of
// the name, 0.15 to 0.6 s); music is a few seconds of soft looping chords.
std::shared_ptr<SampledClip> GenerateTone(std::string name, ToneKind kind);

class AudioMixerGroup {
 public:
  AudioMixerGroup(std::string name, std::string volumeParameter, AudioMixerGroup* parent)
      : m_Name(std::move(name)), m_Parameter(std::move(volumeParameter)), m_Parent(parent) {}
  const std::string& Name() const { return m_Name; }
  const std::string& VolumeParameter() const { return m_Parameter; }
  AudioMixerGroup* Parent() const { return m_Parent; }

 private:
  std::string m_Name, m_Parameter;
  AudioMixerGroup* m_Parent;
};

// The mixer: "Master" with "Music" (exposed "BgmVolume") and "SFX" (exposed "SfxVolume").
class AudioMixer {
 public:
  explicit AudioMixer(Engine&);
  std::shared_ptr<AudioMixerGroup> FindGroup(std::string_view name) const;
  // Exposed parameters in dB; false for an unknown name (nothing changes).
  bool SetFloat(std::string_view parameter, float dB);
  bool GetFloat(std::string_view parameter, float& dB) const;
  // The linear gain through the group and its parents: 10^(dB/20), silent at -80 dB or below.
  float Gain(const AudioMixerGroup* group) const;
  static float DecibelToGain(float dB);

 private:
  std::vector<std::shared_ptr<AudioMixerGroup>> m_Groups;
  std::map<std::string, float, std::less<>> m_Parameters;
};

// Where sound goes. Voices are numbered by the service.
class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  virtual void Start(int voice, const AudioClip& clip, float gain, float pitch, bool loop) = 0;
  virtual void Stop(int voice) = 0;
  virtual void Pause(int voice) = 0;
  virtual void Resume(int voice) = 0;
  virtual void SetGain(int voice, float gain) = 0;
};

// Plays nothing and counts what it was asked.
class SilentAudioBackend : public AudioBackend {
 public:
  void Start(int voice, const AudioClip& clip, float gain, float, bool) override {
    m_Active[voice] = {clip.Name(), gain};
    ++m_Starts;
  }
  void Stop(int voice) override { m_Active.erase(voice); }
  void Pause(int) override {}
  void Resume(int) override {}
  void SetGain(int voice, float gain) override {
    if (auto it = m_Active.find(voice); it != m_Active.end()) it->second.second = gain;
  }
  int Starts() const { return m_Starts; }
  const std::map<int, std::pair<std::string, float>>& Active() const { return m_Active; }

 private:
  std::map<int, std::pair<std::string, float>> m_Active;
  int m_Starts = 0;
};

class AudioSource : public Component {
 public:
  std::unique_ptr<Component> Clone() const override { return std::make_unique<AudioSource>(*this); }
  const std::shared_ptr<AudioClip>& Clip() const { return m_Clip; }
  void SetClip(std::shared_ptr<AudioClip> clip) { m_Clip = std::move(clip); }
  float Volume() const { return m_Volume; }
  void SetVolume(float v) { m_Volume = v < 0 ? 0 : (v > 1 ? 1 : v); }
  float Pitch() const { return m_Pitch; }
  void SetPitch(float p) { m_Pitch = p; }
  bool Loop() const { return m_Loop; }
  void SetLoop(bool on) { m_Loop = on; }
  bool Mute() const { return m_Mute; }
  void SetMute(bool on) { m_Mute = on; }
  bool PlayOnAwake() const { return m_PlayOnAwake; }
  void SetPlayOnAwake(bool on) { m_PlayOnAwake = on; }
  const std::shared_ptr<AudioMixerGroup>& OutputGroup() const { return m_Group; }
  void SetOutputGroup(std::shared_ptr<AudioMixerGroup> g) { m_Group = std::move(g); }

  // Starts the clip from its beginning; without a clip nothing plays.
  void Play();
  void Stop();
  void Pause();
  void UnPause();
  bool IsPlaying() const { return m_Playing && !m_Paused; }
  bool IsPaused() const { return m_Paused; }
  float Time() const { return m_Time; }  // seconds into the clip

 protected:
  void OnStart() override;
  void OnDisable() override { Stop(); }
  // A copy is silent until played (or until it wakes, when it plays on waking).
  void OnCopied(const CopyMap&) override {
    m_Playing = m_Paused = false;
    m_Time = 0;
    m_LastGain = -1;
    m_Voice = 0;
  }
  void OnDestroy() override { Stop(); }

 private:
  friend class AudioSystem;
  std::shared_ptr<AudioClip> m_Clip;
  std::shared_ptr<AudioMixerGroup> m_Group;
  float m_Volume = 1, m_Pitch = 1, m_Time = 0, m_LastGain = -1;
  bool m_Loop = false, m_Mute = false, m_PlayOnAwake = false;
  bool m_Playing = false, m_Paused = false;
  int m_Voice = 0;
};

// Marks where the sound is heard (a flag for the camera manager).
class AudioListener : public Component {
 public:
  std::unique_ptr<Component> Clone() const override { return std::make_unique<AudioListener>(*this); }
};

// The audio service (engine.Service<AudioSystem>()): advances playing sources in unscaled time
// every frame and keeps the backend's voices and gains in step.
class AudioSystem {
 public:
  explicit AudioSystem(Engine& engine);
  void SetBackend(std::shared_ptr<AudioBackend> backend);
  AudioBackend& Backend() const { return *m_Backend; }
  int PlayingCount() const;
  void Update(float unscaledDelta);

 private:
  friend class AudioSource;
  void Started(AudioSource& s);
  void Stopped(AudioSource& s);
  float GainOf(const AudioSource& s) const;
  Engine* m_Engine;
  std::shared_ptr<AudioBackend> m_Backend;
  std::vector<Ref<AudioSource>> m_Playing;
  int m_NextVoice = 1;
};

}  // namespace plat
