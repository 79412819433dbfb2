// qelsim run and qelsim replay: argument parsing, the script of scheduled inputs, the per-round
// printout, the sync test, and the replay check against the recorded hash lines.
#include "tools/qelsim/QelSimRun.h"
#include "tools/qelsim/QelScriptedPlayer.h"

#include <charconv>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <stdexcept>

#include "simulation/kernel/QelConstants.h"
#include "simulation/state/QelInput.h"
#include "simulation/state/QelInputReplayText.h"
#include "tools/qelsim/QelHeadlessMatch.h"
#include "tools/qelsim/QelSkillStats.h"

const char* const kRunHelp = R"(
Match verbs:
  qelsim run --seats ID... [--mode Pvp|Pve|Gacha] [--seed TEXT] [--script FILE]
             [--replay-out FILE] [--sync-test N] [--max-ticks N] [--data DIR] [--stats]
             [--scripted-player SEAT]
      Plays a headless match. Every seat is played by the built-in bot (its user id
      gets a leading '-') unless the script names it human. --seed appends "#TEXT" to
      every user id: the match's generators are seeded from the user ids. Prints one
      line per round hash (hash round=R frame=F value=V), each player's life, gold,
      level, board size and battle result per round, and the final ranking.
      --script FILE: lines "human SEAT" (seat number from 1, played by the script) and
      "TICK TYPE FIELD=VALUE ..." (a record as for encode, handed over at that tick;
      without time_raw it is stamped like a fresh input of that tick, so a time_raw
      earlier than the tick makes a late input and a rollback). '#' starts a comment.
      --replay-out FILE writes the replay text to FILE and the hash lines to FILE.hash
      (also written when a tick fails; without the option that text goes to
      qelsim-failed.replay).
      --sync-test N: after every tick, rolls back N frames and re-runs them, comparing
      each frame's whole digest with the first run's; stops at the first difference.
      --scripted-player SEAT: that seat (number from 1) is played from outside like a
      human: it buys and deploys cards, takes dropped items and equips them, sells from
      a crowded bench, locks and refreshes the shop; its inputs go into the replay text.
      --data DIR: the packed game data (default $QEL_DATA_DIR, else the build's data).
      --stats: at the end, one line "skill id=ID brains=N" per skill id of the skill
      table (the skill brains of that id that came into play), then "skills reached=...".
      --mode Gacha plays a gauntlet exhibition: unless the script sends a GachaSpawnUnit
      or GachaStartBattle itself, player 1 places the champions 2024 2028 2030 2032 with
      2028 as the chosen winner at tick 110 (5.5 s) and the fight starts at tick 170
      (8.5 s), as after the gauntlet's count-down. The match ends with the battle's
      first GameEnd (at most one unit left), printed with the unit left as
      "gauntlet winner unit=ID side=S" (unit=0 when none is left).
      Exit status: 0 the match ended with one GameEnd; 1 a tick threw (error and replay
      text written), the match did not end, or the sync test found a difference;
      2 bad arguments.
  qelsim replay FILE [--data DIR]
      Re-runs a replay text (every received input handed over at the frame it was filed)
      and compares the round hashes with FILE.hash. Exit status 0 all reproduced, 1 a
      difference or a failed tick, 2 bad arguments or unreadable files.
)";

