// Starting and stopping a private nats-server and its room authorities.
#include "platform/room/nats/testkit/NatsTestServer.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace plat {

namespace {
std::int64_t NowUnix() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// mkdtemp replaces the X's in place, so the pattern is copied into a writable, zero-terminated
// buffer. An empty TMPDIR counts as unset.
std::filesystem::path NewFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/qel-nats-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) throw std::runtime_error("nats test server: cannot make a temporary folder");
    return std::filesystem::path(buf.data());
}

// The server program: $QEL_NATS_SERVER, else the first nats-server on PATH or in the sbin folders.
std::string ServerProgram() {
    // The override is returned without a check. If it cannot be run, the child in Launch exits
    // with 127 and Launch throws.
    if (const char* p = std::getenv("QEL_NATS_SERVER"); p && *p) return p;
    std::vector<std::string> dirs;
    if (const char* path = std::getenv("PATH")) {
        std::stringstream ss(path);
        for (std::string d; std::getline(ss, d, ':');) dirs.push_back(d);
    }
    for (const char* d : {"/usr/sbin", "/usr/bin", "/usr/local/sbin", "/usr/local/bin"}) dirs.emplace_back(d);
    for (const std::string& d : dirs) {
        const std::string candidate = d + "/nats-server";
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    throw std::runtime_error("nats test server: nats-server is not installed (tools/install-deps.sh installs it)");
}

// A file that cannot be opened reads as an empty string, so the error messages built from the log
// still work when the server wrote none.
std::string Slurp(const std::filesystem::path& file) {
    std::ifstream in(file);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
}  // namespace

NatsTestServer::NatsTestServer(NatsTestServerOptions options)
    : m_TestOptions(options), m_Folder(NewFolder()), m_Deployment(NatsDeployment::Generate(NowUnix(), 400ll << 20)) {
    // Port -1 lets nats-server pick a free port. Launch then puts the port it found into
    // m_Options, and the second write below stores it in the configuration.
    m_Options.m_Port = -1;
    m_Options.m_MaxFileBytes = 512ll << 20;
    try {
        WriteNatsDeployment(m_Folder, m_Deployment, m_Options);
        Launch();
        // From now on the same port, so that a restart comes back where the clients look.
        WriteNatsDeployment(m_Folder, m_Deployment, m_Options);
        for (int i = 0; i < options.m_Authorities; ++i) AddAuthority();
    } catch (...) {
        // The destructor does not run when a constructor throws, so the same cleanup is done here.
        // The authorities go first, while the server they talk to is still up.
        m_Authorities.clear();
        End(SIGTERM);
        std::error_code ec;
        std::filesystem::remove_all(m_Folder, ec);
        throw;
    }
}

NatsTestServer::~NatsTestServer() {
    m_Authorities.clear();
    End(SIGTERM);
    std::error_code ec;
    // QEL_NATS_KEEP keeps the folder, with its log and store, whenever it is set, even to an empty
    // value. The error code overload keeps a failed removal from throwing out of the destructor.
    if (!std::getenv("QEL_NATS_KEEP")) std::filesystem::remove_all(m_Folder, ec);
}

NatsUserCredentials NatsTestServer::Credentials(const std::string& userId, std::int64_t lifetimeSeconds) const {
    const NatsUserSigner signer(m_Deployment.m_AccountSigner.Seed(), m_Deployment.m_Account.PublicKey());
    // The lifetime counts from the system clock, not from the m_Clock of the options, so moving a
    // test's room clock ahead does not expire these credentials.
    std::optional<NatsUserCredentials> c = signer.Issue(userId, NowUnix(), lifetimeSeconds);
    if (!c) throw std::runtime_error("nats test server: no credentials for user \"" + userId + "\"");
    return *c;
}

RoomAuthority& NatsTestServer::AddAuthority() {
    std::string error;
    std::optional<RoomAuthoritySettings> s = RoomAuthorityFromDeployment(m_Folder, m_Url, error);
    if (!s) throw std::runtime_error("nats test server: " + error);
    s->m_Timings = m_TestOptions.m_Timings;
    s->m_Clock = m_TestOptions.m_Clock;
    // Tells apart the instances of one process and, mostly, those of test processes running side
    // by side: pid 1234567 gives "t34567-0", then "t34567-1".
    s->m_Instance = std::string("t") + std::to_string(getpid() % 100000) + "-" + std::to_string(m_Authorities.size());
    auto a = std::make_unique<RoomAuthority>(*s);
    if (!a->Start(error)) throw std::runtime_error("nats test server: the room authority did not start: " + error);
    // Stored only once started, so a failed instance is destroyed and leaves no gap in the
    // indices. The vector holds pointers, so references returned earlier stay valid as it grows.
    m_Authorities.push_back(std::move(a));
    return *m_Authorities.back();
}

void NatsTestServer::Launch() {
    // All strings are built before the fork. The child may hold a copy of a lock that another
    // thread had taken, so it must not allocate and goes straight to exec.
    const std::string program = ServerProgram();
    const std::string conf = (m_Folder / "nats-server.conf").string();
    const std::string log = (m_Folder / "nats-server.log").string();
    const std::string folder = m_Folder.string();
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("nats test server: fork failed");
    if (pid == 0) {
        // The server ends with the test process, even when the test crashes.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent died before prctl took effect, no death signal will come, and the changed
        // parent id is the only sign of it. _exit skips the exit handlers and stdio buffers copied
        // from the test process.
        if (getppid() != parent) _exit(127);
        execl(program.c_str(), program.c_str(), "-c", conf.c_str(), "--ports_file_dir", folder.c_str(), "-l",
              log.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    m_Pid = pid;
    // exec keeps the process id, so the file's name is known beforehand: child 4321 writes
    // nats-server_4321.ports.
    const std::filesystem::path ports = m_Folder / ("nats-server_" + std::to_string(pid) + ".ports");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            // waitpid has already reaped the child, so its id is forgotten at once. Otherwise End
            // could signal an unrelated process that was given the same number.
            m_Pid = -1;
            throw std::runtime_error("nats test server: nats-server ended at start:\n" + Slurp(log));
        }
        if (std::filesystem::exists(ports)) {
            // The file may be seen half written. With exceptions off, such a text parses to a
            // discarded value, which is no object, and the loop tries again.
            const nlohmann::json j = nlohmann::json::parse(Slurp(ports), nullptr, false);
            if (j.is_object() && j.contains("nats") && j["nats"].is_array() && !j["nats"].empty()) {
                m_Url = j["nats"][0].get<std::string>();
                m_Options.m_Port = std::stoi(m_Url.substr(m_Url.rfind(':') + 1));
                return;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // m_Pid stays set here, so End can still stop and reap a server that runs but never reported
    // its ports.
    throw std::runtime_error("nats test server: no ports file after 10 s:\n" + Slurp(log));
}

void NatsTestServer::End(int signal) {
    // The guard matters beyond saving work: kill with -1 would signal every process this user may
    // signal.
    if (m_Pid <= 0) return;
    kill(m_Pid, signal);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int status = 0;
    // Zero means still running. After 5 s the server is killed outright, and the blocking wait
    // then reaps it so that no zombie stays.
    while (waitpid(m_Pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(m_Pid, SIGKILL);
            waitpid(m_Pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    m_Pid = -1;
    std::error_code ec;
    // A killed server leaves its ports file behind. Were its process id used again, the next
    // Launch would read the old file, so these files are removed while the store stays.
    for (const auto& f : std::filesystem::directory_iterator(m_Folder, ec))
        if (f.path().extension() == ".ports") std::filesystem::remove(f.path(), ec);
}

// Neither call touches m_Authorities: the instances live on without a server until Start brings it
// back.
void NatsTestServer::Stop() { End(SIGTERM); }
void NatsTestServer::Kill() { End(SIGKILL); }

void NatsTestServer::Start() {
    // Does nothing while a server runs, as a second Launch would overwrite m_Pid and lose the
    // first process.
    if (m_Pid > 0) return;
    Launch();
}

}  // namespace plat
