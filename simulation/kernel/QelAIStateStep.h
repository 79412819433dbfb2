// State-step scripts: the typed step parameters, one step, the step list of a state, and the
// factory that parses script texts, caches them by name for the process and writes them back.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "simulation/kernel/QelAIState.h"
#include "simulation/kernel/QelFloat.h"

// Command code of a step (parameter "c"). 13 to 16 are not used; LaunchAmmo has no command.
enum class eQelCmd : int32_t {
    DoNothing = 0,
    Loop = 1,
    UsePrefab = 2,
    PlayAnimation = 3,
    StopAnimation = 4,
    CrossFadeAnimation = 5,
    PlayEffect = 6,
    StopEffect = 7,
    PlaySfx = 8,
    OrientToTarget = 9,
    LaunchAmmo = 10,
    CallFunction = 11,
    UpdateAI = 12,
    LoopStart = 17,
    Destroy = 18,
    MecanimPlayAnimation = 19,
    UseStepConfig = 20,
    SetHurtPos = 21,
    SetAmmoPos = 22,
    AttachShooterObj = 23,
    DetachShooterObj = 24,
    SetShooterAmmoPos = 25,
    PlaySound = 26,
    PlayLineAmmoEffect = 27,
    SetWeaponBindPos = 28,
};

// A step script that cannot be read: bad syntax, a bad number, a repeated key, a bad name.
class QelStepScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One typed parameter value of a step.
class QelAIStateStepDataValue {
public:
    enum class eValueType : int32_t {
        None = 0,
        Float = 1,
        Int = 2,
        Bool = 3,
        String = 4,
        Float4 = 5,
        Float3 = 6,
        Float2 = 7,
        Int4 = 8,
        Int3 = 9,
        Int2 = 10,
        Count = 11,
    };

    struct Float3 {
        float f0 = 0.0f;
        float f1 = 0.0f;
        float f2 = 0.0f;
        std::string ToString() const;  // f0*f1*f2
        bool operator==(const Float3&) const = default;
    };

    using Value = std::variant<float, int32_t, bool, std::string, Float3>;

    // Builds the value of a declared type from its text; a text that does not read as the type
    // throws QelStepScriptError; a type other than Float, Int, Bool, String and Float3 fails the
    // assertion "invalid type for QelAIStateStepDataValue".
    QelAIStateStepDataValue(eValueType valueType, std::string_view valueString);

    eValueType ValueType() const { return m_ValueType; }
    void SetValueType(eValueType valueType) { m_ValueType = valueType; }
    const Value& Obj() const { return m_Obj; }

    // Typed reads; a value of another kind throws std::bad_variant_access.
    float GetFloat() const { return std::get<float>(m_Obj); }
    int32_t GetInt() const { return std::get<int32_t>(m_Obj); }
    bool GetBool() const { return std::get<bool>(m_Obj); }
    const std::string& GetString() const { return std::get<std::string>(m_Obj); }
    Float3 GetFloat3() const { return std::get<Float3>(m_Obj); }

    // Replace the value; the declared type stays.
    void SetFloat(float v) { m_Obj = v; }
    void SetInt(int32_t v) { m_Obj = v; }
    void SetString(std::string v) { m_Obj = std::move(v); }
    void SetBool(bool v) { m_Obj = v; }
    void SetFloat3(Float3 v) { m_Obj = v; }

    // Shortest text that reads back to the same value; booleans as "True" / "False".
    std::string ToString() const;
    QelAIStateStepDataValue Duplicate() const;

    bool operator==(const QelAIStateStepDataValue&) const = default;

private:
    eValueType m_ValueType;
    Value m_Obj;
};

// One step: named parameters in the order they were added, with cached command code and time.
class QelAIStateStep {
public:
    using Param = std::pair<std::string, QelAIStateStepDataValue>;

    QelAIStateStep() = default;
    explicit QelAIStateStep(std::vector<Param> params);

    // Adds a parameter; a name the step has already throws QelStepScriptError.
    void Add(std::string name, QelAIStateStepDataValue value);
    const QelAIStateStepDataValue* Find(std::string_view name) const;
    const std::vector<Param>& Params() const { return m_Param; }

    // "t" converted to fixed point on first read (a negative time is converted on every read);
    // "c" on first read. A step without the parameter throws std::out_of_range.
    QelFloat Time() const;
    eQelCmd Cmd() const;

    // Parameters only; the caches do not count.
    bool operator==(const QelAIStateStep& other) const { return m_Param == other.m_Param; }

private:
    mutable QelFloat m_Time = QelFloat::FromScaledValue(-10000);
    mutable int32_t m_Cmd = -1;
    std::vector<Param> m_Param;
};

// The steps of one state, in firing order.
class QelAIStateStepList {
public:
    QelAIStateStepList() = default;
    explicit QelAIStateStepList(std::vector<QelAIStateStep> list) : m_List(std::move(list)) {}

