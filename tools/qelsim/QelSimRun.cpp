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

#include "platform/core/FileRead.h"
#include "simulation/kernel/QelConstants.h"
#include "simulation/state/QelAILibInterface.h"
#include "simulation/state/QelInput.h"
#include "simulation/state/QelInputReplayText.h"
#include "tools/qelsim/QelHeadlessMatch.h"
#include "tools/qelsim/QelSkillStats.h"

// Drives headless matches for two verbs that meet in a pair of files. Run turns arguments and an
// optional script into seats and scheduled inputs, ticks the match to its end or its limit, and
// can leave a replay text with a ".hash" facts file beside it. Replay feeds the received inputs of
// such a text into a new match and compares the facts it yields with the recorded ones. Both build
// their facts with FactsText, so the comparison is one of plain text. Errors travel as BadArgs or
// BadFile up to QelSimRun and QelSimReplay, which turn them into exit statuses.
const char* const kRunHelp = R"(
Match verbs:
  qelsim run --seats ID... [--mode Pvp|Pve|Gacha] [--seed TEXT] [--script FILE]
             [--replay-out FILE] [--sync-test N] [--max-ticks N] [--data DIR] [--stats]
             [--scripted-player SEAT]
      Plays a headless match. Every seat is played by the built-in bot (its user id
      gets a leading '-') unless the script names it human; a seat played from outside
      (human, or --scripted-player) may not have an id starting with '-'. --seed appends "#TEXT" to
      every user id: the match's generators are seeded from the user ids. Prints one
      line per round hash (hash round=R frame=F value=V), each player's life, gold,
      level, board size and battle result per round, and the final ranking.
      --script FILE: lines "human SEAT" (seat number from 1, played by the script) and
      "TICK TYPE FIELD=VALUE ..." (a record as for encode, handed over at that tick;
      without time_raw it is stamped like a fresh input of that tick, so a time_raw
      earlier than the tick makes a late input and a rollback). '#' starts a comment.
      A script holds at most 4 MiB.
      --replay-out FILE writes the replay text to FILE and the run's facts to FILE.hash:
      one "hash round=R frame=F value=V" line per round, "gauntlet winner unit=ID
      side=S" for a gauntlet, and last how the run stopped: "end frame=F" (the match
      ended), "stop frame=F" (the tick limit or a sync-test difference stopped it) or
      "error frame=F" (a tick threw). Both are also written when a tick fails or the
      sync test finds a difference; without the option they go to qelsim-failed.replay.
      --sync-test N (1..150): after every tick, rolls back N frames and re-runs them,
      comparing each frame's whole digest with its last run's (frames re-run for a late
      input count as their last run); stops at the first difference.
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
      Game data files: a table at most 16 MiB, a step script at most 1 MiB, the key
      file at most 4 KiB.
      Exit status: 0 the match ended with one GameEnd; 1 a bad script line, a tick threw
      (error and replay text written), the match did not end, or the sync test found a
      difference; 2 bad arguments or unreadable input.
  qelsim replay FILE [--data DIR]
      Re-runs a replay text (every received input handed over at the frame it was filed;
      at most 8 MiB) and compares every fact of FILE.hash (at most 1 MiB): the round
      hashes, the gauntlet winner, and how and at which frame the run stopped. The
      re-run goes as far as the closing line names (10 frames further for an end or an
      error); a replay text or facts file naming a frame beyond 400000, or facts without
      a closing line (nothing to compare), are refused. Exit status 0 all reproduced,
      1 a difference, a failed tick or a malformed replay text or facts file, 2 bad
      arguments or unreadable files.
)";

