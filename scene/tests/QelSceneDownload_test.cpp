// The bundle downloader: reading the bundle table at start-up, its refusals of broken tables,
// progress over queued files, and real downloads over loopback HTTP and from file addresses,
// with truncated files, cut transfers, wrong checksums and refused names.
#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/assets/Resources.h"
#include "platform/net/WebRequests.h"
#include "scene/assets/QelAssetBundleDownload.h"
#include "scene/assets/QelAssetBundleManager.h"
#include "scene/assets/QelBundleFile.h"
#include "scene/tests/QelSceneTestKit.h"

namespace {

using Json = nlohmann::json;
using plat::LogLevel;

std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

// A bundle file of exactly `size` bytes holding one text asset "note".
std::vector<uint8_t> BundleOfSize(std::size_t size, char fill) {
    // An entry without data measures what the format itself takes up, so the size comes out exact
    // if the layout changes. `size` must be at least this much, as the unsigned subtraction below
    // would wrap.
    const std::size_t overhead = QelBundleFile::Write({{QelBundleFile::Kind::Text, "note", {}, 0}}).size();
    return QelBundleFile::Write({{QelBundleFile::Kind::Text, "note", std::vector<uint8_t>(size - overhead, fill), 0}});
}

// A row whose size and CRC match the given bytes. The hash is their true digest with withDigest;
// otherwise it is hashDigit repeated, which serves where the digest is never reached.
Json FileEntry(const std::string& type, const std::string& file, const std::vector<uint8_t>& bytes, char hashDigit,
               bool withDigest = false) {
    return Json{{"N", file},
                {"T", type},
                {"H", withDigest ? QelHash128ToHex(QelDigest128(bytes)) : std::string(32, hashDigit)},
                {"C", QelCrc32(bytes)},
                {"S", bytes.size()}};
}

// Reads the rows into the manager that Instance() hands out afterwards, where the downloader looks
// them up. ASSERT leaves only this helper, not the test that called it.
void ReadTable(const std::vector<Json>& entries) {
    std::string error;
    ASSERT_TRUE(QelAssetBundleManager::Create().DeserializeFromJson(Json{{"list", entries}}.dump(), error)) << error;
}

// Requests that the test answers by hand, byte by byte if it likes.
class ManualTransport final : public plat::WebTransport {
public:
    // The form is dropped: a post is recorded and answered just like a get.
    std::unique_ptr<plat::WebRequest> Post(std::string url, const plat::WebForm&) override { return Get(std::move(url)); }
    // The request and m_States share one state, so what the test writes there shows up in the
    // request the downloader holds. The index of a state is the order in which the requests were
    // made.
    std::unique_ptr<plat::WebRequest> Get(std::string url) override {
        auto state = std::make_shared<plat::detail::WebState>();
        state->m_Url = std::move(url);
        m_States.push_back(state);
        return std::make_unique<plat::WebRequest>(state);
    }
    // Nothing moves by itself; a request advances only through Receive and Finish, so these tests
    // need neither threads nor waiting.
    void Poll() override {}
    // Part of the body has arrived.
    void Receive(std::size_t index, const std::vector<uint8_t>& bytes, std::size_t announced) {
        // The body is replaced, not extended: `bytes` is everything that has arrived so far. at()
        // throws if the request has not been made yet.
        m_States.at(index)->m_Bytes.assign(bytes.begin(), bytes.end());
        m_States.at(index)->m_Expected = static_cast<int64_t>(announced);
    }
    // The whole body with a matching announced length, status 200 and the done mark: a transfer
    // that succeeded.
    void Finish(std::size_t index, const std::vector<uint8_t>& bytes) {
        Receive(index, bytes, bytes.size());
        m_States.at(index)->m_Status = 200;
        m_States.at(index)->m_Done = true;
    }
    std::vector<std::shared_ptr<plat::detail::WebState>> m_States;
};

// A world whose start-up download is done, and whose frame has settled (a state must have been
// stepped before the machine may leave it).
struct DownloadWorld {
    DownloadWorld() {
        EXPECT_EQ(world.m_DataError, "");
        world.Frame(0.05f);
    }
    // The address is static and outlives the world, so it is cleared here; otherwise the next test
    // would start with the server of this one.
    ~DownloadWorld() { QelAssetBundleDownload::SetAssetBundleUrl(""); }
    QelAssetBundleDownload& Download() { return *QelAssetBundleDownload::Instance(); }
    // Frames until the machine leaves DownloadBundle (for at most ten seconds: a web request
    // needs real time), then one more to settle.
    eDownloadState Run() {
        // The limit is in real time while the frames advance game time. If it runs out, State() is
        // still DownloadBundle and the caller's comparison fails instead of the test hanging.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (Download().IsDownloading() && std::chrono::steady_clock::now() < until) {
            world.Frame(0.01f);
            // The pause gives the server and transfer threads time to work, and is skipped once
            // the download has ended.
            if (Download().IsDownloading()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        world.Frame(0.01f);
        return Download().State();
    }
    QelSceneWorld world;
};

struct Progress {
    eDownloadState m_State;
    float m_Total, m_Current;
    std::string m_Name, m_Error;
};

// Gathers the returned state and the four output arguments, so that a test can compare one
// snapshot.
Progress ProgressOf(const QelAssetBundleDownload& d) {
    Progress p{};
    p.m_State = d.GetDownloadProgress(p.m_Total, p.m_Current, p.m_Name, p.m_Error);
    return p;
}

// Covers the state that start-up leaves behind and then a second read of the table under another
// name.
TEST(QelSceneDownload, StartUpReadsTheBundleTableWhateverTheName) {
    DownloadWorld w;
    QelAssetBundleDownload& d = w.Download();
    EXPECT_TRUE(d.IsDownloadDone());
    Progress p = ProgressOf(d);
    EXPECT_EQ(p.m_State, eDownloadState::Done);
    // Done reports full progress although no file was downloaded.
    EXPECT_EQ(p.m_Total, 1.0f);
    EXPECT_EQ(p.m_Current, 1.0f);
    EXPECT_EQ(d.BundleTxt(), "bundle.txt");
    ASSERT_NE(QelAssetBundleManager::Instance(), nullptr);
    EXPECT_NE(QelAssetBundleManager::Instance()->GetBundle("Config"), nullptr);
    // With an empty queue the start is refused and the state stays Done, so a caller cannot wait
    // for a callback that never comes.
    EXPECT_FALSE(d.StartDownload()) << "nothing is queued";
    EXPECT_EQ(d.State(), eDownloadState::Done);

    // Another table name still reads "bundle"; the callback runs once, with its object.
    plat::Resources& resources = w.world.m_Engine.Service<plat::Resources>();
    // Taken before the call, because start-up has already read the table and only the increase
    // counts.
    const int reads = resources.LoadCount("bundle");
    std::vector<int> calls;
    d.SetBundleTxtNameWhenGameLoad("levels", [&](const std::any& obj) { calls.push_back(std::any_cast<int>(obj)); }, 7);
    EXPECT_EQ(d.BundleTxt(), "levels.txt");
    // The count has risen before any frame ran: the table is loaded within the call itself.
    EXPECT_EQ(resources.LoadCount("bundle"), reads + 1);
    EXPECT_EQ(resources.LoadCount("levels"), 0);
    // The new name takes the machine out of Done and back to the start, with the progress at zero.
    p = ProgressOf(d);
    EXPECT_EQ(p.m_State, eDownloadState::GetBundleInfo);
    EXPECT_EQ(p.m_Total, 0.0f);
    w.world.Frame(0.05f);
    w.world.Frame(0.05f);
    EXPECT_TRUE(d.IsDownloadDone());
    // Two frames have passed, and a callback made on every frame in Done would have left more than
    // one 7 here.
    EXPECT_EQ(calls, std::vector<int>{7});
}

TEST(QelSceneDownload, BrokenTableEndsInErrorOnceAndAnEmptyOneWaits) {
    DownloadWorld w;
    QelAssetBundleDownload& d = w.Download();
    plat::Resources& resources = w.world.m_Engine.Service<plat::Resources>();
    const plat::LogCapture& log = w.world.m_Driver.Log();
    // The size before the broken table, to show afterwards that it added and removed nothing.
    const std::size_t keys = QelAssetBundleManager::Instance()->Table().size();

    // Adding under a path already in use replaces the text there, so the next read gets this
    // cut-off JSON.
    resources.Add("bundle", std::make_shared<plat::TextAsset>("bundle", std::string_view("{\"list\": [")));
    d.SetBundleTxtNameWhenGameLoad("bundle");
    // More frames than the failure needs, so that an error logged again on each frame would push
    // the count above 1.
    for (int i = 0; i < 5; ++i) w.world.Frame(0.05f);
    const Progress p = ProgressOf(d);
    EXPECT_EQ(p.m_State, eDownloadState::Error);
    EXPECT_EQ(p.m_Error, "Failed to read the bundle table: the bundle table is not valid JSON");
    EXPECT_EQ(log.Count(LogLevel::Error), 1) << "logged once, not every frame";
    EXPECT_EQ(QelAssetBundleManager::Instance()->Table().size(), keys);

    resources.Add("bundle", std::make_shared<plat::TextAsset>("bundle", std::string_view("")));
    d.SetBundleTxtNameWhenGameLoad("bundle");
    for (int i = 0; i < 5; ++i) w.world.Frame(0.05f);
    // An empty text is not a broken table: the machine stays where it is and waits. The new read
    // has also cleared the message of the earlier error.
    EXPECT_EQ(d.State(), eDownloadState::GetBundleInfo);
    EXPECT_EQ(ProgressOf(d).m_Error, "");
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
}

// The updates are called one by one and the transport is answered by hand, so the progress can be
// checked in the middle of a file.
TEST(QelSceneDownload, ProgressOverQueuedFilesInTurn) {
    DownloadWorld w;
    auto transport = std::make_unique<ManualTransport>();
    // The service takes over the transport two lines below; this reference stays usable because
    // the object itself is not moved.
    ManualTransport& net = *transport;
    w.world.m_Engine.Service<plat::WebRequests>().SetTransport(std::move(transport));
    QelAssetBundleDownload::SetAssetBundleUrl("http://bundles.test/b");
    // Sizes with easy fractions: 100 and 300 bytes, 400 in all. Both rows carry true digests, so
    // the files pass the checks.
    const std::vector<uint8_t> first = BundleOfSize(100, 'a'), second = BundleOfSize(300, 'b');
    ReadTable({FileEntry("SFXGacha", "first.bundle", first, '0', true),
               FileEntry("SFXTower", "second.bundle", second, '0', true)});
    QelAssetBundleDownload& d = w.Download();
    ASSERT_TRUE(d.AddToDownloadList("SFXGacha"));
    ASSERT_TRUE(d.AddToDownloadList("SFXTower"));
    EXPECT_FALSE(d.AddToDownloadList("LevelIcon")) << "not in the table";
    int done = 0;
    ASSERT_TRUE(d.StartDownload([&](const std::any&) { ++done; }, {}));
    EXPECT_FALSE(d.StartDownload()) << "a download runs";

    // Only the first file is requested, though two are queued: they are fetched one after the
    // other.
    d.DoUpdate();
    ASSERT_EQ(net.m_States.size(), 1u);
    EXPECT_EQ(net.m_States[0]->m_Url, "http://bundles.test/b/first.bundle");
    net.Finish(0, first);
    // Two updates are enough to take in the finished file and request the next one.
    d.DoUpdate();
    d.DoUpdate();
    ASSERT_EQ(net.m_States.size(), 2u);
    EXPECT_EQ(net.m_States[1]->m_Url, "http://bundles.test/b/second.bundle");
    // Half of the second file, 150 of 300 bytes, with the full length announced.
    net.Receive(1, std::vector<uint8_t>(second.begin(), second.begin() + 150), second.size());
    d.DoUpdate();
    const Progress p = ProgressOf(d);
    EXPECT_EQ(p.m_State, eDownloadState::DownloadBundle);
    // The total counts bytes over the whole queue, (100 + 150) / 400 = 0.625, while the current
    // value covers the running file alone, 150 / 300 = 0.5.
    EXPECT_FLOAT_EQ(p.m_Total, 250.0f / 400.0f);
    EXPECT_FLOAT_EQ(p.m_Current, 0.5f);
    EXPECT_EQ(p.m_Name, "second.bundle");
    int32_t index = 0, count = 0;
    d.GetDownloadIndex(index, count);
    // The index counts from 0, so the second of two files is 1.
    EXPECT_EQ(index, 1);
    EXPECT_EQ(count, 2);
    EXPECT_TRUE(QelAssetBundleManager::Instance()->GetBundle("SFXGacha")->m_Bundle) << "stored as soon as it is in";

    net.Finish(1, second);
    d.DoUpdate();
    EXPECT_TRUE(d.IsDownloadDone());
    // The callback belongs to the whole queue: one call after the last file, not one for each.
    EXPECT_EQ(done, 1);
    auto note = QelAssetBundleManager::Instance()->GetBundle("SFXTower")->LoadTxt("note");
    ASSERT_TRUE(note);
    // The files are filled with different letters, so this shows that the second file went to the
    // second entry.
    EXPECT_EQ(note->Bytes().front(), 'b');
    d.GetDownloadIndex(index, count);
    EXPECT_EQ(count, 0) << "Done rests with an empty queue";
}

// Serves a folder on a free loopback port, and under /cut/ the same files cut off half-way.
class BundleServer {
public:
    explicit BundleServer(const std::filesystem::path& folder) {
        m_Server.set_mount_point("/bundles", folder.string());
        // With keep-alive a connection could linger after its answer and hold up the destructor.
        m_Server.set_keep_alive_max_count(1);  // no connection outlives its request, so stop is quick
        // The handler runs later, on threads of the server, so it keeps its own copy of the folder
        // path.
        m_Server.Get("/cut/(.*)", [folder](const httplib::Request& req, httplib::Response& res) {
            std::ifstream in(folder / req.matches[1].str(), std::ios::binary);
            const std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // The full length is announced but only the first half is sent. The provider is asked
            // again at that offset, returns false, and the connection breaks off: for 4000 bytes
            // the client gets 2000. The body is captured by value because the provider runs after
            // this handler has returned.
            res.set_content_provider(body.size(), "application/octet-stream",
                                     [body](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                         if (offset >= body.size() / 2) return false;
                                         sink.write(body.data(), body.size() / 2);
                                         return true;
                                     });
        });
        // Binding happens here and not in the thread, so the port is known before anyone can call
        // Url(). Port numbers are left to the system, which keeps parallel runs apart.
        m_Port = m_Server.bind_to_any_port("127.0.0.1");
        m_Thread = std::thread([this] { m_Server.listen_after_bind(); });
    }
    ~BundleServer() {
        // Stop comes first: listen_after_bind returns only then, and join would wait forever
        // without it.
        m_Server.stop();
        m_Thread.join();
    }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_Port) + path; }

private:
    httplib::Server m_Server;
    int m_Port = 0;
    std::thread m_Thread;
};

