// Step-script parsing, writing and the per-name cache.
#include "simulation/kernel/QelAIStateStep.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "simulation/kernel/QelCacheDictionary.h"
#include "simulation/kernel/QelDebug.h"
#include "simulation/kernel/QelDelegateCenter.h"

namespace {

// Splits at every occurrence of the separator, keeping empty parts.
std::vector<std::string_view> Split(std::string_view text, std::string_view sep) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        std::size_t at = text.find(sep, start);
        if (at == std::string_view::npos) {
            // The rest, even when empty, is the last part, so the result has at least one element
            // and callers may read parts[0] unchecked.
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, at - start));
        // Skips the whole separator. sep must not be empty, or start would stop advancing.
        start = at + sep.size();
    }
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

[[noreturn]] void Fail(const std::string& message) { throw QelStepScriptError(message); }

// The whole trimmed text must be the number: " +12 " gives 12, while "12x", an empty text and a
// value beyond 32 bits all fail. from_chars accepts neither leading blanks nor a plus sign, so
// both are removed first.
int32_t ParseInt(std::string_view text, const char* what) {
    std::string_view t = Trim(text);
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    int32_t value = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    if (t.empty() || ec != std::errc() || end != t.data() + t.size()) {
        Fail(std::string("step script: ") + what + " is not a 32-bit integer: \"" + std::string(text) + "\"");
    }
    return value;
}

float ParseFloat(std::string_view text) {
    std::string_view t = Trim(text);
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    float value = 0.0f;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value, std::chars_format::general);
    // from_chars also reads "inf" and "nan", so the finite check is what keeps them out of the
    // step times and values.
    if (t.empty() || ec != std::errc() || end != t.data() + t.size() || !std::isfinite(value)) {
        Fail("step script: not a number: \"" + std::string(text) + "\"");
    }
    return value;
}

bool ParseBool(std::string_view text) {
    std::string_view t = Trim(text);
    // Only the script's text is lowered, so word must be given in lower case. Ignoring case is
    // what lets the "True" and "False" written by ToString be read back.
    auto same = [&](std::string_view word) {
        if (t.size() != word.size()) return false;
        for (std::size_t i = 0; i < t.size(); ++i) {
            char c = t[i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (c != word[i]) return false;
        }
        return true;
    };
    if (same("true")) return true;
    if (same("false")) return false;
    Fail("step script: not a boolean: \"" + std::string(text) + "\"");
}

std::string FloatText(float f) {
    char buf[64];
    // Without a precision, to_chars writes the shortest text that reads back as the same float, so
    // writing and parsing a script again keeps its numbers exact.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, f);
    (void)ec;
    return std::string(buf, end);
}

bool HasSeparator(std::string_view text) {
    using F = QelAIStateStepFactory;
    // Covers the four separators that structure a script. The vector separator is not among them,
    // since it matters only inside a three-number value.
    return text.find(F::kSpliterState) != std::string_view::npos ||
           text.find(F::kSpliterCmd) != std::string_view::npos ||
           text.find(F::kSpliterParam) != std::string_view::npos ||
           text.find(F::kSpliterDef) != std::string_view::npos;
}

// Process-wide cache from script name to parsed script; an entry is stored only after a
// successful read, so a failed read is retried on the next request.
QelCacheDictionary<std::string, QelAIStateStepConfigPtr>& StepsDataCache() {
    // Built on the first call, so it does not depend on the start-up order of other statics.
    static QelCacheDictionary<std::string, QelAIStateStepConfigPtr> s_StepsDataCache(
        &QelAIStateStepFactory::GetDataByReadingFile);
    return s_StepsDataCache;
}

}  // namespace

// ---- QelAIStateStepDataValue ---------------------------------------------------------------

std::string QelAIStateStepDataValue::Float3::ToString() const {
    return FloatText(f0) + "*" + FloatText(f1) + "*" + FloatText(f2);
}

