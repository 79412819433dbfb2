// qelwatch: a bot match played through the scene layer in the battle scene, shown in a window (or
// drawn offscreen by SDL's software renderer), with a PNG picture every N ticks. A program of its
// own, so that the headless tools need not load the scene layer, the client's widgets and SDL.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <thread>

#include "client/ui/framework/UIView.h"
#include "client/ui/widgets/HeadUpEvents.h"
#include "client/ui/widgets/WidgetTypes.h"
#include "platform/core/Log.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderWorld.h"
#include "platform/scene/Engine.h"
#include "platform/sdl/SdlApp.h"
#include "platform/storage/Settings.h"
#include "scene/battle/QelBattleScene.h"
#include "scene/battle/QelBattleWatch.h"
#include "scene/bridge/QelVornLibInterface.h"
#include "tools/qelsim/QelHeadlessMatch.h"
#include "tools/qelsim/QelSimArgs.h"

// Plays a match in which bots fill the seats by stepping an engine frame by frame, and shows it in
// a window or draws it offscreen. The command line becomes a WatchOptions, which Watch turns into
// user ids, an opened SDL app, prepared game data and one camera pane per seat. Its loop then
// alternates events, one engine step and a possible picture until the match ends, the tick limit
// is reached or the window closes. Process-wide hooks connect the match to the head-up views; they
// are set before the match starts or the loop runs, and cleared before Watch returns its exit
// status.
const char* const kHelp = R"(qelwatch: a bot match shown through the scene layer

Usage:
  qelwatch --seats ID... [--seed TEXT] [--offscreen] [--shots DIR [--every N]]
           [--max-ticks N]
      Plays a bot match (offline, every seat a bot) through the scene layer in the battle
      scene and shows it: one pane per seat, each board with its units (a blue disc under
      the player's own units, red under the enemies they fight; over each the client's
      head-up bars of hit points and mana, with stars and a level frame for level 2 and 3),
      critical hits as numbers that jump out of the unit, projectiles, skill effects and the
      dying sinking into the ground; after a round against monsters seat 1 is offered the
      dropped items (the offer closes by itself when the round's 15 s run out). Seat 1 is yours:
      while a round is being prepared, drag its units with the mouse (or a finger) to another
      cell or onto the bench in front of the board; the move goes into the match as the
      seat's input (its buying stays the bot's; there is no shop yet). In a window when a
      display exists; without one, or with --offscreen, the frames are drawn offscreen by
      SDL's software renderer, one tick (0.05 s) a frame, and only the frames a picture
      keeps are drawn. --shots DIR writes a PNG picture
      every N ticks (default 100) into DIR (made when missing), named tick_NNNNNNN.png, and
      one more when the match ends. --seed appends "#TEXT" to every user id. --max-ticks
      (default 400000) ends the watch early.
      Exit status: 0 the match ended; 1 it did not (tick limit, window closed) or SDL or the
      pictures failed; 2 bad arguments or unreadable game data.
  qelwatch --help
      This text.
)";

namespace {

using BadArgs = QelSimBadArgs;

struct WatchOptions {
    std::vector<std::string> m_Seats;
    std::string m_Seed;
    bool m_Offscreen = false;
    std::string m_Shots;
    int64_t m_Every = 100;
    int64_t m_MaxTicks = 400000;
};

// Walks the arguments once with a shared index and throws BadArgs at the first problem. Checks
// that involve several options wait until the loop is done, so the options may come in any order.
WatchOptions Parse(const std::vector<std::string>& args) {
    WatchOptions o;
    bool every = false;
    // Takes the index by reference and moves it onto the value, so the loop's own ++i then goes to
    // the next option. A following word that starts with "--" counts as a missing value, while a
    // single dash is accepted.
    auto value = [&](std::size_t& i) -> const std::string& {
        if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0) throw BadArgs{QelSimShown(args[i]) + " needs a value"};
        return args[++i];
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--seats") {
            while (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0) o.m_Seats.push_back(args[++i]);
        } else if (a == "--seed") {
            o.m_Seed = value(i);
        } else if (a == "--offscreen") {
            o.m_Offscreen = true;
        } else if (a == "--shots") {
            o.m_Shots = value(i);
        } else if (a == "--every") {
            // The lower bound of 1 matters to Watch: it adds this number repeatedly until it
            // passes the current tick, which would never finish with 0.
            o.m_Every = QelSimNumber(value(i), "--every", 1, 1000000);
            // Remembers that the option was given, since m_Every has a default and cannot show it.
            every = true;
        } else if (a == "--max-ticks") {
            o.m_MaxTicks = QelSimNumber(value(i), "--max-ticks", 1, INT32_MAX / 2);
        } else {
            throw BadArgs{"unknown argument " + QelSimShown(a) + " (see qelwatch --help)"};
        }
    }
    if (o.m_Seats.empty()) throw BadArgs{"--seats ID... is needed (see qelwatch --help)"};
    if (o.m_Seats.size() > static_cast<std::size_t>(kQelBattleGrounds)) throw BadArgs{"at most 8 seats"};
    // Watch reads the first character of each seat id, so an empty one must not get through.
    for (const std::string& seat : o.m_Seats) {
        if (seat.empty()) throw BadArgs{"an empty seat id"};
    }
    if (every && o.m_Shots.empty()) throw BadArgs{"--every needs --shots DIR"};
    return o;
}

