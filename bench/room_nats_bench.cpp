// qel_bench_room_nats: the load figure of the room service on NATS through the room authority.
// 100 rooms of 8 clients each (800 NatsRoomService clients in this process, one private
// nats-server on this machine, one or two authority instances in the process; and 10 rooms for
// comparison), every client sending 20 inputs a second through the room's order; and 50 rooms of
// 8 at a player's pace (2 inputs a second: a match's buys, moves and sells); reports the
// median and 99th-percentile delivery latency (send call to the handler's run, at every member;
// clients are pumped every 2 ms), the messages per second and the machine's load average.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/core/Log.h"
#include "platform/room/nats/NatsRoomService.h"
#include "platform/room/nats/testkit/NatsTestServer.h"

namespace {
using namespace plat;
using Clock = std::chrono::steady_clock;

constexpr int kSeats = 8;
constexpr int kPumpThreads = 8;
constexpr int kPumpMs = 2;  // each client is pumped (and sends when due) every 2 ms, not once a frame
constexpr double kWarmUpSeconds = 2;
constexpr double kMeasureSeconds = 10;
const RoomArgTypes kInputSignature{RoomArgType::Double, RoomArgType::ByteArray};

// "p12", "u7": a letter and a number (built without the operator GCC warns about falsely).
std::string Named(char letter, int n) {
    std::string s(1, letter);
    s += std::to_string(n);
    return s;
}

double Now() { return std::chrono::duration<double>(Clock::now().time_since_epoch()).count(); }

// One client: its service, and the handler that times every input it is given.
struct Client : RoomCallbacks {
    std::unique_ptr<NatsRoomService> m_Service;
    std::vector<double>* m_Latencies = nullptr;  // its pump thread's
    const std::atomic<bool>* m_Measuring = nullptr;
    bool m_HasObject = false;
    double m_NextSend = 0;