// m_Obj starts as a placeholder 0 and takes the alternative that belongs to valueType. Text that
// does not fit the type throws, so no half-read value comes into being.
QelAIStateStepDataValue::QelAIStateStepDataValue(eValueType valueType, std::string_view valueString)
    : m_ValueType(valueType), m_Obj(0) {
    switch (valueType) {
        case eValueType::Float: m_Obj = ParseFloat(valueString); break;
        case eValueType::Int: m_Obj = ParseInt(valueString, "value"); break;
        case eValueType::Bool: m_Obj = ParseBool(valueString); break;
        case eValueType::String: m_Obj = std::string(valueString); break;
        case eValueType::Float3: {
            auto parts = Split(valueString, QelAIStateStepFactory::kSpliterVector);
            // Parts after the third are ignored; fewer than three are an error.
            if (parts.size() < 3) {
                Fail("step script: a three-number value needs three numbers: \"" + std::string(valueString) + "\"");
            }
            m_Obj = Float3{ParseFloat(parts[0]), ParseFloat(parts[1]), ParseFloat(parts[2])};
            break;
        }
        default:
            // The type number is cast straight from the script, so an unknown one ends up here.
            // Fail throws even when Assert returns.
            QelDebug::Assert(false, "invalid type for QelAIStateStepDataValue");
            Fail("invalid type for QelAIStateStepDataValue");
    }
}

std::string QelAIStateStepDataValue::ToString() const {
    struct Visitor {
        std::string operator()(float v) const { return FloatText(v); }
        std::string operator()(int32_t v) const { return std::to_string(v); }
        std::string operator()(bool v) const { return v ? "True" : "False"; }
        std::string operator()(const std::string& v) const { return v; }
        std::string operator()(const Float3& v) const { return v.ToString(); }
    };
    return std::visit(Visitor{}, m_Obj);
}

// Copies by writing the value as text and parsing it again, so for each type the constructor must
// be able to read what ToString writes.
QelAIStateStepDataValue QelAIStateStepDataValue::Duplicate() const {
    return QelAIStateStepDataValue(m_ValueType, ToString());
}

// ---- QelAIStateStep ------------------------------------------------------------------------

QelAIStateStep::QelAIStateStep(std::vector<Param> params) {
    for (auto& p : params) Add(std::move(p.first), std::move(p.second));
}

// Names stay unique within a step, and the parameters keep their script order, which EncryptData
// repeats when writing.
void QelAIStateStep::Add(std::string name, QelAIStateStepDataValue value) {
    if (Find(name) != nullptr) Fail("step script: parameter \"" + name + "\" given twice in one step");
    m_Param.emplace_back(std::move(name), std::move(value));
}

// Answers null for an unknown name. The pointer leads into m_Param, so a later Add may invalidate
// it.
const QelAIStateStepDataValue* QelAIStateStep::Find(std::string_view name) const {
    for (const auto& p : m_Param) {
        if (p.first == name) return &p.second;
    }
    return nullptr;
}

// A negative m_Time means "not read yet"; the first call converts parameter t and keeps it. As a
// parameter cannot be given twice, a later Add cannot make the kept time wrong. A negative t looks
// unread and is converted again on each call. A missing t throws std::out_of_range, not a script
// error.
QelFloat QelAIStateStep::Time() const {
    if (m_Time < QelFloat::ZERO()) {
        const QelAIStateStepDataValue* t = Find("t");
        if (t == nullptr) throw std::out_of_range("step has no parameter t");
        m_Time = QelFloat(t->GetFloat());
    }
    return m_Time;
}

eQelCmd QelAIStateStep::Cmd() const {
    // The same scheme as Time: a negative m_Cmd means that c has not been read yet.
    if (m_Cmd < 0) {
        const QelAIStateStepDataValue* c = Find("c");
        if (c == nullptr) throw std::out_of_range("step has no parameter c");
        m_Cmd = c->GetInt();
    }
    return static_cast<eQelCmd>(m_Cmd);
}

// ---- QelAIStateStepList --------------------------------------------------------------------

QelFloat QelAIStateStepList::GetAllStepsTime() const {
    QelFloat sum;
    for (const auto& step : m_List) sum = sum + step.Time();
    return sum;
}

QelFloat QelAIStateStepList::GetStepTotalTimes(int index) const {
    // Answers the time up to and including the step at index, so times of 0.5, 1.0 and 0.25 give
    // 0.5, 1.5 and 1.75. An index below 0 means "before the first step" and gives the default
    // value; one past the end throws through at().
    if (index < 0) return QelFloat();
    if (!m_StepTotalTimes) {
        std::vector<QelFloat> totals;
        totals.reserve(m_List.size());
        QelFloat sum;
        for (const auto& step : m_List) {
            sum = sum + step.Time();
            totals.push_back(sum);
        }
        // Stored only when complete: if a step has no time, the loop throws and the next call
        // starts afresh.
        m_StepTotalTimes = std::move(totals);
    }
    return m_StepTotalTimes->at(static_cast<std::size_t>(index));
}

