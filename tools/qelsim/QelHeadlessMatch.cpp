// The headless match: game data from files, a context driven tick by tick with scripted input
// delivery, the hash and round records taken from the match's events, and the frame digest.
#include "tools/qelsim/QelHeadlessMatch.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>

#include "config/ConfigLibInterface.h"
#include "config/TEA.h"
#include "platform/core/FileRead.h"
#include "simulation/kernel/QelConstants.h"
#include "simulation/kernel/QelDebug.h"
#include "simulation/kernel/QelDelegateCenter.h"
#include "simulation/skills/QelSimulationRegistration.h"
#include "simulation/state/QelAILibInterface.h"
#include "simulation/state/QelBrainData_Level.h"
#include "simulation/state/QelBrainData_Player.h"
#include "simulation/state/QelByteStream.h"
#include "simulation/state/QelFrameData.h"

namespace qelsim {
namespace {

using Event = QelDelegateCenter::Event;

// Drives a match with no front end. LoadGameData comes first: it fills one process-wide store with
// tables and step scripts, and installs the handlers that serve them to the simulation by name. A
// HeadlessMatch then owns one context and a list of inputs sorted by deliver tick; each tick files
// the inputs due and advances the simulation, whose events come back through OnEvent and fill the
// hash, round and game-end records. SyncTestTick steps frame by frame instead, keeping a state
// copy and a digest hash of each, then rolls back and re-runs the frames to compare.
struct GameData {
    bool m_Loaded = false;
    std::map<std::string, std::string> m_Steps;
    std::map<std::string, std::vector<uint8_t>> m_Tables;
    int m_Errors = 0;
    bool m_Echo = false;
};

// The store is built on the first call and lives until the process ends, so the installed handlers
// can reach it through this function without capturing a reference.
GameData& Data() {
    static GameData data;
    return data;
}

// Size caps of the game data files.
constexpr std::size_t kMaxTableBytes = 16 * 1024 * 1024;
constexpr std::size_t kMaxStepScriptBytes = 1024 * 1024;
constexpr std::size_t kMaxKeyBytes = 4 * 1024;

// A failed read becomes an exception, which leaves LoadGameData before it marks the data as
// loaded.
std::string ReadFile(const std::filesystem::path& path, std::size_t cap) {
    std::string text;
    if (const plat::FileReadResult read = plat::ReadWholeFile(path, cap, text); !read) {
        throw std::runtime_error(read.m_Message);
    }
    return text;
}

std::vector<std::filesystem::path> FilesOf(const std::filesystem::path& dir) {
    std::vector<std::filesystem::path> files;
    if (!std::filesystem::is_directory(dir)) throw std::runtime_error("no folder " + dir.string());
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.is_regular_file()) files.push_back(entry.path());
    }
    // Directory iteration has no specified order; sorting makes the load order, and so the first
    // file to fail, the same on each run.
    std::sort(files.begin(), files.end());
    return files;
}


bool IsNone(const std::string& name) {
    if (name.size() != 4) return false;
    std::string lower = name;
    // tolower is undefined for negative values other than EOF, hence the step through unsigned
    // char for bytes above 127.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower == "none";
}

// Byte appender for the digest.
struct Bytes {
    std::vector<uint8_t>& out;
    void U8(uint8_t v) { out.push_back(v); }
    // Writes the low byte first by shifting, so the digest does not depend on the machine's byte
    // order: 258 gives 2, 1 and six zero bytes.
    void I64(int64_t v) {
        for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * i)));
    }
    // Widened with its sign to eight bytes, so -1 becomes eight bytes of 0xFF.
    void I32(int32_t v) { I64(v); }
    void F(QelFloat v) { I64(v.i()); }
    void Card(CardInfo c) {
        I32(c.m_Id);
        I32(c.m_Lv);
    }
    // An optional list: whether it is there, then its length and each element.
    template <typename T, typename Each>
    void List(const std::optional<std::vector<T>>& list, Each each) {
        // The flag keeps a missing list apart from an empty one: a single 0 against a 1 followed
        // by a zero length.
        U8(list.has_value() ? 1 : 0);
        if (!list) return;
        I32(static_cast<int32_t>(list->size()));
        for (const T& element : *list) each(element);
    }
    void Items(const QelItemIdList& items) {
        List(items, [this](int16_t id) { I32(id); });
    }
    void Ref(const QelBrainInfo& ref) {
        I32(ref.m_BrainId);
        I32(ref.m_ArrayIndex);
        U8(static_cast<uint8_t>(ref.m_TypeAI));
    }
};

