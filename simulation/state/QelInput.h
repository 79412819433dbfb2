// Player input commands: the base record with its binary head (type, player brain id, time), the
// fifteen commands with their bodies, and the factory that decodes one record from a stream.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "simulation/kernel/QelFloat.h"
#include "simulation/state/QelBrainInfo.h"
#include "simulation/state/QelByteStream.h"
#include "simulation/state/QelGameMode.h"

class QelContext;

enum class eQelInput : int32_t {
    QelInput_StartGame = 0,
    QelInput_MoveHero = 1,
    QelInput_SpawnUnit = 2,
    QelInput_PickUpCard = 3,
    QelInput_BuyExp = 4,
    QelInput_RefreshCards = 5,
    QelInput_LockCards = 6,
    QelInput_Cheat = 7,
    QelInput_SellBenchCard = 8,
    QelInput_SellBoardCard = 9,
    QelInput_ChooseItem = 10,
    QelInput_EquipUnitItem = 11,
    QelInput_SwitchBenchPosition = 12,
    QelInput_GachaSpawnUnit = 13,
    QelInput_GachaStartBattle = 14,
};

constexpr int kQelInputTypeCount = 15;

// The member's name, for example "QelInput_PickUpCard"; "" for a value outside the enumeration.
const char* QelInputTypeName(eQelInput type);

// The frame in which an input stamped with that time is applied: floor(time / tick).
int32_t QelInputFrameKey(QelFloat time);

class QelInput {
public:
    int64_t m_BrainId = 0;
    QelFloat m_Time;
    std::function<void(QelInput&)> m_Callback;  // called after a successful Process; none is installed
    QelBrainInfo m_BrainData;                    // no command sets or reads it

    QelInput() = default;
    // Stamps the input with the current frame's time plus the input delay (0.16 s).
    QelInput(QelContext& context, int64_t brainId);
    virtual ~QelInput() = default;

    // Reads the head after the type byte; commands with a body read it after the head.
    virtual void ReadFromStream(QelReadStream& stream);
    // Writes the whole record: type, head, body. Asserts that the record can be encoded.
    virtual void WriteToStream(QelWriteStream& stream) const;
    virtual eQelInput GetQelInputType() const = 0;
    // The command's rule, applied to the current frame.
    virtual void Process(QelContext& context) = 0;
    // Player brain id x 256 + type: orders and de-duplicates the commands of one frame.
    virtual int64_t GetSortOrder() const;
    virtual bool Prepare(QelContext& context);

    // Why the record cannot be written ("" when it can): a player brain id outside 0..255, a time
    // outside the signed 32-bit range, a list longer than its count field, a text not in UTF-8.
    virtual std::string EncodingProblem() const;

    const QelBrainInfo& BrainData() const { return m_BrainData; }
};

class QelInput_StartGame final : public QelInput {
public:
    std::vector<std::string> m_Uids;
    eGameMode m_GameMode = eGameMode::Pvp;

    QelInput_StartGame() = default;
    // An empty player id is replaced by "IsNullOrEmpty". Brain id 0.
    QelInput_StartGame(QelContext& context, const std::vector<std::string>& uids, eGameMode gameMode);

    void ReadFromStream(QelReadStream& stream) override;
    void WriteToStream(QelWriteStream& stream) const override;
    eQelInput GetQelInputType() const override { return eQelInput::QelInput_StartGame; }
    void Process(QelContext& context) override;
    std::string EncodingProblem() const override;
};

class QelInput_MoveHero final : public QelInput {
public:
    int16_t m_curGridX = 0;
    int16_t m_curGridZ = 0;
    int16_t m_newGridX = 0;
    int16_t m_newGridZ = 0;
    int16_t m_benchIdx = 0;

    QelInput_MoveHero() = default;
    QelInput_MoveHero(QelContext& context, int64_t playerBrainId, int16_t newGridX, int16_t newGridZ,
                      int16_t curGridX, int16_t curGridZ, int16_t benchIdx);

    void ReadFromStream(QelReadStream& stream) override;
    void WriteToStream(QelWriteStream& stream) const override;
    eQelInput GetQelInputType() const override { return eQelInput::QelInput_MoveHero; }
    void Process(QelContext& context) override;
};

class QelInput_SpawnUnit final : public QelInput {
public:
    int16_t m_Idx = 0;
    int16_t m_StackSlotIdx = 0;
    int16_t m_GridX = 0;
    int16_t m_GridZ = 0;
    bool m_FromBench = false;

    QelInput_SpawnUnit() = default;
    QelInput_SpawnUnit(QelContext& context, int64_t playerBrainId, int16_t idx, int16_t stackSlotIdx,
                       int16_t gridX, int16_t gridZ, bool fromBench);

    void ReadFromStream(QelReadStream& stream) override;
    void WriteToStream(QelWriteStream& stream) const override;
    eQelInput GetQelInputType() const override { return eQelInput::QelInput_SpawnUnit; }
    void Process(QelContext& context) override;
};

class QelInput_PickUpCard final : public QelInput {
public:
    int16_t m_CardIndex = 0;

    QelInput_PickUpCard() = default;
    QelInput_PickUpCard(QelContext& context, int32_t playerBrainId, int16_t cardIndex);

    void ReadFromStream(QelReadStream& stream) override;
    void WriteToStream(QelWriteStream& stream) const override;
    eQelInput GetQelInputType() const override { return eQelInput::QelInput_PickUpCard; }
    void Process(QelContext& context) override;
};