namespace {

using BadArgs = QelSimBadArgs;
// A file whose content is wrong (a script line, a replay text, a recorded facts file): exit 1.
struct BadFile {
    std::string m_What;
};

// Size caps of qelsim's input files.
constexpr std::size_t kMaxScriptBytes = 4 * 1024 * 1024;
constexpr std::size_t kMaxFactsBytes = 1024 * 1024;
// The longest run a replay may ask for, in frames (the default tick limit of run).
constexpr int64_t kMaxReplayFrames = 400000;
// Frames a replay runs past the recorded end before it gives up waiting for it.
constexpr int64_t kReplaySlackFrames = 10;

// A whole input file within its cap; a missing, unreadable or over-large file, or a folder, is
// an unreadable input.
std::string ReadText(const std::string& path, std::size_t cap) {
    // A read failure becomes BadArgs and so exit status 2, even for a script or facts file; only
    // wrong content in a file that could be read ends as BadFile and status 1.
    std::string text;
    if (const plat::FileReadResult read = plat::ReadWholeFile(path, cap, text); !read) throw BadArgs{read.m_Message};
    return text;
}

// Splits at any run of white space, so a blank line gives an empty list and the carriage return of
// a CRLF line does not stick to the last word.
std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// The time a fresh input of this tick carries: the tick's own time plus the input delay. With 20
// ticks to the second, tick 110 gives 5.5 s plus INPUT_DELAY.
QelFloat StampOfTick(int32_t tick) {
    return QelConstants::TICK_TIME_INTERVAL_QELFLOAT * static_cast<float>(tick) + QelConstants::INPUT_DELAY;
}

// What ReadScript hands to Run. Seats in m_Humans count from 1, and Run adds the seat of
// --scripted-player to the same set; m_Inputs keeps the order of the file's lines, which need not
// be the order of ticks.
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

// QelSimNumber reports a bad number as a bad command line (status 2). Inside a script it is wrong
// file content, so the error is thrown again as BadFile and ends with status 1.
int64_t ScriptInt(const std::string& text, const std::string& what, int64_t min, int64_t max) {
    try {
        return QelSimNumber(text, what, min, max);
    } catch (const BadArgs& e) {
        throw BadFile{e.m_What};
    }
}

// Reads the script line by line into seats and stamped inputs, and throws BadFile with path and
// line number at the first line it cannot use. Run calls it before the match exists, so a bad
// script leaves no replay text behind.
Script ReadScript(const std::string& path) {
    Script script;
    std::istringstream in(ReadText(path, kMaxScriptBytes));
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        // The comment is cut before the line is split, so a line holding only a comment counts as
        // blank. A '#' inside a field value cuts the line there too.
        if (const auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        std::vector<std::string> words = Words(line);
        if (words.empty()) continue;
        const std::string where = path + ":" + std::to_string(number);
        if (words[0] == "human") {
            if (words.size() != 2) throw BadFile{where + ": \"human\" takes one seat number"};
            // The range here is the widest a match can have; Run checks the seat against the
            // number of seats really given. Naming a seat twice changes nothing, as the set keeps
            // it once.
            script.m_Humans.insert(static_cast<int>(ScriptInt(words[1], where + ": seat", 1, 8)));
            continue;
        }
        const auto tick = static_cast<int32_t>(ScriptInt(words[0], where + ": tick", 0, kMaxReplayFrames));
        // With the tick gone the words start at TYPE, the form of a record that QelSimBuildInput
        // takes.
        words.erase(words.begin());
        bool stamped = false;
        // rfind with position 0 matches only at the start of the word, so this is a prefix test.
        // It has to look at the words, because the finished input does not tell whether its time
        // was given or left at a default.
        for (const std::string& w : words) stamped = stamped || w.rfind("time_raw=", 0) == 0;
        std::string error;
        std::unique_ptr<QelInput> input = QelSimBuildInput(words, error);
        if (!input) throw BadFile{where + ": " + error};
        // A time_raw from the script must stay as written: a stamp earlier than the tick is how a
        // script produces a late input and a rollback.
        if (!stamped) input->m_Time = StampOfTick(tick);
        // The type is read here because the input is moved into the list below and the pointer is
        // null afterwards.
        const eQelInput type = input->GetQelInputType();
        if (type == eQelInput::QelInput_GachaSpawnUnit || type == eQelInput::QelInput_GachaStartBattle) {
            // One such input is enough to make Run leave out the whole default exhibition, so a
            // script that only places champions must also start the fight itself.
            script.m_Gauntlet = true;
        }
        script.m_Inputs.push_back({tick, std::shared_ptr<QelInput>(std::move(input))});
    }
    return script;
}

// Any result other than 1 or 2 prints as "-".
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
    // The number of rounds already printed. Flush goes on from here, so calling it after every
    // tick prints each round once, and calling it again before an error message prints only what
    // is still open.
    std::size_t m_Rounds = 0;
    void Flush(const qelsim::HeadlessMatch& match) {
        // One index serves both lists: entry i of Hashes() must belong to entry i of Rounds(), and
        // a hash must be there by the time its round is listed.
        for (; m_Rounds < match.Rounds().size(); ++m_Rounds) {
            PrintHash(match.Hashes()[m_Rounds]);
            PrintRound(match.Rounds()[m_Rounds]);
        }
    }
};

