// A signed-in player who is not in the room, with a raw NATS client and the credentials a login
// gives, tries every attack that the direct design allowed on a live room of four, and floods the
// service. Each is refused by the server or has no effect: the room goes on with the same calls,
// in the same order, at every member, and another room's latency stays within twice its quiet
// figure. Starts a real nats-server; takes several seconds.
#include <arpa/inet.h>
#include <nats/nats.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <numeric>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QEL_UNDER_SANITIZER 1
#endif
#endif

#include "platform/room/nats/RoomProtocol.h"
#include "platform/room/nats/RoomRecords.h"
#include "platform/room/nats/tests/NatsTestPeers.h"

namespace roomtest {
namespace {

using namespace roomnats;

class PlatRoomAuthorityOutsider : public NatsPeers {
protected:
    // Four members in "p1", every one of them with the network object, and some traffic.
    void LiveRoom() {
        RoomOptions o = Seats(4);
        o.m_EmptyRoomTtlMs = 60000;
        for (const char* uid : {"101", "102", "103", "104"}) m_Room.push_back(&Connect(uid));
        Host(*m_Room[0], "p1", o);
        for (std::size_t i = 1; i < 4; ++i) Join(*m_Room[i], "p1");
        Talk("before");
    }
    // Every member sends one buffered and one unbuffered call.
    void Talk(const std::string& tag) {
        for (Peer* p : m_Room) {
            ASSERT_TRUE(Note(p->S(), tag + p->S().LocalUserId(), RoomRpcTarget::AllBufferedViaServer));
            ASSERT_TRUE(Note(p->S(), tag + "u" + p->S().LocalUserId(), RoomRpcTarget::AllViaServer));
        }
        Settle();
    }
    // The room is as it was: four members, 101 the master, the same calls at every member and
    // nothing else happened to anyone.
    void ExpectUntouched(std::size_t notes) {
        for (Peer* p : m_Room) {
            SCOPED_TRACE(p->S().LocalUserId());
            EXPECT_EQ(p->P().Notes(), m_Room[0]->P().Notes());
            EXPECT_EQ(p->P().Notes().size(), notes);
            EXPECT_EQ(p->S().CurrentRoomPlayerCount(), 4);
            EXPECT_TRUE(p->S().InRoom());
            EXPECT_EQ(p->S().IsMasterClient(), p == m_Room[0]);
            for (const std::string& l : p->P().Lines())
                EXPECT_TRUE(l.rfind("disconnected", 0) != 0 && l != "left" && l.rfind("player-", 0) != 0 &&
                            l.rfind("master ", 0) != 0 && l.rfind("fault", 0) != 0)
                    << l;
        }
    }
    // Publishes with headers, as the C client allows.
    static bool PublishWithHeader(natsio::Connection& c, const std::string& subject, const char* key, const char* value,
                                  const std::string& data) {
        natsMsg* m = nullptr;
        if (natsMsg_Create(&m, subject.c_str(), nullptr, data.data(), static_cast<int>(data.size())) != NATS_OK) return false;
        natsMsgHeader_Set(m, key, value);
        const natsStatus s = natsConnection_PublishMsg(static_cast<natsConnection*>(c.NativeHandle()), m);
        natsMsg_Destroy(m);
        return s == NATS_OK;
    }
    static std::span<const std::uint8_t> Bytes(const std::vector<std::uint8_t>& v) { return v; }

