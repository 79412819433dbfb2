// The round-cycle test match: tables and steps from the data folder, units that stand still.
#include "simulation/rules/tests/QelMatchKit.h"

#include "config/ConfigLibInterface.h"
#include "simulation/kernel/QelSingleton.h"
#include "simulation/rules/QelInputRules_Match.h"
#include "simulation/rules/QelRulesRegistration.h"
#include "simulation/state/QelAIBrainFactory.h"
#include "simulation/state/QelAIPureLogicState.h"
#include "simulation/state/QelBrainLogic.h"
#include "simulation/state/QelBrainData_Unit.h"
#include "simulation/state/QelBrainSerializer.h"
#include "simulation/state/QelByteStream.h"
#include "simulation/state/QelFrameData.h"
#include "simulation/state/QelLogicRegistration.h"
#include "tests/host/QelTestData.h"

namespace match_test {
namespace {

// Units that never move or attack: every battle with units on both sides runs to its time-out.
class StillUnitLogic : public QelBrainLogic {
public:
    // Four states are added, none for moving or attacking, and Die leads to the destroy logic. The
    // state objects are singletons shared by the units, so they must not hold data of one unit.
    void ConstructFSM(QelPureLogicAIStateMachine& machine) override {
        TryAddState(machine, eQelAIState::Init, &QelSingleton<QelStateLogic_Init>::Instance());
        TryAddState(machine, eQelAIState::Idle, &QelSingleton<QelStateLogic_Idle>::Instance());
        TryAddState(machine, eQelAIState::Die, &QelSingleton<QelStateLogic_Destroy>::Instance());
        TryAddState(machine, eQelAIState::Disappear, &QelSingleton<QelStateLogic_Disappear>::Instance());
    }
    // Idle is the one task handed out, so a unit asking for work goes back to standing.
    void PickupATask(QelBrainData&, QelTaskStruct& task) override {
        QelAITaskFactory::FillTask(task, eQelAIState::Idle, QelAITaskPriority::Idle);
    }
};

struct Fnv {
    uint64_t h = 1469598103934665603ull;
    void Bytes(const std::vector<uint8_t>& bytes) {
        for (uint8_t b : bytes) Byte(b);
    }
    // The xor comes before the multiplication, so the new byte is spread over the higher bits and
    // the order of the bytes counts. The product wraps in unsigned arithmetic, which is well
    // defined.
    void Byte(uint8_t b) {
        h ^= b;
        h *= 1099511628211ull;
    }
    // Folds eight bytes, lowest first, by shifting and not by reading memory, so the byte order of
    // the machine plays no part: 258 goes in as 2, 1 and six zeros. The cast to unsigned gives
    // negative values one fixed pattern.
    void Int(int64_t v) {
        for (int i = 0; i < 8; ++i) Byte(static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * i)));
    }
    // Folds ids and indexes rather than a pointer, whose value could differ between runs.
    void Info(const QelBrainInfo& info) {
        Int(info.m_BrainId);
        Int(info.m_ArrayIndex);
        Int(static_cast<int>(info.m_TypeAI));
    }
    void Card(const CardInfo& card) {
        Int(card.m_Id);
        Int(card.m_Lv);
    }
    void Items(const QelItemIdList& items) {
        // A missing list gives -1 and an empty one 0, so the two are told apart, and the count
        // marks where one list ends.
        Int(items ? static_cast<int64_t>(items->size()) : -1);
        if (items) {
            for (int16_t id : *items) Int(id);
        }
    }
};

// Digests are compared between runs and not with a stored number, so fields can be added or
// reordered here. A field of the record left out may let a difference between two runs go unseen.
void DigestPlayer(Fnv& f, const QelDynamicBrainStruct_Player& p) {
    f.Int(p.m_Gold), f.Int(p.m_Exp), f.Int(p.m_Life.i()), f.Int(p.m_WinStreak), f.Int(p.m_Wins), f.Int(p.m_Loses);
    f.Int(p.m_LockCards), f.Int(p.m_RandomNumber), f.Int(p.m_Hash), f.Int(p.m_RoundEndState);
    f.Int(p.m_QelAIRandom.seed()), f.Info(p.m_EnemyPlayer), f.Int(p.m_MyUnitBrainId), f.Int(p.m_EnemyUnitBrainId);
    f.Int(p.m_KilledNeutralNum), f.Int(p.m_TotalNeutralNum);
    if (p.m_CardDealt) {
        for (const CardInfo& card : *p.m_CardDealt) f.Card(card);
    }
    if (p.m_HomeSlots) {
        for (const auto& slot : *p.m_HomeSlots) {
            f.Card(slot.m_CardInfo);
            f.Int(slot.m_StackCount);
        }
    }
    if (p.m_BoardUnitInfoList) {
        for (const auto& entry : *p.m_BoardUnitInfoList) {
            f.Info(entry.m_BrainInfo), f.Card(entry.m_CardInfo), f.Int(entry.m_GridX), f.Int(entry.m_GridZ);
        }
    }
    if (p.m_BoardUnitItems) {
        for (const QelItemIdList& items : *p.m_BoardUnitItems) f.Items(items);
    }
    if (p.m_ItemBagList) {
        for (const auto& [id, count] : *p.m_ItemBagList) f.Int(id), f.Int(count);
    }
    if (p.m_NeutralDropItems) {
        for (int16_t id : *p.m_NeutralDropItems) f.Int(id);
    }
}

}  // namespace

