// Player input records: constructors, the binary head and bodies, the encodability check and the
// factory that decodes one record.
#include "simulation/state/QelInput.h"

#include <limits>

#include "simulation/kernel/QelConstants.h"
#include "simulation/kernel/QelDebug.h"
#include "simulation/state/QelInputClock.h"

namespace {

// Indexed directly by the enum value, so the order must follow eQelInput: entry 3 is
// "QelInput_PickUpCard" because that member is 3. A new command needs its name at the matching
// place and a larger kQelInputTypeCount; a missing entry would be a null pointer.
constexpr const char* kTypeNames[kQelInputTypeCount] = {
    "QelInput_StartGame",     "QelInput_MoveHero",       "QelInput_SpawnUnit",
    "QelInput_PickUpCard",    "QelInput_BuyExp",         "QelInput_RefreshCards",
    "QelInput_LockCards",     "QelInput_Cheat",          "QelInput_SellBenchCard",
    "QelInput_SellBoardCard", "QelInput_ChooseItem",     "QelInput_EquipUnitItem",
    "QelInput_SwitchBenchPosition", "QelInput_GachaSpawnUnit", "QelInput_GachaStartBattle",
};

// A record must read back the same on every client, so what cannot be written faithfully is
// refused (the assertion's message is empty, as for every encoder check).
void AssertEncodable(const QelInput& input) { QelDebug::Assert(input.EncodingProblem().empty(), ""); }

// Shared by the list checks below: 300 ids in m_IdList give "m_IdList holds 300 entries, at most
// 255 fit its count".
std::string ListTooLong(const char* field, std::size_t size, std::size_t max) {
    return std::string(field) + " holds " + std::to_string(size) + " entries, at most " +
           std::to_string(max) + " fit its count";
}

}  // namespace

// The value is tested as a signed number against both ends before it indexes the table, so -1 and
// 15 give "" instead of a read outside it.
const char* QelInputTypeName(eQelInput type) {
    const auto value = static_cast<int32_t>(type);
    return value >= 0 && value < kQelInputTypeCount ? kTypeNames[value] : "";
}

// Filing, lookup and deletion in QelInputManager take their key from here, so they agree on the
// frame. With a tick of 0.05 s, a stamp of 1.16 s gives 1.16 / 0.05 = 23.2 and so frame 23.
int32_t QelInputFrameKey(QelFloat time) {
    return QelFloat::RoundDown(time / QelConstants::TICK_TIME_INTERVAL_QELFLOAT);
}

// ---------------------------------------------------------------------------------------------
// Base

QelInput::QelInput(QelContext& context, int64_t brainId)
    : m_BrainId(brainId), m_Time(QelInputStampTime(context)) {}

// Expects the type byte to be consumed already, as CreateInput does to choose the class. Overrides
// call this first and then read their body in the order in which WriteToStream wrote it.
void QelInput::ReadFromStream(QelReadStream& stream) {
    m_BrainId = stream.ReadByte();
    m_Time = stream.ReadSmallQelFloat();
}

// Overrides call this before writing their body. The check goes through the virtual
// EncodingProblem, so the limits of the derived command, such as its list length, are tested here
// before the first byte goes out.
void QelInput::WriteToStream(QelWriteStream& stream) const {
    AssertEncodable(*this);
    stream.WriteByte(static_cast<uint8_t>(GetQelInputType()));
    // The head has one byte for the player, which is why EncodingProblem limits the id to 0..255;
    // inside that range the mask changes nothing.
    stream.WriteByte(static_cast<uint8_t>(m_BrainId & 0xFF));
    stream.WriteSmallQelFloat(m_Time);
}

// The type stays below 256, so for ids in 0..255 two commands share a key only when both player
// and type match. Player 3 picking up a card gives 3 x 256 + 3 = 771, and the commands of player 3
// sort before those of player 4, which start at 1024.
int64_t QelInput::GetSortOrder() const {
    // Wrapping arithmetic: only ids 0..255 are ever filed, but the key is defined for any id.
    return static_cast<int64_t>(static_cast<uint64_t>(m_BrainId) * 256u +
                                static_cast<uint64_t>(GetQelInputType()));
}

// Default for a command with nothing to check beforehand. QelInputManager::Update skips both
// Process and the callback when this returns false.
bool QelInput::Prepare(QelContext&) { return true; }