class TempFolder {
public:
    TempFolder() {
        // The process id separates test programs running at the same time, the counter separates
        // folders within one program.
        m_Path = std::filesystem::temp_directory_path() /
                 ("qel_scene_bundles_" + std::to_string(getpid()) + "_" + std::to_string(s_Next++));
        std::filesystem::create_directories(m_Path);
    }
    ~TempFolder() {
        // With an error code remove_all reports a failure instead of throwing, which a destructor
        // must not do.
        std::error_code ec;
        std::filesystem::remove_all(m_Path, ec);
    }
    void Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
        // Binary mode keeps the bytes unchanged on every platform. The stream is a temporary and
        // closes at the end of the statement, so the file is complete when Write returns.
        std::ofstream(m_Path / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                              static_cast<std::streamsize>(bytes.size()));
    }
    const std::filesystem::path& Path() const { return m_Path; }

private:
    std::filesystem::path m_Path;
    static inline int s_Next = 0;
};

// Each case queues one file and expects either a usable bundle or one exact error, over HTTP as
// well as from disk.
TEST(QelSceneDownload, RealFilesAreCheckedBeforeUse) {
    DownloadWorld w;
    TempFolder folder;
    const std::vector<uint8_t> good = QelBundleFile::Write({{QelBundleFile::Kind::Text, "hello", Bytes("hello"), 0}});
    const std::vector<uint8_t> shorter(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2));
    const std::vector<uint8_t> garbage = Bytes("not a bundle");
    folder.Write("good.bundle", good);
    folder.Write("short.bundle", shorter);
    folder.Write("garbage.bundle", garbage);
    // Declared after the folder and therefore destroyed before it: the server has stopped by the
    // time its files are deleted.
    BundleServer server(folder.Path());
    const std::string web = server.Url("/bundles/");
    const std::string file = "file://" + folder.Path().string() + "/";
    auto hex = [](uint32_t v) {
        // "0x", eight digits and the closing zero make 11 characters.
        char text[11];
        std::snprintf(text, sizeof text, "0x%08x", static_cast<unsigned>(v));
        return std::string(text);
    };

    // Entries list the good file's size, CRC and digest unless the case says otherwise.
    struct Case {
        std::string m_What;
        std::string m_Location;
        std::string m_File;
        std::function<void(Json&)> m_Change;
        std::string m_Error;  // empty: the download succeeds
    };
    auto same = [](Json&) {};
    // The cases show the order of the checks. The short file has a wrong CRC as well, yet its size
    // is what is reported. Flipping one bit guarantees a CRC that differs, and the wrong digest
    // comes with a correct CRC. The garbage file gets a row made from its own bytes, so size, CRC
    // and digest all pass and only the parser can refuse it.
    const std::vector<Case> cases = {
        {"web", web, "good.bundle", same, ""},
        {"file address", file, "good.bundle", same, ""},
        {"wrong CRC", web, "good.bundle", [&](Json& e) { e["C"] = QelCrc32(good) ^ 1u; },
         "CRC mismatch for bundle file " + web + "good.bundle: expected " + hex(QelCrc32(good) ^ 1u) + ", got " +
             hex(QelCrc32(good))},
        {"wrong digest", web, "good.bundle", [](Json& e) { e["H"] = std::string(32, 'e'); },
         "Digest mismatch for bundle file " + web + "good.bundle"},
        {"truncated file", web, "short.bundle", same,
         "Bundle file " + web + "short.bundle has " + std::to_string(shorter.size()) + " bytes instead of " +
             std::to_string(good.size())},
        {"truncated file on disk", file, "short.bundle", same,
         "Bundle file " + file + "short.bundle has " + std::to_string(shorter.size()) + " bytes instead of " +
             std::to_string(good.size())},
        {"not a bundle", web, "garbage.bundle",
         [&](Json& e) { e = FileEntry(e["T"].get<std::string>(), "garbage.bundle", garbage, '0', true); },
         "Bad bundle file " + web + "garbage.bundle: not a bundle file"},
        {"missing", web, "none.bundle", same, "Failed to download " + web + "none.bundle: HTTP 404"},
        {"missing on disk", file, "none.bundle", same, "No bundle file at " + file + "none.bundle"},
        {"parent step", web, "../secret.bundle", same, "Refused bundle file name \"../secret.bundle\""},
        {"other address", web, "http://elsewhere/x.bundle", same, "Refused bundle file name \"http://elsewhere/x.bundle\""},
    };
    // One type key per case, so every case reads as a new entry.
    const std::vector<std::string> keys = {"SFXUnit",  "SFXSkill",  "SFXUI",      "SFXTower",  "SFXGacha",       "HeroIcon",
                                           "ItemIcon", "Skill_Icon", "ChestIcon", "LevelIcon", "AchievementIcon"};
    // keys is indexed with the number of the case, so a new case needs a new key as well.
    ASSERT_LE(cases.size(), keys.size());
    QelAssetBundleDownload& d = w.Download();
    const plat::LogCapture& log = w.world.m_Driver.Log();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.m_What);
        Json entry = FileEntry(keys[i], c.m_File, good, '0', true);
        // The change must come before ReadTable, since the downloader sees only what the manager
        // has read.
        c.m_Change(entry);
        ReadTable({entry});
        QelAssetBundleDownload::SetAssetBundleUrl(c.m_Location);
        // The log keeps growing over the cases, so each one counts from here.
        const int errors = log.Count(LogLevel::Error);
        ASSERT_TRUE(d.AddToDownloadList(keys[i]));
        // This also has to work right after a failed case: an error does not block the next
        // download.
        ASSERT_TRUE(d.StartDownload());
        const eDownloadState end = w.Run();
        QelAssetBundle* bundle = QelAssetBundleManager::Instance()->GetBundle(keys[i]);
        if (c.m_Error.empty()) {
            EXPECT_EQ(end, eDownloadState::Done);
            ASSERT_TRUE(bundle->LoadTxt("hello"));
            EXPECT_EQ(bundle->LoadTxt("hello")->Text(), "hello");
        } else {
            EXPECT_EQ(end, eDownloadState::Error);
            EXPECT_EQ(ProgressOf(d).m_Error, c.m_Error);
            // A refused file is never attached to its entry, so none of its contents can be
            // loaded.
            EXPECT_FALSE(bundle->m_Bundle);
            // Exactly one new message, even though Run steps one more frame after the failure.
            EXPECT_EQ(log.Count(LogLevel::Error), errors + 1);
            EXPECT_TRUE(log.Contains(LogLevel::Error, c.m_Error));
        }
    }
}

