// Match start, gauntlet placement and start, and the cheat command.
#include "simulation/rules/QelInputRules_Match.h"

#include <algorithm>

#include "config/ConfigLibInterface.h"
#include "simulation/kernel/QelConstants.h"
#include "simulation/kernel/QelDebug.h"
#include "simulation/rules/QelBrainLogic_Level.h"
#include "simulation/rules/QelBrainLogic_Player.h"
#include "simulation/rules/QelLevelCommon.h"
#include "simulation/rules/QelLevelPlayerCalls.h"
#include "simulation/rules/QelStateLogic_LevelRun.h"
#include "simulation/state/QelAIBrainFactory.h"
#include "simulation/state/QelBrainData_Unit.h"
#include "simulation/state/QelInput.h"
#include "simulation/state/QelInputRules.h"

using Event = QelDelegateCenter::Event;

namespace {

// One object serves the players of every context: Install hands its address to the player logic,
// so it needs static storage to stay valid for as long as that pointer is used.
QelStateLogic_BattleEnd g_BattleEnd;

// An id of zero or below gives null without a lookup. Callers test the result for null before they
// touch the player.
QelBrainData_Player* PlayerById(const QelContext& context, int64_t brainId) {
    if (brainId <= 0) return nullptr;
    return QelBrainCast<QelBrainData_Player>(context.CurrentFrame().GetBrainByBrainId(brainId, eQelAIType::Player));
}

// Table floats become fixed point with four decimals: 0.25 turns into the scaled value 2500. The
// cast cuts toward zero, so a fifth decimal is dropped, not rounded.
QelFloat RowValue(float value) { return QelFloat::FromScaledValue(static_cast<int64_t>(value * 10000.0f)); }

// The count is taken modulo 32, and a count of 0 returns early because a right shift by 32 bits
// would be undefined. Example: 0x80000001 rotated by 1 gives 0x00000003.
uint32_t RotateLeft(uint32_t value, unsigned bits) {
    bits %= 32u;
    return bits == 0 ? value : (value << bits) | (value >> (32u - bits));
}

}  // namespace

void QelInputRules_Match::Install() {
    QelAIBrainFactory::Install();
    QelAIBrainFactory::SetLevelLogic(&QelBrainLogic_Level::Instance());
    QelBrainLogic_Player::SetState(eQelAIState::Standby, &g_BattleEnd);
    // Each lambda casts the base input to the type that belongs to the id it is installed under.
    // The cast is unchecked, so the id and the type must be changed together.
    QelInputRules::Install(eQelInput::QelInput_StartGame, [](QelInput& input, QelContext& context) {
        StartGame(static_cast<QelInput_StartGame&>(input), context);
    });
    QelInputRules::Install(eQelInput::QelInput_GachaSpawnUnit, [](QelInput& input, QelContext& context) {
        GachaSpawnUnit(static_cast<QelInput_GachaSpawnUnit&>(input), context);
    });
    QelInputRules::Install(eQelInput::QelInput_GachaStartBattle, [](QelInput& input, QelContext& context) {
        GachaStartBattle(static_cast<QelInput_GachaStartBattle&>(input), context);
    });
    QelInputRules::Install(eQelInput::QelInput_Cheat, [](QelInput& input, QelContext& context) {
        Cheat(static_cast<QelInput_Cheat&>(input), context);
    });
}

// ---------------------------------------------------------------------------------------------
// Start of a match

