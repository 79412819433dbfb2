// The player-rule test match: tables and steps from the data folder, stand-in level and unit logics.
#include "simulation/rules/tests/QelPlayerRulesKit.h"

#include <sstream>

#include "config/ConfigLibInterface.h"
#include "simulation/kernel/QelConstants.h"
#include "simulation/kernel/QelSingleton.h"
#include "simulation/rules/QelBrainLogic_Player.h"
#include "simulation/rules/QelRulesRegistration.h"
#include "simulation/state/QelAIBrainFactory.h"
#include "simulation/state/QelAIPureLogicState.h"
#include "simulation/state/QelBrainLogic.h"
#include "simulation/rules/tests/QelStandInSkills.h"
#include "simulation/state/QelFrameData.h"
#include "simulation/state/QelLogicRegistration.h"
#include "tests/host/QelTestData.h"

namespace player_rules_test {
namespace {

// Level and units: Init, then a plain Idle; the other level states are plain states a test sets.
class StandInLevelLogic : public QelBrainLogic {
public:
    // The machine gets the four level states a test needs. Init and Idle are the shared
    // singletons, while Standby and Run carry no logic of their own and serve only as phases to be
    // in.
    void ConstructFSM(QelPureLogicAIStateMachine& machine) override {
        // Static because the machine is handed their addresses, which have to stay valid after
        // this call returns. Matches of later tests in the same process reuse the two objects.
        static QelAIPureLogicState standby, run;
        TryAddState(machine, eQelAIState::Init, &QelSingleton<QelStateLogic_Init>::Instance());
        TryAddState(machine, eQelAIState::Idle, &QelSingleton<QelStateLogic_Idle>::Instance());
        TryAddState(machine, eQelAIState::Standby, &standby);
        TryAddState(machine, eQelAIState::Run, &run);
    }
    // Idle is the only task offered, so this logic never moves the level on to Standby or Run by
    // itself; a test does that through SetLevelState.
    void PickupATask(QelBrainData&, QelTaskStruct& task) override {
        QelAITaskFactory::FillTask(task, eQelAIState::Idle, QelAITaskPriority::Idle);
    }
};

// Units that neither move nor fight: Idle is the only task they pick, and Disappear is there for
// when a unit is taken off. Board changes a test sees therefore come from its commands and the
// player logic.
class StandInUnitLogic : public QelBrainLogic {
public:
    void ConstructFSM(QelPureLogicAIStateMachine& machine) override {
        TryAddState(machine, eQelAIState::Init, &QelSingleton<QelStateLogic_Init>::Instance());
        TryAddState(machine, eQelAIState::Idle, &QelSingleton<QelStateLogic_Idle>::Instance());
        TryAddState(machine, eQelAIState::Disappear, &QelSingleton<QelStateLogic_Disappear>::Instance());
    }
    void PickupATask(QelBrainData&, QelTaskStruct& task) override {
        QelAITaskFactory::FillTask(task, eQelAIState::Idle, QelAITaskPriority::Idle);
    }
};

}  // namespace

// The order matters: tables first, then the logics, then the context, and the level brain last,
// since creating it uses the step table and the level logic set before. A failed table load
// returns here and leaves m_Context null.
void PlayerRulesTest::SetUp() {
    m_Host = std::make_unique<QelTestHost>();
    std::string error;
    ASSERT_TRUE(QelInstallTestData(*m_Host, error)) << error;

    QelRegisterRulesLogic();
    static StandInLevelLogic level;
    static StandInUnitLogic unit;
    QelAIBrainFactory::SetLevelLogic(&level);
    QelAIBrainFactory::RegisterUnitLogic(QelAIBrainFactory::kUnitLogicPlain, &unit);
    rules_test::RegisterWaitingSkills();
    QelLogicRegistration::Mark(eQelLogicPart::BotStates);  // the players here act on commands only

    m_Context = QelAILibInterface::CreateContext();
    // Attached before the first update, so the host is already listening when the first frame
    // runs.
    m_Host->Attach(m_Context->m_QelDelegateCenter);
    QelAILibInterface::UpdateAI(*m_Context);
    QelSpawnStruct spawn;
    spawn.m_BrainId = QelConstants::LEVEL_CONTROLLER_BRAIN_ID;
    spawn.m_TypeAI = eQelAIType::Level;
    spawn.m_StepConfigFileName = "levelBrain";
    QelAIBrainFactory::CreateBrainData(*m_Context, spawn, true, true, true);
    Tick(2);
}

// Releases in the reverse order of SetUp: the context goes while the tables and the host it was
// attached to still exist. Resetting a null context does nothing, so this also works after a SetUp
// that stopped early.
void PlayerRulesTest::TearDown() {
    m_Context.reset();
    ConfigLibInterface::Reset();
    m_Host.reset();
}

QelBrainData_Player& PlayerRulesTest::AddPlayer(uint32_t seed) {
    QelSpawnStruct spawn;
    spawn.m_BrainId = m_Context->CurrentFrame().GetBrainIdSuggestion(eQelAIType::Player);
    spawn.m_Name = std::to_string(spawn.m_BrainId);
    // Puts the letter in front of the id, so brain 1 is named p1 and names differ as long as ids
    // do.
    spawn.m_Name.insert(0, 1, 'p');
    spawn.m_TypeAI = eQelAIType::Player;
    spawn.m_StepConfigFileName = "playerBrain";
    auto* player = dynamic_cast<QelBrainData_Player*>(QelAIBrainFactory::CreateBrainData(*m_Context, spawn, true, true, true));
    // Generator and life are set before the ticks below, so the player's first updates already run
    // with them. Equal seeds let two tests compare the same draws.
    player->m_DynamicStruct.m_QelAIRandom.seed(seed);
    player->m_DynamicStruct.m_Life = QelFloat(300.0f);
    Tick(2);
    return *player;
}

QelBrainData_Level& PlayerRulesTest::Level() { return *QelBrainData_Level::GetLevelBrain(m_Context.get()); }

// Overwrites the state name only: the assignment queues no task and runs no enter or leave step.
// Rules that read the level's phase from this field see the new one at once, without a tick.
void PlayerRulesTest::SetLevelState(eQelAIState state) { Level().m_StaticStruct.m_InfoStruct.m_StateName = state; }

void PlayerRulesTest::Tick(int frames) {
    for (int i = 0; i < frames; ++i) QelAILibInterface::UpdateAI(*m_Context);
}

void PlayerRulesTest::Send(std::shared_ptr<QelInput> input) {
    QelAILibInterface::Input(*m_Context, std::move(input));
    // The input is not applied by the call above but in a later frame; four updates carry the
    // match past it, so a test can check the result right after Send.
    Tick(4);
}

// Calls the player logic directly, without an input or a tick. The result is dereferenced, so the
// card and cell must be ones for which a unit is really made.
QelBrainData_Unit& PlayerRulesTest::PlaceUnit(QelBrainData_Player& player, CardInfo card, int16_t x, int16_t z) {
    return *QelBrainLogic_Player::CreateUnitFor(player, card, x, z, eSide::Player, true, -1, false, -1);
}

// Fills the slot directly, with no purchase and no tick. Cards are pushed one by one and only the
// first carries items: three copies with item 5 give one card holding 5 and two without. The slot
// index is not checked.
void PlayerRulesTest::PutOnBench(QelBrainData_Player& player, int slot, CardInfo card, int copies,
                                 const std::vector<int16_t>& itemsOfFirst) {
    auto& home = (*player.m_DynamicStruct.m_HomeSlots)[static_cast<std::size_t>(slot)];
    for (int i = 0; i < copies; ++i) home.PushCard(card, i == 0 ? QelItemIdList(itemsOfFirst) : QelItemIdList());
}

// Counts the units of the whole frame, whichever player they belong to; returning Continue keeps
// the walk going to the end.
int PlayerRulesTest::UnitCount() const {
    int count = 0;
    m_Context->CurrentFrame().IterateAllBrain_AIType(eQelAIType::Unit, [&](QelBrainData&) {
        ++count;
        return QelFrameData::eBrainHandlerReturnValue::Continue;
    });
    return count;
}

// Meant for comparing texts taken before and after a command: equal texts mean that none of the
// printed values moved. The generator's two words are among them, so even a stray random draw
// shows up.
std::string PlayerRulesTest::Describe(const QelBrainData_Player& player) const {
    const QelDynamicBrainStruct_Player& d = player.m_DynamicStruct;
    std::ostringstream out;
    auto items = [&](const QelItemIdList& list) {
        // A missing list prints as a dash and an empty one as a bare pair of brackets, so the two
        // stay distinguishable; items 3 and 5 print as [3 5 ].
        if (!list) return std::string("-");
        std::string text = "[";
        for (int16_t id : *list) text += std::to_string(id) + " ";
        return text + "]";
    };
    out << "gold " << d.m_Gold << " exp " << d.m_Exp << " lock " << d.m_LockCards << " rng " << d.m_QelAIRandom.m_w
        << "/" << d.m_QelAIRandom.m_z << " ids " << d.m_MyUnitBrainId << "/" << d.m_EnemyUnitBrainId << "\nshop";
    for (CardInfo c : *d.m_CardDealt) out << " " << c.m_Id << ":" << c.m_Lv;
    out << "\nbench";
    for (const auto& slot : *d.m_HomeSlots) {
        out << " " << slot.m_CardInfo.m_Id << ":" << slot.m_CardInfo.m_Lv << "x" << slot.m_StackCount;
        if (slot.m_Items) {
            for (const auto& copy : *slot.m_Items) out << items(copy);
        }
    }
    out << "\nboard";
    for (std::size_t i = 0; i < d.m_BoardUnitInfoList->size(); ++i) {
        const auto& e = (*d.m_BoardUnitInfoList)[i];
        out << " " << e.m_BrainInfo.m_BrainId << "@" << e.m_GridX << "," << e.m_GridZ << "=" << e.m_CardInfo.m_Id << ":"
            << e.m_CardInfo.m_Lv;
        // The index is guarded so that a board with too few item lists can still be printed;
        // ExpectConsistent is what reports the mismatch.
        if (i < d.m_BoardUnitItems->size()) out << items((*d.m_BoardUnitItems)[i]);
    }
    out << "\nbag";
    for (const auto& [id, n] : *d.m_ItemBagList) out << " " << id << "x" << n;
    out << "\nneutral " << d.m_KilledNeutralNum << " " << d.m_TotalNeutralNum << " drops";
    if (d.m_NeutralDropItems) {
        for (int16_t id : *d.m_NeutralDropItems) out << " " << id;
    }
    out << "\nsynergies";
    for (const auto& [spec, keys] : *d.m_SynergyInfo) out << " " << static_cast<int>(spec) << ":" << keys.size();
    out << "\nunits";
    // Walks the units of the whole frame, so a unit made for or taken from another player changes
    // this text too.
    m_Context->CurrentFrame().IterateAllBrain_AIType(eQelAIType::Unit, [&](QelBrainData& brain) {
        const auto& unit = dynamic_cast<QelBrainData_Unit&>(brain);
        out << " " << unit.BrainId() << "(" << unit.m_DynamicStruct.m_Position.x.i() << ","
            << unit.m_DynamicStruct.m_Position.z.i() << ")s" << static_cast<int>(unit.m_StaticStruct.m_InfoStruct.m_StateName)
            << "i" << (unit.m_DynamicStruct.m_ItemList ? unit.m_DynamicStruct.m_ItemList->size() : 0);
        return QelFrameData::eBrainHandlerReturnValue::Continue;
    });
    out << "\nmap";
    // Row by row, x running fastest. A cell in use holds the brain id of its unit, so a mark left
    // behind on an old cell is visible here.
    for (int z = 0; z < QelConstants::CHESSBOARD_SIZE_Z; ++z) {
        for (int x = 0; x < QelConstants::CHESSBOARD_SIZE_X; ++x) out << " " << d.m_Map->GetMapPoint(x, z);
    }
    return out.str();
}

void PlayerRulesTest::ExpectConsistent(const QelBrainData_Player& player) const {
    const QelDynamicBrainStruct_Player& d = player.m_DynamicStruct;
    EXPECT_GE(d.m_Gold, 0);
    EXPECT_LE(d.m_Gold, 99);
    // Has to stop the check on failure, because the loop below uses one index for both lists. It
    // leaves only this function; the calling test goes on.
    ASSERT_EQ(d.m_BoardUnitInfoList->size(), d.m_BoardUnitItems->size());
    for (std::size_t i = 0; i < d.m_BoardUnitInfoList->size(); ++i) {
        const auto& e = (*d.m_BoardUnitInfoList)[i];
        EXPECT_TRUE(QelConstants::IsValidBoardPos(e.m_GridX, e.m_GridZ));
        auto* unit = dynamic_cast<QelBrainData_Unit*>(e.m_BrainInfo.Get(m_Context.get()));
        ASSERT_NE(unit, nullptr) << "board entry " << i << " has no unit";
        // The position is rounded down to get the cell, so a unit at x 2.5 counts as standing on
        // column 2.
        EXPECT_EQ(QelFloat::RoundDown(unit->m_DynamicStruct.m_Position.x), e.m_GridX);
        EXPECT_EQ(QelFloat::RoundDown(unit->m_DynamicStruct.m_Position.z), e.m_GridZ);
        EXPECT_EQ(d.m_Map->GetMapPoint(e.m_GridX, e.m_GridZ), e.m_BrainInfo.m_BrainId);
        const auto& listed = (*d.m_BoardUnitItems)[i];
        EXPECT_LE(listed ? listed->size() : 0u, 2u);
        // Starting at i + 1 compares each pair of entries once and never an entry with itself.
        for (std::size_t j = i + 1; j < d.m_BoardUnitInfoList->size(); ++j) {
            const auto& f = (*d.m_BoardUnitInfoList)[j];
            EXPECT_FALSE(f.m_GridX == e.m_GridX && f.m_GridZ == e.m_GridZ) << "two entries on one cell";
        }
    }
    for (const auto& slot : *d.m_HomeSlots) {
        EXPECT_GE(slot.m_StackCount, 0);
        // Both sides must agree: a filled slot names a card and an empty one does not. A slot with
        // count 0 that still holds card 1002 fails.
        EXPECT_EQ(slot.m_StackCount > 0, slot.m_CardInfo.m_Id > 0);
        if (slot.m_Items && slot.m_StackCount > 0) {
            EXPECT_EQ(static_cast<int>(slot.m_Items->size()), slot.m_StackCount);
        }
    }
    // The items a unit carries are a separate record from the player's board lists checked above,
    // so the limit of two is tested here again, for all units in the frame.
    m_Context->CurrentFrame().IterateAllBrain_AIType(eQelAIType::Unit, [&](QelBrainData& brain) {
        const auto& unit = dynamic_cast<QelBrainData_Unit&>(brain);
        EXPECT_LE(unit.m_DynamicStruct.m_ItemList ? unit.m_DynamicStruct.m_ItemList->size() : 0u, 2u);
        return QelFrameData::eBrainHandlerReturnValue::Continue;
    });
}

}  // namespace player_rules_test