// Fields are written in a fixed order with no names or tags, so digests are comparable only
// between runs that share this exact sequence. Adding or moving a field changes the digest of each
// frame that has a player.
void DigestPlayer(Bytes& b, const QelDynamicBrainStruct_Player& d) {
    b.I32(d.m_MyUnitBrainId);
    b.I32(d.m_EnemyUnitBrainId);
    b.I32(d.m_Gold);
    b.U8(d.m_LockCards);
    b.I32(d.m_Exp);
    b.I32(d.m_WinStreak);
    b.Ref(d.m_EnemyPlayer);
    b.F(d.m_Life);
    b.I32(d.m_Hash);
    auto unit = [&](const QelDynamicBrainStruct_Player::UnitInfo& u) {
        b.Ref(u.m_BrainInfo);
        b.Card(u.m_CardInfo);
        b.I32(u.m_GridX);
        b.I32(u.m_GridZ);
    };
    auto slot = [&](const QelDynamicBrainStruct_Player::HomeSlotInfo& s) {
        b.Card(s.m_CardInfo);
        b.I32(s.m_StackCount);
        b.List(s.m_Items, [&](const QelItemIdList& items) { b.Items(items); });
    };
    b.List(d.m_BoardUnitInfoList, unit);
    b.List(d.m_CardDealt, [&](const CardInfo& c) { b.Card(c); });
    b.U8(d.m_Map.has_value());
    if (d.m_Map) {
        for (int32_t v : d.m_Map->Tiles()) b.I32(v);
    }
    b.I64(d.m_QelAIRandom.m_w);
    b.I64(d.m_QelAIRandom.m_z);
    b.I32(d.m_RandomNumber);
    b.U8(d.m_SynergyInfo.has_value());
    if (d.m_SynergyInfo) {
        for (const auto& [spec, contributors] : *d.m_SynergyInfo) {
            b.I32(static_cast<int32_t>(spec));
            for (const auto& [key, count] : contributors) {
                b.I32(key);
                b.I32(count);
            }
        }
    }
    b.List(d.m_EnemyUnitInfoList, unit);
    b.List(d.m_HomeSlots, slot);
    b.F(d.m_IdleDecisionTime);
    b.U8(d.m_IdleDecisonStep);
    b.I32(d.m_KilledNeutralNum);
    b.I32(d.m_TotalNeutralNum);
    b.Items(d.m_NeutralDropItems);
    b.I32(d.m_Wins);
    b.I32(d.m_Loses);
    b.I32(d.m_RoundEndState);
    // Kept to four decimal places: 1.25 becomes 12500, and a difference smaller than 0.0001 may
    // not show.
    b.I32(static_cast<int32_t>(d.m_RoundEndTime * 10000.0f));
    b.U8(d.m_ItemBagList.has_value());
    if (d.m_ItemBagList) {
        for (const auto& [id, n] : *d.m_ItemBagList) {
            b.I32(id);
            b.I32(n);
        }
    }
    b.U8(d.m_BoardUnitItems.has_value());
    if (d.m_BoardUnitItems) {
        for (const auto& items : *d.m_BoardUnitItems) b.Items(items);
    }
    b.List(d.m_CombineWaittingList, slot);
}

}  // namespace

std::filesystem::path DefaultDataDir() {
    // A variable that is set but empty counts as unset.
    if (const char* env = std::getenv("QEL_DATA_DIR"); env != nullptr && *env != '\0') return env;
    // The build folder's data: the nearest folder above the program holding data/tables.
    std::error_code error;
    // On Linux this link names the running program, so the search does not depend on the working
    // directory. If it cannot be read, the relative folder at the end is used.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        // For a program in /a/build/tools this tries /a/build/tools, /a/build and /a, and stops
        // before the root; the nearest match wins. The error argument makes a folder that cannot
        // be examined count as no match instead of throwing.
        for (std::filesystem::path dir = self.parent_path(); !dir.empty() && dir != dir.root_path();
             dir = dir.parent_path()) {
            if (std::filesystem::is_directory(dir / "data" / "tables", error)) return dir / "data";
        }
    }
    return "data";
}

