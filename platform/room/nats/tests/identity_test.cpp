// Identity is the server's: credentials it did not issue, that expired or that name another user
// are refused at the door; a connection that publishes on another user's subjects is refused by
// the server; copies the server makes from another stream are not taken for a member's own.
#include <nats/nats.h>

#include "platform/core/Log.h"
#include "platform/room/nats/RoomRecords.h"
#include "platform/room/nats/tests/NatsTestPeers.h"

namespace roomtest {
namespace {

class PlatRoomNatsIdentity : public NatsPeers {};

// Encodes by hand the record of a "Note" call with one text argument, so that a raw connection can
// publish it without a room service.
std::vector<std::uint8_t> NoteRecord(const std::string& text, RoomRpcTarget target = RoomRpcTarget::AllBufferedViaServer) {
    return EncodeRoomRecord(RoomOpRpc{1, target, "Note", EncodeRoomArgs({RoomArg{text}})});
}

// Within this namespace it hides the helper of the same name from NatsTestPeers.h. It reads real
// time, which the credentials' dates are counted in.
std::int64_t NowUnix() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

TEST_F(PlatRoomNatsIdentity, CredentialsTheServerDidNotIssueThatExpiredOrOfAnotherUserAreRefused) {
    QuietLog log;
    // A complete second deployment with keys of its own: its credentials are well formed, but
    // signed by an account this server does not know.
    const NatsDeployment stranger = NatsDeployment::Generate(NowUnix());
    const NatsUserSigner strangers(stranger.m_AccountSigner.Seed(), stranger.m_Account.PublicKey());
    const NatsUserSigner ours(m_World.Server().Deployment().m_AccountSigner.Seed(),
                              m_World.Server().Deployment().m_Account.PublicKey());
    NatsUserCredentials wrongSeed = *ours.Issue("101", NowUnix(), 3600);
    // The JWT stays valid and names the old public key, while the new seed signs for a different
    // one, so the proof of ownership fails.
    wrongSeed.m_Seed = NKey::Generate(NKeyType::User).Seed();
    struct Case {
        const char* m_Name;
        NatsUserCredentials m_Credentials;
    };
    // Each case breaks one thing. The expired one was issued 7200 s ago for 3600 s, so it ended
    // 3600 s ago. The credentials of 102 are valid in themselves and wrong only because the peer
    // is 101.
    const Case cases[] = {
        {"another deployment's account", *strangers.Issue("101", NowUnix(), 3600)},
        {"expired an hour ago", *ours.Issue("101", NowUnix() - 7200, 3600)},
        {"a seed that is not the JWT's key", wrongSeed},
        {"another user's credentials", *ours.Issue("102", NowUnix(), 3600)},
        {"no JWT at all", NatsUserCredentials{"not-a-jwt", NKey::Generate(NKeyType::User).Seed(), 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_Name);
        // Add, not Connect, because Connect expects the peer to become ready. Add already supplied
        // good credentials for 101, and the next line replaces them before the link opens.
        Peer& p = Add("101");
        static_cast<NatsRoomService&>(p.S()).SetCredentials(c.m_Credentials);
        // Connect still returns true here: the refusal arrives later, while Settle pumps the
        // client.
        ASSERT_TRUE(p.S().Connect());
        Settle();
        // The whole list is compared, so a "connected" line before the refusal would fail the test
        // too.
        EXPECT_EQ(p.P().Lines(), std::vector<std::string>{"disconnected InvalidAuthentication"});
        EXPECT_FALSE(p.S().IsConnected());
    }
    // The same user id gets in with its proper credentials, so the refusals above were not due to
    // the id or to a server that was down.
    Peer& good = Connect("101");
    EXPECT_EQ(good.P().Lines(), (std::vector<std::string>{"connected", "master-server"}));
}

TEST_F(PlatRoomNatsIdentity, AClientThatPublishesAsAnotherUserIsRefusedByTheServer) {
    QuietLog log;
    Peer& a = Connect("101");
    Peer& b = Connect("102");
    Meet(a, b, "p1");

    // Declared before the connection, so it is destroyed after it and the error callback never
    // writes to a dead log.
    RefusalLog refusals;
    // User 103 holds valid credentials but never joins the room.
    auto mallory = Raw("103", &refusals);
    ASSERT_TRUE(mallory);
    const std::string inc = Incarnation(*mallory, "p1");
    ASSERT_TRUE(roomnats::IsValidIncarnation(inc));
    // As 101, in the room's order and directly: the server takes neither.
    EXPECT_NE(mallory->JsPublish(roomnats::LogSubject(inc, "101"), NoteRecord("forged")),
              natsio::Connection::PublishResult::Ok);
    mallory->Publish(roomnats::DirectSubject(inc, "101"), NoteRecord("forged direct", RoomRpcTarget::Others));
    // A plain publish gets no answer. The flush waits for a round trip, by which time the server
    // has handled the publish before it.
    mallory->Flush(1000);
    // As itself, where it may publish: a stranger to the room, so the members drop it.
    EXPECT_EQ(mallory->JsPublish(roomnats::LogSubject(inc, "103"), NoteRecord("stranger")),
              natsio::Connection::PublishResult::Ok);
    // Sent after the forged and the stranger's records, so the exact lists below would show either
    // of them as an extra line.
    ASSERT_TRUE(Note(a.S(), "real", RoomRpcTarget::AllBufferedViaServer));
    Settle();
    EXPECT_EQ(b.P().Lines("note"), std::vector<std::string>{"note real from 1 101 master"});
    EXPECT_EQ(a.P().Lines("note"), std::vector<std::string>{"note real from 1 101 master"});
    // Two refusals are due, one for each publish as 101; the publish as 103 was accepted and adds
    // none. They arrive on the client's thread, hence the polling.
    EXPECT_TRUE(Until([&] { return refusals.Lines().size() >= 2; }, 5));
    for (const std::string& e : refusals.Lines()) EXPECT_NE(e.find("Permissions Violation for Publish"), std::string::npos) << e;
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "room service: dropped a record of room \"p1\" from user 103: not a member"));

