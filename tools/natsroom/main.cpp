// qel-nats-room: the deployment of the room service on nats-server in operator mode.
//   init DIR [--host H] [--port P]  new operator, accounts and signers; DIR/nats-server.conf
//   user DIR USERID [--hours N]     credentials of one user (a JWT line, then its seed line)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/room/auth/NatsDeployment.h"

namespace {
// Command-line tool with two verbs: main picks Init or User by the first argument, and both leave
// the key and credential work to the plat library. Init generates a deployment and writes it into
// a folder; User later reads account-signer.seed and account.pub from that folder to issue one
// credential, so init has to come first. Results go to standard output and error messages to
// standard error. The exit code is 0 for success, 1 when the deployment is absent, present already
// or cannot be written, and 2 for bad arguments.
void Usage(std::FILE* out) {
    std::fputs(
        "usage: qel-nats-room init DIR [--host H] [--port P]\n"
        "       qel-nats-room user DIR USERID [--hours N]\n"
        "init   writes a new deployment into DIR: operator.jwt, nats-server.conf (operator mode,\n"
        "       JetStream storing in DIR/jetstream), account.pub, system.pub and three owner-only\n"
        "       signer seeds: account-signer.seed (the game server signs its players' credentials\n"
        "       with it: qelserver --room-deployment DIR), authority-signer.seed and\n"
        "       system-signer.seed (the room authority's: qel-room-authority DIR URL)\n"
        "user   prints credentials for one user id: the JWT on one line, the seed on the next\n",
        out);
}

std::int64_t NowUnix() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// A file that cannot be opened gives an empty string rather than an error, so Signer leaves it to
// the NatsUserSigner constructor to judge the text.
std::string FirstLine(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

// Turns the constructor's exception into a message and an empty optional, which User answers with
// exit code 1.
std::optional<plat::NatsUserSigner> Signer(const std::filesystem::path& dir) {
    try {
        return plat::NatsUserSigner(FirstLine(dir / "account-signer.seed"), FirstLine(dir / "account.pub"));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qel-nats-room: no deployment in %s: %s\n", dir.c_str(), e.what());
        return std::nullopt;
    }
}

int Init(int argc, char** argv) {
    if (argc < 3) return Usage(stderr), 2;
    const std::filesystem::path dir = argv[2];
    plat::NatsServerOptions options;
    for (int i = 3; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--host" && i + 1 < argc) {
            options.m_Host = argv[++i];
        } else if (arg == "--port" && i + 1 < argc) {
            char* end = nullptr;
            const long p = std::strtol(argv[++i], &end, 10);
            // Parsing must reach the end of the text, so "80x" is refused; the range is checked on
            // the long, before the narrowing to int.
            if (*end != '\0' || p < -1 || p > 65535) return std::fprintf(stderr, "qel-nats-room: bad port\n"), 2;
            options.m_Port = static_cast<int>(p);
        } else {
            return Usage(stderr), 2;
        }
    }
    // An existing signer seed marks the folder as taken, so a second init stops before any new
    // keys are generated.
    if (std::filesystem::exists(dir / "account-signer.seed")) {
        std::fprintf(stderr, "qel-nats-room: %s holds a deployment already\n", dir.c_str());
        return 1;
    }
    try {
        plat::WriteNatsDeployment(dir, plat::NatsDeployment::Generate(NowUnix()), options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qel-nats-room: %s\n", e.what());
        return 1;
    }
    std::printf("%s\n", (dir / "nats-server.conf").c_str());
    return 0;
}

int User(int argc, char** argv) {
    // The program name, verb, folder and user id make four arguments; --hours and its value make
    // six.
    if (argc != 4 && !(argc == 6 && std::string(argv[4]) == "--hours")) return Usage(stderr), 2;
    const std::optional<plat::NatsUserSigner> signer = Signer(argv[2]);
    if (!signer) return 1;
    const long hours = argc == 6 ? std::strtol(argv[5], nullptr, 10) : 2;
    // The lifetime is passed in seconds, so the default of 2 hours becomes 7200.
    const auto c = signer->Issue(argv[3], NowUnix(), hours * 3600);
    if (!c) return std::fprintf(stderr, "qel-nats-room: \"%s\" cannot be a user id, or bad hours\n", argv[3]), 2;
    std::printf("%s\n%s\n", c->m_Jwt.c_str(), c->m_Seed.c_str());
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    const std::string verb = argc > 1 ? argv[1] : "";
    if (verb == "init") return Init(argc, argv);
    if (verb == "user") return User(argc, argv);
    if (verb == "--help" || verb == "-h") return Usage(stdout), 0;
    Usage(stderr);
    return 2;
}