void LoadGameData(const std::string& dataDir) {
    GameData& data = Data();
    // A later call returns here even if it names another folder. The flag is set on the last line,
    // so a load that threw can be tried again.
    if (data.m_Loaded) return;
    const std::filesystem::path dir = dataDir.empty() ? DefaultDataDir() : std::filesystem::path(dataDir);
    // Tables are stored under the full file name, extension included, while step scripts lose
    // their .txt; the handlers below look them up by exactly these names.
    for (const auto& path : FilesOf(dir / "tables")) data.m_Tables[path.filename().string()] = [&] {
        const std::string text = ReadFile(path, kMaxTableBytes);
        return std::vector<uint8_t>(text.begin(), text.end());
    }();
    for (const auto& path : FilesOf(dir / "steps")) {
        if (path.extension() == ".txt") data.m_Steps[path.stem().string()] = ReadFile(path, kMaxStepScriptBytes);
    }
    TableKey key{};
    std::string error;
    if (!TEA::ParseKeyText(ReadFile(dir / "table.key", kMaxKeyBytes), key, error)) {
        throw std::runtime_error((dir / "table.key").string() + ": " + error);
    }

    // Counts each error line whether or not it is echoed. The echo flag is read at the time of the
    // line, so EchoErrors takes effect after loading too.
    auto errorSink = [](const std::string& text) {
        ++Data().m_Errors;
        if (Data().m_Echo) std::cerr << "error: " << text << '\n';
    };
    auto quiet = [](const std::string&) {};
    QelDebug::LogHandler(quiet);
    QelDebug::LogWarningHandler(quiet);
    QelDebug::LogErrorHandler(errorSink);
    QelDebug::LogGameResultHandler(quiet);
    QelDebug::ConsoleHandler(quiet);
    // The name "none", in any letter case, means no script and gives empty text quietly. An
    // unknown name gives empty text as well, but logs an error first.
    QelDelegateCenter::m_QelAIStateStepLoadHandler = [](const std::string& name) -> std::string {
        if (IsNone(name)) return "";
        const auto found = Data().m_Steps.find(name);
        if (found == Data().m_Steps.end()) {
            QelDebug::LogError("Failed to LoadConfigFile = " + name);
            return "";
        }
        return found->second;
    };
    ConfigLibInterface::Reset();
    // The configuration library's lines go where the simulation's go.
    ConfigLibInterface::Instance().RegisterDebugHandler(quiet, quiet, errorSink);
    // Returns a copy of the stored bytes, so the store stays as read from disk whatever the caller
    // does with its own. An unknown name is logged and gives an empty optional.
    ConfigLibInterface::Instance().SetBytesHandler([](const std::string& name) -> std::optional<std::vector<uint8_t>> {
        const auto found = Data().m_Tables.find(name);
        if (found == Data().m_Tables.end()) {
            QelDebug::LogError("Failed to load dat/" + name);
            return std::nullopt;
        }
        return found->second;
    });
    // Registration follows the handlers, so a table or script it asks for can already be served.
    QelRegisterSimulation(key);
    data.m_Loaded = true;
}

int ErrorLogCount() { return Data().m_Errors; }
void EchoErrors(bool on) { Data().m_Echo = on; }

HeadlessMatch::HeadlessMatch(const std::vector<std::string>& uids, eGameMode mode)
    : m_Context(QelAILibInterface::CreateContext()) {
    Listen();
    AddScripted({0, std::make_shared<QelInput_StartGame>(*m_Context, uids, mode)});
}

// The inputs may come in any order, since AddScripted sorts them. No start command is added here,
// so the list has to bring its own.
HeadlessMatch::HeadlessMatch(std::vector<ScriptedInput> inputs) : m_Context(QelAILibInterface::CreateContext()) {
    Listen();
    for (ScriptedInput& input : inputs) AddScripted(std::move(input));
}

