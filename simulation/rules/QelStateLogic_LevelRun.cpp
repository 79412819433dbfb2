// The battle phase: battle start, item effects and instant synergies, judging every half second,
// wins and losses, the round resolution with round damage and the duel surcharge, the per-round
// desync hash; and the player's round end.
#include "simulation/rules/QelStateLogic_LevelRun.h"

#include <algorithm>

#include "simulation/kernel/QelCombineHash.h"
#include "simulation/rules/QelBrainLogic_Level.h"
#include "simulation/rules/QelLevelCommon.h"
#include "simulation/rules/QelLevelPlayerCalls.h"
#include "simulation/state/QelAIBrainFactory.h"
#include "simulation/state/QelBrainData_Ammo.h"
#include "simulation/state/QelBrainData_Skill.h"
#include "simulation/state/QelBrainData_Unit.h"

using qel_level::IsLiving;
using qel_level::LivingPlayers;
using qel_level::Players;
using qel_level::RoundRow;
using qel_level::StateOf;
using qel_level::StateTime;
using qel_level::UpdateNumber;
using Event = QelDelegateCenter::Event;

namespace {

// Runs a round's battle from its start signal to the verdict, and the replacement of a player's
// units afterwards. The level state sets up effects on its second update, then calls Judge on
// every tenth frame until a verdict is recorded, and after a delay Resolve picks the next level
// state. A player in Idle is still unsettled; settling moves it to Standby or RunEnd, which keeps
// later passes from settling it twice. DestroyUnits leaves a hash in the player's m_Hash, and the
// level's ExitState folds the stored value into the round hash.
constexpr int32_t kBattleNotFinish = 0;
constexpr int32_t kBattleWin = 1;
constexpr int32_t kBattleLose = 2;

// std::any_cast needs the exact stored type, so the pointer is converted to QelBrainData* first
// and receivers must ask for that type, not for the derived one.
std::any Object(QelBrainData* brain) { return std::any(brain); }

// Compares ids, not pointers. The test for an id above zero keeps an unset owner from matching a
// player.
bool OwnedBy(const QelBrainInfo& owner, const QelBrainData& player) {
    return owner.m_BrainId > 0 && owner.m_BrainId == static_cast<int32_t>(player.BrainId());
}

// A unit without a table row counts as having no spec.
bool HasSpec(const QelBrainData_Unit& unit, eUnitSpec spec) {
    const TableUnit::TableUnitData* row = unit.TableConfig();
    if (row == nullptr) return false;
    const std::vector<eUnitSpec>& specs = row->Ref().m_UnitSpec;
    return std::find(specs.begin(), specs.end(), spec) != specs.end();
}

eSide SideOf(const QelBrainData& brain) { return brain.m_ConstData->m_SpawnStruct.m_Side; }

// Without the object the event carries an empty std::any, so a receiver must check before casting
// it.
void RaiseOnPlayer(QelContext& context, QelBrainData_Player& player, Event event, bool withObject, int64_t a,
                   int64_t b) {
    context.RaiseEvent(player, event, withObject ? Object(&player) : std::any(), a, b, 0);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Run

void QelStateLogic_LevelRun::EnterState(QelBrainData& brain) {
    QelAIPureLogicState::EnterState(brain);
    QelDynamicBrainStruct_Level& d = qel_level::Level(brain).m_DynamicStruct;
    // State 0 means no verdict yet, 1 that fewer than two players survive, 2 that the match may go
    // on. A finish time of zero also means undecided, and both are reset even when there is no
    // context.
    d.m_RunFinishState = 0;
    d.m_RunFinishTime = QelFloat();
    QelContext* context = brain.Context();
    if (context == nullptr) return;
    for (QelBrainData_Player* player : LivingPlayers(*context)) context->RaiseEvent(*player, Event::BattleStart);
    for (QelBrainData_Unit* unit : context->CurrentFrame().SettledOf<QelBrainData_Unit>()) {
        if (s_ClearEliminatedBrains) {
            // Units left behind by an eliminated player take part in no battle.
            const QelBrainData_Player* owner = unit->PlayerBrain();
            // While the flag is set, a unit with no owner is skipped in the same way as one whose
            // owner is dead.
            if (owner == nullptr || !IsLiving(*owner)) continue;
        }
        QelLevelPlayerCalls::OnBattleStart(*unit);
        context->RaiseEvent(*unit, Event::BattleStart);
    }
}

void QelStateLogic_LevelRun::UpdateState(QelBrainData& brain) {
    QelAIPureLogicState::UpdateState(brain);
    QelBrainData_Level& level = qel_level::Level(brain);
    QelDynamicBrainStruct_Level& d = level.m_DynamicStruct;
    QelContext* context = brain.Context();
    if (context == nullptr) return;

    // Set-up happens on exactly the second update of the state. It stands before the tenth-frame
    // return below because that update can fall on any frame number.
    if (UpdateNumber(brain) == 2) {
        for (QelBrainData_Player* player : LivingPlayers(*context)) {
            std::vector<QelBrainData_Unit*> own;
            if (player->m_DynamicStruct.m_BoardUnitInfoList) {
                for (const auto& entry : *player->m_DynamicStruct.m_BoardUnitInfoList) {
                    auto* unit = QelBrainCast<QelBrainData_Unit>(entry.m_BrainInfo.Get(context));
                    // Board entries whose unit no longer resolves or has no hit points left get no
                    // effects and do not count as own units.
                    if (unit != nullptr && unit->Hp() > QelFloat()) own.push_back(unit);
                }
            }
            const std::vector<QelBrainData_Unit*> rivals = QelLevelPlayerCalls::GetAliveEnemyUnits(*player);
            initItems(own, *player);
            // Effects of the rivals' items are also created under this player, so initItems
            // receives the same player for both lists.
            initItems(rivals, *player);
            initInstantSynergy(player, rivals, own);
            if (!d.m_IsNeutral) {
                // The two lists swap places here, since from the enemy's view this player's units
                // are the rivals. An enemy reference that yields null is accepted and ignored by
                // initInstantSynergy.
                auto* enemy = QelBrainCast<QelBrainData_Player>(player->m_DynamicStruct.m_EnemyPlayer.Get(context));
                initInstantSynergy(enemy, own, rivals);
            }
        }
    }

    // Uses the frame counter of the whole simulation, not of this state, so the first check can
    // come up to nine frames later than the time limits alone would suggest.
    if (context->CurrentFrame().FrameCount() % 10 != 0) return;
    // Judging needs a raw state time above 30000, so the finish time it records is always positive
    // and cannot be mistaken for the undecided zero. Once it is recorded, this test stops further
    // judging.
    if (StateTime(brain) > QelFloat::FromScaledValue(30000) && d.m_RunFinishTime <= QelFloat()) Judge(level, *context);
    // A verdict made just above has a difference of zero, so it is never resolved in the same
    // update. A raw difference of 31001 is the first that passes.
    if (d.m_RunFinishState > 0 && StateTime(brain) - d.m_RunFinishTime >= QelFloat::FromScaledValue(31001)) {
        Resolve(brain, level, *context);
    }
}

void QelStateLogic_LevelRun::ExitState(QelBrainData& brain) {
    QelAIPureLogicState::ExitState(brain);
    QelContext* context = brain.Context();
    if (context == nullptr) return;
    // The hash is a chain: the level's data, then for each living player its data and its stored
    // m_Hash. Each link takes the previous value as input, so the order of players is part of the
    // result.
    int32_t hash = brain.HashDynamic(0);
    for (QelBrainData_Player* player : LivingPlayers(*context)) {
        hash = player->HashDynamic(hash);
        hash = QelCombineHash::CombineHashInt(hash, player->m_DynamicStruct.m_Hash);
        // Comes after the player has been hashed, so the switch to Idle cannot affect that
        // player's share of the hash. Idle is also the state in which Judge will settle the player
        // next time.
        QelBrainLogicExtension::EndTaskAndPushNew(*player, eQelAIState::Idle, 255);
    }
    context->RaiseEvent(brain, Event::Hash, std::any(), hash, 0, 0);
    if (s_ClearEliminatedBrains) ClearBrainsOfEliminated(*context);
}

// Settles each Idle player whose battle has ended and records a verdict once no battle is still
// open. Players in RunEnd are passed over: they neither hold up the verdict nor count as
// survivors.
void QelStateLogic_LevelRun::Judge(QelBrainData_Level& level, QelContext& context) {
    QelDynamicBrainStruct_Level& d = level.m_DynamicStruct;
    bool allOver = true;
    int survivors = 0;
    const TableRoundStruct* row = RoundRow(d.m_Round);
    const QelFloat now = StateTime(level);
    const bool timeOut =
        row != nullptr && static_cast<int64_t>(row->m_MaxRoundTime * 10000.0f) < now.i();
    for (QelBrainData_Player* player : Players(context)) {
        const eQelAIState state = StateOf(*player);
        if (state == eQelAIState::RunEnd) continue;
        if (!timeOut) {
            int32_t lostHp = 0;
            // lostHp is filled in by the call and matters only for a loss, where it becomes the
            // damage to the player.
            const int32_t result = QelLevelPlayerCalls::BattleResult(*player, lostHp);
            if (result == kBattleNotFinish) {
                allOver = false;
            } else if (result == kBattleLose && state == eQelAIState::Idle) {
                SettleLoss(*player, lostHp, level, context);
            } else if (result == kBattleWin && state == eQelAIState::Idle) {
                SettleWin(*player, level, context);
            }
        } else if (state == eQelAIState::Idle) {
            // On time-out BattleResult is not asked: each player still in Idle is credited with a
            // win. allOver stays true, so the verdict falls in this same pass.
            SettleWin(*player, level, context);
        }
        // Counted after settling, so a player whose loss has just taken the last life is no longer
        // included.
        if (IsLiving(*player)) ++survivors;
    }
    if (allOver) {
        // One survivor or none gives 1, which Resolve turns straight into the end of the game; two
        // or more give 2.
        d.m_RunFinishState = survivors < 2 ? 1 : 2;
        d.m_RunFinishTime = now;
    }
}

void QelStateLogic_LevelRun::SettleLoss(QelBrainData_Player& player, int32_t lostHp, QelBrainData_Level& level,
                                        QelContext& context) {
    QelDynamicBrainStruct_Player& p = player.m_DynamicStruct;
    // The streak's sign tells wins from losses: a loss turns 3 into -1 and -1 into -2. It must be
    // updated before AddPlayerGoldOnEnd, which reads it.
    p.m_WinStreak = p.m_WinStreak < 0 ? p.m_WinStreak - 1 : -1;
    const int32_t life = QelFloat::RoundDown(p.m_Life);
    const int32_t full = context.m_GameMode == eGameMode::Pvp ? QelConstants::PLAYER_MAX_HP_PVP
                                                              : QelConstants::PLAYER_MAX_HP_PVE;
    const QelFloat fullLife = QelFloat::FromScaledValue(static_cast<int64_t>(full) * QelFloat::INT_SCALE);
    int32_t h = lostHp;
    // A lethal loss is softened for a player whose life is at or above the threshold share of full
    // life. With full life 100, life 80 and a loss of 90, and 80 reaching the threshold, h becomes
    // 80 - 1 = 79 and one point remains.
    if (life >= QelFloat::RoundDown(fullLife * QelConstants::LETHAL_THRESHOLD) && h >= life) {
        h = life - QelFloat::Round(fullLife * QelFloat(0.01f));
    }
    // Below the threshold the loss is capped at the life left: life 12 and a loss of 20 take 12.
    h = std::min(h, life);
    p.m_Life -= QelFloat::FromScaledValue(static_cast<int64_t>(h) * QelFloat::INT_SCALE);
    p.m_Loses = static_cast<int16_t>(p.m_Loses + 1);
    // Adds no gold here, since the streak is now negative, but still raises the gold event.
    AddPlayerGoldOnEnd(player, level, context);
    RaiseOnPlayer(context, player, Event::BattleEnd, true, 0, h);
    if (h > 0) RaiseOnPlayer(context, player, Event::PlayerLoseHp, true, h, 0);
    // Decided from the life left after the deduction. RunEnd takes the player out of later judging
    // and out of the round damage in Resolve.
    QelBrainLogicExtension::EndTaskAndPushNew(player, IsLiving(player) ? eQelAIState::Standby : eQelAIState::RunEnd,
                                              255);
}

void QelStateLogic_LevelRun::SettleWin(QelBrainData_Player& player, QelBrainData_Level& level, QelContext& context) {
    QelDynamicBrainStruct_Player& p = player.m_DynamicStruct;
    // A win ends a losing streak at once: -4 becomes 1, while 2 becomes 3. The result is always
    // positive, which lets AddPlayerGoldOnEnd pay and lets Resolve recognise a winner.
    p.m_WinStreak = p.m_WinStreak >= 0 ? p.m_WinStreak + 1 : 1;
    p.m_Wins = static_cast<int16_t>(p.m_Wins + 1);
    AddPlayerGoldOnEnd(player, level, context);
    RaiseOnPlayer(context, player, Event::BattleEnd, false, 1, 0);
    QelBrainLogicExtension::EndTaskAndPushNew(player, eQelAIState::Standby, 255);
}

// Expects the streak of this round to be set already. The round's win gold is paid only on a
// positive streak and when the round has a table row, while the event with the current total is
// raised in either case.
void QelStateLogic_LevelRun::AddPlayerGoldOnEnd(QelBrainData_Player& player, QelBrainData_Level& level,
                                                QelContext& context) {
    QelDynamicBrainStruct_Player& p = player.m_DynamicStruct;
    if (p.m_WinStreak > 0) {
        if (const TableRoundStruct* row = RoundRow(level.m_DynamicStruct.m_Round)) p.SetGold(p.Gold() + row->m_WinGold);
    }
    context.RaiseEvent(player, Event::PlayerGoldChange, p.Gold(), 0, 0);
}

// Turns the recorded verdict into round damage and the next level state. Verdict 1 skips the
// damage and ends the game; verdict 2 charges the living players first and may still end it.
void QelStateLogic_LevelRun::Resolve(QelBrainData& brain, QelBrainData_Level& level, QelContext& context) {
    QelDynamicBrainStruct_Level& d = level.m_DynamicStruct;
    bool gameOver = d.m_RunFinishState == 1;
    if (d.m_RunFinishState == 2) {
        std::vector<QelBrainData_Player*>& fighting =
            context.m_PlayerBrainListCache.LendMeDataForOneFrame(context.CurrentFrame().Time());
        for (QelBrainData_Player* player : Players(context)) {
            if (StateOf(*player) != eQelAIState::RunEnd) fighting.push_back(player);
        }
        const auto lived = std::count_if(fighting.begin(), fighting.end(), [](auto* p) { return IsLiving(*p); });
        const TableRoundStruct* row = RoundRow(d.m_Round);
        const int32_t damage = row != nullptr ? row->m_Damage : 0;
        int32_t surcharge = 0;
        if (lived == 2) {
            // Grows with each resolved round that has exactly two living players, even if the
            // surcharge is dropped below. With a base number of 2, the third such round starts
            // from 3 * 2 = 6.
            d.m_DuelDamageFactor = static_cast<int16_t>(d.m_DuelDamageFactor + 1);
            surcharge = d.m_DuelDamageFactor * QelConstants::DUAL_DAMAGE_BASENUMBER;
            for (QelBrainData_Player* player : fighting) {
                // A streak of zero or less means that this player did not win the round, so the
                // surcharge is cancelled for both. It is charged only when neither duellist was
                // settled with a loss.
                if (player->m_DynamicStruct.m_WinStreak <= 0) {
                    surcharge = 0;
                    break;
                }
                const QelFloat life = player->m_DynamicStruct.m_Life;
                if (IsLiving(*player) &&
                    life <= QelFloat::FromScaledValue(static_cast<int64_t>(surcharge) * QelFloat::INT_SCALE)) {
                    // Lowers the surcharge for everyone so that it does not by itself take this
                    // player's last point: a surcharge of 6 against a life of 5 becomes 4. The
                    // next player is compared with the lowered value, and the table damage is
                    // added only afterwards.
                    surcharge = QelFloat::Round(life) - 1;
                }
            }
        }
        // When neither amount is positive nobody loses life and gameOver stays false, so the match
        // goes on.
        if (damage > 0 || surcharge > 0) {
            const int32_t total = surcharge + damage;
            int counted = 0;
            for (QelBrainData_Player* player : fighting) {
                if (!IsLiving(*player)) continue;
                player->m_DynamicStruct.m_Life -= QelFloat::FromScaledValue(static_cast<int64_t>(total) * QelFloat::INT_SCALE);
                // The flag after the total tells listeners whether a duel surcharge is part of it.
                context.RaiseEvent(*player, Event::PlayerLoseHp, Object(player), total, surcharge > 0 ? 1 : 0, 0);
                if (IsLiving(*player)) {
                    ++counted;
                } else {
                    QelBrainLogicExtension::EndTaskAndPushNew(*player, eQelAIState::RunEnd, 255);
                }
            }
            // Counts those alive after the damage, so a round that leaves one player or none ends
            // the game although two or more entered it.
            gameOver = counted < 2;
        }
    }
    // Clears the verdict before the state change, so a further update of this state would not
    // resolve the same round again.
    d.m_RunFinishState = 0;
    d.m_RunFinishTime = QelFloat();
    if (gameOver) {
        context.RaiseEvent(brain, Event::GameEnd, std::any(), 0, 0, 0);
        QelBrainLogic_Level::ChangeTo(brain, eQelAIState::Stun);
    } else {
        QelBrainLogic_Level::ChangeTo(brain, eQelAIState::Patrol);
    }
}

// Removes what dead players still own. Units and skills are sent into their final state, and the
// state test keeps one already there from being sent again, since a dead player found in the list
// is handled on each level exit.
void QelStateLogic_LevelRun::ClearBrainsOfEliminated(QelContext& context) {
    for (QelBrainData_Player* player : Players(context)) {
        if (IsLiving(*player)) continue;
        for (QelBrainData_Unit* unit : context.CurrentFrame().SettledOf<QelBrainData_Unit>()) {
            if (OwnedBy(unit->m_DynamicStruct.m_PlayerBrain, *player) && StateOf(*unit) != eQelAIState::Disappear) {
                QelBrainLogicExtension::EndTaskAndPushNew(*unit, eQelAIState::Disappear, 255);
            }
        }
        for (QelBrainData_Skill* skill : context.CurrentFrame().SettledOf<QelBrainData_Skill>()) {
            if (OwnedBy(skill->m_DynamicStruct.m_PlayerBrain, *player) && StateOf(*skill) != eQelAIState::Die) {
                QelBrainLogicExtension::EndTaskAndPushNew(*skill, eQelAIState::Die, 255);
            }
        }
        for (QelBrainData_Ammo* ammo : context.CurrentFrame().SettledOf<QelBrainData_Ammo>()) {
            if (!OwnedBy(ammo->m_DynamicStruct.m_PlayerBrain, *player)) continue;
            // Raised before the deletion, while the brain can still be handed to listeners.
            context.RaiseEvent(*ammo, Event::BrainDel);
            context.CurrentFrame().DelBrain(ammo);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Battle set-up

void QelStateLogic_LevelRun::initItems(const std::vector<QelBrainData_Unit*>& units, QelBrainData_Player& player) {
    QelContext* context = player.Context();
    for (QelBrainData_Unit* unit : units) {
        if (!unit->m_DynamicStruct.m_ItemList) continue;
        // A copy, so the loop does not depend on the unit's own list staying unchanged while
        // brains are created.
        const std::vector<const TableItemData*> items = *unit->m_DynamicStruct.m_ItemList;
        for (const TableItemData* item : items) {
            if (item == nullptr) continue;
            const eSkillId skill = item->Ref().SelfSkillId;
            switch (skill) {
                case eSkillId::ItemMute:
                case eSkillId::ItemDaggerJump:
                case eSkillId::ItemCleave:
                    // Owner and side come from different places: the buff belongs to the player
                    // passed in but takes the side of the unit that holds the item.
                    QelAIBrainFactory::CreateItemBuffBrain(unit->m_ConstData, player, skill, SideOf(*unit), unit);
                    break;
                case eSkillId::ItemRefresh:
                    if (QelBrainData_Skill* created = QelAIBrainFactory::CreateSkillBrain(
                            unit->m_ConstData, player, skill, 1, QelVector2(), SideOf(*unit))) {
                        // This skill acts through a target reference, set to the holder itself. A
                        // null result from the factory is simply skipped.
                        created->m_DynamicStruct.m_TargetBrain.Set(unit);
                    }
                    break;
                case eSkillId::ItemOrbAura:
                    if (context == nullptr) break;
                    // One buff for each settled unit owned by the passed player, whatever its hit
                    // points. Two holders in the list lead to two buffs on each of those units.
                    for (QelBrainData_Unit* other : context->CurrentFrame().SettledOf<QelBrainData_Unit>()) {
                        if (!OwnedBy(other->m_DynamicStruct.m_PlayerBrain, player)) continue;
                        QelAIBrainFactory::CreateItemBuffBrain(unit->m_ConstData, player, skill, SideOf(*unit), other);
                    }
                    break;
                default:
                    break;
            }
        }
    }
}

// Applies the instant effects of one player's synergies, seen from that player's side: rivals are
// the targets of hostile effects and own the receivers of friendly ones. A null player or missing
// synergy data means nothing to do.
void QelStateLogic_LevelRun::initInstantSynergy(QelBrainData_Player* player,
                                                const std::vector<QelBrainData_Unit*>& rivals,
                                                const std::vector<QelBrainData_Unit*>& own) {
    if (player == nullptr || !player->m_DynamicStruct.m_SynergyInfo) return;
    const eSide side = SideOf(*player);
    std::vector<eUnitSpec> specs;
    // The specs are copied out first, so no iterator into the synergy data is held while brains
    // are being created.
    for (const auto& entry : *player->m_DynamicStruct.m_SynergyInfo) specs.push_back(entry.first);
    // A reference, so the draws below advance the player's stored generator. Changing their number
    // or order would change that player's later random results.
    QelAIRandom& random = player->m_DynamicStruct.m_QelAIRandom;
    for (eUnitSpec spec : specs) {
        const int tier = player->GetSynergyTier(spec);
        if (tier < 1) continue;
        auto buff = [&](QelBrainData_Unit* unit) {
            QelAIBrainFactory::CreateSynergyBuffBrain(*player, spec, tier, side, unit);
        };
        if (!rivals.empty()) {
            if (spec == eUnitSpec::Mage || spec == eUnitSpec::Undead) {
                for (QelBrainData_Unit* rival : rivals) buff(rival);
            } else if (spec == eUnitSpec::Shaman) {
                int n = 0;
                if (const TableSynergyData* row = ConfigLibInterface::Instance().GetSynergyData(spec)) {
                    const auto& paras = row->Ref().m_SynergyParas;
                    const auto t = static_cast<std::size_t>(tier - 1);
                    // The number of targets is the first parameter of the tier's entry, rounded
                    // down: tier 2 reads paras[1][0], and 3.7 gives 3. Missing data leaves n at 0,
                    // so nobody is hit.
                    if (t < paras.size() && !paras[t].empty()) n = QelFloat::RoundDown(QelFloat(paras[t][0]));
                }
                std::vector<int> candidates;
                for (int i = 0; i < static_cast<int>(rivals.size()); ++i) candidates.push_back(i);
                // Draws without repeats by removing each picked index. With four rivals, k = 1
                // picks index 1 and leaves 0, 2, 3; a second k = 1 then picks 2. The bound on the
                // rival count keeps the candidate list from running empty before a draw.
                for (int i = 0; i < n && i < static_cast<int>(rivals.size()); ++i) {
                    QelBrainData_Skill* hex = QelAIBrainFactory::CreateSynergySkillBrain(*player, spec, tier, side);
                    const int k = random.Int(0, static_cast<int>(candidates.size()) - 1);
                    const int picked = candidates[static_cast<std::size_t>(k)];
                    candidates.erase(candidates.begin() + k);
                    // The target is drawn and removed even when no skill was created, so the
                    // generator advances equally in both cases.
                    if (hex != nullptr) hex->m_DynamicStruct.m_TargetBrain.Set(rivals[static_cast<std::size_t>(picked)]);
                }
            }
        }
        // Guards the random pick for Human below, which needs at least one unit to choose from.
        if (own.empty()) continue;
        switch (spec) {
            case eUnitSpec::Ranger:
            case eUnitSpec::Guardian:
            case eUnitSpec::Angel:
            case eUnitSpec::Faceless:
            case eUnitSpec::Elf:
                for (QelBrainData_Unit* unit : own) {
                    if (HasSpec(*unit, spec)) buff(unit);
                }
                break;
            case eUnitSpec::Berserker:
                for (QelBrainData_Unit* unit : own) {
                    // Tier 1 reaches only units that have the spec, tier 2 all own units. Other
                    // tiers create nothing.
                    if (tier == 2 || (tier == 1 && HasSpec(*unit, spec))) buff(unit);
                }
                break;
            case eUnitSpec::Beast:
            case eUnitSpec::Feline:
                for (QelBrainData_Unit* unit : own) buff(unit);
                break;
            case eUnitSpec::Dragon:
                for (QelBrainData_Unit* unit : own) {
                    // Creates no buff: it sets the unit's Mp directly to UNIT_MP.
                    if (HasSpec(*unit, spec)) unit->SetMp(QelConstants::UNIT_MP);
                }
                break;
            case eUnitSpec::Human:
                if (tier == 1) {
                    // Tier 1 picks one unit among all own units, with or without the spec, while
                    // tier 2 buffs just those that have it.
                    buff(own[static_cast<std::size_t>(random.Int(0, static_cast<int>(own.size()) - 1))]);
                } else if (tier == 2) {
                    for (QelBrainData_Unit* unit : own) {
                        if (HasSpec(*unit, spec)) buff(unit);
                    }
                }
                break;
            default:
                break;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The player's round end

void QelStateLogic_BattleEnd::EnterState(QelBrainData& brain) {
    QelAIPureLogicState::EnterState(brain);
    // Counts the steps of the round end: 0 nothing done, 1 old units dismissed, 2 new units
    // created.
    QelBrainCast<QelBrainData_Player>(brain).m_DynamicStruct.m_RoundEndState = 0;
}

void QelStateLogic_BattleEnd::UpdateState(QelBrainData& brain) {
    QelAIPureLogicState::UpdateState(brain);
    auto& player = QelBrainCast<QelBrainData_Player>(brain);
    QelDynamicBrainStruct_Player& p = player.m_DynamicStruct;
    QelContext* context = brain.Context();
    if (context == nullptr) return;
    const int update = UpdateNumber(brain);
    // Tests for the exact update number, so the step has this one chance. The state value also
    // makes the creation at update 62 depend on it.
    if (update == 60 && p.m_RoundEndState == 0) {
        p.m_RoundEndState = 1;
        DestroyUnits(*context, player, player.BrainId());
    }
    // Two updates after the dismissal. An eliminated player stops at step 1: the old units go, but
    // no new ones are created.
    if (update == 62 && p.m_RoundEndState == 1 && IsLiving(player)) {
        p.m_RoundEndState = 2;
        QelLevelPlayerCalls::CreateMyUnits(player);
        context->RaiseEvent(player, Event::DisablePlayerFighting);
    }
}

// Sends the player's units and then skills into their final states and hashes them on the way. The
// running hash goes through each brain in turn, so the order counts, and a player owning neither
// stores 0.
void QelStateLogic_BattleEnd::DestroyUnits(QelContext& context, QelBrainData_Player& player, int64_t playerBrainId) {
    const auto id = static_cast<int32_t>(playerBrainId);
    int32_t hash = 0;
    for (QelBrainData_Unit* unit : context.CurrentFrame().SettledOf<QelBrainData_Unit>()) {
        if (unit->m_DynamicStruct.m_PlayerBrain.m_BrainId != id) continue;
        // Taken before the new state is pushed, so that the hash describes the unit as the battle
        // left it.
        hash = unit->HashDynamic(hash);
        QelBrainLogicExtension::EndTaskAndPushNew(*unit, eQelAIState::Disappear, 140);
    }
    for (QelBrainData_Skill* skill : context.CurrentFrame().SettledOf<QelBrainData_Skill>()) {
        if (skill->m_DynamicStruct.m_PlayerBrain.m_BrainId != id) continue;
        hash = skill->HashDynamic(hash);
        QelBrainLogicExtension::EndTaskAndPushNew(*skill, eQelAIState::Die, 140);
    }
    // Replaces the value of the previous round. The level's ExitState reads whatever was stored
    // here last.
    player.m_DynamicStruct.m_Hash = hash;
}