void WriteFile(const std::string& path, const std::string& text) {
    // Binary mode keeps '\n' as a single byte on Windows too; the facts file is later compared
    // byte for byte with text built in memory.
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out) std::cerr << "qelsim: cannot write " << path << '\n';
}

// How a run came to its last frame: the last line of its recorded facts.
enum class Closing { End, Stop, Error };

// What a replay must reproduce: every round hash, the gauntlet's winner, and how and at which
// frame the run stopped ("end", "stop" before its end, or "error" when a tick threw).
std::string FactsText(qelsim::HeadlessMatch& match, Closing closing) {
    // ReadFacts accepts just these line forms and Replay compares the text as a whole, so a change
    // of wording, order or spacing here must be matched in ReadFacts and makes facts files
    // recorded earlier fail.
    std::ostringstream text;
    for (const qelsim::HashLine& h : match.Hashes()) {
        text << "hash round=" << h.m_Round << " frame=" << h.m_Frame << " value=" << h.m_Value << '\n';
    }
    // The winner comes from the GameEnd event, so it is written only for a match that ended. The
    // mode is asked of the match and not of the options, since Replay has no options to ask.
    if (closing == Closing::End && QelAILibInterface::GetGameMode(match.Context()) == eGameMode::Gacha) {
        text << "gauntlet winner unit=" << match.GameEndUnitId() << " side=" << match.GameEndUnitSide() << '\n';
    }
    const char* const kind = closing == Closing::End ? "end" : closing == Closing::Stop ? "stop" : "error";
    // The closing line comes last, and ReadFacts refuses any text after it. For an error the frame
    // is the count the match had reached when the tick threw.
    text << kind << " frame=" << match.FrameCount() << '\n';
    return text.str();
}

// Writes the pair of files that replay needs; Replay finds the facts by adding the same ".hash" to
// the name of the replay text.
void WriteReplay(qelsim::HeadlessMatch& match, const std::string& path, Closing closing) {
    WriteFile(path, match.ReplayText());
    WriteFile(path + ".hash", FactsText(match, closing));
}

// Queues the two inputs of the default exhibition, each stamped for the tick at which it is handed
// over, so neither arrives late. They must be added before the match passes tick 110; Run does so
// before its first tick.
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
    // Places are numbered from 1 in the order Ranking() gives; players are not sorted here.
    int place = 0;
    for (const auto& [id, uid] : match.Ranking()) std::cout << "rank " << ++place << ": " << id << " " << uid << '\n';
}

