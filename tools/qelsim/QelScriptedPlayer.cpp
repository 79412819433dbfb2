// The scripted player's choices: one input every half second of preparation, the first that
// applies of take drops, equip, sell, deploy, buy, lock, refresh.
#include "tools/qelsim/QelScriptedPlayer.h"

#include <iterator>
#include <string>

#include "simulation/kernel/QelConstants.h"
#include "simulation/state/QelBrainData_Level.h"
#include "simulation/state/QelBrainData_Player.h"
#include "simulation/state/QelContext.h"
#include "simulation/state/QelFrameData.h"
#include "tools/qelsim/QelSimRun.h"

namespace qelsim {
namespace {

constexpr int32_t kTicksBetweenActions = 10;

std::unique_ptr<QelInput> Build(std::vector<std::string> words, int64_t player, int32_t tick) {
    words.insert(words.begin() + 1, "player=" + std::to_string(player));
    std::string error;
    std::unique_ptr<QelInput> input = QelSimBuildInput(words, error);
    if (input) {
        input->m_Time =
            QelConstants::TICK_TIME_INTERVAL_QELFLOAT * static_cast<float>(tick) + QelConstants::INPUT_DELAY;
    }
    return input;
}

}  // namespace

std::unique_ptr<QelInput> ScriptedPlayer::Act(QelContext& context) {
    QelFrameData& frame = context.CurrentFrame();
    const int32_t tick = frame.FrameCount();
    if (tick < m_NextTick) return nullptr;
    QelBrainData* level = frame.GetBrainByBrainId(QelConstants::LEVEL_CONTROLLER_BRAIN_ID, eQelAIType::Level);
    auto* player = dynamic_cast<QelBrainData_Player*>(frame.GetBrainByBrainId(m_PlayerBrainId, eQelAIType::Player));
    if (level == nullptr || player == nullptr || player->m_DynamicStruct.m_Life <= QelFloat()) return nullptr;
    if (level->m_StaticStruct.m_InfoStruct.m_StateName != eQelAIState::Idle) return nullptr;
    m_NextTick = tick + kTicksBetweenActions;
    const QelDynamicBrainStruct_Player& d = player->m_DynamicStruct;
    const int64_t id = m_PlayerBrainId;
    ++m_Actions;

    // Take what a neutral round dropped.
    if (d.m_NeutralDropItems && !d.m_NeutralDropItems->empty()) {
        std::string ids = "itemIds=";
        for (std::size_t i = 0; i < d.m_NeutralDropItems->size(); ++i) {
            if (i > 0) ids.push_back(',');
            ids.append(std::to_string((*d.m_NeutralDropItems)[i]));
        }
        return Build({"ChooseItem", ids}, id, tick);
    }
    // Every other turn, equip a bag item on a board unit with a free slot, taking turns over the
    // units and the items, so that an equip the rules refuse does not stall the other choices.
    if (d.m_ItemBagList && !d.m_ItemBagList->empty() && d.m_BoardUnitInfoList && m_Actions % 2 == 1) {
        std::vector<int64_t> free;
        for (std::size_t i = 0; i < d.m_BoardUnitInfoList->size(); ++i) {
            std::size_t held = 0;
            if (d.m_BoardUnitItems && i < d.m_BoardUnitItems->size() && (*d.m_BoardUnitItems)[i]) {
                held = (*d.m_BoardUnitItems)[i]->size();
            }
            if (held < 2) free.push_back((*d.m_BoardUnitInfoList)[i].m_BrainInfo.BrainId());
        }
        if (!free.empty()) {
            const std::size_t turn = static_cast<std::size_t>(m_Actions / 2);
            auto item = d.m_ItemBagList->begin();
            std::advance(item, static_cast<std::ptrdiff_t>(turn % d.m_ItemBagList->size()));
            return Build({"EquipUnitItem", "homeIdx=-1", "unitBrainId=" + std::to_string(free[turn % free.size()]),
                          "itemId=" + std::to_string(item->first)},
                         id, tick);
        }
    }
    int benchUsed = 0;
    int firstBench = -1;
    int lastBench = -1;
    if (d.m_HomeSlots) {
        for (std::size_t i = 0; i < d.m_HomeSlots->size(); ++i) {
            if ((*d.m_HomeSlots)[i].m_StackCount <= 0) continue;
            ++benchUsed;
            if (firstBench < 0) firstBench = static_cast<int>(i);
            lastBench = static_cast<int>(i);
        }
    }
    // Sell from a crowded bench.
    if (benchUsed >= 4) return Build({"SellBenchCard", "mIdx=" + std::to_string(lastBench)}, id, tick);
    // Deploy the first bench card on a free tile of the own half (the rules refuse a full board).
    if (firstBench >= 0 && d.m_Map) {
        for (int z = 0; z < 4; ++z) {
            for (int x = 0; x < d.m_Map->SizeX(); ++x) {
                if (d.m_Map->GetMapPoint(x, z) != 0) continue;
                if (m_Actions % 2 == 0) break;  // every other turn, so that buying gets its turns too
                return Build({"SpawnUnit", "m_Idx=" + std::to_string(firstBench), "m_StackSlotIdx=0",
                              "m_GridX=" + std::to_string(x), "m_GridZ=" + std::to_string(z), "m_FromBench=1"},
                             id, tick);
            }
        }
    }
    // Lock the shop now and then, refresh when rich, otherwise buy the first card.
    if (m_Actions % 23 == 0) return Build({"LockCards", std::string("mLockCards=") + (d.m_LockCards ? "0" : "1")}, id, tick);
    if (d.m_Gold >= 12 && m_Actions % 5 == 0) return Build({"RefreshCards"}, id, tick);
    if (d.m_CardDealt) {
        for (std::size_t i = 0; i < d.m_CardDealt->size(); ++i) {
            if ((*d.m_CardDealt)[i].m_Id > 0) return Build({"PickUpCard", "m_CardIndex=" + std::to_string(i)}, id, tick);
        }
    }
    return nullptr;
}

}  // namespace qelsim