    int Count() const { return static_cast<int>(m_List.size()); }
    const QelAIStateStep& Step(int index) const { return m_List.at(static_cast<std::size_t>(index)); }
    const std::vector<QelAIStateStep>& Steps() const { return m_List; }
    void Append(QelAIStateStep step) {
        m_List.push_back(std::move(step));
        m_StepTotalTimes.reset();
        m_DueState = DueState::Unknown;
    }

    eQelCmd GetCmd(int index) const { return Step(index).Cmd(); }
    QelFloat GetStepTime(int index) const { return Step(index).Time(); }
    // Sum of every step time, in list order.
    QelFloat GetAllStepsTime() const;
    // Running sum of the times of steps 0..index; 0 for an index below 0.
    QelFloat GetStepTotalTimes(int index) const;
    // The due time of every step at the time scale 1.0: step i's own time times 1.0 plus the sum
    // of the times before it times 1.0, the step driver's formula, worked out once on first use so
    // that the driver compares instead of summing every tick. Null when a step has no time ("t"):
    // the driver then works each due time out as it reaches the step, and fails where it did.
    const QelFloat* DueTimesAtScaleOne() const {
        if (m_DueState == DueState::Unknown) BuildDueTimes();
        return m_DueState == DueState::Built ? m_DueAtScaleOne.data() : nullptr;
    }

    bool operator==(const QelAIStateStepList& other) const { return m_List == other.m_List; }

private:
    enum class DueState : uint8_t { Unknown, Built, Unavailable };
    void BuildDueTimes() const;

    mutable std::optional<std::vector<QelFloat>> m_StepTotalTimes;
    mutable std::vector<QelFloat> m_DueAtScaleOne;
    mutable DueState m_DueState = DueState::Unknown;
    std::vector<QelAIStateStep> m_List;
};

// A parsed script: one step list per state, in the order the blocks were added, with the position
// of each state's block kept by state value so that a lookup is one array read.
class QelAIStateStepConfig {
public:
    using Entry = std::pair<eQelAIState, QelAIStateStepList>;

    QelAIStateStepConfig() { m_EntryOfState.fill(kNoEntry); }

    // A state added twice throws QelStepScriptError.
    void Add(eQelAIState state, QelAIStateStepList list);
    const QelAIStateStepList* Find(eQelAIState state) const {
        const int16_t at = m_EntryOfState[static_cast<uint8_t>(state)];
        return at == kNoEntry ? nullptr : &m_Entries[static_cast<std::size_t>(at)].second;
    }
    const std::vector<Entry>& Entries() const { return m_Entries; }
    bool Empty() const { return m_Entries.empty(); }

    bool operator==(const QelAIStateStepConfig& other) const { return m_Entries == other.m_Entries; }

private:
    static constexpr int16_t kNoEntry = -1;
    std::vector<Entry> m_Entries;
    std::array<int16_t, 256> m_EntryOfState;  // by state value: index into m_Entries, or kNoEntry
};

using QelAIStateStepConfigPtr = std::shared_ptr<const QelAIStateStepConfig>;

// Parsing, caching and writing of step scripts. The cache is process-wide.
class QelAIStateStepFactory {
public:
    static constexpr std::string_view kSpliterState = "|||";
    static constexpr std::string_view kSpliterCmd = ";";
    static constexpr std::string_view kSpliterParam = ",";
    static constexpr std::string_view kSpliterDef = ":";
    static constexpr std::string_view kSpliterVector = "*";
    static constexpr int kMaxStepsPerState = 255;  // the step index is one byte

    // The configuration of a text; throws QelStepScriptError on a malformed text, and fails the
    // assertion "invalid type for QelAIStateStepDataValue" (QelAssertException) on a value type
    // outside the five.
    static QelAIStateStepConfig ParseData(std::string_view data);
    // The cached configuration of a name; the first request reads and parses it. A failed read
    // leaves the name uncached and throws.
    static QelAIStateStepConfigPtr ParseDataFromFile(const std::string& fileName);
    // Asks the host's step-text loader for the text of a name and parses it. Only names made of
    // letters, digits, '_', '-' and '.' are asked for; any other name throws QelStepScriptError.
    static QelAIStateStepConfigPtr GetDataByReadingFile(const std::string& fileName);
    // The list of one state of a named configuration, or null.
    static const QelAIStateStepList* ParseStateDataFromFile(const std::string& fileName, eQelAIState stateName);
    // The text of a configuration; a name or string value holding a separator throws
    // QelStepScriptError, since it would not read back.
    static std::string EncryptData(const QelAIStateStepConfig* data);
    // Parses one "name:type:value" piece into the step; a piece that does not split into three
    // fields is logged and skipped.
    static void ConvertStringToHashtable(std::string_view paramString, QelAIStateStep& step);
    static std::string ConvertHashtableToString(const std::string& paramName, const QelAIStateStepDataValue& paramValue);

    static bool IsValidConfigName(std::string_view name);
    // Drops every cached configuration (tests only; the game never forgets a script).
    static void ClearCacheForTests();
};
