// qel: the client. Opens a window when a display exists; --headless (or no display) runs the
// same frame loop offscreen. Everything not given on the command line comes from the settings
// of the user data folder.

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "client/app/Client.h"
#include "platform/app/Device.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/render/RenderWorld.h"
#include "platform/scene/Engine.h"
#include "platform/sdl/SdlApp.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Events.h"
#include "platform/ui/Raster.h"

#ifndef QEL_DEFAULT_GAME_DATA
// A relative path, looked up from the working directory; a build can define the macro to put its
// own folder here.
#define QEL_DEFAULT_GAME_DATA "data"
#endif

namespace {
void Usage(std::FILE* out) {
  std::fputs(
      "usage: qel [--headless] [--frames N] [--shot FILE] [--gateway URL] [--data-dir DIR]\n"
      "           [--game-data DIR] [--size WxH] [--room-service URL] [--start-mode N]\n"
      "           [--match-frame-time S] [--replay FILE] [--real-time] [--clock-speed K]\n"
      "           [--auto-play] [--start-on-signal]\n"
      "  --headless       no window: the frames run offscreen (also without a display)\n"
      "  --frames N       stop after N frames (default: run until the window closes;\n"
      "                   headless runs default to 600)\n"
      "  --shot FILE      write the last frame as a PNG picture\n"
      "  --gateway URL    the account gateway (default: the stored setting, else\n"
      "                   http://127.0.0.1:8765/gateway.php)\n"
      "  --data-dir DIR   the user data folder: settings, analytics, replay files\n"
      "                   (default: the platform's folder for qel)\n"
      "  --game-data DIR  the game data folder (default: the build's data folder)\n"
      "  --size WxH       the window or picture size (default 540x960)\n"
      "  --room-service URL  the room service for online play, nats://host:port (several\n"
      "                   separated by commas; default: the stored setting room_service_url,\n"
      "                   else offline play only)\n"
      "  --start-mode N   once logged in and home, start a match: 1, 2 or 3 a random room\n"
      "                   of 2, 4 or 8 seats, 4 an offline match against three bots,\n"
      "                   5 a friendly match as the friend room's host (invites every\n"
      "                   friend offered, greets in the chat, starts once a friend is in),\n"
      "                   6 as a guest (accepts the invitation, answers the greeting)\n"
      "  --match-frame-time S  headless: each frame lasts S seconds (at most 3) while a\n"
      "                   match is played, so that a whole match runs quickly (default\n"
      "                   1/60, as every other frame)\n"
      "  --replay FILE    watch a stored match (a replay file the client wrote) instead of\n"
      "                   logging in; a headless run ends with the replay (exit status 1\n"
      "                   when the file cannot be played)\n"
      "  --real-time      headless: each 1/60 s frame also lasts 1/60 s of real time, so that\n"
      "                   the room service's waits (its bot seats, the hash votes) take as\n"
      "                   long as with a window (online play between headless clients)\n"
      "  --clock-speed K  with --real-time: the process clock (the room's, an online match's)\n"
      "                   runs K times as fast (1 to 20), and so does a match's frame time;\n"
      "                   every client of a match must be given the same K (tests)\n"
      "  --start-on-signal  with --start-mode: once home, wait for SIGUSR1 before starting\n"
      "                   the match (processes started together, let go one after another)\n"
      "  --auto-play      in every preparation, buy what the gold allows by dragging the shop's\n"
      "                   cards onto the board (a developer's stand-in for the player's hands)\n",
      out);
}

// The system clock with its monotonic reading running K times as fast. Read from one clock every
// process shares (the system's monotonic clock), so client processes given the same K agree.
class FastClock final : public plat::WallClock {
 public:
  explicit FastClock(double speed) : m_Speed(speed) {}
  // Local time is passed on unscaled; only the monotonic reading below runs fast.
  std::int64_t LocalTicks() const override { return m_System.LocalTicks(); }
  // The whole reading is multiplied, not the time since this process started. With K = 4 a system
  // reading of 1000 gives 4000 in every process, whenever it was launched; counting from a start
  // point of its own would set the processes apart.
  std::int64_t MonotonicTicks() const override { return static_cast<std::int64_t>(static_cast<double>(m_System.MonotonicTicks()) * m_Speed); }

