// Starting and stopping qelserver for tests.
#include "gameserver/testing/ServerProcess.h"

#include <httplib.h>

#include <fstream>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs the server program as a child and learns its port from the first line it prints. The
// constructor and Restart go through Start, which blocks until that line, the end of the output or
// a time-out. Stop and Crash end the child, wait for it and set m_Pid to -1, which makes a second
// call harmless. After a failed start m_Port is 0.
extern char** environ;

ServerProcess::ServerProcess(const std::string& program, const std::string& db, std::vector<std::string> extraArgs)
    : m_Program(program), m_Db(db), m_ExtraArgs(std::move(extraArgs)) {
  Start(0);
}

bool ServerProcess::Restart() {
  // Saved first because Start sets m_Port to 0. After Crash, Stop does nothing and the port is
  // still known.
  const int port = m_Port;
  Stop();
  Start(port);
  return m_Port == port && port > 0;
}

void ServerProcess::Start(int port) {
  m_Port = 0;
  int out[2];
  if (pipe(out) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::vector<std::string> args = {m_Program, "--port", std::to_string(port), "--db", m_Db, "--test-hooks"};
  for (const auto& a : m_ExtraArgs) args.push_back(a);
  std::vector<char*> argv;
  // The pointers lead into the strings of args, which must not change before the spawn.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  if (posix_spawn(&m_Pid, m_Program.c_str(), &actions, nullptr, argv.data(), environ) != 0) m_Pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  // With the parent's write end closed, read returns 0 if the child exits without printing, so the
  // loop ends early.
  close(out[1]);
  // "qelserver listening on 127.0.0.1:<port>"
  std::string line;
  pollfd fd{out[0], POLLIN, 0};
  // The ten seconds apply to each wait for output, not to the whole start.
  while (m_Pid > 0 && line.find('\n') == std::string::npos && poll(&fd, 1, 10000) > 0) {
    char buffer[256];
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    line.append(buffer, static_cast<std::size_t>(n));
  }
  close(out[0]);
  const std::size_t colon = line.rfind(':');
  if (line.rfind("qelserver listening on 127.0.0.1:", 0) == 0 && colon != std::string::npos) m_Port = std::stoi(line.substr(colon + 1));
}

ServerProcess::~ServerProcess() { Stop(); }

void ServerProcess::Stop() {
  if (m_Pid <= 0) return;
  kill(m_Pid, SIGTERM);
  int status = 0;
  waitpid(m_Pid, &status, 0);
  m_Pid = -1;
}

void ServerProcess::Crash() {
  if (m_Pid <= 0) return;
  kill(m_Pid, SIGKILL);
  int status = 0;
  waitpid(m_Pid, &status, 0);
  m_Pid = -1;
}

std::size_t ServerProcess::PeakMemory() const {
  // A line of 1234 kB gives 1263616 bytes. After Stop the path holds -1, does not open, and the
  // result is 0.
  std::ifstream status("/proc/" + std::to_string(m_Pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stoull(line.substr(6)) * 1024;  // "VmHWM:   1234 kB"
  return 0;
}

std::string ServerProcess::Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_Port) + path; }

std::string ServerProcess::Control(const std::string& what, const nlohmann::json& body) const {
  httplib::Client client("127.0.0.1", m_Port);
  auto res = client.Post(("/control/" + what).c_str(), body.dump(), "application/json");
  // An answer of any HTTP status gives its body; "no answer" means the exchange itself failed.
  return res ? res->body : std::string("no answer");
}
