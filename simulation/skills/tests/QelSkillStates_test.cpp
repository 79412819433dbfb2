// The shared skill states on small boards: the buff timer, the damage-over-time ticks, the
// channelled band and its inclusive edges, the dash path, the one-projectile state and the timed
// dying states.
#include <gtest/gtest.h>

#include <vector>

#include "simulation/kernel/QelSingleton.h"
#include "simulation/skills/QelBrainLogic_Skill_Base.h"
#include "simulation/skills/QelSkillStates.h"
#include "simulation/skills/QelSkills_AuraBuff.h"
#include "simulation/skills/tests/QelSkillBattle.h"
#include "simulation/state/QelAIBrainFactory.h"
#include "simulation/state/QelFrameData.h"

namespace skill_test {
namespace {

// Runs the shared skill states on small boards by binding thin test logics to existing skill ids,
// so that the states work with the data rows of those skills. A test places units, ticks once,
// casts by hand and then counts updates until the expected effect. The recording channel and dash
// report whom they reach through one static list, which SetUp empties before each test. The
// expected update numbers rest on a step of 0.05 s, so 20 updates make a second.
QelFloat F(float f) { return QelFloat(f); }

// Records each unit the band reaches, with the idle update it was reached on.
struct Hit {
    int64_t unit;
    int update;
    bool operator==(const Hit&) const = default;
};
// One list serves both recorders, because the logics are singletons and have no link to the
// running fixture. It outlives a test, hence the clearing in SetUp.
std::vector<Hit>& Hits() {
    static std::vector<Hit> hits;
    return hits;
}

// Replaces the damage hook with a record only, so a hit unit loses no health through this hook and
// stays in place for the later checks.
class RecordingChannel : public QelStateLogic_SkillIdle_Channel {
public:
    void DoDamage(QelBrainData_Skill& skill, QelBrainData_Unit& target) override {
        Hits().push_back({target.BrainId(), QelSkill::StateFrames(skill)});
    }
};
// Only records the hit. The dash test still sees the passed unit lose health, so that damage does
// not depend on this hook.
class RecordingDash : public QelStateLogic_SkillIdle_Dash {
public:
    void OnTargetDamage(QelBrainData_Skill& skill, QelBrainData_Unit& target) override {
        Hits().push_back({target.BrainId(), QelSkill::StateFrames(skill)});
    }
};
class ChannelLogic : public QelBrainLogic_Skill_Channel<RecordingChannel> {};
class DashLogic : public QelBrainLogic_Skill_BaseOf<RecordingDash> {};
class BulletLogic : public QelBrainLogic_Skill_BaseOf<QelStateLogic_SkillIdle_CreateBulletThenDie> {};
// Adds its one-second Die state before the base class fills the machine, so the Die slot is
// already taken when the base adds its own states. Swapping the two calls could leave the skill
// with another Die state.
class Die1sLogic : public QelBrainLogic_Skill_BaseOf<QelStateLogic_SkillIdle_Buff> {
public:
    void ConstructFSM(QelPureLogicAIStateMachine& machine) override {
        TryAddState(machine, eQelAIState::Die, &QelSingleton<QelStateLogic_SkillDie_1s>::Instance());
        QelBrainLogic_Skill_BaseOf::ConstructFSM(machine);
    }
};
// Same order as in Die1sLogic, with the five-second Die state: 100 updates instead of 20.
class Die5sLogic : public QelBrainLogic_Skill_BaseOf<QelStateLogic_SkillIdle_Buff> {
public:
    void ConstructFSM(QelPureLogicAIStateMachine& machine) override {
        TryAddState(machine, eQelAIState::Die, &QelSingleton<QelStateLogic_SkillDie_5s>::Instance());
        QelBrainLogic_Skill_BaseOf::ConstructFSM(machine);
    }
};

class SkillStateTest : public SkillBattleTest {
protected:
    void SetUp() override {
        SkillBattleTest::SetUp();
        Hits().clear();
        // The states are tried out under the rows of skills that use them.
        QelAIBrainFactory::RegisterSkillLogic(eSkillId::Doom, &QelSingleton<QelBrainLogic_Skill_Dot>::Instance());
        // The id picks the data row as well as the logic, so numbers such as Duration, Radius and
        // DashSpeed in the tests below come from these skills' rows.
        QelAIBrainFactory::RegisterSkillLogic(eSkillId::Illuminate, &QelSingleton<ChannelLogic>::Instance());
        QelAIBrainFactory::RegisterSkillLogic(eSkillId::WaveForm, &QelSingleton<DashLogic>::Instance());
        QelAIBrainFactory::RegisterSkillLogic(eSkillId::ShurikenToss, &QelSingleton<BulletLogic>::Instance());
        QelAIBrainFactory::RegisterSkillLogic(eSkillId::ItemDaggerJump, &QelSingleton<Die1sLogic>::Instance());
        QelAIBrainFactory::RegisterSkillLogic(eSkillId::ItemMute, &QelSingleton<Die5sLogic>::Instance());
    }
    // Holds a unit where it stands (a stun buff of its own), still targetable.
    void Freeze(int64_t id) {
        QelBrainData_Unit* unit = Unit(id);
        QelAIBrainFactory::CreateBuffFromCaster(*unit, eSkillId::ShamanHex, unit, true);
    }
    // Counts the projectiles in the current frame. The handler returns Continue so that the walk
    // does not stop at the first one.
    int AmmoCount() const {
        int count = 0;
        m_Context->CurrentFrame().IterateAllBrain_AIType(eQelAIType::Ammo, [&](QelBrainData&) {
            ++count;
            return QelFrameData::eBrainHandlerReturnValue::Continue;
        });
        return count;
    }
};

TEST_F(SkillStateTest, DamageOverTimeTicksEveryFifthUpdateAndStopsWithItsHolder) {
    const int64_t caster = Place(1002, 1, 0, 0).BrainId();
    const int64_t holder = Place(1002, 1, 5, 0).BrainId();
    Tick(1);
    QelBrainData_Skill& dot = CastByHand(*Unit(caster), eSkillId::Doom, Unit(holder));
    const int64_t dotId = dot.BrainId();
    EXPECT_EQ(BuffIds(*Unit(holder)), std::vector<int32_t>{1005});
    std::vector<int> ticks;
    // Sixteen updates cover three damage ticks and one update after the last, which must cost
    // nothing. The update number is read after the tick, so it names the update in which the
    // health was lost.
    for (int i = 0; i < 16; ++i) {
        const QelFloat before = Unit(holder)->Hp();
        Tick();
        const QelFloat lost = before - Unit(holder)->Hp();
        const int update = QelSkill::StateFrames(*Skill(dotId));
        if (lost != QelFloat()) {
            ticks.push_back(update);
            // The bound is 40 x 0.25 = 10 health per tick, since a tick every fifth update covers
            // 0.25 s.
            EXPECT_LE(lost, F(40.0f) * 0.25f) << "a quarter of a roll of at most 40";
        }
    }
    EXPECT_EQ(ticks, (std::vector<int>{5, 10, 15}));
    Kill(holder);
    Tick();
    // The skill must already be waiting for Die after the one tick that follows its holder's
    // death.
    EXPECT_EQ(Skill(dotId)->m_StaticStruct.m_WaitingTaskStruct.m_TaskName, eQelAIState::Die);
}

TEST_F(SkillStateTest, ChannelBandHitsEachOpponentOnceWithInclusiveEdges) {
    // Illuminate level 1: Duration 0.8, Radius 7, BulletRadius 0.7; the line runs along +z.
    const int64_t caster = Place(1002, 1, 2, 0).BrainId();
    const int64_t onLine = Place(1002, 1, 2, 4, eSide::Enemy).BrainId();
    const int64_t edge = Place(1002, 1, 3, 5, eSide::Enemy).BrainId();
    const int64_t outside = Place(1002, 1, 1, 6, eSide::Enemy).BrainId();
    Tick(1);
    // The opponents are stunned and given one tick before they are moved by hand, otherwise they
    // could walk off the exact positions the edge checks need.
    for (int64_t id : {onLine, edge, outside}) Freeze(id);
    Tick(1);
    Unit(onLine)->m_DynamicStruct.m_Position = QelVector2(F(2.5f), F(4.0f));   // projection 3.5
    Unit(edge)->m_DynamicStruct.m_Position = QelVector2(F(3.2f), F(5.5f));     // 0.7 to the side
    Unit(outside)->m_DynamicStruct.m_Position = QelVector2(F(1.7999f), F(6.5f));  // 0.7001 to the side
    // The caster stands at (2.5, 0.5), so this point lies exactly Radius 7 away and the target
    // position must equal it.
    const QelVector2 aim(F(2.5f), F(7.5f));
    QelBrainData_Skill& channel = CastByHand(*Unit(caster), eSkillId::Illuminate, nullptr, &aim);
    const int64_t channelId = channel.BrainId();
    EXPECT_EQ(channel.m_DynamicStruct.m_Direction, QelVector2(QelFloat(), F(1.0f)));
    EXPECT_EQ(channel.m_DynamicStruct.m_TargetPosition, QelVector2(F(2.5f), F(7.5f)));
    // Update 16 is exactly 0.8 s and does not end the skill yet; update 17 does. The front moves
    // at 7 / 0.8 = 8.75 tiles per second, so it is at about 4.81 on update 11 and 5.25 on update
    // 12, which is the first to pass the edge unit at 5.0.
    EXPECT_EQ(TickUntilSkillEnds(channelId), 17);  // 0.85 s > 0.8 s
    // The front reaches 3.5 exactly at 0.4 s (update 8) and 5.0 at 0.5714 s (update 12).
    EXPECT_EQ(Hits(), (std::vector<Hit>{{onLine, 8}, {edge, 12}}));
}

TEST_F(SkillStateTest, DashMovesTheCasterOntoThePointHittingWhatItPassesOnce) {
    // WaveForm level 1: DashSpeed 8; 4 tiles take 0.5 s.
    const int64_t caster = Place(1002, 1, 2, 1).BrainId();
    const int64_t passed = Place(1002, 1, 2, 3, eSide::Enemy).BrainId();
    const int64_t aside = Place(1002, 1, 4, 3, eSide::Enemy).BrainId();
    Tick(1);
    for (int64_t id : {passed, aside}) Freeze(id);
    Tick(1);
    const QelVector2 start = Unit(caster)->m_DynamicStruct.m_Position;
    const QelVector2 end = start + QelVector2(QelFloat(), F(4.0f));
    QelBrainData_Skill& dash = CastByHand(*Unit(caster), eSkillId::WaveForm, nullptr, &end);
    const int64_t dashId = dash.BrainId();
    EXPECT_EQ(dash.m_DynamicStruct.m_Duration, F(0.5f));
    // The map must read 0 at the starting tile as soon as the cast returns, before any further
    // tick.
    EXPECT_EQ(m_Player->m_DynamicStruct.m_Map->GetMapPoint(2, 1), 0);
    const QelFloat hpBefore = Unit(passed)->Hp();
    // Ten updates make up the 0.5 s and the skill ends on the one after. The position must then
    // equal the end point exactly, with no overshoot.
    EXPECT_EQ(TickUntilSkillEnds(dashId), 11);
    EXPECT_EQ(Unit(caster)->m_DynamicStruct.m_Position, end);
    // The passed unit stands on the path and may be near the caster for several updates, yet
    // counts once. The other stands two tiles to the side and must not appear.
    ASSERT_EQ(Hits().size(), 1u);
    EXPECT_EQ(Hits()[0].unit, passed);
    EXPECT_LT(Unit(passed)->Hp(), hpBefore);
}

TEST_F(SkillStateTest, DashWhoseCasterDiesStopsWhereItWas) {
    const int64_t caster = Place(1002, 1, 2, 1).BrainId();
    Tick(1);
    const QelVector2 end = Unit(caster)->m_DynamicStruct.m_Position + QelVector2(QelFloat(), F(4.0f));
    const int64_t dashId = CastByHand(*Unit(caster), eSkillId::WaveForm, nullptr, &end).BrainId();
    Tick(4);
    const QelVector2 reached = Unit(caster)->m_DynamicStruct.m_Position;
    // Makes sure the dash is still under way, since a finished one would make the check of the
    // stopping place meaningless.
    EXPECT_NE(reached, end);
    Kill(caster);
    Tick();
    EXPECT_EQ(Skill(dashId)->m_StaticStruct.m_WaitingTaskStruct.m_TaskName, eQelAIState::Die);
    // The body may already be gone after this tick, so its position is compared only while the
    // unit can still be found.
    if (QelBrainData_Unit* body = Unit(caster)) {
        EXPECT_EQ(body->m_DynamicStruct.m_Position, reached);
    }
}

TEST_F(SkillStateTest, OneProjectileIsFiredAndTheSkillEndsAtOnce) {
    const int64_t caster = Place(1009, 1, 2, 1).BrainId();
    const int64_t target = Place(1002, 1, 2, 6, eSide::Enemy).BrainId();
    Tick(1);
    Freeze(target);
    Tick(1);
    const int before = AmmoCount();
    QelBrainData_Skill& toss = CastByHand(*Unit(caster), eSkillId::ShurikenToss, Unit(target));
    // The skill is already waiting for Die when the cast returns, before the test ticks again. The
    // projectile is counted only after the next tick.
    EXPECT_EQ(toss.m_StaticStruct.m_WaitingTaskStruct.m_TaskName, eQelAIState::Die);  // its first idle update
    Tick();
    EXPECT_EQ(AmmoCount(), before + 1);
}

TEST_F(SkillStateTest, TimedDyingStatesDeleteOnTheirTwentiethAndHundredthUpdate) {
    const int64_t unit = Place(1002, 1, 2, 1).BrainId();
    Tick(1);
    struct Case {
        eSkillId id;
        int deletedOn;
    };
    for (const Case& c : {Case{eSkillId::ItemDaggerJump, 20}, Case{eSkillId::ItemMute, 100}}) {
        const int64_t id = CastByHand(*Unit(unit), c.id, Unit(unit)).BrainId();
        Tick();
        // End only requests the change of state. The tick after it brings the skill into Die, and
        // the updates are counted from there.
        QelSkill::End(*Skill(id));
        Tick();
        ASSERT_EQ(Skill(id)->m_StaticStruct.m_InfoStruct.m_StateName, eQelAIState::Die);
        // The deletion raises BrainDel in the Die update that allows it.
        int dieUpdates = -1;
        // The limit of 200 leaves room beyond the longest expected wait of 100. If no deletion is
        // seen, dieUpdates stays -1 and the comparison below fails.
        for (int i = 0; i < 200 && dieUpdates < 0; ++i) {
            // The number of events before the tick is kept, so that only deletions raised by this
            // tick are searched.
            const std::size_t seen = m_Host->Events(QelDelegateCenter::Event::BrainDel).size();
            QelBrainData_Skill* skill = Skill(id);
            ASSERT_NE(skill, nullptr);
            Tick();
            for (std::size_t e = seen; e < m_Host->Events(QelDelegateCenter::Event::BrainDel).size(); ++e) {
                if (m_Host->Events(QelDelegateCenter::Event::BrainDel)[e].brain == skill) {
                    dieUpdates = QelSkill::StateFrames(*skill);
                }
            }
        }
        EXPECT_EQ(dieUpdates, c.deletedOn) << static_cast<int>(c.id);
    }
}

}  // namespace
}  // namespace skill_test