// Returns the first problem found, as text for an error line. AddWaiting refuses an input on it,
// GetReplayStr leaves the record out and WriteToStream asserts on it. Overrides call this version
// first, so a bad head is reported before a bad body.
std::string QelInput::EncodingProblem() const {
    if (m_BrainId < 0 || m_BrainId > 255)
        return "player brain id " + std::to_string(m_BrainId) + " is outside 0..255";
    const int64_t raw = m_Time.i();
    // Compared in 64 bits, before anything is narrowed. The upper bound is exclusive: raw
    // 2147483646 is accepted and 2147483647 refused, while the lowest 32-bit value is accepted.
    if (raw < std::numeric_limits<int32_t>::min() || raw >= std::numeric_limits<int32_t>::max())
        return "time raw value " + std::to_string(raw) + " does not fit the 32-bit time field";
    return "";
}

// ---------------------------------------------------------------------------------------------
// StartGame: count (i16), the player ids, the game mode (u8).

QelInput_StartGame::QelInput_StartGame(QelContext& context, const std::vector<std::string>& uids,
                                       eGameMode gameMode)
    : QelInput(context, 0), m_GameMode(gameMode) {
    m_Uids.reserve(uids.size());
    // The replacement text keeps an empty id's place, so the count and the positions of the other
    // ids match the caller's list.
    for (const std::string& uid : uids) m_Uids.push_back(uid.empty() ? "IsNullOrEmpty" : uid);
}

void QelInput_StartGame::ReadFromStream(QelReadStream& stream) {
    QelInput::ReadFromStream(stream);
    const int16_t count = stream.ReadShort();
    // Cleared first, so reading into an object that already holds ids replaces them instead of
    // adding to them.
    m_Uids.clear();
    for (int16_t i = 0; i < count; ++i) m_Uids.push_back(stream.ReadString());
    m_GameMode = static_cast<eGameMode>(stream.ReadByte());
}

void QelInput_StartGame::WriteToStream(QelWriteStream& stream) const {
    QelInput::WriteToStream(stream);
    // The cast keeps the value as long as EncodingProblem has passed, since that refuses more than
    // 32767 ids.
    stream.WriteShort(static_cast<int16_t>(m_Uids.size()));
    for (const std::string& uid : m_Uids) stream.WriteString(uid);
    stream.WriteByte(static_cast<uint8_t>(m_GameMode));
}

// The ids are walked only once the head and the list length have passed. The first bad one is
// named by its index, for example m_Uids[2].
std::string QelInput_StartGame::EncodingProblem() const {
    std::string problem = QelInput::EncodingProblem();
    if (!problem.empty()) return problem;
    const auto max = static_cast<std::size_t>(std::numeric_limits<int16_t>::max());
    if (m_Uids.size() > max) return ListTooLong("m_Uids", m_Uids.size(), max);
    for (std::size_t i = 0; i < m_Uids.size(); ++i)
        if (!QelIsValidUtf8(m_Uids[i])) return "m_Uids[" + std::to_string(i) + "] is not valid UTF-8";
    return "";
}

// ---------------------------------------------------------------------------------------------
// MoveHero: the new cell before the current cell on the wire.

QelInput_MoveHero::QelInput_MoveHero(QelContext& context, int64_t playerBrainId, int16_t newGridX,
                                     int16_t newGridZ, int16_t curGridX, int16_t curGridZ,
                                     int16_t benchIdx)
    : QelInput(context, playerBrainId),
      m_curGridX(curGridX),
      m_curGridZ(curGridZ),
      m_newGridX(newGridX),
      m_newGridZ(newGridZ),
      m_benchIdx(benchIdx) {}

// Follows the wire order, not the declaration order in the class, where the current cell comes
// first. Reading by declaration would exchange start and destination without an error, as the five
// fields are all shorts.
void QelInput_MoveHero::ReadFromStream(QelReadStream& stream) {
    QelInput::ReadFromStream(stream);
    m_newGridX = stream.ReadShort();
    m_newGridZ = stream.ReadShort();
    m_curGridX = stream.ReadShort();
    m_curGridZ = stream.ReadShort();
    m_benchIdx = stream.ReadShort();
}

// The record carries no field names or tags, so a change of order or width here must be made in
// ReadFromStream too, or older and newer records are misread.
void QelInput_MoveHero::WriteToStream(QelWriteStream& stream) const {
    QelInput::WriteToStream(stream);
    stream.WriteShort(m_newGridX);
    stream.WriteShort(m_newGridZ);
    stream.WriteShort(m_curGridX);
    stream.WriteShort(m_curGridZ);
    stream.WriteShort(m_benchIdx);
}

// ---------------------------------------------------------------------------------------------
// SpawnUnit