namespace {

constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kBadArguments = 2;

struct BadArgs {
    std::string m_What;
};

int64_t ToInt(const std::string& text, const std::string& what, int64_t min, int64_t max) {
    int64_t v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || v < min || v > max) {
        throw BadArgs{what + ": \"" + text + "\" is not a number in " + std::to_string(min) + ".." + std::to_string(max)};
    }
    return v;
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw BadArgs{"cannot read " + path};
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

QelFloat StampOfTick(int32_t tick) {
    return QelConstants::TICK_TIME_INTERVAL_QELFLOAT * static_cast<float>(tick) + QelConstants::INPUT_DELAY;
}

struct Script {
    std::set<int> m_Humans;
    std::vector<qelsim::ScriptedInput> m_Inputs;
    bool m_Gauntlet = false;  // the script places the champions or starts the fight itself
};

// The gauntlet's default exhibition: four champions at the board's corners, one of them the
// chosen winner, placed and started when the gauntlet's count-down would (5.5 s and 8.5 s).
constexpr int32_t kGauntletSpawnTick = 110;
constexpr int32_t kGauntletStartTick = 170;
const std::vector<int16_t> kGauntletChampions = {2024, 2028, 2030, 2032};
constexpr int16_t kGauntletWinner = 2028;

Script ReadScript(const std::string& path) {
    Script script;
    std::istringstream in(ReadText(path));
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (const auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        std::vector<std::string> words = Words(line);
        if (words.empty()) continue;
        const std::string where = path + ":" + std::to_string(number);
        if (words[0] == "human") {
            if (words.size() != 2) throw BadArgs{where + ": \"human\" takes one seat number"};
            script.m_Humans.insert(static_cast<int>(ToInt(words[1], where + ": seat", 1, 8)));
            continue;
        }
        const auto tick = static_cast<int32_t>(ToInt(words[0], where + ": tick", 0, INT32_MAX / 2));
        words.erase(words.begin());
        bool stamped = false;
        for (const std::string& w : words) stamped = stamped || w.rfind("time_raw=", 0) == 0;
        std::string error;
        std::unique_ptr<QelInput> input = QelSimBuildInput(words, error);
        if (!input) throw BadArgs{where + ": " + error};
        if (!stamped) input->m_Time = StampOfTick(tick);
        const eQelInput type = input->GetQelInputType();
        if (type == eQelInput::QelInput_GachaSpawnUnit || type == eQelInput::QelInput_GachaStartBattle) {
            script.m_Gauntlet = true;
        }
        script.m_Inputs.push_back({tick, std::shared_ptr<QelInput>(std::move(input))});
    }
    return script;
}

const char* ResultText(int result) { return result == 1 ? "won" : result == 2 ? "lost" : "-"; }

void PrintHash(const qelsim::HashLine& h) {
    std::cout << "hash round=" << h.m_Round << " frame=" << h.m_Frame << " value=" << h.m_Value << '\n';
}

void PrintRound(const qelsim::RoundLine& r) {
    std::cout << "round " << r.m_Round << ":";
    for (const qelsim::PlayerLine& p : r.m_Players) {
        std::cout << "  [" << p.m_BrainId << " " << p.m_Uid << " life " << p.m_Life << " gold " << p.m_Gold << " lv "
                  << p.m_Level << " board " << p.m_Board << " " << ResultText(p.m_Result) << "]";
    }
    std::cout << '\n';
}

// Prints what the match recorded since the last call.
struct Printer {
    std::size_t m_Rounds = 0;
    void Flush(const qelsim::HeadlessMatch& match) {
        for (; m_Rounds < match.Rounds().size(); ++m_Rounds) {
            PrintHash(match.Hashes()[m_Rounds]);
            PrintRound(match.Rounds()[m_Rounds]);
        }
    }
};

void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out) std::cerr << "qelsim: cannot write " << path << '\n';
}

std::string HashText(const qelsim::HeadlessMatch& match) {
    std::ostringstream text;
    for (const qelsim::HashLine& h : match.Hashes()) {
        text << "hash round=" << h.m_Round << " frame=" << h.m_Frame << " value=" << h.m_Value << '\n';
    }
    return text.str();
}

void WriteReplay(const qelsim::HeadlessMatch& match, const std::string& path) {
    WriteFile(path, match.ReplayText());
    WriteFile(path + ".hash", HashText(match));
}

void AddDefaultGauntlet(qelsim::HeadlessMatch& match) {
    auto spawn = std::make_shared<QelInput_GachaSpawnUnit>();
    spawn->m_BrainId = 1;
    spawn->m_IdList = kGauntletChampions;
    spawn->m_Winner = kGauntletWinner;
    spawn->m_Time = StampOfTick(kGauntletSpawnTick);
    match.AddScripted({kGauntletSpawnTick, spawn});
    auto start = std::make_shared<QelInput_GachaStartBattle>();
    start->m_Time = StampOfTick(kGauntletStartTick);
    match.AddScripted({kGauntletStartTick, start});
}

void PrintEnd(const qelsim::HeadlessMatch& match, eGameMode mode) {
    std::cout << "game end round=" << match.Round() << " frame=" << match.FrameCount()
              << " game_end_events=" << match.GameEnds() << '\n';
    if (mode == eGameMode::Gacha) {
        std::cout << "gauntlet winner unit=" << match.GameEndUnitId() << " side=" << match.GameEndUnitSide() << '\n';
    }
    int place = 0;
    for (const auto& [id, uid] : match.Ranking()) std::cout << "rank " << ++place << ": " << id << " " << uid << '\n';
}

struct RunOptions {
    std::vector<std::string> m_Seats;
    eGameMode m_Mode = eGameMode::Pvp;
    std::string m_Seed;
    std::string m_Script;
    std::string m_ReplayOut;
    std::string m_Data;
    int32_t m_SyncFrames = 0;
    int32_t m_MaxTicks = 400000;
    int m_ScriptedSeat = 0;
    bool m_Stats = false;
};

