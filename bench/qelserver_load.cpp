// qelserver_load: the local game server under load. Starts qelserver (a database file in a
// temporary folder), logs in 1,000 accounts, then for 100 and 1,000 clients, on kept-alive and on
// new connections, every client sends heartbeats back to back (closed loop, one in flight each)
// for a few seconds; prints requests per second and latency percentiles (from the first byte
// sent, connection included, to the last byte of the answer). Clients spread over 25 loopback
// source addresses, so the server's share of connections per address is not the limit.
//
//   qelserver_load [SECONDS]      (default 5 per run)
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "client/services/network/NetworkCodec.h"
#include "gameserver/testing/RawHttp.h"
#include "gameserver/testing/ServerProcess.h"
#include "platform/net/WebRequest.h"

namespace {
using Clock = std::chrono::steady_clock;
// With 1,000 clients this puts 40 on each address; the login loop in main spreads its connections
// in the same way.
constexpr int kAddresses = 25;
constexpr int kThreads = 4;
constexpr const char* kPath = "/logic/gateway.php";

// Wraps a single command in an envelope; ordered_json keeps the keys in the order written here.
// The uid and sid go both into the envelope and into EncodeRequest, so the two places must carry
// the same pair.
std::string PostBody(std::int64_t uid, const std::string& sid, std::int32_t serial, const std::string& cmd, const nlohmann::ordered_json& params) {
  nlohmann::ordered_json envelope{{"u", uid}, {"t", 1}, {"s", sid}, {"d", nlohmann::ordered_json::array()}};
  envelope["d"].push_back({{"o", serial}, {"c", cmd}, {"p", params}});
  const auto body = NetworkCodec::EncodeRequest(envelope.dump(), uid, sid);
  return plat::FormEncode({{"u", std::to_string(uid)}, {"data", body.m_Data}, {"k", body.m_Digest}});
}

// The last byte runs from 10 to 34: index 24 gives 34, and index 25 wraps back to 10.
std::string Address(int i) { return "127.0.0." + std::to_string(10 + i % kAddresses); }

struct Account {
  std::int64_t m_Uid = 0;
  std::string m_Sid;
  // The login in main uses number 1. The count runs on through all four runs, as they share the
  // accounts.
  std::int32_t m_Serial = 2;
};

// While Drive runs, epoll holds pointers to these objects, so the vector they live in must not
// grow or move.
struct Client {
  Account* m_Account = nullptr;
  int m_Index = 0;
  int m_Fd = -1;
  std::string m_Out, m_In;
  std::size_t m_Sent = 0;
  Clock::time_point m_Start;
};

struct Result {
  std::vector<double> m_LatencyMs;
  long m_Errors = 0;
};

// One thread's share of the clients, driven by one epoll until the deadline.
void Drive(int port, std::vector<Client>& clients, bool keepAlive, Clock::time_point end, Result& result) {
  const int ep = epoll_create1(EPOLL_CLOEXEC);
  // Closing the old socket also takes it out of the epoll set. m_Out and m_Start stay as they are,
  // so request must run before open; that order is what puts the connection time into the latency.
  const auto open = [&](Client& c) {
    if (c.m_Fd >= 0) close(c.m_Fd);
    c.m_Fd = rawhttp::Connect(port, Address(c.m_Index), true);
    c.m_In.clear();
    c.m_Sent = 0;
    if (c.m_Fd < 0) return false;
    epoll_event ev{EPOLLOUT | EPOLLIN, {.ptr = &c}};
    epoll_ctl(ep, EPOLL_CTL_ADD, c.m_Fd, &ev);
    return true;
  };
  // Each call uses up a serial number, so a retry after a failure goes out as a new request and
  // not as a repeat. The clock starts after the body is encoded, which keeps the client's own
  // encoding out of the latency.
  const auto request = [&](Client& c) {
    Account& a = *c.m_Account;
    c.m_Out = rawhttp::Post(kPath, PostBody(a.m_Uid, a.m_Sid, a.m_Serial++, "10001", {{"sid", a.m_Sid}}),
                            keepAlive ? "" : "Connection: close\r\n");
    c.m_Sent = 0;
    c.m_Start = Clock::now();
  };
  // Epoll is level-triggered here: a socket still watched for EPOLLOUT after its request is sent
  // would wake the loop without pause.
  const auto want = [&](Client& c, std::uint32_t events) {
    epoll_event ev{events, {.ptr = &c}};
    epoll_ctl(ep, EPOLL_CTL_MOD, c.m_Fd, &ev);
  };
  // Clients still running. The deadline is looked at only when an answer or a failure comes in, so
  // requests in flight at that moment are still waited for and counted.
  int active = 0;
  for (Client& c : clients) {
    request(c);
    if (open(c)) ++active;
    else ++result.m_Errors;
  }
  // At 1,000 clients a thread has 250, so one call can report all of them. Each client has one
  // socket and thus at most one event per batch, so reopening it inside the loop leaves no stale
  // event behind.
  std::vector<epoll_event> events(256);
  while (active > 0) {
    const int n = epoll_wait(ep, events.data(), static_cast<int>(events.size()), 100);
    for (int i = 0; i < n; ++i) {
      Client& c = *static_cast<Client*>(events[i].data.ptr);
      bool failed = (events[i].events & EPOLLERR) != 0;
      if (!failed && (events[i].events & EPOLLOUT) && c.m_Sent < c.m_Out.size()) {
        // A send may take only part of the request; m_Sent marks where the next one goes on.
        // MSG_NOSIGNAL turns a connection closed by the peer into an error instead of a signal
        // that would end the process.
        const ssize_t sent = send(c.m_Fd, c.m_Out.data() + c.m_Sent, c.m_Out.size() - c.m_Sent, MSG_NOSIGNAL);
        if (sent > 0) c.m_Sent += static_cast<std::size_t>(sent);
        else if (errno != EAGAIN) failed = true;
        if (c.m_Sent == c.m_Out.size()) want(c, EPOLLIN);
      }
      if (!failed && (events[i].events & (EPOLLIN | EPOLLHUP))) {
        char chunk[16384];
        // One read per event is enough, since bytes left in the socket are reported again by the
        // next epoll_wait.
        const ssize_t got = recv(c.m_Fd, chunk, sizeof chunk, 0);
        if (got > 0) c.m_In.append(chunk, static_cast<std::size_t>(got));
        else if (got == 0 || errno != EAGAIN) failed = true;
        if (auto reply = rawhttp::Take(c.m_In)) {
          const double ms = std::chrono::duration<double, std::milli>(Clock::now() - c.m_Start).count();
          if (reply->m_Status == 200) result.m_LatencyMs.push_back(ms);
          else ++result.m_Errors;
          // A complete answer counts even if this read also met the end of the stream.
          failed = false;
          if (Clock::now() >= end) {
            close(c.m_Fd);
            c.m_Fd = -1;
            --active;
            continue;
          }
          request(c);
          // A reused connection only needs EPOLLOUT back to send the next request; otherwise open
          // replaces the socket and registers the new one.
          if (keepAlive && !reply->m_Close) {
            want(c, EPOLLOUT | EPOLLIN);
          } else if (!open(c)) {
            ++result.m_Errors;
            --active;
          }
          continue;
        }
      }
      if (failed) {
        ++result.m_Errors;
        // Before the deadline the client tries again on a new connection. If open fails, it has
        // already closed the old socket and m_Fd is negative; past the deadline the old socket is
        // still open and is closed here.
        if (Clock::now() >= end || (request(c), !open(c))) {
          if (c.m_Fd >= 0) close(c.m_Fd);
          c.m_Fd = -1;
          --active;
        }
      }
    }
  }
  close(ep);
}

// Reorders v but keeps its values, so it can be called repeatedly on one vector. With 10 values, p
// = 0.5 picks index 5, the sixth smallest, and p = 1.0 gives 10, cut to index 9, the maximum.
double Percentile(std::vector<double>& v, double p) {
  if (v.empty()) return 0;
  const std::size_t i = std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())));
  std::nth_element(v.begin(), v.begin() + static_cast<long>(i), v.end());
  return v[i];
}

