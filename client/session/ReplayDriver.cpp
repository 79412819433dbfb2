// The replay driver.
#include "client/session/ReplayDriver.h"

#include <charconv>
#include <cmath>
#include <exception>
#include <stdexcept>
#include <system_error>

#include "client/effects/QelCamera.h"
#include "client/effects/QelCameraMgr.h"
#include "client/services/boot/ClientScreens.h"
#include "client/session/BattleGround.h"
#include "client/session/BattleScene.h"
#include "client/ui/framework/UIMgr.h"
#include "platform/render/Camera.h"
#include "scene/audio/AudioManager.h"
#include "scene/battle/QelBattleScene.h"
#include "platform/core/FileRead.h"
#include "platform/core/Log.h"
#include "platform/scene/Engine.h"
#include "scene/agents/QelAIStateStepVornAgent.h"
#include "scene/assets/QelAssetBundleDownload.h"
#include "scene/bridge/QelPlatform.h"
#include "scene/bridge/QelVornLibInterface.h"
#include "simulation/state/QelAILibInterface.h"
#include "simulation/state/QelInput.h"
#include "simulation/state/QelByteStream.h"

namespace {

// The pieces are views into the text, which must outlive them. Empty pieces are dropped, so
// "7,0,,255," gives three pieces and a trailing comma does no harm.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(separator, start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) pieces.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return pieces;
}

// The whole piece as a decimal integer within [min, max].
template <class T>
bool ParseWhole(std::string_view text, T min, T max, T& value) {
  // Parsing into a wider type lets the range test see the real value: as a byte, "300" is refused
  // instead of wrapping to 44. The end test refuses "12a", and an empty piece fails in from_chars.
  long long v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || v < min || v > max) return false;
  value = static_cast<T>(v);
  return true;
}

std::string Quote(std::string_view text) {
  constexpr std::size_t kShown = 40;
  return "\"" + std::string(text.substr(0, kShown)) + (text.size() > kShown ? "...\"" : "\"");
}

}  // namespace

ReplayInput::ReplayInput(std::string_view line) {
  for (std::size_t i = 0; i < line.size(); ++i) {
    // At the last character only one is left to compare, so a single '#' there is kept. The extra
    // step skips the second '#' of a pair: "###5" becomes "#5".
    if (line.compare(i, 2, "##") == 0) {
      ++i;
      continue;
    }
    m_Line += line[i];
  }
  // The pieces point into m_Line, so it must not change while they are in use. "##120", a tab and
  // "7,0,255," give frame 120 and three bytes; pieces after the second are ignored.
  const std::vector<std::string_view> pieces = Split(m_Line, '\t');
  if (pieces.size() < 2) throw std::runtime_error("a received input needs a frame and its record bytes: " + Quote(m_Line));
  if (!ParseWhole<int32_t>(pieces[0], INT32_MIN, INT32_MAX, m_FrameToAdd))
    throw std::runtime_error("bad frame number " + Quote(pieces[0]));
  std::vector<uint8_t> bytes;
  for (std::string_view piece : Split(pieces[1], ',')) {
    uint8_t byte = 0;
    if (!ParseWhole<uint8_t>(piece, 0, 255, byte))
      throw std::runtime_error("byte " + std::to_string(bytes.size() + 1) + " " + Quote(piece) + " is not a decimal byte");
    bytes.push_back(byte);
  }
  if (bytes.empty()) throw std::runtime_error("no record bytes in " + Quote(m_Line));
  QelByteReadStream stream(bytes);
  m_Input = QelInputFactory::CreateInput(stream);  // a malformed record throws
  // The factory reads one record and leaves the position behind it, so bytes left over mean the
  // list is not exactly one record.
  if (stream.Position() != bytes.size())
    throw std::runtime_error(std::to_string(bytes.size() - stream.Position()) + " bytes after the record in " + Quote(m_Line));
}

ReplayDriver::ReplayDriver() = default;
ReplayDriver::~ReplayDriver() = default;

std::vector<ReplayInput> ReplayDriver::GetReplays() {
  plat::Log::Error("replay file " + filename);
  std::string text;
  if (const plat::FileReadResult read = plat::ReadWholeFile(filename, kMaxFileBytes, text); !read)
    throw std::runtime_error(read.m_Message);
  std::vector<ReplayInput> inputs;
  int number = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    start = end + 1;
    ++number;
    // Lines may end in CR LF. A CR left on "time:12.5" would stop the number parser one character
    // early and fail the line.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    try {
      // Lines with neither prefix are skipped but still counted, so the number in an error message
      // matches the file.
      if (line.starts_with("##")) {
        inputs.emplace_back(line);
      } else if (line.starts_with("time:")) {
        const std::string_view rest = line.substr(5);
        float seconds = 0;
        const auto [ptr, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), seconds);
        // from_chars also accepts "inf" and "nan". With an infinite duration the replay would
        // never end, and with NaN the time comparison in ReplayStep would fail at once.
        if (rest.empty() || ec != std::errc() || ptr != rest.data() + rest.size() || !std::isfinite(seconds))
          throw std::runtime_error("bad duration " + Quote(rest));
        replayDuration = seconds;
      }
    } catch (const std::exception& e) {
      throw std::runtime_error(filename + " line " + std::to_string(number) + ": " + e.what());
    }
  }
  return inputs;
}

