// qel-room-authority: one instance of the room authority, the only writer of the rooms' streams
// and directory, serving the players of a deployment until it is told to stop.
//   qel-room-authority DIR URL [--instance NAME]
// DIR is the deployment folder (qel-nats-room init); its authority and system signer seeds sign
// the instance's own users. SIGINT or SIGTERM stops it in an orderly way (its rooms pass to
// another instance at once); a killed instance's rooms are taken over after a few seconds.
#include <csignal>
#include <cstdio>
#include <optional>
#include <string>

#include <unistd.h>

#include "platform/core/Log.h"
#include "platform/room/authority/RoomAuthority.h"

namespace {
volatile std::sig_atomic_t g_Stop = 0;
void OnSignal(int) { g_Stop = 1; }

void Usage(std::FILE* out) {
    std::fputs(
        "usage: qel-room-authority DIR URL [--instance NAME]\n"
        "serves the room service's players of the deployment in DIR on the nats-server at URL\n"
        "(\"nats://host:port\", or several separated by commas); NAME ([a-z0-9-]) tells\n"
        "instances apart in the logs and the directory (a new random one when not given)\n",
        out);
}
}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) return Usage(stdout), 0;
    if (argc != 3 && !(argc == 5 && std::string(argv[3]) == "--instance")) return Usage(stderr), 2;
    std::string error;
    std::optional<plat::RoomAuthoritySettings> settings = plat::RoomAuthorityFromDeployment(argv[1], argv[2], error);
    if (!settings) {
        std::fprintf(stderr, "qel-room-authority: %s\n", error.c_str());
        return 1;
    }
    if (argc == 5) settings->m_Instance = argv[4];
    plat::RoomAuthority authority(*settings);
    if (!authority.Start(error)) {
        std::fprintf(stderr, "qel-room-authority: %s\n", error.c_str());
        return 1;
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::printf("room authority %s serving %s\n", authority.Instance().c_str(), argv[2]);
    std::fflush(stdout);
    while (!g_Stop) usleep(100000);
    authority.Stop();
    return 0;
}