void MatchTest::SetUp() {
    m_Host = std::make_unique<QelTestHost>();
    std::string error;
    // A failed ASSERT leaves just this function, so a derived SetUp has to check HasFatalFailure
    // before it goes on.
    ASSERT_TRUE(QelInstallTestData(*m_Host, error)) << error;
    QelRegisterRulesLogic();
    QelInputRules_Match::Install();
    // Static because the factory is given a plain pointer, which has to outlive the fixture. Both
    // unit logic slots get the same object.
    static StillUnitLogic units;
    QelAIBrainFactory::RegisterUnitLogic(QelAIBrainFactory::kUnitLogicPlain, &units);
    QelAIBrainFactory::RegisterUnitLogic(QelAIBrainFactory::kUnitLogicExitQuickly, &units);
    // Units that never cast and players without the bot: these matches need no skill or bot logic.
    QelLogicRegistration::Mark(eQelLogicPart::Skills);
    QelLogicRegistration::Mark(eQelLogicPart::BotStates);
}

void MatchTest::TearDown() {
    // The context goes first, since its delegate centre was attached to the host, and the host
    // goes last.
    m_Context.reset();
    ConfigLibInterface::Reset();
    m_Host.reset();
}

void MatchTest::Start(const std::vector<std::string>& uids, eGameMode mode) {
    m_Context = QelAILibInterface::CreateContext();
    // Attached before the command goes in, so that the events of the start itself are recorded.
    m_Host->Attach(m_Context->m_QelDelegateCenter);
    QelAILibInterface::Input(*m_Context, std::make_shared<QelInput_StartGame>(*m_Context, uids, mode));
    Tick(4);
}

void MatchTest::Restart(const std::vector<std::string>& uids, eGameMode mode) {
    m_Hashes.clear();
    m_DigestsAtHash.clear();
    m_GameEnds = 0;
    m_GameEndFrame = -1;
    // Player ids repeat from match to match, so an old final life would make the new starting life
    // look like a rise.
    m_LastLife.clear();
    m_EventFrames.clear();
    m_Host->ClearRecords();
    // This is a position in the host's list, so it must go back to 0 together with ClearRecords.
    m_EventsSeen = 0;
    Start(uids, mode);
}

void MatchTest::Tick(int frames) {
    for (int i = 0; i < frames; ++i) {
        QelAILibInterface::UpdateAI(*m_Context);
        const auto& events = m_Host->Events();
        // m_EventsSeen keeps its place between ticks, so an event is handled once, after the
        // update that raised it.
        for (; m_EventsSeen < events.size(); ++m_EventsSeen) {
            const QelRecordedEvent& e = events[m_EventsSeen];
            if (e.brain != nullptr && e.brain->m_ConstData &&
                (e.brain->TypeAI() == eQelAIType::Level || e.brain->TypeAI() == eQelAIType::Player)) {
                m_EventFrames.emplace_back(m_Context->CurrentFrame().FrameCount(), e.event);
            }
            if (e.event == QelDelegateCenter::Event::Hash) {
                m_Hashes.push_back({Level().m_DynamicStruct.m_Round, static_cast<int32_t>(e.a)});
                // Taken once UpdateAI has returned, so it covers the finished tick and not the
                // moment of the event.
                m_DigestsAtHash.push_back(Digest());
            } else if (e.event == QelDelegateCenter::Event::GameEnd) {
                ++m_GameEnds;
                if (m_GameEndFrame < 0) m_GameEndFrame = m_Context->CurrentFrame().FrameCount();
            }
        }
        for (QelBrainData_Player* player : Players()) {
            const QelDynamicBrainStruct_Player& p = player->m_DynamicStruct;
            ASSERT_GE(p.m_Gold, 0);
            ASSERT_LE(p.m_Gold, 99);
            auto last = m_LastLife.find(player->BrainId());
            if (last != m_LastLife.end()) {
                // Compared with the tick before, not with the start, so even a small rise after a
                // loss fails. A failed ASSERT ends Tick but not its caller.
                ASSERT_LE(p.m_Life.i(), last->second) << "life rose for " << player->BrainId();
            }
            m_LastLife[player->BrainId()] = p.m_Life.i();
        }
    }
}