// Unlike the short file above, here the connection itself breaks before the announced length has
// arrived, and the download fails before its contents are checked.
TEST(QelSceneDownload, ACutTransferIsAnError) {
    DownloadWorld w;
    TempFolder folder;
    const std::vector<uint8_t> good = BundleOfSize(4000, 'c');
    folder.Write("good.bundle", good);
    BundleServer server(folder.Path());
    QelAssetBundleDownload::SetAssetBundleUrl(server.Url("/cut/"));
    // The made-up hash does no harm, as the transfer never gets as far as the digest.
    ReadTable({FileEntry("SFXSkill", "good.bundle", good, '7')});
    QelAssetBundleDownload& d = w.Download();
    ASSERT_TRUE(d.AddToDownloadList("SFXSkill"));
    ASSERT_TRUE(d.StartDownload());
    EXPECT_EQ(w.Run(), eDownloadState::Error);
    const std::string error = ProgressOf(d).m_Error;
    // rfind with position 0 tests whether the text starts with this. The rest is the transport's
    // own wording and is left open, but printed on failure.
    EXPECT_EQ(error.rfind("Failed to download " + server.Url("/cut/good.bundle") + ": ", 0), 0u) << error;
    EXPECT_FALSE(QelAssetBundleManager::Instance()->GetBundle("SFXSkill")->m_Bundle);
}

TEST(QelSceneDownload, TheDefaultLocationIsBesideTheDataFolder) {
    DownloadWorld w;
    // QEL_DATA_DIR must be set for this test, because the expected address is built from it.
    const std::string data = std::getenv("QEL_DATA_DIR");
    // The step to the parent folder stays in the address as written and is not resolved.
    EXPECT_EQ(QelAssetBundleDownload::AssetBundleUrl(), "file://" + data + "/../bundles_Windows/");
    QelAssetBundleDownload::SetAssetBundleUrl("http://cdn.test/x");
    // A missing slash is added at the end, so that file names can be appended directly; an address
    // that already has one, as in the tests above, does not get a second.
    EXPECT_EQ(QelAssetBundleDownload::AssetBundleUrl(), "http://cdn.test/x/");
}

}  // namespace