RunOptions ParseRun(const std::vector<std::string>& args) {
    RunOptions o;
    auto value = [&](std::size_t& i) -> const std::string& {
        if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0) throw BadArgs{args[i] + " needs a value"};
        return args[++i];
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--seats") {
            while (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0) o.m_Seats.push_back(args[++i]);
        } else if (a == "--mode") {
            const std::string& m = value(i);
            if (m == "Pvp") o.m_Mode = eGameMode::Pvp;
            else if (m == "Pve") o.m_Mode = eGameMode::Pve;
            else if (m == "Gacha") o.m_Mode = eGameMode::Gacha;
            else throw BadArgs{"--mode takes Pvp, Pve or Gacha, not \"" + m + "\""};
        } else if (a == "--seed") {
            o.m_Seed = value(i);
        } else if (a == "--script") {
            o.m_Script = value(i);
        } else if (a == "--replay-out") {
            o.m_ReplayOut = value(i);
        } else if (a == "--data") {
            o.m_Data = value(i);
        } else if (a == "--sync-test") {
            o.m_SyncFrames = static_cast<int32_t>(ToInt(value(i), "--sync-test", 1, 150));
        } else if (a == "--scripted-player") {
            o.m_ScriptedSeat = static_cast<int>(ToInt(value(i), "--scripted-player", 1, 8));
        } else if (a == "--stats") {
            o.m_Stats = true;
        } else if (a == "--max-ticks") {
            o.m_MaxTicks = static_cast<int32_t>(ToInt(value(i), "--max-ticks", 1, INT32_MAX / 2));
        } else {
            throw BadArgs{"run: unknown argument \"" + a + "\""};
        }
    }
    if (o.m_Seats.empty()) throw BadArgs{"run needs --seats ID..."};
    if (o.m_Seats.size() > 8) throw BadArgs{"run takes at most 8 seats"};
    for (const std::string& seat : o.m_Seats) {
        if (seat.empty()) throw BadArgs{"run: an empty seat id"};
    }
    return o;
}

int Run(const RunOptions& o) {
    Script script;
    if (!o.m_Script.empty()) script = ReadScript(o.m_Script);
    for (int seat : script.m_Humans) {
        if (seat > static_cast<int>(o.m_Seats.size())) throw BadArgs{"script: no seat " + std::to_string(seat)};
    }
    if (o.m_ScriptedSeat > 0) {
        if (o.m_ScriptedSeat > static_cast<int>(o.m_Seats.size())) {
            throw BadArgs{"--scripted-player: no seat " + std::to_string(o.m_ScriptedSeat)};
        }
        script.m_Humans.insert(o.m_ScriptedSeat);
    }
    try {
        qelsim::LoadGameData(o.m_Data);
    } catch (const std::exception& e) {
        throw BadArgs{std::string("game data: ") + e.what()};
    }
    std::vector<std::string> uids;
    for (std::size_t i = 0; i < o.m_Seats.size(); ++i) {
        std::string uid = o.m_Seats[i];
        if (script.m_Humans.count(static_cast<int>(i) + 1) == 0 && uid.front() != '-') uid = "-" + uid;
        if (!o.m_Seed.empty()) uid += "#" + o.m_Seed;
        uids.push_back(uid);
    }

    qelsim::HeadlessMatch match(uids, o.m_Mode);
    for (qelsim::ScriptedInput& input : script.m_Inputs) match.AddScripted(input);
    if (o.m_Mode == eGameMode::Gacha && !script.m_Gauntlet) AddDefaultGauntlet(match);
    std::unique_ptr<qelsim::ScriptedPlayer> scripted;
    if (o.m_ScriptedSeat > 0) scripted = std::make_unique<qelsim::ScriptedPlayer>(o.m_ScriptedSeat);
    Printer printer;
    qelsim::SkillStats stats;
    const std::string failedReplay = o.m_ReplayOut.empty() ? "qelsim-failed.replay" : o.m_ReplayOut;
    try {
        while (!match.Ended() && match.FrameCount() < o.m_MaxTicks) {
            if (scripted) {
                if (std::unique_ptr<QelInput> input = scripted->Act(match.Context())) {
                    match.AddScripted({match.FrameCount(), std::shared_ptr<QelInput>(std::move(input))});
                }
            }
            if (o.m_SyncFrames > 0) {
                if (!match.SyncTestTick(o.m_SyncFrames)) {
                    printer.Flush(match);
                    std::cout << "sync-test: frame " << match.m_SyncFailFrame << " differs after a rollback of "
                              << o.m_SyncFrames << " frames\n";
                    WriteReplay(match, failedReplay);
                    return kFailed;
                }
            } else {
                match.Tick();
            }
            if (o.m_Stats) stats.Observe(match.Context());
            printer.Flush(match);
        }
    } catch (const std::exception& e) {
        printer.Flush(match);
        std::cout << "error: frame " << match.FrameCount() << ": " << e.what() << '\n';
        std::cerr << "qelsim: run: a tick threw at frame " << match.FrameCount() << ": " << e.what()
                  << "; replay text written to " << failedReplay << '\n';
        WriteReplay(match, failedReplay);
        return kFailed;
    }
    printer.Flush(match);
    if (!o.m_ReplayOut.empty()) WriteReplay(match, o.m_ReplayOut);
    if (!match.Ended()) {
        std::cout << "error: the match did not end within " << o.m_MaxTicks << " ticks\n";
        return kFailed;
    }
    PrintEnd(match, o.m_Mode);
    if (o.m_Stats) stats.Print(std::cout);
    if (o.m_SyncFrames > 0) {
        std::cout << "sync-test: every frame re-run after a rollback of " << o.m_SyncFrames
                  << " frames, no difference\n";
    }
    if (match.GameEnds() != 1) {
        std::cout << "error: " << match.GameEnds() << " GameEnd events\n";
        return kFailed;
    }
    return kOk;
}