std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string a, b, c;
  in >> a >> b >> c;
  return a + " " + b + " " + c;
}
}  // namespace

int main(int argc, char** argv) {
  // Text that is not a number gives 0; the deadline has then passed at once and each client stops
  // after its first answer or failure.
  const double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;
  rlimit files{};
  // Each client holds a socket, so the soft limit on open files is raised to the hard one, before
  // the server starts so that a child process inherits it.
  if (getrlimit(RLIMIT_NOFILE, &files) == 0) {
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
  }
  std::string folder = (std::filesystem::temp_directory_path() / "qelload-XXXXXX").string();
  if (!mkdtemp(folder.data())) return 1;
  std::printf("qelserver_load: %d cores, load average %s at the start\n", static_cast<int>(std::thread::hardware_concurrency()),
              LoadAverage().c_str());
  {
    // The enclosing block ends the server object's life before remove_all deletes the folder with
    // its database.
    ServerProcess server(QELSERVER_PATH, folder + "/game.db", {"--new-accounts-per-hour", "0"});
    if (server.Port() <= 0) {
      std::fprintf(stderr, "qelserver did not start\n");
      return 1;
    }
    std::vector<Account> accounts(1000);
    for (std::size_t i = 0; i < accounts.size(); ++i) {
      const int fd = rawhttp::Connect(server.Port(), Address(static_cast<int>(i)));
      nlohmann::ordered_json params{{"deviceId", "load-" + std::to_string(i)}, {"deviceType", 2}};
      nlohmann::ordered_json envelope{{"u", 0}, {"t", 1}, {"s", ""}, {"d", {{{"o", 1}, {"c", "11001"}, {"p", params}}}}};
      const auto body = NetworkCodec::EncodeRequest(envelope.dump(), 0, "");
      rawhttp::SendAll(fd, rawhttp::Post(kPath, plat::FormEncode({{"u", "0"}, {"data", body.m_Data}, {"k", body.m_Digest}})));
      std::string buffer;
      const auto reply = rawhttp::Read(fd, 5000, buffer);
      close(fd);
      // No reply becomes an empty string, which parse, with exceptions off, turns into a discarded
      // value; the array test below then reports the failed login.
      const auto inflated = reply ? NetworkCodec::Inflate(reply->m_Body).m_Bytes : std::string();
      const auto answer = nlohmann::json::parse(inflated, nullptr, false);
      if (!answer.is_array() || answer.empty()) {
        std::fprintf(stderr, "login %zu failed\n", i);
        return 1;
      }
      accounts[i].m_Uid = std::stoll(answer[0]["d"]["uid"].get<std::string>());
      accounts[i].m_Sid = answer[0]["d"]["sid"].get<std::string>();
    }
    std::printf("%-8s %-12s %10s %9s %9s %9s %9s %7s\n", "clients", "connections", "requests/s", "p50 ms", "p90 ms", "p99 ms",
                "max ms", "errors");
    for (const int count : {100, 1000})
      for (const bool keepAlive : {true, false}) {
        // The shares are filled completely before a thread starts. Client i uses account i, so no
        // two threads touch the same account, and each writes only its own Result; no lock is
        // needed.
        std::vector<std::vector<Client>> shares(kThreads);
        for (int i = 0; i < count; ++i) {
          Client c;
          c.m_Account = &accounts[static_cast<std::size_t>(i)];
          c.m_Index = i;
          shares[static_cast<std::size_t>(i % kThreads)].push_back(std::move(c));
        }
        std::vector<Result> results(kThreads);
        const auto start = Clock::now();
        const auto end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
          threads.emplace_back([&, t] { Drive(server.Port(), shares[static_cast<std::size_t>(t)], keepAlive, end, results[static_cast<std::size_t>(t)]); });
        for (auto& t : threads) t.join();
        // Measured until the last thread is done, so the late answers counted in the rate have
        // their time counted too.
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        std::vector<double> all;
        long errors = 0;
        for (auto& r : results) {
          all.insert(all.end(), r.m_LatencyMs.begin(), r.m_LatencyMs.end());
          errors += r.m_Errors;
        }
        // Only answers with status 200 have a latency entry, so errors do not raise the rate.
        const double rate = static_cast<double>(all.size()) / elapsed;
        const double p50 = Percentile(all, 0.5), p90 = Percentile(all, 0.9), p99 = Percentile(all, 0.99), max = Percentile(all, 1.0);
        std::printf("%-8d %-12s %10.0f %9.2f %9.2f %9.2f %9.2f %7ld\n", count, keepAlive ? "kept alive" : "new", rate, p50, p90, p99,
                    max, errors);
        std::fflush(stdout);
        // Let the closed connections' sockets go before the next run.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
      }
    std::printf("load average %s at the end\n", LoadAverage().c_str());
  }
  std::filesystem::remove_all(folder);
  return 0;
}