// The parsed command line of run. Zero in m_SyncFrames or m_ScriptedSeat means the option was not
// given; the parser accepts only values from 1 up for both, so zero cannot come from the user.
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
    // Takes the word after option i and moves i onto it, so the loop does not read the value as an
    // option. A next word starting with "--" counts as a missing value: "--seed --stats" is
    // refused, and "--stats" does not become the seed.
    auto value = [&](std::size_t& i) -> const std::string& {
        if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0) throw BadArgs{QelSimShown(args[i]) + " needs a value"};
        return args[++i];
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes every word up to the next one starting with "--". An id with a single leading '-'
        // is thus still a seat, and a second --seats adds to the list and does not replace it.
        if (a == "--seats") {
            while (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0) o.m_Seats.push_back(args[++i]);
        } else if (a == "--mode") {
            const std::string& m = value(i);
            if (m == "Pvp") o.m_Mode = eGameMode::Pvp;
            else if (m == "Pve") o.m_Mode = eGameMode::Pve;
            else if (m == "Gacha") o.m_Mode = eGameMode::Gacha;
            else throw BadArgs{"--mode takes Pvp, Pve or Gacha, not " + QelSimShown(m)};
        } else if (a == "--seed") {
            o.m_Seed = value(i);
        } else if (a == "--script") {
            o.m_Script = value(i);
        } else if (a == "--replay-out") {
            o.m_ReplayOut = value(i);
        } else if (a == "--data") {
            o.m_Data = value(i);
        } else if (a == "--sync-test") {
            o.m_SyncFrames = static_cast<int32_t>(QelSimNumber(value(i), "--sync-test", 1, 150));
        } else if (a == "--scripted-player") {
            o.m_ScriptedSeat = static_cast<int>(QelSimNumber(value(i), "--scripted-player", 1, 8));
        } else if (a == "--stats") {
            o.m_Stats = true;
        } else if (a == "--max-ticks") {
            o.m_MaxTicks = static_cast<int32_t>(QelSimNumber(value(i), "--max-ticks", 1, INT32_MAX / 2));
        } else {
            throw BadArgs{"run: unknown argument " + QelSimShown(a)};
        }
    }
    if (o.m_Seats.empty()) throw BadArgs{"run needs --seats ID..."};
    if (o.m_Seats.size() > 8) throw BadArgs{"run takes at most 8 seats"};
    // Run looks at the first character of ids with front(), which must not be called on an empty
    // string.
    for (const std::string& seat : o.m_Seats) {
        if (seat.empty()) throw BadArgs{"run: an empty seat id"};
    }
    return o;
}