int Replay(const std::vector<std::string>& args) {
    std::string file;
    std::string data;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--data" && i + 1 < args.size()) {
            data = args[++i];
        } else if (file.empty() && args[i].rfind("--", 0) != 0) {
            file = args[i];
        } else {
            throw BadArgs{"replay: unexpected argument \"" + args[i] + "\""};
        }
    }
    if (file.empty()) throw BadArgs{"replay needs a FILE"};
    const std::string text = ReadText(file);
    const std::string recorded = ReadText(file + ".hash");
    QelReplayText replay;
    try {
        replay = QelParseReplayText(text);
    } catch (const QelReplayTextError& e) {
        std::cerr << "qelsim: replay: " << file << ": " << e.what() << '\n';
        return kBadArguments;
    }
    try {
        qelsim::LoadGameData(data);
    } catch (const std::exception& e) {
        throw BadArgs{std::string("game data: ") + e.what()};
    }
    std::vector<qelsim::ScriptedInput> inputs;
    for (const QelReplayText::Received& r : replay.m_Received) inputs.push_back({r.m_FrameWhenAdd, r.m_Record.m_Input});
    qelsim::HeadlessMatch match(std::move(inputs));
    Printer printer;
    try {
        // As long as the recorded match, and a little more for hashes it did not record.
        const int32_t last = replay.m_Frames.empty() ? 0 : replay.m_Frames.back().m_Key;
        int32_t recordedLast = 0;
        std::istringstream lines(recorded);
        for (std::string line; std::getline(lines, line);) {
            const auto at = line.find("frame=");
            if (at != std::string::npos) recordedLast = std::max(recordedLast, std::atoi(line.c_str() + at + 6));
        }
        const int32_t limit = std::max(last, recordedLast) + 10;
        while (!match.Ended() && match.FrameCount() < limit) {
            match.Tick();
            printer.Flush(match);
        }
    } catch (const std::exception& e) {
        printer.Flush(match);
        std::cout << "error: frame " << match.FrameCount() << ": " << e.what() << '\n';
        return kFailed;
    }
    const std::string got = HashText(match);
    if (got != recorded) {
        std::istringstream a(recorded), b(got);
        std::string la, lb;
        int n = 0;
        while (true) {
            const bool ha = static_cast<bool>(std::getline(a, la));
            const bool hb = static_cast<bool>(std::getline(b, lb));
            ++n;
            if (!ha && !hb) break;
            if (!ha || !hb || la != lb) {
                std::cout << "replay: hash line " << n << " differs: recorded \"" << (ha ? la : "(none)") << "\", got \""
                          << (hb ? lb : "(none)") << "\"\n";
                break;
            }
        }
        return kFailed;
    }
    std::cout << "replay: " << match.Hashes().size() << " recorded hashes reproduced\n";
    return kOk;
}

}  // namespace

int QelSimRun(const std::vector<std::string>& args) {
    try {
        return Run(ParseRun(args));
    } catch (const BadArgs& e) {
        std::cerr << "qelsim: " << e.m_What << '\n';
        return kBadArguments;
    }
}

int QelSimReplay(const std::vector<std::string>& args) {
    try {
        return Replay(args);
    } catch (const BadArgs& e) {
        std::cerr << "qelsim: " << e.m_What << '\n';
        return kBadArguments;
    }
}
