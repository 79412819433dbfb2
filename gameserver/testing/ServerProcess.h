// qelserver as a child process for tests: started on a free loopback port with the given
// database and its test hooks, stopped (SIGTERM, then waited for) when the object goes, and
// restarted on the same port when a test asks.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

class ServerProcess {
 public:
  ServerProcess(const std::string& program, const std::string& db, std::vector<std::string> extraArgs = {});
  ~ServerProcess();
  // Stops the server and starts it again on the same port with the same database; false when
  // it did not start again.
  bool Restart();
  // Kills the server at once (SIGKILL), as a crash would; Restart starts it again.
  void Crash();
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  // 0 when the server did not start.
  int Port() const { return m_Port; }
  pid_t Pid() const { return m_Pid; }
  // The most memory the server's process has held (VmHWM), in bytes; 0 when unknown.
  std::size_t PeakMemory() const;
  std::string Url(const std::string& path) const;
  // A test-hook request ("fault", "clear", "maintenance", "stats"); its answer text.
  std::string Control(const std::string& what, const nlohmann::json& body = nlohmann::json::object()) const;

 private:
  void Start(int port);
  void Stop();

  std::string m_Program, m_Db;
  std::vector<std::string> m_ExtraArgs;
  pid_t m_Pid = -1;
  int m_Port = 0;
};