    // Nor may it hear (and answer) the liveness questions meant for another member.
    auto overheard = mallory->Subscribe(roomnats::PingsTo(inc, "101"), [](natsio::Message&&) {});
    mallory->Flush(500);
    EXPECT_TRUE(Until([&] { return refusals.Lines().size() >= 3; }, 5));
    EXPECT_NE(refusals.Lines().back().find("Permissions Violation for Subscription"), std::string::npos);
}

TEST_F(PlatRoomNatsIdentity, CopiesTheServerMakesFromAnotherStreamAreNotTakenForAMembersOwn) {
    QuietLog log;
    Peer& a = Connect("101");
    Peer& b = Connect("102");
    Meet(a, b, "p1");
    auto mallory = Raw("103");
    ASSERT_TRUE(mallory);
    const std::string inc = Incarnation(*mallory, "p1");

    // A stream of its own whose copies the server republishes on 101's subject of the room.
    jsCtx* js = nullptr;
    // The test's own wrapper offers no republishing, so the C library is used on the connection
    // that wrapper still owns.
    ASSERT_EQ(natsConnection_JetStream(&js, static_cast<natsConnection*>(mallory->NativeHandle()), nullptr), NATS_OK);
    // The subject ends in the user's own id, 103, and names a room other than p1, so this user may
    // publish there.
    const std::string own = "qel.i0000000000000bad.log.103";
    const std::string target = roomnats::LogSubject(inc, "101");
    // The configuration holds plain pointers to own, target, subjects and rp, so all four must
    // live until js_AddStream returns.
    const char* subjects[] = {own.c_str()};
    jsRePublish rp;
    jsRePublish_Init(&rp);
    // Every message stored from the source subject is sent out again by the server on 101's
    // subject. The user never publishes there itself, so its publish permissions do not stop the
    // copy.
    rp.Source = own.c_str();
    rp.Destination = target.c_str();
    jsStreamConfig cfg;
    jsStreamConfig_Init(&cfg);
    cfg.Name = "MALLORY";
    cfg.Subjects = subjects;
    cfg.SubjectsLen = 1;
    cfg.Storage = js_MemoryStorage;
    cfg.RePublish = &rp;
    jsStreamInfo* si = nullptr;
    jsErrCode err = static_cast<jsErrCode>(0);
    // The creation has to succeed for the test to mean anything: the copy must be turned away by
    // those who read the room's stream, not by the server refusing the stream.
    ASSERT_EQ(js_AddStream(&si, js, &cfg, nullptr, &err), NATS_OK) << natsio::LastError();
    jsStreamInfo_Destroy(si);
    jsCtx_Destroy(js);
    // The acknowledgement comes from the MALLORY stream and only says that the original was stored
    // there.
    ASSERT_EQ(mallory->JsPublish(own, NoteRecord("republished")), natsio::Connection::PublishResult::Ok);

    ASSERT_TRUE(Note(a.S(), "real", RoomRpcTarget::AllBufferedViaServer));
    Settle();
    // Both notes travel on 101's subject, so the subject alone cannot tell them apart; b must
    // still deliver just the one that a sent.
    EXPECT_EQ(b.P().Notes(), std::vector<std::string>{"real"});
    EXPECT_TRUE(log.Contains(LogLevel::Warning,
                             "room service: dropped a message of room \"p1\" that its sender did not publish itself"))
        << "the copy did reach the room's stream and was dropped there";

}

}  // namespace
}  // namespace roomtest