QelInput_SpawnUnit::QelInput_SpawnUnit(QelContext& context, int64_t playerBrainId, int16_t idx,
                                       int16_t stackSlotIdx, int16_t gridX, int16_t gridZ,
                                       bool fromBench)
    : QelInput(context, playerBrainId),
      m_Idx(idx),
      m_StackSlotIdx(stackSlotIdx),
      m_GridX(gridX),
      m_GridZ(gridZ),
      m_FromBench(fromBench) {}

// The record does not state its length, so these reads must take exactly what WriteToStream puts
// out. One field too few would leave the stream inside this record when the next one is decoded.
void QelInput_SpawnUnit::ReadFromStream(QelReadStream& stream) {
    QelInput::ReadFromStream(stream);
    m_Idx = stream.ReadShort();
    m_StackSlotIdx = stream.ReadShort();
    m_GridX = stream.ReadShort();
    m_GridZ = stream.ReadShort();
    m_FromBench = stream.ReadBool();
}

void QelInput_SpawnUnit::WriteToStream(QelWriteStream& stream) const {
    QelInput::WriteToStream(stream);
    stream.WriteShort(m_Idx);
    stream.WriteShort(m_StackSlotIdx);
    stream.WriteShort(m_GridX);
    stream.WriteShort(m_GridZ);
    stream.WriteBool(m_FromBench);
}

// ---------------------------------------------------------------------------------------------
// PickUpCard

QelInput_PickUpCard::QelInput_PickUpCard(QelContext& context, int32_t playerBrainId, int16_t cardIndex)
    : QelInput(context, playerBrainId), m_CardIndex(cardIndex) {}

void QelInput_PickUpCard::ReadFromStream(QelReadStream& stream) {
    QelInput::ReadFromStream(stream);
    m_CardIndex = stream.ReadShort();
}

void QelInput_PickUpCard::WriteToStream(QelWriteStream& stream) const {
    QelInput::WriteToStream(stream);
    stream.WriteShort(m_CardIndex);
}

// ---------------------------------------------------------------------------------------------
// The commands without a body

QelInput_BuyExp::QelInput_BuyExp(QelContext& context, int32_t playerBrainId)
    : QelInput(context, playerBrainId) {}

// Like BuyExp, Cheat and GachaStartBattle, this command keeps the base reader and writer: its
// record is the head alone, and the type byte tells it from the others.
QelInput_RefreshCards::QelInput_RefreshCards(QelContext& context, int32_t playerBrainId)
    : QelInput(context, playerBrainId) {}

QelInput_Cheat::QelInput_Cheat(QelContext& context, int32_t playerBrainId)
    : QelInput(context, playerBrainId) {}

// With brain id 0 the sort key is 0 x 256 + 14 = 14, so within a frame it is applied ahead of
// commands from players with id 1 or higher, whose keys start at 256.
QelInput_GachaStartBattle::QelInput_GachaStartBattle(QelContext& context) : QelInput(context, 0) {}

// ---------------------------------------------------------------------------------------------
// LockCards

QelInput_LockCards::QelInput_LockCards(QelContext& context, int32_t playerBrainId, bool lockCards)
    : QelInput(context, playerBrainId), mLockCards(lockCards) {}

// Two lock commands of player 3 in one frame share the key 3 x 256 + 6 = 774, so the one filed
// later replaces the other and its flag is the one applied.
void QelInput_LockCards::ReadFromStream(QelReadStream& stream) {
    QelInput::ReadFromStream(stream);
    mLockCards = stream.ReadBool();
}

void QelInput_LockCards::WriteToStream(QelWriteStream& stream) const {
    QelInput::WriteToStream(stream);
    stream.WriteBool(mLockCards);
}

// ---------------------------------------------------------------------------------------------
// SellBenchCard

QelInput_SellBenchCard::QelInput_SellBenchCard(QelContext& context, int64_t playerBrainId, int16_t idx)
    : QelInput(context, playerBrainId), mIdx(idx) {}

void QelInput_SellBenchCard::ReadFromStream(QelReadStream& stream) {
    QelInput::ReadFromStream(stream);
    mIdx = stream.ReadShort();
}

void QelInput_SellBenchCard::WriteToStream(QelWriteStream& stream) const {
    QelInput::WriteToStream(stream);
    stream.WriteShort(mIdx);
}

// ---------------------------------------------------------------------------------------------
// SellBoardCard