void MatchTest::RunToEnd(int maxFrames) {
    for (int i = 0; i < maxFrames && m_GameEnds == 0; ++i) {
        Tick();
        if (HasFatalFailure()) return;
    }
    // Extra ticks after the end let a second GameEnd show up in m_GameEnds.
    Tick(200);
}

bool MatchTest::TickUntilLevelState(eQelAIState state, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
        // Tested before ticking, so a level already in the state costs no tick. The check after
        // the loop covers the last tick.
        if (LevelState() == state) return true;
        Tick();
    }
    return LevelState() == state;
}

void MatchTest::Send(std::shared_ptr<QelInput> input) {
    QelAILibInterface::Input(*m_Context, std::move(input));
    Tick(4);
}

// The level must exist, as the pointer is used without a null check. LevelState is the one to ask
// when it may be missing.
QelBrainData_Level& MatchTest::Level() const { return *QelBrainData_Level::GetLevelBrain(m_Context.get()); }

QelBrainData_Player& MatchTest::Player(int64_t id) const {
    return dynamic_cast<QelBrainData_Player&>(*m_Context->CurrentFrame().GetBrainByBrainId(id, eQelAIType::Player));
}

std::vector<QelBrainData_Player*> MatchTest::Players() const {
    std::vector<QelBrainData_Player*> players;
    m_Context->CurrentFrame().IterateAllBrain_AIType(eQelAIType::Player, [&](QelBrainData& brain) {
        players.push_back(dynamic_cast<QelBrainData_Player*>(&brain));
        return QelFrameData::eBrainHandlerReturnValue::Continue;
    });
    return players;
}

eQelAIState MatchTest::LevelState() const {
    const QelBrainData_Level* level = QelBrainData_Level::GetLevelBrain(m_Context.get());
    return level != nullptr ? level->m_StaticStruct.m_InfoStruct.m_StateName : eQelAIState::None;
}

int MatchTest::Count(eQelAIType kind) const {
    int count = 0;
    m_Context->CurrentFrame().IterateAllBrain_AIType(kind, [&](QelBrainData&) {
        ++count;
        return QelFrameData::eBrainHandlerReturnValue::Continue;
    });
    return count;
}

uint64_t MatchTest::Digest() const {
    Fnv f;
    const QelFrameData& frame = m_Context->CurrentFrame();
    // With the frame number in it, a digest can be expected to match only one taken at the same
    // frame.
    f.Int(frame.FrameCount());
    for (int k = 0; k < kQelAITypeCount; ++k) {
        frame.IterateAllBrain_AIType(static_cast<eQelAIType>(k), [&](QelBrainData& brain) {
            f.Int(k), f.Int(brain.BrainId()), f.Int(brain.m_ConstData->m_InputStruct.m_ArrayIndex);
            QelByteWriteStream bytes;
            QelBrainSerializer::WriteInfoStruct(bytes, brain.m_StaticStruct.m_InfoStruct);
            f.Bytes(bytes.Result());
            f.Int(brain.m_StaticStruct.m_StateStruct.m_StateTimeFrameCount);
            f.Int(brain.m_StaticStruct.m_WaitingTaskStruct.m_Priority);
            f.Int(brain.HashDynamic(0));
            // Level, player and unit add fields of their own, while other kinds have just the part
            // above.
            if (auto* level = dynamic_cast<QelBrainData_Level*>(&brain)) {
                f.Int(level->m_DynamicStruct.m_LevelIdleInited);
            } else if (auto* player = dynamic_cast<QelBrainData_Player*>(&brain)) {
                DigestPlayer(f, player->m_DynamicStruct);
            } else if (auto* unit = dynamic_cast<QelBrainData_Unit*>(&brain)) {
                f.Int(static_cast<int>(unit->m_ConstData->m_SpawnStruct.m_Side));
                f.Int(unit->m_ConstData->m_SpawnStruct.m_IdInMyClass);
                f.Int(unit->m_DynamicStruct.m_ItemList ? static_cast<int64_t>(unit->m_DynamicStruct.m_ItemList->size()) : -1);
            }
            return QelFrameData::eBrainHandlerReturnValue::Continue;
        });
    }
    return f.h;
}

}  // namespace match_test