 private:
  plat::SystemClock m_System;
  double m_Speed;
};

// Written by the signal handler and read by the main loop's code, hence the one integer type the
// language lets a handler store to in this way. It is never cleared, so a signal that comes before
// the client is home still counts.
volatile std::sig_atomic_t g_StartSignal = 0;

// A variable that is set but empty counts as no display.
bool HasDisplay() {
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (wayland && *wayland);
}
}  // namespace

// Exit status 2 means bad arguments, 1 a failed setup, window, picture or headless replay, and 0 a
// normal end. The order is fixed: parse, settle the options that depend on one another, install
// the clock, set up the client, open the window, boot, run the frames, then write the picture.
int main(int argc, char** argv) {
  ClientOptions options;
  // The environment variable beats the built-in folder, and --game-data, parsed later, beats both.
  const char* dataEnv = std::getenv("QEL_DATA_DIR");
  options.m_GameData = dataEnv && *dataEnv ? dataEnv : QEL_DEFAULT_GAME_DATA;
  bool headless = false;
  // Negative means no limit; a headless run gets a number after parsing.
  int frames = -1;
  std::string shot;
  int width = 540, height = 960;
  float matchFrameTime = 1.0f / 60;
  bool matchFrameTimeGiven = false;
  bool realTime = false;
  double clockSpeed = 1;
  bool startOnSignal = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // An option that needs a value but stands last matches none of its branches and ends up in the
    // unknown-argument one.
    const bool hasValue = i + 1 < argc;
    if (arg == "--help" || arg == "-h") {
      Usage(stdout);
      return 0;
    } else if (arg == "--headless") {
      headless = true;
    } else if (arg == "--frames" && hasValue) {
      char* end = nullptr;
      const long n = std::strtol(argv[++i], &end, 10);
      // The upper bound keeps the cast to int within range. 0 is allowed: no frame runs, and a
      // picture asked for is still written after the loop.
      if (*end != '\0' || n < 0 || n > 100000000) {
        std::fprintf(stderr, "qel: bad frame count %s\n", argv[i]);
        return 2;
      }
      frames = static_cast<int>(n);
    } else if (arg == "--shot" && hasValue) {
      shot = argv[++i];
    } else if (arg == "--gateway" && hasValue) {
      options.m_Gateway = argv[++i];
    } else if (arg == "--data-dir" && hasValue) {
      options.m_UserData = argv[++i];
    } else if (arg == "--game-data" && hasValue) {
      options.m_GameData = argv[++i];
    } else if (arg == "--room-service" && hasValue) {
      options.m_RoomService = argv[++i];
    } else if (arg == "--real-time") {
      realTime = true;
    } else if (arg == "--clock-speed" && hasValue) {
      char* end = nullptr;
      const double k = std::strtod(argv[++i], &end);
      // Written as a negated range so that "nan", which strtod accepts, fails both comparisons and
      // is refused.
      if (*end != '\0' || !(k >= 1 && k <= 20)) {
        std::fprintf(stderr, "qel: bad clock speed %s (1 to 20)\n", argv[i]);
        return 2;
      }
      clockSpeed = k;
    } else if (arg == "--start-on-signal") {
      startOnSignal = true;
    } else if (arg == "--auto-play") {
      options.m_AutoPlay = true;
    } else if (arg == "--replay" && hasValue) {
      options.m_Replay = argv[++i];
    } else if (arg == "--start-mode" && hasValue) {
      const std::string mode = argv[++i];
      if (mode.size() != 1 || mode[0] < '1' || mode[0] > '6') {
        std::fprintf(stderr, "qel: bad start mode %s (1 to 6)\n", mode.c_str());
        return 2;
      }
      options.m_StartMode = mode[0] - '0';
    } else if (arg == "--match-frame-time" && hasValue) {
      char* end = nullptr;
      const float s = std::strtof(argv[++i], &end);
      // Up to 3 s: the 60 ticks such a frame needs stay within the 64 a frame may run.
      if (*end != '\0' || !(s > 0 && s <= 3)) {
        std::fprintf(stderr, "qel: bad match frame time %s (above 0, at most 3)\n", argv[i]);
        return 2;
      }
      matchFrameTime = s;
      matchFrameTimeGiven = true;
    } else if (arg == "--size" && hasValue) {
      if (std::sscanf(argv[++i], "%dx%d", &width, &height) != 2 || width < 64 || height < 64 || width > 8192 || height > 8192) {
        std::fprintf(stderr, "qel: bad size %s\n", argv[i]);
        return 2;
      }
    } else {
      std::fprintf(stderr, "qel: unknown argument %s\n", arg.c_str());
      Usage(stderr);
      return 2;
    }
  }
  // Settled before the lines below, so that a run without a display gets the headless frame limit
  // and clocks just as if --headless had been given.
  if (!headless && !HasDisplay()) {
    std::fprintf(stderr, "qel: no display; running headless\n");
    headless = true;
  }
  // A headless replay runs until it has played out (at most an hour of frames).
  if (headless && frames < 0) frames = options.m_Replay.empty() ? 600 : 60 * 3600;
  // Headless frames aren't tied to real time, so the client's time-outs have to be counted in
  // engine time, or they would not match the frames that have run.
  options.m_EngineClock = headless;
  // Paced to the clock, the room reads the clock every client process reads.
  options.m_RoomOnProcessClock = headless && realTime;
  // Checked after the loop, so the three options may come in any order, and after the display
  // test, so a missing display satisfies the headless part.
  if (clockSpeed != 1 && !(headless && realTime)) {
    std::fprintf(stderr, "qel: --clock-speed needs --headless and --real-time\n");
    return 2;
  }
  if (startOnSignal) {
    // Installed before the client exists, because SIGUSR1 ends a process that has no handler for
    // it. The handler does no more than set the flag; the client polls it through m_StartWhen.
    std::signal(SIGUSR1, [](int) { g_StartSignal = 1; });
    options.m_StartWhen = [] { return g_StartSignal != 0; };
  }
  // Declared before the engine and the client, so it is destroyed after them and the pointer given
  // to SetClock stays valid while they run and shut down.
  FastClock fastClock(clockSpeed);
  if (clockSpeed != 1) {
    plat::SetClock(&fastClock);
    // A match's frames keep up with its clock (unless a frame time was asked for).
    if (!matchFrameTimeGiven) matchFrameTime = static_cast<float>(clockSpeed / 60);
  }

  // The look of things (loading tips, headings of effects) differs from run to run.
  plat::Cosmetic().Seed(static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                        static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()));
  // The client keeps a reference to the engine, so the engine has to be declared first and
  // destroyed last.
  plat::Engine engine;
  Client client(engine);
  std::string error;
  if (!client.Setup(options, error)) {
    std::fprintf(stderr, "qel: %s\n", error.c_str());
    return 1;
  }

  // A window draws every frame; a headless run draws offscreen only the frame it keeps.
  plat::SdlApp app;
  plat::SdlApp::Options sdl;
  sdl.m_Width = width;
  sdl.m_Height = height;
  sdl.m_Offscreen = headless;
  sdl.m_Audio = !headless;
  sdl.m_Title = "Qel";
  bool sdlOpen = false;
  // Called at one of two moments: before the loop with a window, where failure ends the program,
  // or just before the last frame of a headless run that keeps a picture, where failure only leads
  // to the software drawing at the end.
  const auto openSdl = [&] {
    sdlOpen = app.Open(engine, sdl);
    if (!sdlOpen) plat::Log::Warning("qel: " + app.Error() + "; the frames run without SDL");
    return sdlOpen;
  };
  if (!headless && !openSdl()) {
    std::fprintf(stderr, "qel: %s\n", app.Error().c_str());
    return 1;
  }
  // Set by hand because a headless run has no SDL window to take the size from at this point, and
  // layout and touches need it from the first frame.
  engine.Service<plat::UISystem>().SetScreenSize({static_cast<float>(width), static_cast<float>(height)});
  app.SetTextInputHandler([&engine](const std::string& text) { engine.Service<plat::EventSystem>().TypeText(text); });

  const plat::Device& device = engine.Service<plat::Device>();
  // Headless, only the frame a picture keeps is drawn.
  plat::RenderWorld& render = engine.Service<plat::RenderWorld>();
  if (headless) render.SetDrawing(false);

  client.Boot();
  auto last = std::chrono::steady_clock::now();
  bool replayFailed = false, replayDone = false;
  for (int frame = 0; !device.QuitRequested() && (frames < 0 || frame < frames); ++frame) {
    // With a window only: a headless run opens SDL in its last frame at the earliest, after this
    // line has been passed.
    if (sdlOpen && !app.PumpEvents()) break;
    // replayDone stops the question from being asked again, and replayFailed keeps its answer for
    // the exit status. With a window the replay's end isn't looked at, and the client stays open
    // until it is closed.
    if (headless && !replayDone && client.ReplayOver(replayFailed)) {
      replayDone = true;
      if (shot.empty()) break;
      // If the replay ends in frame 500, frames becomes 501, the test for the last frame below
      // holds in this very pass, and the loop then stops.
      frames = frame + 1;  // this frame is the last: it draws the picture
    }
    if (headless) {
      if (!shot.empty() && frame == frames - 1) {
        openSdl();
        render.SetDrawing(true);
      }
      // Steady 1/60 s frames (the asked-for time while a match runs); the short pause lets the
      // local server's answers arrive.
      const auto frameStart = std::chrono::steady_clock::now();
      engine.Step(Client::MatchRunning() ? matchFrameTime : 1.0f / 60);
      // The target is counted from the frame's start, so a step that took 4 ms is followed by a
      // sleep of about 12.7 ms, and a step longer than 16.7 ms by none. A replay without
      // --real-time waits for no server and runs with no pause at all.
      if (realTime)
        std::this_thread::sleep_until(frameStart + std::chrono::microseconds(1'000'000 / 60));
      else if (options.m_Replay.empty())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } else {
      const auto now = std::chrono::steady_clock::now();
      // After a stall of 2 s the engine still steps only 0.1 s, so the game slows down rather than
      // leaping ahead.
      const float dt = std::min(0.1f, std::chrono::duration<float>(now - last).count());
      last = now;
      // A clock that shows no progress since the last frame would give a step of 0; the nominal
      // frame time is used instead.
      engine.Step(dt > 0 ? dt : 1.0f / 60);
      // At most the frame rate the client asks for (60 by default).
      const int fps = device.TargetFrameRate() > 0 ? device.TargetFrameRate() : 60;
      // Counted from the top of the frame, so the time spent stepping and drawing is part of the
      // interval: at 30 frames a second the next one starts 33.3 ms after this one did.
      std::this_thread::sleep_until(now + std::chrono::microseconds(1'000'000 / fps));
    }
  }

  // Comes after the loop so that every way out of it is reported, while the client and the engine
  // are still alive to react.
  engine.Service<plat::Device>().ReportQuit();
  if (clockSpeed != 1) plat::SetClock(nullptr);

  if (!shot.empty()) {
    bool written = false;
    if (sdlOpen) {
      // SDL being open means that the last frame was drawn through it, so the picture is taken
      // from there. Otherwise the UI's draw list is built afresh and drawn in software at the size
      // asked for.
      written = app.SaveScreenshot(shot);
    } else {
      plat::UISystem& ui = engine.Service<plat::UISystem>();
      ui.Update();
      written = plat::WritePng(shot, plat::RasterizeUI(ui.BuildDrawList(), width, height, {0, 0, 0, 1}));
    }
    if (!written) {
      std::fprintf(stderr, "qel: cannot write %s\n", shot.c_str());
      return 1;
    }
  }
  // Tested after the picture, so a replay that stopped on an error still leaves its last frame on
  // disk.
  if (replayFailed) {
    std::fprintf(stderr, "qel: the replay stopped on an error (see the log)\n");
    return 1;
  }
  return 0;
}