class QelInput_BuyExp final : public QelInput {
public:
    QelInput_BuyExp() = default;
    QelInput_BuyExp(QelContext& context, int32_t playerBrainId);

    eQelInput GetQelInputType() const override { return eQelInput::QelInput_BuyExp; }
    void Process(QelContext& context) override;
};

class QelInput_RefreshCards final : public QelInput {
public:
    QelInput_RefreshCards() = default;
    QelInput_RefreshCards(QelContext& context, int32_t playerBrainId);

    eQelInput GetQelInputType() const override { return eQelInput::QelInput_RefreshCards; }
    void Process(QelContext& context) override;
};

class QelInput_LockCards final : public QelInput {
public:
    bool mLockCards = false;

    QelInput_LockCards() = default;
    QelInput_LockCards(QelContext& context, int32_t playerBrainId, bool lockCards);

    void ReadFromStream(QelReadStream& stream) override;
    void WriteToStream(QelWriteStream& stream) const override;
    eQelInput GetQelInputType() const override { return eQelInput::QelInput_LockCards; }
    void Process(QelContext& context) override;
};

class QelInput_Cheat final : public QelInput {
public:
    QelInput_Cheat() = default;
    QelInput_Cheat(QelContext& context, int32_t playerBrainId);

    eQelInput GetQelInputType() const override { return eQelInput::QelInput_Cheat; }
    void Process(QelContext& context) override;
};

class QelInput_SellBenchCard final : public QelInput {
public:
    int16_t mIdx = 0;

    QelInput_SellBenchCard() = default;
    QelInput_SellBenchCard(QelContext& context, int64_t playerBrainId, int16_t idx);

    void ReadFromStream(QelReadStream& stream) override;
    void WriteToStream(QelWriteStream& stream) const override;
    eQelInput GetQelInputType() const override { return eQelInput::QelInput_SellBenchCard; }
    void Process(QelContext& context) override;
};

class QelInput_SellBoardCard final : public QelInput {
public:
    int64_t mUnitBrainId = 0;

    QelInput_SellBoardCard() = default;
    QelInput_SellBoardCard(QelContext& context, int64_t playerBrainId, int64_t unitBrainId);

    void ReadFromStream(QelReadStream& stream) override;
    void WriteToStream(QelWriteStream& stream) const override;
    eQelInput GetQelInputType() const override { return eQelInput::QelInput_SellBoardCard; }
    void Process(QelContext& context) override;
};

class QelInput_ChooseItem final : public QelInput {
public:
    std::vector<int16_t> itemIds;

    QelInput_ChooseItem() = default;
    QelInput_ChooseItem(QelContext& context, int64_t playerBrainId, const std::vector<int16_t>& ids);

    void ReadFromStream(QelReadStream& stream) override;
    void WriteToStream(QelWriteStream& stream) const override;
    eQelInput GetQelInputType() const override { return eQelInput::QelInput_ChooseItem; }
    void Process(QelContext& context) override;
    std::string EncodingProblem() const override;
};

class QelInput_EquipUnitItem final : public QelInput {
public:
    int16_t homeIdx = -1;
    int64_t unitBrainId = 0;
    int16_t itemId = 0;

    QelInput_EquipUnitItem() = default;
    QelInput_EquipUnitItem(QelContext& context, int64_t playerBrainId, int16_t homeIdx,
                           int64_t unitBrainId, int16_t itemId);

    void ReadFromStream(QelReadStream& stream) override;
    void WriteToStream(QelWriteStream& stream) const override;
    eQelInput GetQelInputType() const override { return eQelInput::QelInput_EquipUnitItem; }
    void Process(QelContext& context) override;
};

class QelInput_SwitchBenchPosition final : public QelInput {
public:
    int16_t m_BenchIdx1 = 0;
    int16_t m_BenchIdx2 = 0;

    QelInput_SwitchBenchPosition() = default;
    QelInput_SwitchBenchPosition(QelContext& context, int32_t playerBrainId, int16_t benchIdx1,
                                 int16_t benchIdx2);

    void ReadFromStream(QelReadStream& stream) override;
    void WriteToStream(QelWriteStream& stream) const override;
    eQelInput GetQelInputType() const override { return eQelInput::QelInput_SwitchBenchPosition; }
    void Process(QelContext& context) override;
};

class QelInput_GachaSpawnUnit final : public QelInput {
public:
    std::vector<int16_t> m_IdList;
    int16_t m_Winner = 0;

    QelInput_GachaSpawnUnit() = default;
    QelInput_GachaSpawnUnit(QelContext& context, int32_t playerBrainId,
                            const std::vector<int16_t>& idList, int16_t winner);

    void ReadFromStream(QelReadStream& stream) override;
    void WriteToStream(QelWriteStream& stream) const override;
    eQelInput GetQelInputType() const override { return eQelInput::QelInput_GachaSpawnUnit; }
    void Process(QelContext& context) override;
    std::string EncodingProblem() const override;
};

class QelInput_GachaStartBattle final : public QelInput {
public:
    QelInput_GachaStartBattle() = default;
    // Brain id 0.
    explicit QelInput_GachaStartBattle(QelContext& context);

    eQelInput GetQelInputType() const override { return eQelInput::QelInput_GachaStartBattle; }
    void Process(QelContext& context) override;
};

class QelInputFactory {
public:
    // Reads exactly one record and leaves the stream after it. An unknown type logs
    // "CreateInput " plus the number and throws QelDecodeError; a record cut short or otherwise
    // malformed throws QelDecodeError.
    static std::unique_ptr<QelInput> CreateInput(QelReadStream& stream);
};