QelInput_SellBoardCard::QelInput_SellBoardCard(QelContext& context, int64_t playerBrainId,
                                               int64_t unitBrainId)
    : QelInput(context, playerBrainId), mUnitBrainId(unitBrainId) {}

// The unit's brain id has a 64-bit field, unlike the player's id in the head with its single byte.
// It needs no range check, so the class has no EncodingProblem of its own.
void QelInput_SellBoardCard::ReadFromStream(QelReadStream& stream) {
    QelInput::ReadFromStream(stream);
    mUnitBrainId = stream.ReadLong();
}

void QelInput_SellBoardCard::WriteToStream(QelWriteStream& stream) const {
    QelInput::WriteToStream(stream);
    stream.WriteLong(mUnitBrainId);
}

// ---------------------------------------------------------------------------------------------
// ChooseItem: count (i16), then the item ids.

QelInput_ChooseItem::QelInput_ChooseItem(QelContext& context, int64_t playerBrainId,
                                         const std::vector<int16_t>& ids)
    : QelInput(context, playerBrainId), itemIds(ids) {}

void QelInput_ChooseItem::ReadFromStream(QelReadStream& stream) {
    QelInput::ReadFromStream(stream);
    const int16_t count = stream.ReadShort();
    // A negative count would make the loop below run zero times and pass for an empty choice, so
    // it is reported as a malformed record. Zero is valid and gives an empty list.
    if (count < 0)
        throw QelDecodeError("QelInput_ChooseItem: negative item count " + std::to_string(count));
    // Filled one id at a time, so a count larger than the bytes left ends in an end-of-data
    // error without a large allocation first.
    itemIds.clear();
    for (int16_t i = 0; i < count; ++i) itemIds.push_back(stream.ReadShort());
}

void QelInput_ChooseItem::WriteToStream(QelWriteStream& stream) const {
    QelInput::WriteToStream(stream);
    stream.WriteShort(static_cast<int16_t>(itemIds.size()));
    for (int16_t id : itemIds) stream.WriteShort(id);
}

// The count is a signed 16-bit field. Without this limit 32768 ids would be written with the count
// -32768, which ReadFromStream rejects.
std::string QelInput_ChooseItem::EncodingProblem() const {
    std::string problem = QelInput::EncodingProblem();
    if (!problem.empty()) return problem;
    const auto max = static_cast<std::size_t>(std::numeric_limits<int16_t>::max());
    if (itemIds.size() > max) return ListTooLong("itemIds", itemIds.size(), max);
    return "";
}

// ---------------------------------------------------------------------------------------------
// EquipUnitItem

QelInput_EquipUnitItem::QelInput_EquipUnitItem(QelContext& context, int64_t playerBrainId,
                                               int16_t homeIdx_, int64_t unitBrainId_, int16_t itemId_)
    : QelInput(context, playerBrainId), homeIdx(homeIdx_), unitBrainId(unitBrainId_), itemId(itemId_) {
    // Written when a command is built from a context. The factory uses the default constructor, so
    // decoding a record does not produce this line.
    QelDebug::Console("QelInput_EquipUnitItem: " + std::to_string(playerBrainId) + ", " +
                      std::to_string(homeIdx) + ", " + std::to_string(unitBrainId) + ", " +
                      std::to_string(itemId));
}

void QelInput_EquipUnitItem::ReadFromStream(QelReadStream& stream) {
    QelInput::ReadFromStream(stream);
    homeIdx = stream.ReadShort();
    unitBrainId = stream.ReadLong();
    itemId = stream.ReadShort();
}

void QelInput_EquipUnitItem::WriteToStream(QelWriteStream& stream) const {
    QelInput::WriteToStream(stream);
    stream.WriteShort(homeIdx);
    stream.WriteLong(unitBrainId);
    stream.WriteShort(itemId);
}

// ---------------------------------------------------------------------------------------------
// SwitchBenchPosition

QelInput_SwitchBenchPosition::QelInput_SwitchBenchPosition(QelContext& context, int32_t playerBrainId,
                                                           int16_t benchIdx1, int16_t benchIdx2)
    : QelInput(context, playerBrainId), m_BenchIdx1(benchIdx1), m_BenchIdx2(benchIdx2) {}

// Both indices are shorts, so the decoder could not notice a changed order; it has to match
// WriteToStream.
void QelInput_SwitchBenchPosition::ReadFromStream(QelReadStream& stream) {
    QelInput::ReadFromStream(stream);
    m_BenchIdx1 = stream.ReadShort();
    m_BenchIdx2 = stream.ReadShort();
}