void HeadlessMatch::Listen() {
    QelDelegateCenter& hub = m_Context->m_QelDelegateCenter;
    // Capturing this is sound because the object cannot be copied or moved: it holds a unique_ptr
    // and declares its own destructor.
    hub.m_QelEventCallback = std::make_shared<QelDelegateCenter::EventDelegate>(
        [this](QelBrainData* brain, Event e, std::any object, int64_t a, int64_t b, int64_t) {
            OnEvent(brain, static_cast<int>(e), object, a, b);
        });
    // The match's records need only these three.
    hub.m_QelEventsHeard.reset();
    // An event that OnEvent comes to handle must be added to this list as well, or its bit stays
    // clear.
    for (Event e : {Event::BattleEnd, Event::GameEnd, Event::Hash}) hub.m_QelEventsHeard.set(static_cast<std::size_t>(e));
}

HeadlessMatch::~HeadlessMatch() = default;

void HeadlessMatch::AddScripted(ScriptedInput input) {
    // Only the part not yet delivered is searched, so an input that is already overdue goes to the
    // front of the rest and is filed at the next Deliver. Equal ticks keep their order of arrival:
    // with 5, 8, 8 pending, another 8 goes last and a 3 goes before the 5.
    auto at = std::upper_bound(m_Scripted.begin() + static_cast<std::ptrdiff_t>(m_NextScripted), m_Scripted.end(),
                               input.m_DeliverTick,
                               [](int32_t tick, const ScriptedInput& s) { return tick < s.m_DeliverTick; });
    m_Scripted.insert(at, std::move(input));
}

int32_t HeadlessMatch::FrameCount() const { return QelAILibInterface::CurrentFrameCount(*m_Context); }

// Gives 0 while the frame has no level brain.
int32_t HeadlessMatch::Round() const {
    const QelBrainData_Level* level = QelBrainData_Level::GetLevelBrain(m_Context.get());
    return level != nullptr ? level->m_DynamicStruct.m_Round : 0;
}

std::string HeadlessMatch::ReplayText() const { return QelAILibInterface::GetReplayStr(*m_Context); }

// BattleEnd stores each player's result, and the Hash event closes the round by copying those
// results into a RoundLine and clearing them. A result that arrived after the hash would therefore
// be counted to the next round.
void HeadlessMatch::OnEvent(QelBrainData* brain, int event, const std::any& object, int64_t a, int64_t b) {
    // The re-run of a sync test raises events for frames already recorded; taking them again would
    // duplicate hashes and rounds and count the game end twice.
    if (m_Replaying) return;
    const auto e = static_cast<Event>(event);
    if (e == Event::BattleEnd && brain != nullptr) {
        const auto id = static_cast<std::size_t>(brain->BrainId());
        // The vector is indexed by brain id and grows as needed: a first result for id 3 makes
        // four entries, the others 0 for not judged.
        if (m_RoundResults.size() <= id) m_RoundResults.resize(id + 1, 0);
        m_RoundResults[id] = a == 1 ? 1 : 2;
        (void)b;
    } else if (e == Event::GameEnd) {
        ++m_GameEnds;
        // The pointer form of any_cast gives null when the event carries something else, where the
        // reference form would throw.
        QelBrainData* const* unit = std::any_cast<QelBrainData*>(&object);
        // Only the first GameEnd may name the unit; later ones just raise the count.
        if (m_GameEnds == 1 && unit != nullptr && *unit != nullptr &&
            (*unit)->m_ConstData->m_SpawnStruct.m_TypeAI == eQelAIType::Unit) {
            m_GameEndUnitId = (*unit)->m_ConstData->m_SpawnStruct.m_IdInMyClass;
            m_GameEndUnitSide = static_cast<int>((*unit)->m_ConstData->m_SpawnStruct.m_Side);
        }
    } else if (e == Event::Hash) {
        m_Hashes.push_back({Round(), FrameCount(), static_cast<int32_t>(a)});
        RoundLine line;
        line.m_Round = Round();
        std::vector<QelBrainData*> players;
        QelAILibInterface::GetBrains(*m_Context, eQelAIType::Player, &players);
        for (QelBrainData* p : players) {
            const auto* player = dynamic_cast<const QelBrainData_Player*>(p);
            if (player == nullptr) continue;
            const auto& d = player->m_DynamicStruct;
            PlayerLine pl;
            pl.m_BrainId = player->BrainId();
            pl.m_Uid = player->m_ConstData->m_SpawnStruct.m_Name;
            pl.m_Life = QelFloat::RoundDown(d.m_Life);
            pl.m_Gold = d.Gold();
            pl.m_Level = ConfigLibInterface::Instance().GetLvDataByExp(d.m_Exp).Ref().m_Lv;
            pl.m_Board = d.m_BoardUnitInfoList ? static_cast<int32_t>(d.m_BoardUnitInfoList->size()) : 0;
            const auto id = static_cast<std::size_t>(pl.m_BrainId);
            // An id beyond the vector has had no BattleEnd yet, so it reads as 0.
            pl.m_Result = id < m_RoundResults.size() ? m_RoundResults[id] : 0;
            line.m_Players.push_back(pl);
        }
        m_Rounds.push_back(std::move(line));
        // Keeps the size but zeroes the results, so a player who does not fight next round shows 0
        // and not the old result.
        m_RoundResults.assign(m_RoundResults.size(), 0);
    }
}