    void OnRoomObjectCreated(const RoomObject& o) override {
        m_HasObject = true;
        m_Service->RegisterRpc(o.m_ViewId, "Input", kInputSignature, [this](const RoomRpcCall& c) {
            if (m_Measuring->load()) m_Latencies->push_back(Now() - std::get<double>(c.m_Args[0]));
        });
    }
};

void PumpAll(std::vector<Client*>& clients) {
    for (Client* c : clients) c->m_Service->Pump();
}

template <typename Done>
bool PumpUntil(std::vector<std::unique_ptr<Client>>& all, Done done, double seconds) {
    std::vector<Client*> clients;
    for (auto& c : all) clients.push_back(c.get());
    const double end = Now() + seconds;
    while (Now() < end) {
        PumpAll(clients);
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

// The arguments are the number of rooms (100 for the figure; 10 shows the latency with the
// machine far from its limits), of authority instances and the inputs each client sends a second.
void BM_RoomNatsLoad(benchmark::State& state) {
    const int rooms = static_cast<int>(state.range(0));
    Log::SetEchoToStderr(false);
    NatsTestServerOptions serverOptions;
    serverOptions.m_Authorities = static_cast<int>(state.range(1));
    NatsTestServer server(serverOptions);
    std::atomic<bool> measuring{false};
    std::vector<std::vector<double>> latencies(kPumpThreads);
    std::vector<std::unique_ptr<Client>> clients;
    for (int r = 0; r < rooms; ++r) {
        for (int s = 0; s < kSeats; ++s) {
            auto c = std::make_unique<Client>();
            NatsRoomSettings settings;
            settings.m_Url = server.Url();
            c->m_Service = std::make_unique<NatsRoomService>(settings);
            const std::string uid = Named('u', r * kSeats + s);
            c->m_Service->SetCredentials(server.Credentials(uid));
            c->m_Service->SetAuthUserId(uid);
            c->m_Service->SetNickName(uid);
            c->m_Service->SetGameVersion("0.0.17");
            c->m_Service->SetCallbacks(c.get());
            c->m_Latencies = &latencies[clients.size() % kPumpThreads];
            c->m_Measuring = &measuring;
            clients.push_back(std::move(c));
        }
    }
    for (auto& c : clients) c->m_Service->Connect();
    if (!PumpUntil(clients, [&] { return std::all_of(clients.begin(), clients.end(), [](auto& c) { return c->m_Service->IsConnectedAndReady(); }); }, 60)) {
        state.SkipWithError("the clients did not connect");
        return;
    }
    RoomOptions options;
    options.m_MaxPlayers = kSeats;
    options.m_EmptyRoomTtlMs = 60000;
    for (int r = 0; r < rooms; ++r) clients[r * kSeats]->m_Service->CreateRoom(Named('p', r), options);
    PumpUntil(clients, [&] { for (int r = 0; r < rooms; ++r) if (!clients[r * kSeats]->m_Service->InRoom()) return false; return true; }, 60);
    for (int r = 0; r < rooms; ++r) clients[r * kSeats]->m_Service->InstantiateRoomObject("Network/NetworkView");
    for (int r = 0; r < rooms; ++r)
        for (int s = 1; s < kSeats; ++s) clients[r * kSeats + s]->m_Service->JoinRoom(Named('p', r));
    if (!PumpUntil(clients, [&] { return std::all_of(clients.begin(), clients.end(), [](auto& c) { return c->m_HasObject; }); }, 120)) {
        state.SkipWithError("the rooms did not fill");
        return;
    }

    const double period = 1.0 / static_cast<double>(state.range(2));
    const double start = Now();
    for (std::size_t i = 0; i < clients.size(); ++i) clients[i]->m_NextSend = start + period * static_cast<double>(i) / clients.size();
    std::atomic<std::int64_t> sent{0};
    std::atomic<bool> stop{false};
    const std::vector<std::uint8_t> input(15, 0x2A);  // the size of a unit-spawn input record
    auto pump = [&](int t) {
        std::vector<Client*> mine;
        for (std::size_t i = t; i < clients.size(); i += kPumpThreads) mine.push_back(clients[i].get());
        while (!stop.load()) {
            const double now = Now();
            for (Client* c : mine) {
                if (now >= c->m_NextSend) {
                    c->m_NextSend += period;
                    if (c->m_Service->Rpc(1, "Input", RoomRpcTarget::AllBufferedViaServer, {RoomArg{Now()}, RoomArg{input}}) &&
                        measuring.load())
                        sent.fetch_add(1);
                }
                c->m_Service->Pump();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(kPumpMs));
        }
    };
    for (auto _ : state) {
        std::vector<std::thread> threads;
        for (int t = 0; t < kPumpThreads; ++t) threads.emplace_back(pump, t);
        std::this_thread::sleep_for(std::chrono::duration<double>(kWarmUpSeconds));
        measuring = true;
        std::this_thread::sleep_for(std::chrono::duration<double>(kMeasureSeconds));
        measuring = false;
        stop = true;
        for (auto& th : threads) th.join();
    }
    std::vector<double> all;
    for (auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
    std::sort(all.begin(), all.end());
    auto at = [&](double q) { return all.empty() ? 0.0 : all[static_cast<std::size_t>(q * (all.size() - 1))] * 1000; };
    state.counters["median_ms"] = at(0.5);
    state.counters["p99_ms"] = at(0.99);
    state.counters["inputs_per_s"] = static_cast<double>(sent.load()) / kMeasureSeconds;
    state.counters["deliveries_per_s"] = static_cast<double>(all.size()) / kMeasureSeconds;
    double load[1] = {0};
    if (getloadavg(load, 1) == 1) state.counters["load_1min"] = load[0];
    clients.clear();
    Log::SetEchoToStderr(true);
}
BENCHMARK(BM_RoomNatsLoad)
    ->Args({10, 1, 20})
    ->Args({100, 1, 20})
    ->Args({100, 2, 20})
    ->Args({50, 1, 2})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
}  // namespace

BENCHMARK_MAIN();
