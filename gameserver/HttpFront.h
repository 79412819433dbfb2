// The game server over HTTP on the loopback interface (libmicrohttpd): the account gateway at
// /gateway.php and the logic gateway at /logic/gateway.php on one port. With test hooks on,
// /control/<what> sets failure rules and maintenance and reads counts (see GameServer::Control).
//
// Built for hostile traffic: a few threads poll every socket (epoll), so a client that sends
// slowly or not at all holds a socket, never a thread; each connection may be idle for a
// while only, connections are limited in all and per address, a post's body is bounded (and a
// request content encoding refused, so nothing is inflated before the gateway's own bounds);
// the commands run on a pool of workers while their connection waits suspended, so the polling
// threads never wait for the store. Answers leave without Nagle's delay (TCP_NODELAY).
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gameserver/GameServer.h"

struct MHD_Daemon;
struct MHD_Connection;

struct HttpLimits {
  unsigned m_MaxConnections = 4096;  // clamped below the process's open-file limit
  unsigned m_MaxPerAddress = 64;
  unsigned m_IdleSeconds = 10;       // a connection that sends or takes nothing this long is closed
  std::size_t m_MaxBodyBytes = 1u << 20;
  // What the bodies of all posts still arriving may hold together; past it a post is answered 503.
  std::size_t m_MaxBufferedBytes = 256u << 20;
  unsigned m_PollThreads = 2;
  unsigned m_Workers = 4;
};

class HttpFront {
 public:
  static constexpr const char* kAccountPath = "/gateway.php";
  static constexpr const char* kLogicPath = "/logic/gateway.php";

  HttpFront(GameServer& server, bool testHooks, HttpLimits limits = {});
  ~HttpFront();
  HttpFront(const HttpFront&) = delete;
  HttpFront& operator=(const HttpFront&) = delete;

  // Binds 127.0.0.1 on the port (0 for a free one) and names the logic gateway in the
  // server's version answer; the bound port, or -1.
  int Bind(int port);
  // Serves until Stop (blocks).
  void Serve();
  // Serves on threads of its own until Stop or destruction; false when it could not start.
  bool ServeInBackground();
  void Stop();

  int Port() const { return m_Port; }
  std::string AccountUrl() const;
  std::string LogicUrl() const;

  struct Request;  // one request's state, from its headers to its answer
  // libmicrohttpd's request callback, on the polling threads (MHD_YES or MHD_NO).
  int OnRequest(MHD_Connection* connection, const char* url, const char* method, const char* uploadData,
                std::size_t* uploadSize, void** state);
  // A request is over: what its body held is free again.
  void Forget(Request* request);

 private:
  bool Start();
  void Work();
  void Wake();
  void Resume(Request* request);

  GameServer& m_Server;
  bool m_TestHooks;
  HttpLimits m_Limits;
  int m_Listen = -1;
  int m_Port = -1;
  MHD_Daemon* m_Daemon = nullptr;

  std::atomic<std::size_t> m_Buffered{0};  // bytes of bodies held

  std::mutex m_Mutex;
  std::condition_variable m_WorkQueued;   // for the workers
  std::condition_variable m_TimerMoved;   // for the timer: a held answer, or stopping
  std::condition_variable m_ServeEnds;     // for Serve
  bool m_Stopping = false;
  bool m_Stopped = false;
  std::vector<Request*> m_Queue;                    // posts waiting for a worker
  std::multimap<std::int64_t, Request*> m_Delayed;  // answers held back by a test fault, by due time
  std::vector<std::thread> m_Workers;
  std::thread m_Timer;
};