// Checks seats against the script, loads the game data, builds the user ids and then ticks the
// match to its end. Everything that can throw BadArgs or BadFile comes before the match is built;
// from then on a failure is printed, and the replay text is written for a failed tick or sync
// test.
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
        // Joining the human seats keeps the leading '-' off this seat's user id below; with it the
        // built-in bot would play the seat as well.
        script.m_Humans.insert(o.m_ScriptedSeat);
    }
    // The simulation makes a bot of every user id that starts with '-'.
    for (int seat : script.m_Humans) {
        // Seats count from 1 and the list from 0. The checks above have kept every seat within the
        // list.
        const std::string& id = o.m_Seats[static_cast<std::size_t>(seat - 1)];
        if (id.front() == '-') {
            throw BadArgs{"seat " + std::to_string(seat) + " is played from outside, but its id " + QelSimShown(id) +
                          " starts with '-', which makes the built-in bot play it"};
        }
    }
    try {
        qelsim::LoadGameData(o.m_Data);
    } catch (const std::exception& e) {
        // Unusable game data counts as unreadable input: status 2, and not the status 1 of a
        // failed match.
        throw BadArgs{std::string("game data: ") + e.what()};
    }
    std::vector<std::string> uids;
    for (std::size_t i = 0; i < o.m_Seats.size(); ++i) {
        std::string uid = o.m_Seats[i];
        // Marks the seats that nobody plays from outside as bots. With seats "ann" and "bob", seat
        // 1 human and seed "x", the user ids become "ann#x" and "-bob#x". An id that already
        // starts with '-' is not given a second one.
        if (script.m_Humans.count(static_cast<int>(i) + 1) == 0 && uid.front() != '-') uid = "-" + uid;
        // The seed goes at the end because the first character decides whether a bot plays the
        // seat.
        if (!o.m_Seed.empty()) uid += "#" + o.m_Seed;
        uids.push_back(uid);
    }

    qelsim::HeadlessMatch match(uids, o.m_Mode);
    // Inputs known beforehand are queued before the first tick, so even one for tick 0 is there in
    // time.
    for (qelsim::ScriptedInput& input : script.m_Inputs) match.AddScripted(input);
    if (o.m_Mode == eGameMode::Gacha && !script.m_Gauntlet) AddDefaultGauntlet(match);
    std::unique_ptr<qelsim::ScriptedPlayer> scripted;
    // The player is created with the seat number as its brain id, so seat N must be brain N in the
    // match.
    if (o.m_ScriptedSeat > 0) scripted = std::make_unique<qelsim::ScriptedPlayer>(o.m_ScriptedSeat);
    Printer printer;
    qelsim::SkillStats stats;
    const std::string failedReplay = o.m_ReplayOut.empty() ? "qelsim-failed.replay" : o.m_ReplayOut;
    try {
        // The end is tested before each tick, so the frame count stays where the match ended. That
        // count goes into the closing line, and a replay has to reach the same one.
        while (!match.Ended() && match.FrameCount() < o.m_MaxTicks) {
            if (scripted) {
                if (std::unique_ptr<QelInput> input = scripted->Act(match.Context())) {
                    // The input is filed under the current frame and before the tick runs, so this
                    // very tick can take it. Passing it through AddScripted treats it like a
                    // script line.
                    match.AddScripted({match.FrameCount(), std::shared_ptr<QelInput>(std::move(input))});
                }
            }
            if (o.m_SyncFrames > 0) {
                if (!match.SyncTestTick(o.m_SyncFrames)) {
                    printer.Flush(match);
                    std::cout << "sync-test: frame " << match.m_SyncFailFrame << " differs after a rollback of "
                              << o.m_SyncFrames << " frames\n";
                    // The closing is Stop, so a replay runs exactly as many frames as this run did
                    // and does not wait for an end.
                    WriteReplay(match, failedReplay, Closing::Stop);
                    return kFailed;
                }
            } else {
                match.Tick();
            }
            // Observed after every tick, so that skill brains which come into play and vanish
            // again between rounds can be counted.
            if (o.m_Stats) stats.Observe(match.Context());
            printer.Flush(match);
        }
    } catch (const std::exception& e) {
        // Rounds finished before the failing tick are printed first, so the error line follows
        // them in the output.
        printer.Flush(match);
        std::cout << "error: frame " << match.FrameCount() << ": " << e.what() << '\n';
        std::cerr << "qelsim: run: a tick threw at frame " << match.FrameCount() << ": " << e.what()
                  << "; replay text written to " << failedReplay << '\n';
        WriteReplay(match, failedReplay, Closing::Error);
        return kFailed;
    }
    printer.Flush(match);
    // A match that ran into the tick limit is written too, with Stop as its closing; the missing
    // end is reported only afterwards.
    if (!o.m_ReplayOut.empty()) WriteReplay(match, o.m_ReplayOut, match.Ended() ? Closing::End : Closing::Stop);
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
    // A match can end and still fail here: the rules must raise GameEnd exactly once, so a
    // repeated event gives status 1 even though the ranking has been printed.
    if (match.GameEnds() != 1) {
        std::cout << "error: " << match.GameEnds() << " GameEnd events\n";
        return kFailed;
    }
    return kOk;
}

// The recorded facts of a run, read strictly: hash lines, at most one gauntlet line, and the
// closing line last. Every frame named must lie within the frames a replay may run.
struct Facts {
    // The file's text as read, kept whole because Replay compares it with freshly built text. Of
    // the parsed values only the closing line's are stored, as they set how far the replay runs.
    std::string m_Text;
    Closing m_Closing = Closing::End;
    int64_t m_ClosingFrame = 0;
};

// Reads one KEY=N word: for key "frame", "frame=120" gives 120, while "frame=", "frame=12x" and
// "round=120" throw BadFile. A minus sign is read as part of the number, which hash values need.
int64_t FactNumber(const std::string& word, const std::string& key, const std::string& where, int64_t min,
                   int64_t max) {
    if (word.rfind(key + "=", 0) != 0) throw BadFile{where + ": " + key + "=N expected, found " + QelSimShown(word)};
    const std::string digits = word.substr(key.size() + 1);
    int64_t v = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    if (ec != std::errc() || end != digits.data() + digits.size() || digits.empty() || v < min || v > max) {
        throw BadFile{where + ": " + QelSimShown(word) + " is not a number in " + std::to_string(min) + ".." +
                      std::to_string(max)};
    }
    return v;
}

