// Online play between client processes: a private nats-server with a room deployment, one
// qelserver issuing the room credentials, and two headless qel processes (each its own device,
// with an account of its own, its frames at the real clock's pace) that log in, meet in one random
// room of two, both start the match and play on for 40 s without an exception or leaving. Every
// hash vote one of them sends agrees with the other's for the same round (the client's round rows
// send none yet). It runs for about a minute of real time (the online match runs on the real
// clock), so it is registered only for `ctest -C Online -L online`, never in the default run.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fcntl.h>

#include <chrono>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "client/app/tests/ClientTestKit.h"
#include "gameserver/GameStore.h"
#include "gameserver/testing/ServerProcess.h"
#include "platform/room/nats/testkit/NatsTestServer.h"

extern char** environ;

namespace {

// A child process with its standard error in a file; killed when it outlives the test.
class Child {
 public:
  Child(const std::vector<std::string>& args, const std::filesystem::path& errors) : m_Errors(errors) {
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (posix_spawn(&m_Pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) m_Pid = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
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
  std::string Errors() const {
    std::ifstream in(m_Errors);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  std::filesystem::path m_Errors;
  pid_t m_Pid = -1;
  int m_Status = -1;
};

// A user folder whose device has an account named `name` in the server's store, past its first
// battle (a first battle is played in a closed room, against bots).
std::filesystem::path NamedDevice(const std::filesystem::path& folder, const std::filesystem::path& db, const std::string& deviceId,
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

// Round -> hash of every vote the process sent.
std::map<int, std::string> Votes(const std::string& log) {
  std::map<int, std::string> votes;
  const std::regex vote(R"(round: (\d+)  hash: (-?\d+))");
  for (auto it = std::sregex_iterator(log.begin(), log.end(), vote); it != std::sregex_iterator(); ++it)
    votes[std::stoi((*it)[1].str())] = (*it)[2].str();
  return votes;
}

std::string RoomName(const std::string& log) {
  std::smatch m;
  return std::regex_search(log, m, std::regex(R"(roomname:(p\d+))")) ? m[1].str() : std::string();
}

TEST(QelOnlineProcesses, TwoClientsMeetInARandomRoomAndVoteTheSameHashes) {
  plat::NatsTestServer nats;
  clienttest::TempDir dir;
  const std::filesystem::path db = dir.Path() / "server.db";
  const auto alice = NamedDevice(dir.Path() / "alice", db, "0123456789abcdef0123456789abcd01", "Alice");
  const auto bruno = NamedDevice(dir.Path() / "bruno", db, "0123456789abcdef0123456789abcd02", "Bruno");
  ServerProcess server(QELSERVER_PATH, db.string(), {"--room-deployment", nats.Folder().string()});
  ASSERT_GT(server.Port(), 0) << "qelserver did not start";

  // Frames at the real clock's pace (the room's waits are real), ended by the test.
  const auto client = [&](const std::filesystem::path& user) {
    return std::vector<std::string>{QEL_PATH, "--headless", "--real-time", "--frames", "100000", "--start-mode", "1", "--room-service",
                                    nats.Url(), "--gateway", server.Url("/gateway.php"), "--data-dir", user.string()};
  };
  // The second looks for a room once the first has made one (and before its room check fills the
  // empty seat with a bot, 3 to 5 s later).
  Child a(client(alice), dir.Path() / "alice.txt");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
  while (a.Errors().find("OnCreatedRoom()") == std::string::npos && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  Child b(client(bruno), dir.Path() / "bruno.txt");
  // Until both have voted on the same two rounds, or 40 s after both have started the match.
  const auto votedTogether = [&] {
    const std::map<int, std::string> va = Votes(a.Errors()), vb = Votes(b.Errors());
    int both = 0;
    for (const auto& entry : va) both += vb.count(entry.first) != 0;
    return both >= 2;
  };
  while ((RoomName(a.Errors()).empty() || RoomName(b.Errors()).empty()) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const auto voteDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(40);
  while (!votedTogether() && std::chrono::steady_clock::now() < voteDeadline) std::this_thread::sleep_for(std::chrono::milliseconds(250));
  EXPECT_EQ(a.Wait(std::chrono::steady_clock::now()), -1) << "still running" << a.Errors();
  EXPECT_EQ(b.Wait(std::chrono::steady_clock::now()), -1) << "still running" << b.Errors();

  const std::string logA = a.Errors(), logB = b.Errors();
  // The logs stay beside the test, to be read after a failure.
  std::ofstream("online_alice.txt") << logA;
  std::ofstream("online_bruno.txt") << logB;
  for (const std::string* log : {&logA, &logB}) {
    EXPECT_NE(log->find("qel: started mode 1"), std::string::npos) << *log;
    EXPECT_EQ(log->find("[exception]"), std::string::npos) << *log;
    EXPECT_EQ(log->find("agrees with no other vote"), std::string::npos) << *log;
  }
  const std::string room = RoomName(logA);
  EXPECT_FALSE(room.empty()) << logA;
  EXPECT_EQ(RoomName(logB), room) << logB;
  const std::map<int, std::string> votesA = Votes(logA), votesB = Votes(logB);
  int common = 0;
  for (const auto& [round, hash] : votesA) {
    const auto other = votesB.find(round);
    if (other == votesB.end()) continue;
    ++common;
    EXPECT_EQ(other->second, hash) << "round " << round;
  }
  std::printf("room %s: %zu and %zu votes, %d rounds voted by both\n", room.c_str(), votesA.size(), votesB.size(), common);
  // The client's round rows do not send hash votes yet; once they do, both must vote.
  if (!votesA.empty() || !votesB.empty()) {
    EXPECT_GE(common, 2) << "fewer than two rounds were voted by both clients";
  }
}

}  // namespace