// The cursor only moves forward, so each input is handed over once. The re-run in SyncTestTick
// does not pass through here and depends on the inputs the context already has.
void HeadlessMatch::Deliver() {
    const int32_t now = FrameCount();
    while (m_NextScripted < m_Scripted.size() && m_Scripted[m_NextScripted].m_DeliverTick <= now) {
        QelAILibInterface::Input(*m_Context, m_Scripted[m_NextScripted].m_Input);
        ++m_NextScripted;
    }
}

void HeadlessMatch::Tick() {
    Deliver();
    QelAILibInterface::UpdateAI(*m_Context);
    // The tick that raises GameEnd counts as 1 and the one after it as 2, which is when Ended
    // turns true; the extra tick lets a last hash arrive.
    if (m_GameEnds > 0) ++m_TicksSinceEnd;
}

// The limit is an absolute frame count, not a number of ticks from this call: at frame 100, a
// limit of 150 leaves 50 frames.
bool HeadlessMatch::RunToEnd(int32_t maxTicks) {
    while (!Ended() && FrameCount() < maxTicks) Tick();
    return Ended();
}

bool HeadlessMatch::SyncTestTick(int32_t frames) {
    if (frames <= 0) {
        Tick();
        return true;
    }
    // Frames share the ring by remainder. With frames = 3 there are four slots, and re-running
    // frames 8 to 10 uses slots 0, 1 and 2.
    const auto ring = static_cast<std::size_t>(frames) + 1;
    // Another window size changes which slot a frame belongs to, so the old entries are dropped
    // and the window fills afresh.
    if (m_SyncWindow.size() != ring) {
        m_SyncWindow.clear();
        m_SyncWindow.resize(ring);
    }
    auto slotOf = [&](int32_t frame) -> SyncSlot& { return m_SyncWindow[static_cast<std::size_t>(frame) % ring]; };

    // The tick of Tick(), one frame step at a time: the inputs due are filed first (a late one rolls
    // the match back), then every frame up to the next new one is stepped and kept in the window,
    // so that frames re-run for a late input replace what their first run left there.
    Deliver();
    // Read before the waiting inputs are handled, as a late one can set the frame count back. If
    // it goes from 20 to 17, the loop steps frames 18 to 21 and refreshes their slots.
    const int32_t before = FrameCount();
    m_Context->m_QelInputManager.UpdateWaiting(*m_Context);
    while (FrameCount() <= before) {
        SyncSlot& slot = slotOf(FrameCount() + 1);
        m_Context->CurrentFrame().CopyTo(slot.m_Before);
        QelAILibInterface::UpdateAI(*m_Context);  // exactly one frame: nothing is waiting
        slot.m_Frame = FrameCount();
        slot.m_Digest = DigestHash(FrameDigest(m_Context->CurrentFrame()));
    }
    if (m_GameEnds > 0) ++m_TicksSinceEnd;
    const int32_t now = FrameCount();
    const int32_t first = now - frames + 1;  // the first frame re-run
    // Returns true without comparing while the match is too young or the window is not yet filled.
    // With frames = 3, the first re-run comes at frame 4 and starts from frame 2.
    if (first < 2 || slotOf(first).m_Frame != first) return true;

    // Back to the state before `first`, then forward again without the host's reactions.
    slotOf(first).m_Before.CopyTo(m_Context->CurrentFrame());
    // Mutes OnEvent, so the match's records are not written a second time.
    m_Replaying = true;
    while (FrameCount() < now) {
        QelAILibInterface::UpdateAI(*m_Context);
        const int32_t f = FrameCount();
        const SyncSlot& slot = slotOf(f);
        // A slot that holds another frame counts as a failure too, since there is no digest to
        // compare with.
        if (slot.m_Frame != f || DigestHash(FrameDigest(m_Context->CurrentFrame())) != slot.m_Digest) {
            m_Replaying = false;
            // On failure the context is left at frame f rather than brought forward to the newest
            // frame, so the differing state can be inspected.
            m_SyncFailFrame = f;
            return false;
        }
    }
    m_Replaying = false;
    return true;
}

