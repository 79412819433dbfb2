// Tones, the mixer, sources and the audio service.
#include "platform/audio/Audio.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"

namespace plat {

namespace {
// Generates tones from hashed names, turns mixer decibels into linear gain, and runs sources
// through play, pause and stop. A source keeps its own flags, clip time and voice number, while
// the audio service lists the started sources and passes their starts, stops and gain changes to
// the backend. Play() hands a source to Started(), and Stop() hands it to Stopped(). Once a frame,
// Update() moves each unpaused source's time on, then loops it, stops it or refreshes its gain.
std::uint32_t HashName(std::string_view s) {
  std::uint32_t h = 2166136261u;
  for (unsigned char c : s) h = (h ^ c) * 16777619u;
  return h;
}
}  // namespace

SampledClip::SampledClip(std::string name, std::vector<std::int16_t> samples, int rate)
    : AudioClip(std::move(name), rate > 0 ? static_cast<float>(samples.size()) / static_cast<float>(rate) : 0.0f),
      m_Samples(std::move(samples)),
      m_Rate(rate > 0 ? rate : kToneSampleRate) {}

// Everything that varies comes from the name's hash, so the same name and kind give the same
// samples on every call.
std::shared_ptr<SampledClip> GenerateTone(std::string name, ToneKind kind) {
  const std::uint32_t h = HashName(name);
  std::vector<std::int16_t> pcm;
  if (kind == ToneKind::Effect) {
    // The remainder is 0 to 45, giving 0.15 to 0.60 s.
    const float seconds = 0.15f + static_cast<float>(h % 46) / 100.0f;
    // Picks one of 25 semitone steps, 0 to 24, so the start pitch lies between 220 and 880 Hz.
    const float f0 = 220.0f * std::pow(2.0f, static_cast<float>((h >> 8) % 25) / 12.0f);
    // Over the tone the pitch falls by 40%, holds, or rises by 50%.
    const float slide = ((h >> 16) % 3 == 0) ? -0.4f : ((h >> 16) % 3 == 1 ? 0.0f : 0.5f);
    const int n = static_cast<int>(seconds * kToneSampleRate);
    double phase = 0;
    for (int i = 0; i < n; ++i) {
      const float t = static_cast<float>(i) / n;
      const float f = f0 * (1 + slide * t);
      // Phase is summed sample by sample because the frequency slides; computing it as frequency
      // times time would bend the pitch wrongly.
      phase += 2 * kPi * f / kToneSampleRate;
      // Rises to full over the first fortieth, then decays towards zero, so neither end clicks.
      const float env = std::min(1.0f, t * 40) * (1 - t) * (1 - t);
      pcm.push_back(static_cast<std::int16_t>(9000 * env * std::sin(phase)));
    }
  } else {
    const float roots[4] = {0, 5, 7, 3};  // a soft four-chord loop
    const float base = 130.81f * std::pow(2.0f, static_cast<float>(h % 5) / 12.0f);
    const int perChord = kToneSampleRate;
    for (int c = 0; c < 4; ++c)
      for (int i = 0; i < perChord; ++i) {
        const float t = static_cast<float>(i) / kToneSampleRate;
        const float k = static_cast<float>(i) / perChord;
        // Each chord fades in and out over a tenth of its second, which hides the jump where the
        // time restarts for the next chord.
        const float env = std::min(1.0f, k * 10) * std::min(1.0f, (1 - k) * 10);
        float s = 0;
        // Three notes at 0, 4 and 7 semitones above the root; their sum stays within 3, so samples
        // stay within 7500 and fit 16 bits.
        for (float step : {0.0f, 4.0f, 7.0f}) s += std::sin(2 * kPi * base * std::pow(2.0f, (roots[c] + step) / 12.0f) * t);
        pcm.push_back(static_cast<std::int16_t>(2500 * env * s));
      }
  }
  return std::make_shared<SampledClip>(std::move(name), std::move(pcm), kToneSampleRate);
}

AudioMixer::AudioMixer(Engine&) {
  auto master = std::make_shared<AudioMixerGroup>("Master", "MasterVolume", nullptr);
  // The children hold a raw pointer to the master group; its entry in this list keeps it alive.
  m_Groups = {master, std::make_shared<AudioMixerGroup>("Music", "BgmVolume", master.get()),
              std::make_shared<AudioMixerGroup>("SFX", "SfxVolume", master.get())};
  for (const auto& g : m_Groups) m_Parameters[g->VolumeParameter()] = 0;
}

std::shared_ptr<AudioMixerGroup> AudioMixer::FindGroup(std::string_view name) const {
  for (const auto& g : m_Groups)
    if (g->Name() == name) return g;
  return nullptr;
}

bool AudioMixer::SetFloat(std::string_view parameter, float dB) {
  auto it = m_Parameters.find(parameter);
  if (it == m_Parameters.end()) return false;
  it->second = dB;
  return true;
}

bool AudioMixer::GetFloat(std::string_view parameter, float& dB) const {
  auto it = m_Parameters.find(parameter);
  if (it == m_Parameters.end()) return false;
  dB = it->second;
  return true;
}

float AudioMixer::DecibelToGain(float dB) { return dB <= -80 ? 0.0f : std::pow(10.0f, dB / 20.0f); }

// Multiplying gains up the parent chain adds their decibels: -6.02 on both Music and Master gives
// about 0.25. A null group gives 1, so a source without a group is not affected by Master.
float AudioMixer::Gain(const AudioMixerGroup* group) const {
  float g = 1;
  for (; group; group = group->Parent()) {
    float dB = 0;
    if (GetFloat(group->VolumeParameter(), dB)) g *= DecibelToGain(dB);
  }
  return g;
}

void AudioSource::OnStart() {
  GetEngine().Service<AudioSystem>();
  if (m_PlayOnAwake) Play();
}

void AudioSource::Play() {
  AudioSystem& sys = GetEngine().Service<AudioSystem>();
  // The old voice must be released before Started() overwrites its number.
  if (m_Playing) sys.Stopped(*this);
  // Reset before the checks below, so a refused Play() leaves the source stopped at zero.
  m_Playing = m_Paused = false;
  m_Time = 0;
  if (!IsActiveAndEnabled()) {
    Log::Warning("Cannot play a disabled audio source on " + GetGameObject().Name());
    return;
  }
  if (!m_Clip || m_Clip->Length() <= 0) return;
  m_Playing = true;
  sys.Started(*this);
}

void AudioSource::Stop() {
  // Makes repeated stops harmless, as when OnDisable and OnDestroy both call this.
  if (!m_Playing) return;
  m_Playing = m_Paused = false;
  m_Time = 0;
  GetEngine().Service<AudioSystem>().Stopped(*this);
}

void AudioSource::Pause() {
  if (!m_Playing || m_Paused) return;
  // The playing flag stays set, so the source keeps its voice and its place in the service's list
  // while Update() skips it.
  m_Paused = true;
  GetEngine().Service<AudioSystem>().Backend().Pause(m_Voice);
}

void AudioSource::UnPause() {
  if (!m_Playing || !m_Paused) return;
  m_Paused = false;
  GetEngine().Service<AudioSystem>().Backend().Resume(m_Voice);
}

AudioSystem::AudioSystem(Engine& engine) : m_Engine(&engine), m_Backend(std::make_shared<SilentAudioBackend>()) {
  engine.AddSystem(FramePhase::Timers, [this] { Update(m_Engine->Time().UnscaledDeltaTime()); });
}

void AudioSystem::SetBackend(std::shared_ptr<AudioBackend> backend) {
  // A null selects a silent backend, so Backend() always has an object to return.
  m_Backend = backend ? std::move(backend) : std::make_shared<SilentAudioBackend>();
}

float AudioSystem::GainOf(const AudioSource& s) const {
  if (s.m_Mute) return 0;
  return s.m_Volume * m_Engine->Service<AudioMixer>().Gain(s.m_Group.get());
}

void AudioSystem::Started(AudioSource& s) {
  s.m_Voice = m_NextVoice++;
  // Remembered so that Update() calls the backend only when the gain changes.
  s.m_LastGain = GainOf(s);
  m_Backend->Start(s.m_Voice, *s.m_Clip, s.m_LastGain, s.m_Pitch, s.m_Loop);
  m_Playing.push_back(Ref<AudioSource>(s));
}

void AudioSystem::Stopped(AudioSource& s) {
  m_Backend->Stop(s.m_Voice);
  std::erase_if(m_Playing, [&](const Ref<AudioSource>& r) { return !r || r.Get() == &s; });
}

int AudioSystem::PlayingCount() const {
  return static_cast<int>(std::count_if(m_Playing.begin(), m_Playing.end(),
                                        [](const Ref<AudioSource>& r) { return r && r->IsPlaying(); }));
}

void AudioSystem::Update(float dt) {
  std::erase_if(m_Playing, [](const Ref<AudioSource>& r) { return !r; });
  // Iterates over a copy, because Stop() below erases from the member list.
  const auto playing = m_Playing;
  for (const auto& ref : playing) {
    AudioSource* s = ref.Get();
    if (!s || !s->m_Playing || s->m_Paused) continue;
    // A clip removed during play counts as length zero, so the source stops at this update.
    const float len = s->m_Clip ? s->m_Clip->Length() : 0;
    s->m_Time += dt * std::fabs(s->m_Pitch);
    if (s->m_Time >= len) {
      if (s->m_Loop && len > 0) {
        // Keeps the overshoot: a 0.5 s clip at 0.52 s continues from 0.02 s.
        s->m_Time = std::fmod(s->m_Time, len);
      } else {
        s->Stop();
        continue;
      }
    }
    const float g = GainOf(*s);
    if (g != s->m_LastGain) {
      s->m_LastGain = g;
      m_Backend->SetGain(s->m_Voice, g);
    }
  }
}

}  // namespace plat