void QelInput_SwitchBenchPosition::WriteToStream(QelWriteStream& stream) const {
    QelInput::WriteToStream(stream);
    stream.WriteShort(m_BenchIdx1);
    stream.WriteShort(m_BenchIdx2);
}

// ---------------------------------------------------------------------------------------------
// GachaSpawnUnit: count (u8), the unit ids, the winner.

QelInput_GachaSpawnUnit::QelInput_GachaSpawnUnit(QelContext& context, int32_t playerBrainId,
                                                 const std::vector<int16_t>& idList, int16_t winner)
    : QelInput(context, playerBrainId), m_IdList(idList), m_Winner(winner) {}

void QelInput_GachaSpawnUnit::ReadFromStream(QelReadStream& stream) {
    QelInput::ReadFromStream(stream);
    // The count is an unsigned byte, so unlike in ChooseItem it cannot be negative and needs no
    // such check.
    const uint8_t count = stream.ReadByte();
    m_IdList.clear();
    for (int i = 0; i < count; ++i) m_IdList.push_back(stream.ReadShort());
    // The winner lies behind a list of varying length, so it can be read only after the last id.
    m_Winner = stream.ReadShort();
}

void QelInput_GachaSpawnUnit::WriteToStream(QelWriteStream& stream) const {
    QelInput::WriteToStream(stream);
    stream.WriteByte(static_cast<uint8_t>(m_IdList.size()));
    for (int16_t id : m_IdList) stream.WriteShort(id);
    stream.WriteShort(m_Winner);
}

// 256 ids would be written with a count byte of 0; the reader would then take the first id for the
// winner and leave the rest in the stream.
std::string QelInput_GachaSpawnUnit::EncodingProblem() const {
    std::string problem = QelInput::EncodingProblem();
    if (!problem.empty()) return problem;
    if (m_IdList.size() > 255) return ListTooLong("m_IdList", m_IdList.size(), 255);
    return "";
}

// ---------------------------------------------------------------------------------------------
// Factory

std::unique_ptr<QelInput> QelInputFactory::CreateInput(QelReadStream& stream) {
    const uint8_t type = stream.ReadByte();
    std::unique_ptr<QelInput> input;
    // The enumeration has a fixed 32-bit type, so converting any byte is well defined and 15..255
    // end in the default branch. A new command needs a case here before its records can be
    // decoded.
    switch (static_cast<eQelInput>(type)) {
        case eQelInput::QelInput_StartGame: input = std::make_unique<QelInput_StartGame>(); break;
        case eQelInput::QelInput_MoveHero: input = std::make_unique<QelInput_MoveHero>(); break;
        case eQelInput::QelInput_SpawnUnit: input = std::make_unique<QelInput_SpawnUnit>(); break;
        case eQelInput::QelInput_PickUpCard: input = std::make_unique<QelInput_PickUpCard>(); break;
        case eQelInput::QelInput_BuyExp: input = std::make_unique<QelInput_BuyExp>(); break;
        case eQelInput::QelInput_RefreshCards: input = std::make_unique<QelInput_RefreshCards>(); break;
        case eQelInput::QelInput_LockCards: input = std::make_unique<QelInput_LockCards>(); break;
        case eQelInput::QelInput_Cheat: input = std::make_unique<QelInput_Cheat>(); break;
        case eQelInput::QelInput_SellBenchCard: input = std::make_unique<QelInput_SellBenchCard>(); break;
        case eQelInput::QelInput_SellBoardCard: input = std::make_unique<QelInput_SellBoardCard>(); break;
        case eQelInput::QelInput_ChooseItem: input = std::make_unique<QelInput_ChooseItem>(); break;
        case eQelInput::QelInput_EquipUnitItem: input = std::make_unique<QelInput_EquipUnitItem>(); break;
        case eQelInput::QelInput_SwitchBenchPosition:
            input = std::make_unique<QelInput_SwitchBenchPosition>();
            break;
        case eQelInput::QelInput_GachaSpawnUnit: input = std::make_unique<QelInput_GachaSpawnUnit>(); break;
        case eQelInput::QelInput_GachaStartBattle:
            input = std::make_unique<QelInput_GachaStartBattle>();
            break;
        default: {
            const std::string message = "CreateInput " + std::to_string(type);
            QelDebug::LogError(message);
            throw QelDecodeError(message);
        }
    }
    // The input was made without a context, so its time comes from the record and not from the
    // clock. If the read throws, the unique_ptr destroys the half-filled object.
    input->ReadFromStream(stream);
    return input;
}