std::vector<std::pair<int64_t, std::string>> HeadlessMatch::Ranking() const {
    std::vector<std::pair<int64_t, std::string>> out;
    for (QelBrainData_Player* p : QelAILibInterface::GetCurRankList(*m_Context)) {
        out.emplace_back(p->BrainId(), p->m_ConstData->m_SpawnStruct.m_Name);
    }
    return out;
}

// The product wraps modulo 2^64, as unsigned arithmetic does. Two different digests could share a
// hash, so equal values make equal frames very likely rather than certain.
uint64_t DigestHash(const std::vector<uint8_t>& digest) {
    uint64_t h = 14695981039346656037ull;  // FNV-1a, 64 bits
    for (uint8_t byte : digest) {
        h ^= byte;
        h *= 1099511628211ull;
    }
    return h;
}

std::vector<uint8_t> FrameDigest(const QelFrameData& frame) {
    std::vector<uint8_t> out;
    out.reserve(16384);
    Bytes b{out};
    // With the frame number in front, two frames of otherwise equal state still give different
    // digests.
    b.I32(frame.FrameCount());
    for (int k = 0; k < kQelAITypeCount; ++k) {
        const auto kind = static_cast<eQelAIType>(k);
        // A marker opens each kind's section even when it has no brains, so kind 2 starts with
        // 0xF2. The markers stay distinct within one byte for up to 16 kinds.
        b.U8(static_cast<uint8_t>(0xF0 + k));
        frame.IterateAllBrain_AIType(kind, [&](QelBrainData& brain) {
            const QelStaticStruct& s = brain.m_StaticStruct;
            const QelSpawnStruct& spawn = brain.m_ConstData->m_SpawnStruct;
            b.I64(brain.BrainId());
            b.I32(spawn.m_IdInMyClass);
            b.I32(spawn.m_Level);
            b.U8(static_cast<uint8_t>(spawn.m_Side));
            b.I32(static_cast<int32_t>(s.m_InfoStruct.m_StateName));
            b.I32(static_cast<int32_t>(s.m_InfoStruct.m_PreviousState));
            b.U8(s.m_InfoStruct.m_EndTaskFlag);
            b.U8(s.m_InfoStruct.m_Priority);
            b.I32(static_cast<int32_t>(s.m_WaitingTaskStruct.m_TaskName));
            b.U8(s.m_WaitingTaskStruct.m_Priority);
            b.U8(s.m_StateStruct.m_AIStepIndex);
            b.I32(s.m_StateStruct.m_AIStepTimerFrameCount);
            b.F(s.m_StateStruct.m_AIStepTimeScale);
            b.I32(s.m_StateStruct.m_StateTimeFrameCount);
            if (kind == eQelAIType::Ammo) {
                // Projectiles have no hash but a stream form.
                QelByteWriteStream stream;
                brain.WriteDynamicToStream(stream);
                const std::vector<uint8_t>& bytes = stream.Result();
                // The stream's length varies, so it goes first and keeps the end of one projectile
                // apart from the start of the next.
                b.I32(static_cast<int32_t>(bytes.size()));
                out.insert(out.end(), bytes.begin(), bytes.end());
            } else {
                b.I32(brain.HashDynamic(0));
            }
            if (kind == eQelAIType::Player) {
                if (const auto* player = dynamic_cast<const QelBrainData_Player*>(&brain)) {
                    // Added after the record's hash, so a difference in these fields shows in the
                    // digest even if the hash does not reflect it.
                    DigestPlayer(b, player->m_DynamicStruct);
                }
            }
            return QelFrameData::eBrainHandlerReturnValue::Continue;
        });
    }
    return out;
}

}  // namespace qelsim