// Works out, for a time scale of 1.0, when each step falls due: its own time plus the total of the
// steps before it. With 0.5, 1.0 and 0.25 the third is due at 0.25 + 1.5 = 1.75.
void QelAIStateStepList::BuildDueTimes() const {
    const QelFloat one = QelFloat::FromScaledValue(QelFloat::INT_SCALE);
    std::vector<QelFloat> due;
    due.reserve(m_List.size());
    try {
        for (std::size_t i = 0; i < m_List.size(); ++i) {
            QelFloat at = m_List[i].Time() * one;
            // The first step has nothing before it, so only later ones add a total.
            if (i > 0) at = at + GetStepTotalTimes(static_cast<int>(i) - 1) * one;
            due.push_back(at);
        }
    } catch (const std::exception&) {
        // A step without a readable time: the driver reads step by step and meets the error there.
        m_DueState = DueState::Unavailable;
        return;
    }
    // The list is filled in a local and handed over before the state says Built, so a failure
    // halfway leaves no partial list behind.
    m_DueAtScaleOne = std::move(due);
    m_DueState = DueState::Built;
}

// ---- QelAIStateStepConfig ------------------------------------------------------------------

void QelAIStateStepConfig::Add(eQelAIState state, QelAIStateStepList list) {
    if (Find(state) != nullptr) {
        Fail("step script: state " + std::to_string(static_cast<int>(state)) + " given twice");
    }
    // Taken before the entry is appended, when size() is still the position the new entry will
    // get: the first state is recorded as 0.
    m_EntryOfState[static_cast<uint8_t>(state)] = static_cast<int16_t>(m_Entries.size());
    m_Entries.emplace_back(state, std::move(list));
}

// ---- QelAIStateStepFactory -----------------------------------------------------------------

QelAIStateStepConfig QelAIStateStepFactory::ParseData(std::string_view data) {
    // The text is cut from the outside in: states, then the steps of a state, then the parameters
    // of a step. The pieces are views into data, so data must outlive the parse; the config itself
    // holds its own strings.
    QelAIStateStepConfig config;
    // Without this, Split would give one empty block and the state number would fail to parse.
    if (data.empty()) return config;
    for (std::string_view block : Split(data, kSpliterState)) {
        auto parts = Split(block, kSpliterCmd);
        int32_t key = ParseInt(parts[0], "state");
        // The state is stored in eight bits, so 256 would otherwise wrap to 0 and pass for None.
        if (key < 0 || key > 255) Fail("step script: state " + std::to_string(key) + " is outside 0..255");
        // The first part is the state number, so 256 parts are 255 steps. QelStateStruct counts
        // steps in a uint8_t, which cannot go higher.
        if (static_cast<int>(parts.size()) - 1 > kMaxStepsPerState) {
            Fail("step script: state " + std::to_string(key) + " has more than 255 steps");
        }
        QelAIStateStepList list;
        for (std::size_t i = 1; i < parts.size(); ++i) {
            QelAIStateStep step;
            for (std::string_view piece : Split(parts[i], kSpliterParam)) ConvertStringToHashtable(piece, step);
            list.Append(std::move(step));
        }
        config.Add(static_cast<eQelAIState>(key), std::move(list));
    }
    // The due times are worked out now, when the script is read, rather than in a tick.
    for (const auto& entry : config.Entries()) entry.second.DueTimesAtScaleOne();
    return config;
}

void QelAIStateStepFactory::ConvertStringToHashtable(std::string_view paramString, QelAIStateStep& step) {
    auto fields = Split(paramString, kSpliterDef);
    // A piece must be name, type and value. One with another number of fields, such as the empty
    // piece after a trailing separator, is logged and left out while the rest of the step is kept;
    // a bad type or value throws instead.
    if (fields.size() != 3) {
        QelDebug::Log("error when parsing Qel string: " + std::string(paramString));
        return;
    }
    int32_t type = ParseInt(fields[1], "value type");
    step.Add(std::string(fields[0]),
             QelAIStateStepDataValue(static_cast<QelAIStateStepDataValue::eValueType>(type), fields[2]));
}