Facts ReadFacts(const std::string& path) {
    Facts facts;
    facts.m_Text = ReadText(path, kMaxFactsBytes);
    std::istringstream in(facts.m_Text);
    int number = 0;
    bool closed = false;
    for (std::string line; std::getline(in, line);) {
        ++number;
        const std::string where = path + ":" + std::to_string(number);
        // Even an empty line after the closing line is refused, since this test comes before the
        // line is looked at.
        if (closed) throw BadFile{where + ": text after the closing line"};
        const std::vector<std::string> w = Words(line);
        // The frame is first read with the full range, so that a number which is valid but too
        // large gets the message about the replay limit and not the one about a bad number.
        auto frame = [&](const std::string& word) {
            const int64_t f = FactNumber(word, "frame", where, 0, INT64_MAX);
            if (f > kMaxReplayFrames) {
                throw BadFile{where + ": frame " + std::to_string(f) + " lies beyond the " +
                              std::to_string(kMaxReplayFrames) + " frames a replay may run"};
            }
            return f;
        };
        if (w.size() == 4 && w[0] == "hash") {
            // For hash and gauntlet lines the numbers are checked and then dropped. The checks
            // turn a damaged file into a clear error with its line number, before any frame is
            // run.
            FactNumber(w[1], "round", where, 0, INT32_MAX);
            frame(w[2]);
            FactNumber(w[3], "value", where, INT32_MIN, INT32_MAX);
        } else if (w.size() == 4 && w[0] == "gauntlet" && w[1] == "winner") {
            FactNumber(w[2], "unit", where, 0, INT32_MAX);
            FactNumber(w[3], "side", where, 0, 255);
        } else if (w.size() == 2 && (w[0] == "end" || w[0] == "stop" || w[0] == "error")) {
            facts.m_Closing = w[0] == "end" ? Closing::End : w[0] == "stop" ? Closing::Stop : Closing::Error;
            facts.m_ClosingFrame = frame(w[1]);
            closed = true;
        } else {
            throw BadFile{where + ": a hash, gauntlet winner, end, stop or error line expected, found " +
                          QelSimShown(line)};
        }
    }
    if (!closed) {
        throw BadFile{path + ": no closing line (end, stop or error frame=N): the run recorded nothing to compare"};
    }
    return facts;
}

// Replay applies this to the frame keys and to the frames of received inputs, so a damaged text is
// refused before the game data is loaded.
void RefuseBeyond(const std::string& file, int line, int64_t frame) {
    if (frame > kMaxReplayFrames) {
        throw BadFile{file + ": line " + std::to_string(line) + ": frame " + std::to_string(frame) +
                      " lies beyond the " + std::to_string(kMaxReplayFrames) + " frames a replay may run"};
    }
}

