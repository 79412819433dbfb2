// What the online process tests share: child processes with their logs, accounts made in the
// server's store, and a match of headless client processes against a private nats-server and a
// qelserver with a room deployment.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>


#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "client/app/tests/ClientTestKit.h"
#include "gameserver/GameStore.h"
#include "gameserver/Sqlite.h"
#include "gameserver/testing/ServerProcess.h"
#include "platform/room/nats/testkit/NatsTestServer.h"


namespace onlinetest {

// A child process with its standard error in a file; killed when it outlives the test.
class Child {
 public:
  Child(const std::vector<std::string>& args, const std::filesystem::path& errors)
      : m_Errors(errors), m_Pid(clienttest::SpawnProgram(args, errors)) {}
  ~Child() {
    if (m_Pid > 0 && m_Status < 0) {
      kill(m_Pid, SIGKILL);
      waitpid(m_Pid, nullptr, 0);
    }
  }
  // The exit status once it has ended within the time; -1 (and the process killed) otherwise.
  int Wait(std::chrono::steady_clock::time_point deadline) {
    while (m_Pid > 0 && m_Status < 0) {
      int status = 0;
      if (waitpid(m_Pid, &status, WNOHANG) == m_Pid) {
        m_Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
        break;
      }
      if (std::chrono::steady_clock::now() > deadline) {
        kill(m_Pid, SIGKILL);
        waitpid(m_Pid, nullptr, 0);
        m_Status = 137;
        return -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return m_Status;
  }
  void Signal(int signal) const {
    if (m_Pid > 0 && m_Status < 0) kill(m_Pid, signal);
  }
  std::string Errors() const {
    std::ifstream in(m_Errors);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  std::filesystem::path m_Errors;
  pid_t m_Pid;
  int m_Status = -1;
};

// A user folder whose device has an account named `name` in the server's store, past its first
// battle (a first battle is played in a closed room, against bots).
inline std::filesystem::path NamedDevice(const std::filesystem::path& folder, const std::filesystem::path& db, const std::string& deviceId,
                                  const std::string& name) {
  std::filesystem::create_directories(folder);
  GameStore store(db.string());
  SqliteTransaction tx(store.Db());
  const Account account = store.CreateAccount(deviceId, "", 1);
  store.CreateUser(account.m_Uid, name, 250, 40, 1);
  tx.Commit();
  std::ofstream(folder / "settings.json")
      << nlohmann::json{{"strings", {{"device_id", deviceId}}}, {"ints", {{"FirstBattle" + std::to_string(account.m_Uid), 1}}}}.dump();
  return folder;
}

// Makes the players of those names (accounts in the server's store) friends of each other.
inline bool MakeFriends(const std::filesystem::path& db, const std::string& a, const std::string& b) {
  GameStore store(db.string());
  const auto uidOf = [&store](const std::string& name) -> std::int64_t {
    const auto found = store.Accounts("name = ?", [&name](SqliteStatement& st) { st.Bind(1, name); });
    return found.size() == 1 ? found[0].m_Uid : 0;
  };
  const std::int64_t ua = uidOf(a), ub = uidOf(b);
  if (ua == 0 || ub == 0) return false;
  store.AddFriends(ua, ub);
  return true;
}

inline std::string RoomName(const std::string& log) {
  std::smatch m;
  return std::regex_search(log, m, std::regex(R"(roomname:(p\d+))")) ? m[1].str() : std::string();
}


// Every line of every vote the process sent, in order: (round, hash).
inline std::vector<std::pair<int, std::string>> VoteLines(const std::string& log) {
  std::vector<std::pair<int, std::string>> votes;
  const std::regex vote(R"(round: (\d+)  hash: (-?\d+))");
  for (auto it = std::sregex_iterator(log.begin(), log.end(), vote); it != std::sregex_iterator(); ++it)
    votes.emplace_back(std::stoi((*it)[1].str()), (*it)[2].str());
  return votes;
}

inline bool Has(const std::string& log, const std::string& text) { return log.find(text) != std::string::npos; }

// Ten times as fast: a late input (a process starved of the processor for a moment) must still
// fall within the rollback window of 9 s of match time, here 0.9 s of real time.
inline constexpr const char* kClockSpeed = "10";

// A match of client processes: the servers, the players' folders and their processes.
class OnlineMatch {
 public:
  // The players with hands buy cards in every preparation; the others never do.
  OnlineMatch(const std::vector<std::string>& names, const std::set<int>& hands) : m_Db(m_Dir.Path() / "server.db") {
    for (std::size_t i = 0; i < names.size(); ++i) {
      const std::string device = "0123456789abcdef0123456789abcd" + std::string(1, static_cast<char>('0' + (i + 1) / 10)) +
                                 std::string(1, static_cast<char>('0' + (i + 1) % 10));
      Player p;
      p.m_Name = names[i];
      p.m_Hands = hands.count(static_cast<int>(i)) != 0;
      p.m_Folder = NamedDevice(m_Dir.Path() / names[i], m_Db, device, names[i]);
      m_Players.push_back(std::move(p));
    }
    m_Server = std::make_unique<ServerProcess>(QELSERVER_PATH, m_Db.string(), std::vector<std::string>{"--room-deployment", m_Nats.Folder().string()});
  }
  ~OnlineMatch() { KeepLogs(); }

  bool ServerUp() const { return m_Server->Port() > 0; }
  int Count() const { return static_cast<int>(m_Players.size()); }

  // Starts (or starts again) player i's process; its log goes on from the earlier one's.
  // Mode 0 starts no match (a process started again rejoins its own); any other waits, once
  // home, for Go(i). Only the players given hands buy cards.
  void Start(int i, int mode) {
    Player& p = m_Players[static_cast<std::size_t>(i)];
    std::vector<std::string> args{QEL_PATH, "--headless", "--real-time", "--clock-speed", kClockSpeed, "--frames", "100000", "--room-service",
                                  m_Nats.Url(), "--gateway", m_Server->Url("/gateway.php"), "--data-dir", p.m_Folder.string()};
    if (p.m_Hands) args.push_back("--auto-play");
    if (mode != 0) {
      args.push_back("--start-mode");
      args.push_back(std::to_string(mode));
      args.push_back("--start-on-signal");
    }
    Kill(i);
    ++p.m_Starts;
    p.m_Process = std::make_unique<Child>(args, m_Dir.Path() / (p.m_Name + std::to_string(p.m_Starts) + ".txt"));
  }
  // Kills player i's process (its log kept).
  void Kill(int i) {
    Player& p = m_Players[static_cast<std::size_t>(i)];
    if (p.m_Process) p.m_Earlier += p.m_Process->Errors();
    p.m_Process.reset();
  }
  std::string Log(int i) const {
    const Player& p = m_Players[static_cast<std::size_t>(i)];
    return p.m_Earlier + (p.m_Process ? p.m_Process->Errors() : std::string());
  }
  // The log of the running process only.
  std::string Current(int i) const {
    const Player& p = m_Players[static_cast<std::size_t>(i)];
    return p.m_Process ? p.m_Process->Errors() : std::string();
  }
  bool Until(const std::function<bool()>& done, std::chrono::seconds limit) const {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
  }
  void Go(int i) const { m_Players[static_cast<std::size_t>(i)].m_Process->Signal(SIGUSR1); }
  // Starts every player's process; once all are logged in and home, the first looks for a random
  // room of `mode` (and makes it), then the others (and join it, before its bot timer seats a
  // bot). True when all are in one room.
  bool StartAll(int mode) {
    for (int i = 0; i < Count(); ++i) Start(i, mode);
    if (!Until([&] {
          for (int i = 0; i < Count(); ++i)
            if (!Has(Log(i), "the match waits for its start")) return false;
          return true;
        }, std::chrono::seconds(90)))
      return false;
    Go(0);
    if (!Until([&] { return Has(Log(0), "OnCreatedRoom()"); }, std::chrono::seconds(60))) return false;
    for (int i = 1; i < Count(); ++i) Go(i);
    if (!Until([&] {
          for (int i = 0; i < Count(); ++i)
            if (RoomName(Log(i)).empty()) return false;
          return true;
        }, std::chrono::seconds(60)))
      return false;
    for (int i = 1; i < Count(); ++i)
      if (RoomName(Log(i)) != RoomName(Log(0))) return false;
    return true;
  }
  // The highest round player i voted on.
  int VotedRound(int i) const {
    int round = 0;
    for (const auto& [r, hash] : VoteLines(Log(i))) round = std::max(round, r);
    return round;
  }
  plat::NatsTestServer& Nats() { return m_Nats; }
  const std::filesystem::path& Db() const { return m_Db; }
  std::string Name(int i) const { return m_Players[static_cast<std::size_t>(i)].m_Name; }

  // The logs stay beside the test, to be read after a failure.
  void KeepLogs() const {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string prefix = std::string("online_") + (test ? test->name() : "match") + "_";
    for (int i = 0; i < Count(); ++i) std::ofstream(prefix + Name(i) + ".txt") << Log(i);
  }

 private:
  struct Player {
    std::string m_Name;
    std::filesystem::path m_Folder;
    std::unique_ptr<Child> m_Process;
    int m_Starts = 0;
    std::string m_Earlier;
    bool m_Hands = false;
  };
  plat::NatsTestServer m_Nats;
  clienttest::TempDir m_Dir;
  std::filesystem::path m_Db;
  std::unique_ptr<ServerProcess> m_Server;
  std::vector<Player> m_Players;
};

// Every round voted by more than one process has one hash in all of them; a process votes each
// round once. Returns the rounds voted by all of `who`.
inline int CheckVotes(const OnlineMatch& match, const std::vector<int>& who) {
  std::map<int, std::map<int, std::string>> byRound;  // round -> player -> hash
  for (int i : who)
    for (const auto& [round, hash] : VoteLines(match.Log(i))) {
      auto& mine = byRound[round];
      if (mine.count(i)) {
        EXPECT_EQ(mine[i], hash) << match.Name(i) << " voted round " << round << " twice, differently";
      }
      mine[i] = hash;
    }
  int all = 0;
  for (const auto& [round, votes] : byRound) {
    for (const auto& [i, hash] : votes) EXPECT_EQ(hash, votes.begin()->second) << match.Name(i) << ", round " << round;
    all += votes.size() == who.size();
  }
  return all;
}

inline void ExpectClean(const OnlineMatch& match, int i) {
  const std::string log = match.Log(i);
  EXPECT_FALSE(Has(log, "[exception]")) << match.Name(i) << log;
  EXPECT_FALSE(Has(log, "agrees with no other vote")) << match.Name(i) << log;
}

}  // namespace onlinetest