std::u16string QelInputRules_Match::Utf16(const std::string& text) {
    std::u16string units;
    std::size_t i = 0;
    const std::size_t n = text.size();
    auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    while (i < n) {
        const unsigned char lead = byte(i);
        // These defaults describe a malformed byte. A stray continuation byte or a lead of 0xF8
        // and above matches no branch below, so it yields U+FFFD and one byte is consumed.
        uint32_t code = 0xFFFD;
        std::size_t length = 1;
        std::size_t extra = 0;
        uint32_t minimum = 0;
        if (lead < 0x80) {
            code = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1;
            code = lead & 0x1Fu;
            // The smallest code point that really needs this length; anything lower is an overlong
            // form. C0 80 decodes to 0, which is below 0x80, so it is refused.
            minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2;
            code = lead & 0x0Fu;
            minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3;
            code = lead & 0x07u;
            minimum = 0x10000;
        }
        if (extra > 0) {
            // The last continuation byte must lie inside the text, so a sequence cut off at the
            // end fails here before any byte past it is read.
            bool ok = i + extra < n;
            for (std::size_t k = 1; ok && k <= extra; ++k) {
                if ((byte(i + k) & 0xC0) != 0x80) {
                    ok = false;
                } else {
                    // Each continuation byte adds six bits. E2 82 AC starts with 0x2, grows to
                    // 0x82 and ends as 0x20AC.
                    code = (code << 6) | (byte(i + k) & 0x3Fu);
                }
            }
            // Overlong forms, values above U+10FFFF and surrogates are refused. The length then
            // stays 1, so the following bytes are examined again on their own: ED A0 80 gives
            // three U+FFFD.
            if (ok && code >= minimum && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF)) {
                length = extra + 1;
            } else {
                code = 0xFFFD;
            }
        }
        // Code points beyond 16 bits become a surrogate pair. U+1F600 leaves 0xF600 after the
        // subtraction, which splits into 0xD83D and 0xDE00.
        if (code >= 0x10000) {
            code -= 0x10000;
            units.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            units.push_back(static_cast<char16_t>(code));
        }
        i += length;
    }
    return units;
}

uint32_t QelInputRules_Match::StartSeed(const std::vector<std::string>& uids) {
    uint32_t seed = 0;
    for (const std::string& uid : uids) {
        const std::u16string units = Utf16(uid);
        // The seed runs on from one id to the next, so the order of the ids matters. "ab" takes b
        // first: 98, then 98 * 31 + 97 = 3135; a following "c" gives 3135 * 31 + 99 = 97284.
        // Unsigned arithmetic wraps without undefined behaviour.
        for (auto it = units.rbegin(); it != units.rend(); ++it) seed = seed * 31u + static_cast<uint32_t>(*it);
    }
    return seed;
}

void QelInputRules_Match::StartGame(QelInput_StartGame& input, QelContext& context) {
    // A match starts once: a second start would make a second level and more seats.
    if (QelBrainData_Level::GetLevelBrain(&context) != nullptr) return;
    // Too many ids refuse the whole start before the context has been changed, so a later valid
    // start can still run.
    if (input.m_Uids.size() > kMaxPlayers) return;

    context.m_GameMode = input.m_GameMode;
    context.m_RollbackEnabled = input.m_GameMode == eGameMode::Pvp;

    QelSpawnStruct level;
    level.m_BrainId = QelConstants::LEVEL_CONTROLLER_BRAIN_ID;
    level.m_TypeAI = eQelAIType::Level;
    level.m_StepConfigFileName = "levelBrain";
    // Once this brain exists, the test at the top refuses further starts. It is created before the
    // seats and kept for the event at the end.
    QelBrainData* levelBrain = QelAIBrainFactory::CreateBrainData(context, level, true, true, true);

    const uint32_t seed = StartSeed(input.m_Uids);
    const int32_t life = input.m_GameMode == eGameMode::Pvp ? QelConstants::PLAYER_MAX_HP_PVP
                                                            : QelConstants::PLAYER_MAX_HP_PVE;
    // Counting starts at 1 because i is also the rotation of the seat's seed: seats 1 to 8 rotate
    // the common seed by 1 to 8 bits. A seat that could not be created is skipped without shifting
    // the rotation of the later ones.
    for (std::size_t i = 1; i <= input.m_Uids.size(); ++i) {
        QelSpawnStruct spawn;
        spawn.m_Name = input.m_Uids[i - 1];
        spawn.m_BrainId = context.CurrentFrame().GetBrainIdSuggestion(eQelAIType::Player);
        spawn.m_TypeAI = eQelAIType::Player;
        spawn.m_StepConfigFileName = "playerBrain";
        auto* player = QelBrainCast<QelBrainData_Player>(QelAIBrainFactory::CreateBrainData(context, spawn, true, true, true));
        if (player == nullptr) continue;
        // The generator depends only on the id list and the seat number, so clients that run the
        // same command with the same list draw the same numbers.
        player->m_DynamicStruct.m_QelAIRandom.seed(RotateLeft(seed, static_cast<unsigned>(i)));
        player->m_DynamicStruct.m_Life = QelFloat::FromScaledValue(static_cast<int64_t>(life) * QelFloat::INT_SCALE);
    }
    // Raised after the loop, so that listeners find the seats already created, with their life and
    // generator set.
    if (levelBrain != nullptr) context.RaiseEvent(*levelBrain, Event::GameStart);
}