// Writes the three fields in the order that ConvertStringToHashtable reads them.
std::string QelAIStateStepFactory::ConvertHashtableToString(const std::string& paramName,
                                                            const QelAIStateStepDataValue& paramValue) {
    return paramName + std::string(kSpliterDef) + std::to_string(static_cast<int32_t>(paramValue.ValueType())) +
           std::string(kSpliterDef) + paramValue.ToString();
}

// Writes plain script text, the reverse of ParseData, with states as numbers. Both null and a
// config without states give an empty text, which reads back as an empty config.
std::string QelAIStateStepFactory::EncryptData(const QelAIStateStepConfig* data) {
    std::string text;
    if (data == nullptr) return text;
    bool firstBlock = true;
    for (const auto& [state, list] : data->Entries()) {
        // A text value ending in '|' would run into the state separator after it and read back
        // as an earlier separator.
        if (!firstBlock && !text.empty() && text.back() == kSpliterState.front()) {
            Fail("step script: a value ends in '|' before the next state and cannot be written");
        }
        if (!firstBlock) text += kSpliterState;
        firstBlock = false;
        text += std::to_string(static_cast<int>(state));
        for (const auto& step : list.Steps()) {
            text += kSpliterCmd;
            bool firstParam = true;
            for (const auto& [name, value] : step.Params()) {
                // Only names and text values can carry arbitrary characters, so only these are
                // checked. A separator inside one would split the parameter differently when read
                // back.
                bool badString = value.ValueType() == QelAIStateStepDataValue::eValueType::String &&
                                 HasSeparator(value.ToString());
                if (HasSeparator(name) || badString) {
                    Fail("step script: parameter \"" + name + "\" holds a separator and cannot be written");
                }
                if (!firstParam) text += kSpliterParam;
                firstParam = false;
                text += ConvertHashtableToString(name, value);
            }
        }
    }
    return text;
}

bool QelAIStateStepFactory::IsValidConfigName(std::string_view name) {
    // Two dots in a row are refused anywhere, so "a..b" fails while "boss_1.v2" passes.
    if (name.empty() || name == "." || name == ".." || name.find("..") != std::string_view::npos) return false;
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                  c == '-' || c == '.';
        if (!ok) return false;
    }
    return true;
}

// The name is checked before the load handler sees it, so the handler gets no slashes. With no
// handler installed the text stays empty and the result is an empty config, not an error.
QelAIStateStepConfigPtr QelAIStateStepFactory::GetDataByReadingFile(const std::string& fileName) {
    if (!IsValidConfigName(fileName)) {
        Fail("step script name \"" + fileName +
             "\" is not allowed: use only letters, digits, '_', '-' and '.', never a path");
    }
    std::string text;
    if (QelDelegateCenter::m_QelAIStateStepLoadHandler) text = QelDelegateCenter::m_QelAIStateStepLoadHandler(fileName);
    try {
        return std::make_shared<const QelAIStateStepConfig>(ParseData(text));
    } catch (const QelStepScriptError& e) {
        // Throws again with the script's name in front, as the parser knows only the text. Other
        // exceptions pass through unchanged.
        Fail("step script \"" + fileName + "\": " + e.what());
    }
}

// The first request for a name runs GetDataByReadingFile; later ones share the same const config.
QelAIStateStepConfigPtr QelAIStateStepFactory::ParseDataFromFile(const std::string& fileName) {
    return StepsDataCache().GetValue(fileName);
}

const QelAIStateStepList* QelAIStateStepFactory::ParseStateDataFromFile(const std::string& fileName,
                                                                        eQelAIState stateName) {
    // The local pointer ends with this call, so the returned list lives on only through the
    // cache's copy. Null means the script has no such state.
    QelAIStateStepConfigPtr config = ParseDataFromFile(fileName);
    return config ? config->Find(stateName) : nullptr;
}

// Lists obtained from ParseStateDataFromFile must not be used after this unless the caller also
// holds the config pointer.
void QelAIStateStepFactory::ClearCacheForTests() { StepsDataCache().Clear(); }
