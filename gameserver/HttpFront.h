// The game server over HTTP on the loopback interface (cpp-httplib): the account gateway at
// /gateway.php and the logic gateway at /logic/gateway.php on one port. With test hooks on,
// /control/<what> sets failure rules and maintenance and reads counts (see GameServer::Control).
#pragma once
#include <memory>
#include <string>
#include <thread>

#include "gameserver/GameServer.h"

namespace httplib {
class Server;
}

class HttpFront {
 public:
  static constexpr const char* kAccountPath = "/gateway.php";
  static constexpr const char* kLogicPath = "/logic/gateway.php";

  HttpFront(GameServer& server, bool testHooks);
  ~HttpFront();
  HttpFront(const HttpFront&) = delete;
  HttpFront& operator=(const HttpFront&) = delete;

  // Binds 127.0.0.1 on the port (0 for a free one) and names the logic gateway in the
  // server's version answer; the bound port, or -1.
  int Bind(int port);
  // Serves until Stop (blocks).
  void Serve();
  // Serves on a thread of its own until Stop or destruction.
  void ServeInBackground();
  void Stop();

  int Port() const { return m_Port; }
  std::string AccountUrl() const;
  std::string LogicUrl() const;

 private:
  GameServer& m_Server;
  std::unique_ptr<httplib::Server> m_Http;
  int m_Port = -1;
  std::thread m_Thread;
};