// ---------------------------------------------------------------------------------------------
// Gauntlet

void QelInputRules_Match::GachaSpawnUnit(QelInput_GachaSpawnUnit& input, QelContext& context) {
    QelBrainData_Level* level = QelBrainData_Level::GetLevelBrain(&context);
    if (level == nullptr || qel_level::StateOf(*level) != eQelAIState::LevelGachaWaiting) return;
    // The buffs are drawn from the generator of player 1, whichever player the command names; the
    // corners further down are drawn from the named player's own generator.
    QelBrainData_Player* first = PlayerById(context, 1);
    QelBrainData_Player* player = PlayerById(context, input.m_BrainId);
    if (first == nullptr || player == nullptr) return;

    QelContext::GachaInfo gacha;
    for (eSide side : {eSide::GachaBattle1, eSide::GachaBattle2, eSide::GachaBattle3, eSide::GachaBattle4}) {
        QelContext::GachaInfo::GachaBuff buff;
        // The draw order is part of the result: hit points, then damage taken, side by side, eight
        // draws in all. Swapping or adding a draw changes the later values for the same seed.
        buff.MaxHp = first->m_DynamicStruct.m_QelAIRandom.Float(QelConstants::Gacha_Min_Hp, QelConstants::Gacha_Max_Hp);
        buff.DamageTaken = first->m_DynamicStruct.m_QelAIRandom.Float(QelConstants::Gacha_Min_DamageTaken,
                                                                      QelConstants::Gacha_Max_DamageTaken);
        gacha.m_BuffTable[side] = buff;
    }

    // Champions without a unit row cannot be placed.
    std::vector<int16_t> ids;
    TableUnit& units = ConfigLibInterface::Instance().GetTableUnit();
    for (int16_t id : input.m_IdList) {
        const TableUnit::TableUnitData* row = units.GetUnitData(id, 1);
        if (row == nullptr) {
            QelDebug::LogWarning("gauntlet champion " + std::to_string(id) + " has no unit row");
            continue;
        }
        const TableUnit::TableUnitStruct& r = row->Ref();
        // The best values cover each requested champion with a level-1 row, including those
        // already standing on the board, because the matching against the board comes later.
        gacha.m_BestHp = QelFloat::Max(gacha.m_BestHp, RowValue(r.m_HP));
        gacha.m_BestPhysicResist = QelFloat::Max(gacha.m_BestPhysicResist, RowValue(r.m_PhysicResist));
        gacha.m_BestMagicResist = QelFloat::Max(gacha.m_BestMagicResist, RowValue(r.m_MagicResist));
        gacha.m_BestDamagePower = QelFloat::Max(gacha.m_BestDamagePower, RowValue(r.m_PhysicPower_High));
        ids.push_back(id);
    }

    QelDynamicBrainStruct_Player& p = player->m_DynamicStruct;
    if (!p.m_BoardUnitInfoList) p.m_BoardUnitInfoList.emplace();
    std::vector<QelDynamicBrainStruct_Player::UnitInfo>& board = *p.m_BoardUnitInfoList;
    // Walking from the end keeps the lower indices valid while entries are erased. With 12 and 15
    // requested and 12 and 9 on the board, 12 stays, 9 is removed and only 15 is left in ids.
    for (int index = static_cast<int>(board.size()) - 1; index >= 0; --index) {
        const QelDynamicBrainStruct_Player::UnitInfo entry = board[static_cast<std::size_t>(index)];
        bool matched = false;
        // Every copy of the id is taken out of the request, so a champion that already stands is
        // not placed again. A second board entry with the same id then finds no match and is
        // removed.
        for (int k = static_cast<int>(ids.size()) - 1; k >= 0; --k) {
            if (ids[static_cast<std::size_t>(k)] != entry.m_CardInfo.m_Id) continue;
            ids.erase(ids.begin() + k);
            matched = true;
        }
        QelBrainData* unit = entry.m_BrainInfo.Get(&context);
        if (matched) {
            // A champion kept from an earlier placement can still be the one that must win.
            if (entry.m_CardInfo.m_Id == input.m_Winner && unit != nullptr) {
                gacha.m_GachaWinner = unit->m_ConstData->m_SpawnStruct.m_Side;
            }
            continue;
        }
        if (unit != nullptr) QelBrainLogicExtension::EndTaskAndPushNew(*unit, eQelAIState::Disappear, 140);
        p.RemoveFromBoard(index);
        // One item list per board entry.
        if (p.m_BoardUnitItems && index < static_cast<int>(p.m_BoardUnitItems->size())) {
            p.m_BoardUnitItems->erase(p.m_BoardUnitItems->begin() + index);
        }
    }

    // A cell is coded as x * 100 + z, so 507 means x 5, z 7. The loop below strikes out the
    // corners and sides that kept champions hold, each list by itself, so a corner has no fixed
    // side.
    std::vector<int16_t> cellCodes = {0, 7, 507, 500};
    std::vector<eSide> sides = {eSide::GachaBattle1, eSide::GachaBattle2, eSide::GachaBattle3, eSide::GachaBattle4};
    for (int index = static_cast<int>(board.size()) - 1; index >= 0; --index) {
        const QelDynamicBrainStruct_Player::UnitInfo& entry = board[static_cast<std::size_t>(index)];
        const int16_t code = static_cast<int16_t>(entry.m_GridX * 100 + entry.m_GridZ);
        auto cell = std::find(cellCodes.begin(), cellCodes.end(), code);
        if (cell != cellCodes.end()) cellCodes.erase(cell);
        if (QelBrainData* unit = entry.m_BrainInfo.Get(&context)) {
            auto side = std::find(sides.begin(), sides.end(), unit->m_ConstData->m_SpawnStruct.m_Side);
            if (side != sides.end()) sides.erase(side);
        }
    }

    // Stored before the units are created, so the buffs and best values are already in the context
    // during CreateUnit. From here on the winner's side is written to the context's copy.
    context.m_GachaInfo = gacha;
    for (int16_t id : ids) {
        // Four corners: a champion beyond them is not placed.
        if (cellCodes.empty() || sides.empty()) {
            QelDebug::LogWarning("gauntlet champion " + std::to_string(id) + " has no corner left");
            break;
        }
        const int count = static_cast<int>(std::min(cellCodes.size(), sides.size()));
        // k indexes both lists, so this relies on Int leaving out its upper bound. Erasing k from
        // both lists below ensures that neither the corner nor the side is given out twice.
        const int k = p.m_QelAIRandom.Int(0, count);
        const int16_t cell = cellCodes[static_cast<std::size_t>(k)];
        const eSide side = sides[static_cast<std::size_t>(k)];
        cellCodes.erase(cellCodes.begin() + k);
        sides.erase(sides.begin() + k);
        if (id == input.m_Winner) context.m_GachaInfo->m_GachaWinner = side;
        QelLevelPlayerCalls::CreateUnit(*player, CardInfo(id, 1), static_cast<int16_t>(cell / 100),
                                        static_cast<int16_t>(cell % 100), side, true, -1, false, -1);
    }
    // The winner stays unset when it was not requested, has no unit row or got no corner. This
    // only warns; the placement stands.
    if (!context.m_GachaInfo->m_GachaWinner) {
        QelDebug::LogWarning("gauntlet winner " + std::to_string(input.m_Winner) + " is not on the board");
    }
}

void QelInputRules_Match::GachaStartBattle(QelInput_GachaStartBattle&, QelContext& context) {
    QelBrainData_Level* level = QelBrainData_Level::GetLevelBrain(&context);
    if (level == nullptr || qel_level::StateOf(*level) != eQelAIState::LevelGachaWaiting) return;
    // The state test above makes this a step from waiting to battle only; the command has no
    // effect in another level state.
    QelBrainLogicExtension::EndTaskAndPushNew(*level, eQelAIState::LevelGachaBattle, 120);
}

// ---------------------------------------------------------------------------------------------
// Cheat

void QelInputRules_Match::Cheat(QelInput_Cheat& input, QelContext& context) {
    // Online, every peer would accept any peer's cheat.
    if (context.m_GameMode == eGameMode::Pvp) return;
    QelBrainData_Player* player = PlayerById(context, input.m_BrainId);
    if (player == nullptr) return;
    // The player's gold is set to the maximum rather than raised by an amount, so repeating the
    // command gives the same result. The event carries the new total.
    player->m_DynamicStruct.SetGold(QelConstants::GOLD_MAX);
    context.RaiseEvent(*player, Event::PlayerGoldChange, QelConstants::GOLD_MAX, 0, 0);
}
