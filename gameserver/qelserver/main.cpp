// qelserver: the local game server. Serves the account and logic gateways on 127.0.0.1 from a
// SQLite database until it gets SIGINT or SIGTERM.
#include <malloc.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "gameserver/GameServer.h"
#include "gameserver/HttpFront.h"
#include "platform/storage/Settings.h"

namespace {
// Turns the command line into settings, prepares the process and runs the server until a signal
// stops it. Arguments are read first, then the database path, the league tables and the optional
// room signer are settled, so a bad setting ends the process before a port is bound. Memory, file
// limits and signal blocking follow, and must be in place before the server objects exist and
// threads start. The exit code is 2 for a refused setting, 1 for a failure while starting or
// serving, and 0 after an orderly end or a help request.
void Usage(std::FILE* out) {
  std::fputs(
      "usage: qelserver [--port P] [--db PATH] [--version TEXT] [--test-hooks]\n"
      "  --port P        port on 127.0.0.1 (default 8765; 0 picks a free one)\n"
      "  --db PATH       SQLite database (default: gameserver.db in the user data folder;\n"
      "                  :memory: for one that lives as long as the process)\n"
      "  --version TEXT  the newest client version the version check names (default 0.0.17)\n"
      "  --test-hooks    serve /control/... for failure injection and maintenance (tests only)\n"
      "  --max-connections N      connections open at once (default 4096)\n"
      "  --max-per-address N      of them from one address (default 64)\n"
      "  --idle-seconds N         a connection idle this long is closed (default 10)\n"
      "  --new-accounts-per-hour N  accounts one address may make in an hour (default 60; 0: no limit)\n"
      "  --data DIR      the game data folder (packed tables and table.key) whose league\n"
      "                  tables settle PvP matches (default: $QEL_DATA_DIR, else the build's\n"
      "                  data folder)\n"
      "  --room-deployment DIR\n"
      "                  the room service's deployment folder (account-signer.seed, account.pub):\n"
      "                  logins then carry credentials for the room service\n"
      "Prints \"qelserver listening on 127.0.0.1:<port>\" once it serves.\n",
      out);
}
}  // namespace