// Reads and checks both files, loads the game data, re-runs the match and compares the facts. A
// tick that throws is not a failure by itself: if the recorded run closed with an error at the
// same frame, the replay has reproduced it and returns 0.
int Replay(const std::vector<std::string>& args) {
    std::string file;
    std::string data;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--data" && i + 1 < args.size()) {
            data = args[++i];
        } else if (file.empty() && args[i].rfind("--", 0) != 0) {
            file = args[i];
        } else {
            throw BadArgs{"replay: unexpected argument " + QelSimShown(args[i])};
        }
    }
    if (file.empty()) throw BadArgs{"replay needs a FILE"};
    const std::string text = ReadText(file, kQelReplayTextMaxBytes);
    QelReplayText replay;
    try {
        replay = QelParseReplayText(text);
    } catch (const QelReplayTextError& e) {
        throw BadFile{file + ": " + e.what()};
    }
    const Facts recorded = ReadFacts(file + ".hash");
    for (const QelReplayText::Frame& f : replay.m_Frames) RefuseBeyond(file, f.m_Line, f.m_Key);
    for (const QelReplayText::Received& r : replay.m_Received) RefuseBeyond(file, r.m_Record.m_Line, r.m_FrameWhenAdd);
    try {
        qelsim::LoadGameData(data);
    } catch (const std::exception& e) {
        throw BadArgs{std::string("game data: ") + e.what()};
    }
    std::vector<qelsim::ScriptedInput> inputs;
    // Inputs are handed over at the frame at which they were received, whatever time they carry,
    // so one that came late in the recorded run comes late again and causes the same rollback.
    for (const QelReplayText::Received& r : replay.m_Received) inputs.push_back({r.m_FrameWhenAdd, r.m_Record.m_Input});
    qelsim::HeadlessMatch match(std::move(inputs));
    // As far as the recorded run went; an end or error a little later still shows as a difference.
    const int64_t limit = recorded.m_Closing == Closing::Stop ? recorded.m_ClosingFrame
                                                              : recorded.m_ClosingFrame + kReplaySlackFrames;
    // Stands if the loop reaches the limit with the match still running; an end or a throwing tick
    // replaces it below.
    Closing closing = Closing::Stop;
    Printer printer;
    try {
        while (!match.Ended() && match.FrameCount() < limit) {
            match.Tick();
            printer.Flush(match);
        }
        if (match.Ended()) closing = Closing::End;
    } catch (const std::exception& e) {
        printer.Flush(match);
        std::cout << "error: frame " << match.FrameCount() << ": " << e.what() << '\n';
        closing = Closing::Error;
    }
    const std::string got = FactsText(match, closing);
    if (got != recorded.m_Text) {
        std::istringstream a(recorded.m_Text), b(got);
        std::string la, lb;
        // Walks both texts in step and prints the first line that differs, numbered as in the
        // facts file. If one text is shorter, its side shows as "(none)". Later lines are not
        // printed, as they usually follow from the first difference.
        for (int n = 1;; ++n) {
            const bool ha = static_cast<bool>(std::getline(a, la));
            const bool hb = static_cast<bool>(std::getline(b, lb));
            if (!ha && !hb) break;
            if (!ha || !hb || la != lb) {
                std::cout << "replay: line " << n << " of " << file << ".hash differs: recorded \""
                          << (ha ? la : "(none)") << "\", got \"" << (hb ? lb : "(none)") << "\"\n";
                break;
            }
        }
        return kFailed;
    }
    std::cout << "replay: reproduced " << match.Hashes().size() << " round hashes"
              << (got.find("gauntlet winner") != std::string::npos ? ", the gauntlet winner" : "") << " and the "
              << (closing == Closing::End ? "end" : closing == Closing::Stop ? "stop" : "error") << " at frame "
              << match.FrameCount() << '\n';
    return kOk;
}

}  // namespace

// Runs the verb and turns its errors into exit statuses: 2 for bad arguments or unreadable input,
// 1 for a file with wrong content. ParseRun is called inside the try, so its errors are caught
// here as well.
int QelSimRun(const std::vector<std::string>& args) {
    try {
        return Run(ParseRun(args));
    } catch (const BadArgs& e) {
        std::cerr << "qelsim: " << e.m_What << '\n';
        return kBadArguments;
    } catch (const BadFile& e) {
        std::cerr << "qelsim: run: " << e.m_What << '\n';
        return kFailed;
    }
}

// Same mapping as for run, but here BadFile means a malformed replay text or facts file. A
// difference found by the comparison is no exception; it comes back as Replay's return value.
int QelSimReplay(const std::vector<std::string>& args) {
    try {
        return Replay(args);
    } catch (const BadArgs& e) {
        std::cerr << "qelsim: " << e.m_What << '\n';
        return kBadArguments;
    } catch (const BadFile& e) {
        std::cerr << "qelsim: replay: " << e.m_What << '\n';
        return kFailed;
    }
}