void ReplayDriver::OnStart() {
  // The client's event handler, as in a live match.
  ClientScreens::Call(ClientScreens::InstallEventHandler);
  // The driver and the interface share this play mode; ReplayStep takes the simulation context
  // from the driver's pointer.
  platform = std::make_shared<QelPlatform_Replay>();
  QelVornLibInterface::Instance().Reset(platform);
}

void ReplayDriver::Update() {
  if (pause) return;
  // Errors from the loading as well as from the ticks end up here, and the pause keeps the failed
  // step from being repeated on the next frame.
  try {
    ReplayStep();
  } catch (const std::exception& e) {
    pause = true;
    plat::Log::Error(std::string("replay stopped: ") + e.what());
  } catch (...) {
    pause = true;
    plat::Log::Error("replay stopped: an unknown exception");
  }
}

void ReplayDriver::ReplayStep() {
  if (!m_bInited) {
    QelAssetBundleDownload* download = QelAssetBundleDownload::Instance();
    if (download == nullptr) return;
    // The download is started only when it is neither running nor done; the following frames just
    // poll it.
    if (!download->IsDownloading() && !download->IsDownloadDone()) {
      download->DoUpdate();
      download->SetBundleTxtNameWhenGameLoad("bundle");
    }
    if (download->IsDownloadDone()) {
      replayInputList = GetReplays();
      // Set only after the file was read completely, so the stepping below never begins with a
      // partial input list.
      m_bInited = true;
    }
    return;
  }
  if (!platform || platform->ContextObj() == nullptr) throw std::runtime_error("no replay play mode");
  QelContext& context = *platform->ContextObj();
  // The time is tested once per stepping frame, before the ticks. With UpdateFast at 10, a frame
  // that begins just under the duration still runs all ten ticks and passes the end.
  if (QelAILibInterface::CurrentFrameTime(context) <= replayDuration) {
    int fast = UpdateFast;
    // With UpdateSlow at 3, one tick runs on frames 0, 3, 6 and so on, whatever UpdateFast says.
    // At 1 each frame runs UpdateFast ticks; 0 or less skips the test, which also avoids a
    // division by zero.
    if (UpdateSlow > 0) {
      if (GetEngine().Time().FrameCount() % UpdateSlow != 0) return;
      if (UpdateSlow > 1) fast = 1;
    }
    // All inputs go in before the first tick, so none can arrive after the simulation has passed
    // its time. The flag is needed because this block is reached on each stepping frame.
    if (!m_InputsGiven) {
      m_InputsGiven = true;
      for (ReplayInput& input : replayInputList) QelAILibInterface::Input(context, input.m_Input);
      // From here on the public list is empty; it holds inputs only between loading and the first
      // step.
      replayInputList.clear();
    }
    for (int i = 0; i < fast; ++i) QelAILibInterface::UpdateAI(context);
    // The delayed steps of the agents, as after the ticks of a live frame.
    QelAIStateStepVornAgent::HandleDelayedStateSteps();
  } else if (!printReplayEnd) {
    printReplayEnd = true;
    plat::Log::Error("replay end");
  }
}

void RegisterReplayScene(plat::Engine& engine, std::string file) {
  // The builder runs later, when the scene is loaded, so it keeps its own copy of the file name.
  engine.RegisterScene(std::string(kReplaySceneName), [file](plat::Engine& e) {
    e.CreateObject("QelCameraMgr").AddComponent<QelCameraMgr>();
    e.CreateObject("UIMgr").AddComponent<UIMgr>();
    e.CreateObject("AudioManager").AddComponent<AudioManager>();
    e.CreateObject("QelAssetBundleDownload").AddComponent<QelAssetBundleDownload>();
    QelBuildBattleScene(e);
    if (plat::GameObject* camera = e.Find("BattleCamera")) {
      if (auto* cam = camera->GetComponent<plat::Camera>()) cam->SetFieldOfView(kBattleFieldOfView);
      camera->AddComponent<QelCamera>();
    }
    if (plat::GameObject* root = e.Find("BattleGround")) {
      // The root stays inactive until InstanceList holds all the seats, so the component is not
      // active with a half-filled list.
      root->SetActive(false);
      BattleGround& grounds = root->AddComponent<BattleGround>();
      for (int seat = 1; seat <= kQelBattleGrounds; ++seat) grounds.InstanceList.emplace_back(QelBattleGround(e, seat));
      root->SetActive(true);
    }
    // The name replaces the default before the driver's first Update, which is where the file gets
    // read.
    e.CreateObject("ReplayDriver").AddComponent<ReplayDriver>().filename = file;
  });
}

ReplayDriver* FindReplayDriver(plat::Engine& engine) {
  plat::GameObject* object = engine.Find("ReplayDriver");
  return object ? object->GetComponent<ReplayDriver>() : nullptr;
}