// Looks only at the environment; a variable that is set but empty counts as no display.
bool HasDisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x != nullptr && *x != '\0') || (wayland != nullptr && *wayland != '\0');
}

// Pads with zeros to seven digits so that names sort in tick order: tick 100 gives
// tick_0000100.png. A longer number widens the name, and 32 bytes hold even the longest 64-bit
// value.
std::string ShotName(int64_t tick) {
    char name[32];
    std::snprintf(name, sizeof name, "tick_%07lld.png", static_cast<long long>(tick));
    return name;
}

int Watch(const WatchOptions& o) {
    std::vector<std::string> uids;
    for (const std::string& seat : o.m_Seats) {
        // Gives every id exactly one added dash at most: seat 12 with seed abc becomes "-12#abc",
        // and "-12" is not given a second dash.
        std::string uid = seat.front() == '-' ? seat : "-" + seat;
        if (!o.m_Seed.empty()) uid += "#" + o.m_Seed;
        uids.push_back(uid);
    }
    std::filesystem::path shots;
    if (!o.m_Shots.empty()) {
        shots = o.m_Shots;
        std::error_code ec;
        std::filesystem::create_directories(shots, ec);
        // The result of creating the folder is ignored and this test decides, so a folder that
        // already exists is fine. It runs before SDL opens, so a bad path ends the program without
        // a window flashing up.
        if (!std::filesystem::is_directory(shots, ec)) throw BadArgs{"--shots: cannot use the folder " + shots.string()};
    }

    // Declared before the app that is opened on it, so that it is destroyed after the app.
    plat::Engine engine;
    const bool offscreen = o.m_Offscreen || !HasDisplay();
    plat::SdlApp app;
    plat::SdlApp::Options sdl;
    sdl.m_Width = 1280;
    sdl.m_Height = 720;
    sdl.m_Offscreen = offscreen;
    sdl.m_Audio = !offscreen;
    sdl.m_Title = "qelwatch";
    if (!app.Open(engine, sdl)) {
        std::cerr << "qelwatch: " << app.Error() << '\n';
        return kFailed;
    }

    // The game data, the bundle table and the stand-in assets, as the client's start-up has them.
    plat::MemorySettings settings;
    std::string error;
    if (!QelBattleWatch::PrepareEngine(engine, qelsim::DefaultDataDir(), settings, error)) {
        throw BadArgs{"game data: " + error};
    }

    // The client's head-up bars over every unit (instead of the watch's own), critical numbers and
    // the item choice after a neutral round, one head-up view per pane.
    if (InstallWidgetViews(engine, qelsim::DefaultDataDir(), error) == nullptr) throw BadArgs{"game data: " + error};
    QelWatchUnitMarker::s_HealthBar = false;
    HeadUpPanes& headUp = engine.CreateObject("HeadUp").AddComponent<HeadUpPanes>();
    plat::Ref<HeadUpPanes> headUpRef(&headUp);
    // The hook is static and can be called for as long as it is set, so it captures a Ref and
    // tests it on each call instead of keeping a plain reference. The result is -1000 whether or
    // not the views were there to handle the event.
    QelExtensions::HandleEvent = [headUpRef](QelDelegateCenter::Event ev, std::any o1, std::any o2, int64_t p1, int64_t p2,
                                             int64_t p3) -> int64_t {
        if (headUpRef) headUpRef->Handle(ev, o1, o2, p1, p2, p3);
        return -1000;
    };

    QelBattleWatch& watch = QelBattleWatch::Start(engine, uids);
    watch.FrameBoards();
    std::vector<plat::Camera*> panes;
    // Seats count from 1. A missing camera is kept as a null entry, so that the pane of seat n
    // stays at index n - 1.
    for (int seat = 1; seat <= watch.Seats(); ++seat) {
        plat::GameObject* camera = engine.Find("WatchCamera" + std::to_string(seat));
        panes.push_back(camera != nullptr ? camera->GetComponent<plat::Camera>() : nullptr);
    }
    // The views stand on seat 1's pane, matched to its height (a landscape pane).
    plat::Ref<plat::Camera> firstPane(panes.empty() ? nullptr : panes.front());
    UIView::s_GameCamera = [firstPane]() -> std::optional<UIView::GameCamera> {
        if (!firstPane) return std::nullopt;
        return UIView::GameCamera{firstPane, 1};
    };
    headUp.SetPanes(panes);
    plat::Ref<QelBattleWatch> running(&watch);

    int64_t nextShot = o.m_Every;
    int failedShots = 0;
    // Offscreen only the frames that are kept are drawn: the other frames run the UI's layout and
    // draw nothing (no pane, overlay or clear), and a picture's frame draws the panes once
    // without moving time.
    plat::RenderWorld& render = engine.Service<plat::RenderWorld>();
    if (offscreen) {
        watch.SetPanesVisible(false);
        render.SetDrawing(false);
    }
    // Does nothing without --shots. In a window it saves what the loop last drew; offscreen it
    // turns drawing on for one step of zero length and off again. A failed save is only counted,
    // so the match plays on and the exit status reports it at the end.
    auto shoot = [&](int64_t tick) {
        if (shots.empty() || !running) return;
        if (offscreen) {
            running->SetPanesVisible(true);
            render.SetDrawing(true);
            engine.Step(0);
            render.SetDrawing(false);
            running->SetPanesVisible(false);
        }
        if (!app.SaveScreenshot((shots / ShotName(tick)).string())) ++failedShots;
    };
    auto last = std::chrono::steady_clock::now();
    bool closed = false;
    while (running && !running->Ended() && running->Ticks() < o.m_MaxTicks) {
        if (!app.PumpEvents()) {
            closed = true;
            break;
        }
        if (offscreen) {
            // A fixed step with no sleep: the match advances equally each frame whatever the
            // machine's speed, and runs as fast as it can.
            engine.Step(0.05f);
        } else {
            const auto now = std::chrono::steady_clock::now();
            // Caps a long pause, so that after a stall of 0.5 s the match moves on by 0.1 s and
            // not by the whole gap.
            const float dt = std::min(0.1f, std::chrono::duration<float>(now - last).count());
            last = now;
            engine.Step(dt > 0 ? dt : 1.0f / 60);
            // Counts from the start of the frame, so the work done is part of the 16.7 ms: a frame
            // that took 5 ms sleeps for about 11.7 ms, and one that took longer does not sleep.
            std::this_thread::sleep_until(now + std::chrono::microseconds(1'000'000 / 60));
        }
        if (running && running->Ticks() >= nextShot) {
            // A step may pass the due tick, so the picture is named after the real one and the
            // next due tick skips ahead: with every 100, a picture due at 100 but taken at 103 is
            // followed by one due at 200.
            shoot(running->Ticks());
            while (nextShot <= running->Ticks()) nextShot += o.m_Every;
        }
    }
    // Read before the teardown below, as the final picture and the closing messages depend on both
    // values.
    const bool ended = running && running->Ended();
    const int64_t ticks = running ? running->Ticks() : 0;
    if (ended) shoot(ticks);
    // These hooks and the interface instance outlive this function, while the engine whose objects
    // they refer to is local, so they are cleared before it is destroyed.
    QelVornLibInterface::Instance().Reset(nullptr);
    QelVornLibInterface::Instance().SetHost({});
    QelExtensions::HandleEvent = nullptr;
    UIView::s_GameCamera = nullptr;
    // Tested before the match's outcome, so a lost picture gives the failure status even when the
    // match ended.
    if (failedShots > 0) {
        std::cerr << "qelwatch: " << failedShots << " picture(s) could not be written into " << shots.string() << '\n';
        return kFailed;
    }
    if (ended) {
        std::cout << "watch: the match ended at tick " << ticks << '\n';
        return kOk;
    }
    std::cerr << "qelwatch: " << (closed ? "the window was closed" : "the tick limit was reached") << " at tick "
              << ticks << ", before the match ended\n";
    return kFailed;
}

}  // namespace

// Help is recognised only as the sole argument. BadArgs may come from Parse or from Watch, for an
// unusable picture folder or game data, and gives the bad-arguments status; other standard
// exceptions give the failure status.
int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h" || args[0] == "help")) {
        std::cout << kHelp;
        return kOk;
    }
    try {
        return Watch(Parse(args));
    } catch (const BadArgs& e) {
        std::cerr << "qelwatch: " << e.m_What << '\n';
        return kBadArguments;
    } catch (const std::exception& e) {
        std::cerr << "qelwatch: " << e.what() << '\n';
        return kFailed;
    }
}