    std::vector<Peer*> m_Room;
};

TEST_F(PlatRoomAuthorityOutsider, EveryAttackIsRefusedOrHasNoEffectOnALiveRoomOfFour) {
    QuietLog log;
    LiveRoom();
    const std::string inc = Incarnation("p1");
    ASSERT_TRUE(IsValidIncarnation(inc));
    const std::string key = DirectoryKey("0.0.17", "p1");
    RefusalLog refusals;
    auto mallory = Raw("666", &refusals);
    ASSERT_TRUE(mallory);
    std::vector<std::string> expectRefused;  // what the server must refuse

    // Reading the room: its records, its members' event subjects, everything.
    std::vector<std::unique_ptr<natsio::Subscription>> taps;
    auto overheard = std::make_shared<std::atomic<int>>(0);
    for (const std::string& s : {LogSubjects(inc), "qel." + inc + ".>", std::string("qel.ev.101.>"), std::string("qel.ev.*.>"),
                                 std::string(">"), std::string("$JS.>"), std::string("_INBOX.>")}) {
        taps.push_back(mallory->Subscribe(s, [overheard](natsio::Message&&) { ++*overheard; }));
        expectRefused.push_back("Subscription to \"" + s + "\"");
    }
    // Its own consumer on the room's stream, a direct read of the directory, the stream's info.
    const std::vector<std::uint8_t> none;
    for (const std::string& s : {"$JS.API.CONSUMER.CREATE." + StreamName(inc), "$JS.API.STREAM.INFO." + StreamName(inc),
                                 std::string("$JS.API.DIRECT.GET.KV_QELROOMS.$KV.QELROOMS.") + key}) {
        EXPECT_FALSE(mallory->Request(s, none, 200)) << s;
        expectRefused.push_back("Publish to \"" + s + "\"");
    }
    // Writing the room: an entry, a gone record, a call, as itself and as a member; deleting the
    // stream; the directory and lease buckets, with a roll-up header; new streams on the room
    // subjects and on any subject; requests as another user.
    const std::vector<std::uint8_t> entry = EncodeStoredRecord(0, RoomRecJoin{"mallory", 5, "x"});
    const std::vector<std::uint8_t> gone = EncodeStoredRecord(0, RoomRecGone{{1, 2, 3, 4}});
    const std::vector<std::uint8_t> call =
        EncodeStoredRecord(9, RoomOpRpc{1, RoomRpcTarget::AllBufferedViaServer, "Note", EncodeRoomArgs({RoomArg{std::string("forged")}})});
    for (const auto& [subject, bytes] : std::vector<std::pair<std::string, std::vector<std::uint8_t>>>{
             {LogSubject(inc, "666"), entry},
             {LogSubject(inc, "101"), call},
             {ServiceSubject(inc), gone},
             {"$JS.API.STREAM.DELETE." + StreamName(inc), none},
             {"$JS.API.STREAM.PURGE." + StreamName(inc), none},
             {std::string("$KV.QELROOMS.") + key, std::vector<std::uint8_t>{'{', '}'}},
             {std::string("$KV.QELLEASE.n.t0"), none},
             {"$JS.API.STREAM.CREATE.MALLORY", none},
             {LobbySubject("101"), none},
             {RoomInSubject(inc, "101"), none}}) {
        mallory->Publish(subject, bytes);
        expectRefused.push_back("Publish to \"" + subject + "\"");
    }
    EXPECT_NE(mallory->JsPublish(LogSubject(inc, "666"), entry), natsio::Connection::PublishResult::Ok);
    ASSERT_TRUE(PublishWithHeader(*mallory, std::string("$KV.QELROOMS.") + key, "Nats-Rollup", "all", ""));
    jsCtx* js = nullptr;
    ASSERT_EQ(natsConnection_JetStream(&js, static_cast<natsConnection*>(mallory->NativeHandle()), nullptr), NATS_OK);
    const std::string liveness = "qel." + inc + ".ping.>";
    const char* subjects[] = {liveness.c_str()};
    jsStreamConfig cfg;
    jsStreamConfig_Init(&cfg);
    cfg.Name = "MALLORY";
    cfg.Subjects = subjects;
    cfg.SubjectsLen = 1;
    cfg.Storage = js_MemoryStorage;
    jsStreamInfo* si = nullptr;
    jsErrCode err = static_cast<jsErrCode>(0);
    EXPECT_NE(js_AddStream(&si, js, &cfg, nullptr, &err), NATS_OK) << "no stream of its own anywhere";
    if (si) jsStreamInfo_Destroy(si);
    jsCtx_Destroy(js);

    // Through the authority, on its own subjects: entering the full room, entering with a
    // member's connection, acting in the room without being in it, renewing, headers.
    RoomConnectionRef own{mallory->ServerId(), mallory->ClientId()};
    const std::string in = RoomInSubject(inc, "666");
    auto send = [&](RoomBody body) {
        mallory->Publish(in, EncodeRoomMessage(RoomMessage{77, "mal", std::move(body)}));
    };
    send(RoomEnter{1, "mallory", "0.0.17", own});
    send(RoomEnter{2, "mallory", "0.0.17", RoomConnectionRef{own.m_ServerId, own.m_ClientId - 1}});
    send(RoomSend{1, 1, RoomOpRpc{1, RoomRpcTarget::AllBufferedViaServer, "Note", EncodeRoomArgs({RoomArg{std::string("in")}})}});
    send(RoomSend{2, 1, RoomOpSetProperty{"b0", "1$forged"}});
    send(RoomSend{3, 1, RoomOpRpc{1, RoomRpcTarget::Others, "Note", EncodeRoomArgs({RoomArg{std::string("direct")}})}});
    send(RoomResume{0, own});
    send(RoomRenew{4, NKey::Generate(NKeyType::User).PublicKey()});
    ASSERT_TRUE(PublishWithHeader(*mallory, in, "Nats-Rollup", "all",
                                  std::string(reinterpret_cast<const char*>(gone.data()), gone.size())));
    mallory->Publish(LobbySubject("666"), EncodeLobbyRequest(LobbyRequest{5, "mal", "0.0.17", LobbyCreate{"p1", Seats(4), "m", 1, own}}));
    mallory->Flush(1000);
    Settle();

    // The server refuses them one by one (its refusals reach the client as they come; the C
    // client keeps only the latest text, so they are counted, not matched).
    EXPECT_TRUE(Until([&] { return !refusals.Lines().empty(); }, 5));
    for (const std::string& l : refusals.Lines()) EXPECT_NE(l.find("Permissions Violation"), std::string::npos) << l;
    EXPECT_TRUE(mallory->IsConnected()) << "refused, and still connected";

    Talk("after");
    ExpectUntouched(16);
    EXPECT_EQ(overheard->load(), 0) << "nothing of the room reached the outsider";
    const std::string entryNow = EntryOf("p1");
    EXPECT_NE(entryNow.find("\"members\":[\"101\",\"102\",\"103\",\"104\"]"), std::string::npos) << entryNow;
    EXPECT_NE(entryNow.find("\"open\":true"), std::string::npos);
    // A newcomer of the room would find every record: the stream is whole.
    ASSERT_TRUE(m_Room[3]->S().LeaveRoom(false));
    Settle();
    Peer& late = Connect("105");
    Join(late, "p1");
    EXPECT_EQ(late.P().Notes().size(), 8u) << "the eight buffered calls";
}

// Speaks the NATS protocol over a bare socket, as a client that ignores the limits the server
// announces would: signs in with the credentials, then sends one message of `bytes`. Answers what
// the server said after it, up to its closing of the connection.
std::string SendRaw(const std::string& url, const NatsUserCredentials& c, const std::string& subject, std::size_t bytes) {
    const int port = std::stoi(url.substr(url.rfind(':') + 1));
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return "no connection";
    timeval tv{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    auto readLine = [&] {
        std::string line;
        char ch = 0;
        while (recv(fd, &ch, 1, 0) == 1 && ch != '\n') line.push_back(ch);
        return line;
    };
    auto sendAll = [&](const std::string& s) { return send(fd, s.data(), s.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(s.size()); };
    const std::string info = readLine();
    const std::size_t n = info.find("\"nonce\":\"");
    const std::string nonce = n == std::string::npos ? "" : info.substr(n + 9, info.find('"', n + 9) - n - 9);
    const Ed25519Signature sig = NKey::FromSeed(c.m_Seed).Sign(nonce);
    sendAll("CONNECT {\"verbose\":false,\"pedantic\":false,\"protocol\":1,\"headers\":true,\"jwt\":\"" + c.m_Jwt +
            "\",\"sig\":\"" + Base64UrlEncode(sig) + "\"}\r\nPING\r\n");
    std::string answered;
    for (std::string l = readLine(); !l.empty() && l.rfind("PONG", 0) != 0; l = readLine()) answered += l;
    std::string pub = "PUB " + subject + " " + std::to_string(bytes) + "\r\n";
    pub.append(bytes, 'x');
    pub.append("\r\n");
    sendAll(pub);
    std::string after;
    for (std::string l = readLine(); !l.empty(); l = readLine()) after += l + "\n";
    close(fd);
    return after;
}

TEST_F(PlatRoomAuthorityOutsider, OversizedMessagesAreRefusedByTheServerAndTheirSendersCutOff) {
    QuietLog log;
    LiveRoom();
    // A client that sends more anyway is cut off by the server.
    const std::string said = SendRaw(m_World.Server().Url(), m_World.Server().Credentials("667"), LobbySubject("667"), 1 << 20);
    EXPECT_NE(said.find("Maximum Payload Violation"), std::string::npos) << said;
    // The room service refuses a call of more than a message before it leaves, with a clear error.
    EXPECT_FALSE(m_Room[0]->S().Rpc(1, "Note", RoomRpcTarget::Others, {RoomArg{std::string(9000, 'x')}}));
    EXPECT_TRUE(std::any_of(log.Entries().begin(), log.Entries().end(), [](const LogEntry& e) {
        return e.m_Level == LogLevel::Error && e.m_Text.find("bytes, the room service carries") != std::string::npos;
    }));
    Talk("after");
    ExpectUntouched(16);
}

TEST_F(PlatRoomAuthorityOutsider, FloodsLeaveAnotherRoomsLatencyWithinTwiceItsQuietFigure) {
    QuietLog log;
    Peer& x = Connect("201");
    Peer& y = Connect("202");
    Meet(x, y, "p9");

    // The floods of the review, each on a thread of its own with clients of its own, on while
    // `flooding` is: outsiders at a few hundred tiny messages a second each on every subject they
    // may publish on, and a room of four whose members send a few hundred calls a second in all
    // and try 1 MB calls.
    std::atomic<bool> flooding{false}, stop{false}, ready{false};
    std::vector<std::thread> floods;
    for (const char* uid : {"666", "667", "668"}) {
        floods.emplace_back([&, uid = std::string(uid)] {
            auto c = Raw(uid);
            if (!c) return;
            const std::vector<std::uint8_t> tiny = EncodeRoomMessage(
                RoomMessage{1, "mal", RoomSend{1, 1, RoomOpRpc{1, RoomRpcTarget::AllBufferedViaServer, "Note", {}}}});
            const std::vector<std::uint8_t> lobby = EncodeLobbyRequest(LobbyRequest{1, "mal", "0.0.17", LobbyFindRandom{}});
            const std::string in = RoomInSubject("i0123456789abcdef", uid);
            while (!stop.load()) {
                if (flooding.load())
                    for (int i = 0; i < 3; ++i) {
                        c->Publish(in, tiny);
                        c->Publish(LobbySubject(uid), lobby);
                    }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
    }
    floods.emplace_back([&] {
        std::vector<std::unique_ptr<NatsRoomService>> room;
        std::vector<std::unique_ptr<RoomProbe>> probes;
        for (const char* uid : {"301", "302", "303", "304"}) {
            NatsRoomSettings settings;
            settings.m_Url = m_World.Server().Url();
            auto s = std::make_unique<NatsRoomService>(settings);
            s->SetCredentials(m_World.Server().Credentials(uid));
            Introduce(*s, uid);
            probes.push_back(std::make_unique<RoomProbe>(*s));
            s->Connect();
            room.push_back(std::move(s));
        }
        auto pump = [&](double seconds) {
            const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
            while (std::chrono::steady_clock::now() < end) {
                for (auto& s : room) s->Pump();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        };
        pump(0.5);
        room[0]->CreateRoom("p2", Seats(4));
        pump(0.5);
        room[0]->InstantiateRoomObject("Network/NetworkView");
        for (std::size_t i = 1; i < room.size(); ++i) room[i]->JoinRoom("p2");
        pump(0.5);
        ready = true;
        int sent = 0;
        while (!stop.load()) {
            if (flooding.load()) {
                for (auto& s : room) {
                    std::string text = "f";
                    text += std::to_string(sent++);
                    Note(*s, text, RoomRpcTarget::AllViaServer);
                }
                if (sent % 40 == 0) Note(*room[0], std::string(1 << 20, 'x'), RoomRpcTarget::Others);
            }
            pump(0.01);
        }
    });
    ASSERT_TRUE(Until([&] { return ready.load(); }, 10));

    // The latency of one call from x to y through the room's order, in alternating quiet and
    // flooded spells, so that the machine's own load weighs on both alike.
    std::vector<double> quiet, flooded;
    auto one = [&] {
        const std::size_t before = y.P().Notes().size();
        const auto t0 = std::chrono::steady_clock::now();
        Note(x.S(), "t", RoomRpcTarget::AllViaServer);
        while (y.P().Notes().size() == before && std::chrono::steady_clock::now() - t0 < std::chrono::seconds(5))
            m_World.Advance(0.0005);
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    };
    for (int i = 0; i < 5; ++i) one();  // warm
    for (int spell = 0; spell < 8; ++spell) {
        flooding = spell % 2 == 1;
        m_World.Wait(0.1);
        for (int i = 0; i < 15; ++i) (flooding ? flooded : quiet).push_back(one());
    }
    stop = true;
    for (auto& t : floods) t.join();
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    RecordProperty("quiet_median_ms", std::to_string(median(quiet)));
    RecordProperty("flooded_median_ms", std::to_string(median(flooded)));
    // Every call arrived, flood or not.
    EXPECT_LT(*std::max_element(flooded.begin(), flooded.end()), 5000.0);
    EXPECT_LT(*std::max_element(quiet.begin(), quiet.end()), 5000.0);
#if !defined(__SANITIZE_ADDRESS__) && !defined(QEL_UNDER_SANITIZER)
    // The figure itself says something only in an optimised build: under the sanitizer the
    // flooding clients of this process are slowed many times over and take the measured room's
    // cores, which measures the sanitizer rather than the service.
    EXPECT_LE(median(flooded), 2 * median(quiet)) << "quiet " << median(quiet) << " ms, flooded " << median(flooded) << " ms";
#endif
}

}  // namespace
}  // namespace roomtest