int main(int argc, char** argv) {
  int port = 8765;
  std::string db;
  bool testHooks = false;
  std::string roomDeployment;
  std::string dataDir;
  ServerConfig config;
  HttpLimits limits;
  // Parses a whole decimal number from 0 to max, or reports it and returns none. Empty text and
  // trailing characters are refused, so "12x" fails. A number too large for long is clamped by
  // strtol to the largest long, which the range check then refuses.
  const auto count = [&](const char* arg, const char* text, long max) -> std::optional<long> {
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    if (*text == '\0' || *end != '\0' || n < 0 || n > max) {
      std::fprintf(stderr, "qelserver: bad value %s for %s\n", text, arg);
      return std::nullopt;
    }
    return n;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // An option that needs a value but comes last matches no branch below and ends as an unknown
    // argument.
    const bool hasValue = i + 1 < argc;
    if (arg == "--help" || arg == "-h") {
      Usage(stdout);
      return 0;
    } else if (arg == "--port" && hasValue) {
      char* end = nullptr;
      // The increment consumes the value, so the loop does not read it again as an option.
      const long p = std::strtol(argv[++i], &end, 10);
      if (*end != '\0' || p < 0 || p > 65535) {
        std::fprintf(stderr, "qelserver: bad port %s\n", argv[i]);
        return 2;
      }
      port = static_cast<int>(p);
    } else if (arg == "--db" && hasValue) {
      db = argv[++i];
    } else if (arg == "--version" && hasValue) {
      config.m_Version = argv[++i];
    } else if (arg == "--data" && hasValue) {
      dataDir = argv[++i];
    } else if (arg == "--room-deployment" && hasValue) {
      roomDeployment = argv[++i];
    } else if ((arg == "--max-connections" || arg == "--max-per-address" || arg == "--idle-seconds" ||
                arg == "--new-accounts-per-hour") && hasValue) {
      // The cap of 1000000 keeps the casts below from losing anything.
      const auto n = count(arg.c_str(), argv[++i], 1000000);
      if (!n) return 2;
      if (arg == "--max-connections") limits.m_MaxConnections = static_cast<unsigned>(*n);
      else if (arg == "--max-per-address") limits.m_MaxPerAddress = static_cast<unsigned>(*n);
      else if (arg == "--idle-seconds") limits.m_IdleSeconds = static_cast<unsigned>(*n);
      else config.m_NewAccountsPerAddressHour = static_cast<int>(*n);
    } else if (arg == "--test-hooks") {
      testHooks = true;
    } else {
      std::fprintf(stderr, "qelserver: unknown argument %s\n", arg.c_str());
      Usage(stderr);
      return 2;
    }
  }
  // Only a missing path gets the default; ":memory:" is not empty and passes through unchanged. A
  // failure to create the folder is not reported here, as opening the database in it would then
  // fail.
  if (db.empty()) {
    const auto folder = plat::UserDataFolder("qel");
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    db = (folder / "gameserver.db").string();
  }

  // The league tables: a folder named on the command line must hold them.
  {
    const bool named = !dataDir.empty();
    // Remembered before dataDir is filled in, since the fallback makes it non-empty and only a
    // folder from the command line is fatal when it fails to load.
    if (!named) {
      const char* env = std::getenv("QEL_DATA_DIR");
      // A variable that is set but empty counts as unset, and the build's folder is used.
      dataDir = env && *env ? env : QELSERVER_DATA_DIR;
    }
    std::string error;
    config.m_Leagues = LeagueRules::Load(dataDir, error);
    if (!config.m_Leagues) {
      std::fprintf(stderr, "qelserver: %s\n", error.c_str());
      // With a fallback folder the server still starts, with m_Leagues left empty.
      if (named) return 2;
      std::fprintf(stderr, "qelserver: PvP matches are recorded and settled once the server runs with the league tables\n");
    }
  }

  if (!roomDeployment.empty()) {
    // The signer's seed stays in its owner-only file: never on the command line.
    auto firstLine = [](const std::filesystem::path& file) {
      std::ifstream in(file);
      std::string line;
      // A file that cannot be read yields an empty string here, not an error; whatever the signer
      // throws for its input is caught below.
      std::getline(in, line);
      return line;
    };
    try {
      config.m_RoomSigner = std::make_shared<plat::NatsUserSigner>(
          firstLine(std::filesystem::path(roomDeployment) / "account-signer.seed"),
          firstLine(std::filesystem::path(roomDeployment) / "account.pub"));
    } catch (const std::exception& e) {
      std::fprintf(stderr, "qelserver: no room signer in %s: %s\n", roomDeployment.c_str(), e.what());
      return 2;
    }
  }

  // Every answer deflates with buffers of a few hundred kilobytes: keep such blocks in the heap
  // for reuse, instead of mapping and unmapping (and zeroing) fresh pages for each request.
  mallopt(M_MMAP_THRESHOLD, 8 << 20);
  // Free memory at the top of the heap goes back to the system only beyond 64 MiB; blocks under
  // the 8 MiB set above come from the heap.
  mallopt(M_TRIM_THRESHOLD, 64 << 20);

  // Every connection is a file: take all the files the system lets this process have.
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    // A process may raise its soft limit up to the hard one without privileges. If this fails, the
    // server goes on with the old limit.
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
  }

  // Signals are taken by one thread that stops the server; every other thread blocks them.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  // New threads inherit this mask, so it must be set before the server or front can start any.
  // sigwait also needs the signals blocked, or their default action would end the process without
  // a stop.
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  try {
    // Declared before the front that refers to it, so it is destroyed after the front.
    GameServer server(db, config);
    HttpFront front(server, testHooks, limits);
    // Binding comes before the message below, so whoever reads that line can already rely on the
    // port. With port 0, front.Port() gives the one actually chosen.
    if (front.Bind(port) < 0) {
      std::fprintf(stderr, "qelserver: cannot listen on 127.0.0.1:%d\n", port);
      return 1;
    }
    std::printf("qelserver listening on 127.0.0.1:%d\n", front.Port());
    // Output to a pipe is buffered in full, so without the flush a waiting parent process might
    // not see the line while the server runs.
    std::fflush(stdout);
    // Waits for either signal, then calls Stop from this thread, an ordinary context where locks
    // and allocation are allowed, unlike a signal handler.
    std::thread stopper([&] {
      int sig = 0;
      sigwait(&signals, &sig);
      front.Stop();
    });
    // Blocks the main thread until serving ends. The stopper must then be joined, because
    // destroying a joinable std::thread terminates the process.
    front.Serve();
    // Serve also ends when listening fails; wake the stopper then.
    pthread_kill(stopper.native_handle(), SIGTERM);
    stopper.join();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "qelserver: %s\n", e.what());
    return 1;
  }
  return 0;
}
