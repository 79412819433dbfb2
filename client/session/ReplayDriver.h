// The replay driver: a developer component that plays a stored match back. It reads the received
// inputs ("##" lines) and the duration ("time:" line) of a replay file, hands every input to a
// fresh replay play mode at once (the simulation files each by its own time stamp) and steps the
// simulation itself until the recorded duration, the events going to the client's handler as in a
// live match. Any error pauses it for good. Only the replay scene (qel --replay FILE) carries one.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/Component.h"

namespace plat {
class Engine;
}
class QelInput;
class QelPlatform_Replay;

// One received-input line of a replay file.
struct ReplayInput {
  // Reads "##<frame>\t...\t<byte>,<byte>,...,": every "##" is removed, the rest split at tabs
  // (empty pieces dropped); the first piece is the frame, the second the byte list of exactly one
  // input record. Throws std::runtime_error naming what is wrong.
  explicit ReplayInput(std::string_view line);

  int32_t m_FrameToAdd = 0;
  std::shared_ptr<QelInput> m_Input;
  std::string m_Line;
};

class ReplayDriver : public plat::Component {
 public:
  ReplayDriver();
  ~ReplayDriver() override;

  // The replay file (read through the bounded file reader).
  std::string filename = "33.txt";
  // Seconds of simulation to play: the file's last "time:" line, 0 without one.
  float replayDuration = 0;
  std::vector<ReplayInput> replayInputList;
  std::shared_ptr<QelPlatform_Replay> platform;
  // Ticks per stepping frame.
  int UpdateFast = 1;
  // Step only on engine frames whose count is divisible by it (above 1, one tick per frame).
  int UpdateSlow = 1;
  bool m_bInited = false;
  bool pause = false;
  bool printReplayEnd = false;

  // Reads `filename`: one entry per "##" line; sets replayDuration from the "time:" lines (the
  // last wins). Throws std::runtime_error for a missing or over-large file or a malformed line.
  std::vector<ReplayInput> GetReplays();

  // The longest replay file read: a replay text and its message and duration lines.
  static constexpr std::size_t kMaxFileBytes = 8 * 1024 * 1024 + 64 * 1024;

 protected:
  void OnStart() override;
  void Update() override;

 private:
  void ReplayStep();
  bool m_InputsGiven = false;
};

// The replay scene "replay": the camera manager with the home camera, the view manager, the
// audio manager and the bundle downloader of the boot scene, the battle scene's boards, camera and
// grounds (no battle flow: the driver steps the simulation), and a driver reading `file`.
inline constexpr std::string_view kReplaySceneName = "replay";
void RegisterReplayScene(plat::Engine& engine, std::string file);
// The scene's driver; none outside the replay scene.
ReplayDriver* FindReplayDriver(plat::Engine& engine);
