// Whole-data-set checks of the table sources and state-step scripts (see DataSetCheck.h).
// Column positions are those of the table files; each problem names table, source line and column or the script.

#include "tools/qeltables/DataSetCheck.h"

#include "platform/core/FileRead.h"
#include "tools/qeltables/Check.h"
#include "tools/qeltables/StandInNames.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace qeltables {

namespace {

namespace fs = std::filesystem;

// These must stay the same seventeen names as GameTableNames in Check.cpp. LoadDataSet adds ".tsv"
// to each to find its source, and Checker::Run reports each one that was not loaded.
const char* const kTableNames[] = {"tAccountLv", "tAvatar", "tItems", "tLeague", "tLeagueReward",
                                   "tModelAmmo", "tModelHero", "tModelSkill", "tModelTower", "tModelUnit",
                                   "tPayment", "tPlayer", "tPlayerLv", "tRound", "tSkill", "tSynergy", "tUnit"};

// Column positions of the columns read here.
namespace UnitCol {
// Positions count from zero, so a column inserted into the table shifts every number behind it.
// Cells are read by these numbers, while header names serve to point a problem at its column. The
// enums are unscoped but each sits in its own namespace, so Id and SkillId can recur with other
// values.
enum { Id = 0, Spec = 2, UnitType = 3, Card = 5, Config = 6, Level = 7, HP = 8, SkillId = 9, MPSpdAtk = 10,
       MPAtkMax = 11, MPSpdDmg = 12, MPDmgMax = 13, AfterRun = 16,
       AtkInterval = 17, AtkPhysicPower = 18, AtkRange = 19, BulletConfig = 21, BulletSpeed = 23, Quality = 25,
       Cost = 26, SoldPrice = 27, Weight = 28, PlayerHpDamage = 31 };
}
namespace SkillCol {
// Param1 is the first of three neighbouring parameter cells, 26 to 28, which IndexSkills reaches
// as Param1 + p.
enum { SkillId = 0, Lv = 6, CD = 7, Damage = 8, DamageType = 9, Duration = 10, Radius = 11, BulletConfig = 12,
       BuffSpeed = 14, Param1 = 26 };
}
namespace SynergyCol {
// Tier1Num starts three pairs of count and value: counts at 5, 7 and 9, values at 6, 8 and 10.
// SkillId follows at 11.
enum { Id = 0, Type = 4, Tier1Num = 5, SkillId = 11 };
}
namespace RoundCol {
// Quality1Drop starts four tier weights at 5 to 8, right before TimePickUpCard at 9.
enum { Round = 0, Opponent = 1, Damage = 4, Quality1Drop = 5, TimePickUpCard = 9, ItemIfDrop = 10,
       MaxRoundTime = 11 };
}
namespace ItemCol {
enum { Id = 0, Tier = 5, Weight = 6, SelfSkill = 21, AdditionalSpec = 25 };
}
namespace LvCol {
// Quality1Drop starts five weights, one for each card quality, at 3 to 7.
enum { Lv = 0, Exp = 1, Chesses = 2, Quality1Drop = 3 };
}

// CheckRounds asks for a row for each round from 1 to this one, and holds the last to rules of its
// own.
constexpr int kLastRound = 45;
// The floor itself is excluded: 10000 is refused as a monster id and 10001 is the first accepted.
constexpr int kNeutralIdFloor = 10000;
constexpr int kMaxBoardUnits = 24;
constexpr int kMaxPreparationDrop = 7;

// eQelAIState values of the states that must last, and the step command codes.
constexpr int kStateStandby = 7, kStateAmmoFlying = 8, kStateAtk = 10, kStateAtkEnd = 11, kStateSkill1 = 14,
              kStateStun = 16, kStateGachaBattle = 24;
constexpr int kCmdLoop = 1, kCmdUpdateAI = 12, kCmdUsePrefab = 2, kCmdPlayEffect = 6, kCmdPlaySfx = 8;

// ---------------------------------------------------------------------------------------------
// Numbers and splitting
// ---------------------------------------------------------------------------------------------

std::vector<std::string> Split(const std::string& s, const std::string& sep) {
    // Empty fields are kept, so there is at least one part: an empty text gives one empty part and
    // "a,,b" gives three. Callers rely on this when they read the first part without a size check.
    // The separator must not be empty, or the search would stay at the same position for ever.
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        size_t pos = s.find(sep, start);
        if (pos == std::string::npos) {
            parts.push_back(s.substr(start));
            return parts;
        }
        parts.push_back(s.substr(start, pos - start));
        start = pos + sep.size();
    }
}

// Takes an optional sign and digits, with no spaces, point or exponent. On failure out keeps the
// value it had.
bool ParseLong(const std::string& s, long long& out) {
    if (s.empty()) return false;
    size_t i = (s[0] == '-' || s[0] == '+') ? 1 : 0;
    if (i == s.size()) return false;
    for (size_t k = i; k < s.size(); ++k)
        if (s[k] < '0' || s[k] > '9') return false;
    // Twelve digits always fit a long long, so strtoll cannot overflow and its error state need
    // not be read. Leading zeros count as digits too, so a number written with thirteen digits is
    // refused whatever its value.
    if (s.size() - i > 12) return false;
    out = std::strtoll(s.c_str(), nullptr, 10);
    return true;
}

// "2147483648" passes ParseLong and is refused here by the range test. Since out is written only
// on success, callers that ignore the result keep the starting value of their variable, mostly 0.
bool ParseInt32(const std::string& s, int& out) {
    long long v = 0;
    if (!ParseLong(s, v) || v < INT_MIN || v > INT_MAX) return false;
    out = static_cast<int>(v);
    return true;
}

// Decimal numbers only: sign, digits, one point, optional exponent.
bool ParseNumber(const std::string& s, double& out) {
    // The form is scanned by hand before strtod sees it, because strtod alone would also take
    // leading spaces, hexadecimal numbers, "inf" and "nan".
    if (s.empty()) return false;
    size_t i = 0;
    if (s[i] == '-' || s[i] == '+') ++i;
    bool digits = false, point = false;
    for (; i < s.size(); ++i) {
        char c = s[i];
        if (c >= '0' && c <= '9') {
            digits = true;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    // A sign or a point alone stops here, while "5." and ".5" both pass.
    if (!digits) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
        bool expDigits = false;
        for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) expDigits = true;
        if (!expDigits) return false;
    }
    if (i != s.size()) return false;
    // strtod sets errno on a range error but does not clear it on success, so an old value must go
    // first. "1e999" has the right form and is refused only by the test below, after out has
    // already been written.
    errno = 0;
    out = std::strtod(s.c_str(), nullptr);
    return errno == 0 && std::isfinite(out);
}

std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Stream formatting keeps messages short: 1 prints as "1" and 1.5 as "1.5", where std::to_string
// would add six decimals.
std::string Num(double v) {
    std::ostringstream os;
    os << v;
    return os.str();
}

// ---------------------------------------------------------------------------------------------
// State-step scripts: a minimal parser of the script grammar
// ---------------------------------------------------------------------------------------------

struct StepParam {
    // The type number as the script writes it: 1 float, 2 integer, 3 boolean, 4 text taken
    // unchecked, 6 three floats parted by '*'. The text beside it stays as read, because
    // ParseValue checks a value without storing it. Users such as CommandOf parse it again.
    int m_Type = 0;
    std::string m_Text;
};
using Step = std::map<std::string, StepParam>;
using StepScript = std::map<int, std::vector<Step>>;

// Accepts 0 to 9, 11, 12 and 17 to 28, so 10 and the gap from 13 to 16 count as unknown.
bool IsKnownCommand(int code) { return (code >= 0 && code <= 12 && code != 10) || (code >= 17 && code <= 28); }

// The caller must pass an empty error, since the result is simply whether it is still empty at the
// end.
bool ParseValue(int type, const std::string& text, std::string& error) {
    double d = 0;
    int n = 0;
    switch (type) {
        case 1:
            if (!ParseNumber(text, d)) error = "float value '" + text + "' does not parse";
            break;
        case 2:
            if (!ParseInt32(text, n)) error = "integer value '" + text + "' does not parse";
            break;
        case 3: {
            // Booleans alone are trimmed and compared without regard to case, so " True " passes,
            // while an integer with a space in front fails.
            std::string b = Lower(Trim(text));
            if (b != "true" && b != "false") error = "boolean value '" + text + "' does not parse";
            break;
        }
        case 4:
            break;
        case 6: {
            std::vector<std::string> f = Split(text, "*");
            // Fields beyond the third are not looked at, so "1*2*3*4" passes like "1*2*3".
            if (f.size() < 3) {
                error = "three-float value '" + text + "' has fewer than three fields";
                break;
            }
            for (int k = 0; k < 3; ++k)
                if (!ParseNumber(f[k], d)) error = "three-float value '" + text + "' does not parse";
            break;
        }
        default:
            error = "invalid value type " + std::to_string(type);
    }
    return error.empty();
}

// Parses a script; every problem found goes to `errors` (a parse failure stops at the first one).
bool ParseStepScript(const std::string& text, StepScript& out, std::vector<std::string>& errors) {
    // Blocks are parted by "|||", and each holds a state number followed by its steps, parted by
    // ';'. A step is a comma-separated list of name:type:value. For example "7;c:2:1,t:1:0.5"
    // gives state 7 one step with command 1 at time 0.5. After a false result out may be partly
    // filled, so the caller must not use it.
    out.clear();
    // An empty script is valid and has no states. Without this return, Split would yield one empty
    // block whose empty state key fails to parse.
    if (text.empty()) return true;
    for (const std::string& block : Split(text, "|||")) {
        std::vector<std::string> parts = Split(block, ";");
        int state = 0;
        if (!ParseInt32(parts[0], state)) {
            errors.push_back("state key '" + parts[0] + "' is not a number");
            return false;
        }
        if (out.count(state)) {
            errors.push_back("state " + std::to_string(state) + " occurs twice");
            return false;
        }
        // The state is entered even when no step follows. A trailing ';' counts as one more step,
        // whose empty text is then reported as a malformed parameter.
        std::vector<Step>& steps = out[state];
        for (size_t p = 1; p < parts.size(); ++p) {
            Step st;
            // Steps are numbered from zero, and parts[0] is the state key, so part 1 is step 0.
            std::string where = "state " + std::to_string(state) + " step " + std::to_string(p - 1);
            for (const std::string& piece : Split(parts[p], ",")) {
                std::vector<std::string> f = Split(piece, ":");
                // This fault does not end the parse, unlike a bad type or value below. A value
                // that holds a ':' itself makes a fourth field and lands here too.
                if (f.size() != 3) {
                    errors.push_back(where + ": malformed parameter '" + piece + "' (skipped when loaded)");
                    continue;
                }
                int type = 0;
                if (!ParseInt32(f[1], type)) {
                    errors.push_back(where + ": value type '" + f[1] + "' is not a number");
                    return false;
                }
                std::string error;
                if (!ParseValue(type, f[2], error)) {
                    errors.push_back(where + ", parameter " + f[0] + ": " + error);
                    return false;
                }
                if (st.count(f[0])) {
                    errors.push_back(where + ": parameter " + f[0] + " occurs twice");
                    return false;
                }
                st[f[0]] = StepParam{type, f[2]};
            }
            // A step without a proper command or time is reported, but the parse goes on to the
            // next step.
            auto c = st.find("c");
            auto t = st.find("t");
            if (c == st.end() || c->second.m_Type != 2) {
                errors.push_back(where + ": no integer command 'c'");
            } else {
                int code = 0;
                // The result can be ignored: a value of type 2 got into the step only after
                // ParseValue had parsed it as an integer.
                ParseInt32(c->second.m_Text, code);
                if (!IsKnownCommand(code)) errors.push_back(where + ": command " + std::to_string(code) + " does not exist");
            }
            if (t == st.end() || t->second.m_Type != 1) errors.push_back(where + ": no float time 't'");
            // The step is kept even when its command or time is at fault, so the index that
            // CheckScriptAssets prints still matches the position in the script.
            steps.push_back(st);
        }
        if (steps.size() > 255) errors.push_back("state " + std::to_string(state) + " has more than 255 steps");
    }
    return true;
}

// A step without a readable command gives -1, which equals none of the kCmd codes and so matches
// no rule.
int CommandOf(const Step& st) {
    auto c = st.find("c");
    int code = -1;
    if (c != st.end()) ParseInt32(c->second.m_Text, code);
    return code;
}

// A state that is absent counts 0, just like one that lacks the command. NeedLoop therefore also
// reports a state the script leaves out.
int CountCommand(const StepScript& s, int state, int cmd) {
    auto it = s.find(state);
    if (it == s.end()) return 0;
    int n = 0;
    for (const Step& st : it->second)
        if (CommandOf(st) == cmd) ++n;
    return n;
}

// CheckScripts tests a name with this before looking it up or handing it to the step loader.
// Spaces and path separators fail, as does an empty name.
bool ValidScriptName(const std::string& name) {
    if (name.empty()) return false;
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                  c == '-' || c == '.';
        if (!ok) return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// The checker
// ---------------------------------------------------------------------------------------------

// What a step script is used for, which decides the states that must hold a Loop.
enum class ScriptRole { Level, Player, Skill, Unit, Ammo };

// One indexed row of tSkill. m_Row is its place in the table's rows, through which other checks
// read further cells of the same row. m_Params maps each parameter name to the raw text after its
// '='.
struct SkillRow {
    size_t m_Row = 0;
    std::map<std::string, std::string> m_Params;
};

// Walks the tables in passes that share the maps below and collect into one problem list. It keeps
// a reference to the data set, which must outlive it. One object serves one Run: the maps are not
// cleared, so a second Run would report the indexed ids as duplicates.
class Checker {
public:
    explicit Checker(const DataSet& data) : m_Data(data) {}

    // The order matters. The index passes come first because the checks look up skills, synergies
    // and items. CheckUnits records the unit levels CheckRounds needs. Units, synergies and items
    // enter their wanted skills before CheckRequiredSkillRows extends that list, and
    // CheckSkillRows depends on the extended list. CheckModels gathers the model names, and the
    // passes name the scripts, that CheckScripts uses at the end.
    std::vector<DataSetProblem> Run() {
        for (const char* name : kTableNames) {
            if (!m_Data.m_Tables.count(name)) Problem(name, -1, "", "table source missing");
        }
        // A row of the wrong length is reported but stays in the table. Later passes can still
        // read it, because Cell answers an empty text for a cell that is not there.
        for (const auto& [name, table] : m_Data.m_Tables) {
            for (size_t r = 0; r < table.m_Rows.size(); ++r)
                if (table.m_Rows[r].size() != table.m_Header.size())
                    Problem(name, r, "", "has " + std::to_string(table.m_Rows[r].size()) + " cells, the header " +
                            std::to_string(table.m_Header.size()));
        }
        IndexSkills();
        IndexSynergies();
        IndexItems();
        CheckUnits();
        CheckPlayerLevels();
        CheckSynergies();
        CheckItems();
        CheckRounds();
        CheckRequiredSkillRows();
        CheckSkillRows();
        CheckSmallTables();
        CheckModels();
        // No table cell asks for these three scripts, so they are entered by hand and are demanded
        // whatever the tables hold.
        NameScript("levelBrain", ScriptRole::Level, "the level");
        NameScript("playerBrain", ScriptRole::Player, "the players");
        NameScript("skillBrain", ScriptRole::Skill, "the skills");
        CheckScripts();
        return m_Problems;
    }

private:
    const DataSet& m_Data;
    std::vector<DataSetProblem> m_Problems;

    std::map<std::pair<int, int>, SkillRow> m_Skills;      // (skill id, level) -> row
    std::map<int, size_t> m_SynergyRows;                    // synergy id -> row
    std::map<int, int> m_SynergyTiers;                      // synergy id -> active tier count
    std::map<int, size_t> m_Items;                          // item id -> row
    std::map<int, std::set<int>> m_UnitLevels;              // unit id -> levels
    std::map<std::pair<int, int>, std::string> m_Required;  // (skill id, level) -> who asks for it
    std::map<std::string, std::map<ScriptRole, std::string>> m_Scripts;  // script -> role -> who names it
    std::map<std::string, std::set<int>> m_UnitScriptSkills;  // unit script -> skill ids of its units
    // model table -> key -> the model names of its cells (each '#' variant apart)
    std::map<std::string, std::map<std::string, std::vector<std::string>>> m_ModelNames;

    // A problem of a table (row -1 for the whole table, column name "" for the whole row) or a script.
    void Problem(const std::string& table, long row, const std::string& column, const std::string& message) {
        // The column stays -1 when the header does not hold the name, and the problem then points
        // at the row alone. Script problems pass a label such as "script levelBrain" as table,
        // which is not found either.
        int col = -1;
        auto it = m_Data.m_Tables.find(table);
        if (!column.empty() && it != m_Data.m_Tables.end()) {
            const auto& h = it->second.m_Header;
            auto pos = std::find(h.begin(), h.end(), column);
            if (pos != h.end()) col = static_cast<int>(pos - h.begin());
        }
        m_Problems.push_back({table, static_cast<int>(row), col, message});
    }
    // For callers that know the position; it works even when the header names the column
    // differently or not at all.
    void ProblemCol(const std::string& table, long row, size_t column, const std::string& message) {
        m_Problems.push_back({table, static_cast<int>(row), static_cast<int>(column), message});
    }

    // Null means the source was not loaded. Run has reported that already, so the passes simply
    // return.
    const DataSetTable* Table(const char* name) const {
        auto it = m_Data.m_Tables.find(name);
        return it == m_Data.m_Tables.end() ? nullptr : &it->second;
    }

    static const std::string& Cell(const DataSetTable& t, size_t row, size_t col) {
        // The result is a reference, so the empty text must be static to outlive the call. Only
        // the column is tested; the row must exist.
        static const std::string empty;
        const auto& cells = t.m_Rows[row];
        return col < cells.size() ? cells[col] : empty;
    }

    std::string ColumnName(const DataSetTable& t, size_t col) const {
        return col < t.m_Header.size() && !t.m_Header[col].empty() ? t.m_Header[col] : "#" + std::to_string(col);
    }

    // Integer cell as the table reader takes it (empty is 0); false and a problem when it does not parse.
    bool Int(const char* table, size_t row, size_t col, int& out, bool sixteenBit = false) {
        // The pointer is not tested, so the table must be loaded. CheckUnits may read tSkill this
        // way because it first finds the row in m_Skills, which is filled from that table.
        const DataSetTable& t = *Table(table);
        const std::string& s = Cell(t, row, col);
        out = 0;
        if (s.empty()) return true;
        // A value such as 40000 is a good 32-bit integer but is refused in a sixteen-bit column.
        if (!ParseInt32(s, out) || (sixteenBit && (out < -32768 || out > 32767))) {
            ProblemCol(table, row, col, "'" + s + "' is not a " +
                    (sixteenBit ? "16-bit" : "32-bit") + " integer");
            out = 0;
            return false;
        }
        return true;
    }

    bool Float(const char* table, size_t row, size_t col, double& out) {
        const DataSetTable& t = *Table(table);
        const std::string& s = Cell(t, row, col);
        out = 0;
        if (s.empty()) return true;
        if (!ParseNumber(s, out)) {
            ProblemCol(table, row, col, "'" + s + "' is not a number");
            // ParseNumber may already have written an infinite value, as for "1e999", so the
            // result is set back to 0. Range checks then run on that 0: an HP of "abc" is reported
            // both as no number and as not above 0.
            out = 0;
            return false;
        }
        return true;
    }

    // emplace keeps the first entry, so a missing row names the first one that asked for it,
    // however many units share the skill.
    void Require(int skill, int level, const std::string& who) { m_Required.emplace(std::make_pair(skill, level), who); }

    void NameScript(const std::string& name, ScriptRole role, const std::string& who) {
        // One script can gather several roles, each with the first to name it in that role.
        // CheckScripts then applies the rules of each role.
        m_Scripts[name].emplace(role, who);
    }

    // --- index passes ---------------------------------------------------------------------------

    void IndexSkills() {
        const DataSetTable* t = Table("tSkill");
        if (!t) return;
        for (size_t r = 0; r < t->m_Rows.size(); ++r) {
            int id = 0, lv = 0;
            // A row whose id or level does not parse stays out of the index, so a unit that needs
            // it will also get a missing-row problem.
            if (!Int("tSkill", r, SkillCol::SkillId, id) || !Int("tSkill", r, SkillCol::Lv, lv)) continue;
            if (m_Skills.count({id, lv})) {
                Problem("tSkill", r, "Lv", "skill " + std::to_string(id) + " level " + std::to_string(lv) +
                        " occurs twice (the later row is skipped when loaded)");
                continue;
            }
            SkillRow row;
            row.m_Row = r;
            for (int p = 0; p < 3; ++p) {
                // "BounceCount=3" is stored as the name BounceCount with the text 3.
                const std::string& c = Cell(*t, r, SkillCol::Param1 + p);
                size_t eq = c.find('=');
                // A text without '=', or with nothing before it, has no name to store. An empty
                // cell is simply an unused slot and passes in silence.
                if (eq == std::string::npos || eq == 0) {
                    if (!c.empty())
                        ProblemCol("tSkill", r, SkillCol::Param1 + p, "'" + c +
                                "' is not name=value (ignored when loaded)");
                    continue;
                }
                std::string name = c.substr(0, eq);
                if (row.m_Params.count(name)) {
                    ProblemCol("tSkill", r, SkillCol::Param1 + p, "parameter " + name +
                            " occurs twice in the row");
                    continue;
                }
                // Only the first '=' parts name from value, so "a=b=c" stores "b=c" under a. "a="
                // stores an empty text, which CheckSkillRows reports later.
                row.m_Params[name] = c.substr(eq + 1);
            }
            m_Skills[{id, lv}] = row;
        }
    }

    void IndexSynergies() {
        const DataSetTable* t = Table("tSynergy");
        if (!t) return;
        for (size_t r = 0; r < t->m_Rows.size(); ++r) {
            int id = 0;
            if (!Int("tSynergy", r, SynergyCol::Id, id)) continue;
            // The first row of an id is the one indexed. CheckSynergies still walks the later row
            // and checks its cells.
            if (m_SynergyRows.count(id)) {
                Problem("tSynergy", r, "SynergyId", "synergy " + std::to_string(id) + " occurs twice");
                continue;
            }
            m_SynergyRows[id] = r;
            int tiers = 0;
            for (int k = 0; k < 3; ++k) {
                int count = 0;
                Int("tSynergy", r, SynergyCol::Tier1Num + 2 * k, count);
                if (count > 0) ++tiers;
            }
            m_SynergyTiers[id] = tiers;
        }
    }

    void IndexItems() {
        const DataSetTable* t = Table("tItems");
        if (!t) return;
        for (size_t r = 0; r < t->m_Rows.size(); ++r) {
            int id = 0;
            // Item ids are held to 16 bits, so 40000 is reported here and not indexed.
            if (!Int("tItems", r, ItemCol::Id, id, true)) continue;
            if (m_Items.count(id)) {
                Problem("tItems", r, "Id", "item " + std::to_string(id) + " occurs twice");
                continue;
            }
            m_Items[id] = r;
        }
    }

    // --- units ------------------------------------------------------------------------------------

    // A unit skill cast through full mana (every one but the passive ones).
    static bool ActiveCaster(int skill) {
        // The range is inclusive. CastsWithOneHit, CheckUnits and CheckSkillRows test the same
        // bounds, so a unit skill added outside 1001 to 1041 must be allowed for in all four.
        return skill >= 1001 && skill <= 1041 && skill != 1006 && skill != 1016 && skill != 1022 && skill != 1025;
    }

    static bool NeedsRanged(int skill) {
        return skill == 1006 || skill == 1015 || skill == 1019 || skill == 1023 || skill == 1035 || skill == 1036;
    }

    // Besides checking, this pass leaves data for later ones: the levels of each unit for
    // CheckRounds, the skill rows wanted, the scripts named, and for each unit script the skills
    // of its units.
    void CheckUnits() {
        const DataSetTable* t = Table("tUnit");
        if (!t) return;
        std::map<int, bool> inPool;
        for (size_t r = 0; r < t->m_Rows.size(); ++r) {
            int id = 0, level = 0, type = 0, skill = 0, weight = 0, scratch = 0;
            Int("tUnit", r, UnitCol::Id, id, true);
            Int("tUnit", r, UnitCol::Level, level, true);
            Int("tUnit", r, UnitCol::UnitType, type, true);
            Int("tUnit", r, UnitCol::SkillId, skill, true);
            Int("tUnit", r, UnitCol::Weight, weight, true);
            // These columns need only hold 16-bit integers, so their values go into scratch and
            // are dropped.
            for (size_t col : {size_t(UnitCol::Quality), size_t(UnitCol::Cost), size_t(UnitCol::SoldPrice),
                               size_t(UnitCol::PlayerHpDamage)})
                Int("tUnit", r, col, scratch, true);
            // The insertion records the level and at the same time tells whether the unit had it
            // already.
            if (!m_UnitLevels[id].insert(level).second)
                Problem("tUnit", r, "Level", "unit " + std::to_string(id) + " has level " +
                        std::to_string(level) + " twice");
            if (level == 1 && weight >= 1) inPool[id] = true;

            const std::string& spec = Cell(*t, r, UnitCol::Spec);
            // An empty Spec still yields one empty part, which is no integer, so it is reported as
            // well.
            for (const std::string& part : Split(spec, ",")) {
                int s = 0;
                if (!ParseInt32(part, s)) {
                    Problem("tUnit", r, "Spec", "'" + spec + "' is not a comma-separated list of synergies");
                    break;
                }
                // Only the low byte is the synergy id: 263, which is 0x107, looks up synergy 7,
                // while the message prints the full 263.
                if (!m_SynergyRows.count(s & 0xff))
                    Problem("tUnit", r, "Spec", "synergy " + std::to_string(s) + " has no row in tSynergy");
            }
            if (type < 0 || type > 2) Problem("tUnit", r, "UnitType", "unit type " + std::to_string(type) + " is not 0, 1 or 2");

            double range = 0, speed = 0, interval = 0, afterRun = 0, hp = 0;
            Float("tUnit", r, UnitCol::AtkRange, range);
            Float("tUnit", r, UnitCol::BulletSpeed, speed);
            Float("tUnit", r, UnitCol::AtkInterval, interval);
            Float("tUnit", r, UnitCol::AfterRun, afterRun);
            Float("tUnit", r, UnitCol::HP, hp);
            CheckLowHigh(r, UnitCol::AtkPhysicPower);
            // Type 1 is ranged by itself, type 2 only with a range above 0. A type 2 unit with
            // range 0 thus needs neither bullet speed nor projectile script, while one with range
            // 1 counts as ranged and fails the range check.
            bool ranged = type == 1 || (type == 2 && range > 0);
            if (ranged && range <= 1)
                Problem("tUnit", r, "AtkRange", "a ranged unit needs a range above 1, has " + Num(range));
            if (ranged && speed <= 0)
                Problem("tUnit", r, "BulletSpeed", "a ranged unit needs a bullet speed above 0");
            if (interval <= 0) Problem("tUnit", r, "AtkInterval", "attack interval must be above 0");
            if (afterRun <= 0) Problem("tUnit", r, "AfterRun", "movement step time must be above 0");
            if (hp <= 0) Problem("tUnit", r, "HP", "hit points must be above 0");

            double mpAtk = 0, mpAtkMax = 0, mpDmg = 0, mpDmgMax = 0;
            Float("tUnit", r, UnitCol::MPSpdAtk, mpAtk);
            Float("tUnit", r, UnitCol::MPAtkMax, mpAtkMax);
            Float("tUnit", r, UnitCol::MPSpdDmg, mpDmg);
            Float("tUnit", r, UnitCol::MPDmgMax, mpDmgMax);
            // There are two ways to gain mana, by attacking and by taking damage, and one complete
            // pair is enough. A rate whose maximum is 0 counts as nothing, so 10 with maximum 0 on
            // attack needs a full pair on damage.
            if (ActiveCaster(skill) && !(mpAtk > 0 && mpAtkMax > 0) && !(mpDmg > 0 && mpDmgMax > 0))
                Problem("tUnit", r, "MPSpdAtk", "a unit with skill " + std::to_string(skill) + " gains no mana and never casts");
            if (skill != 0 && (skill < 1001 || skill > 1041)) {
                Problem("tUnit", r, "SkillId", "skill " + std::to_string(skill) + " is not a unit skill (1001-1041)");
            } else if (skill != 0) {
                // The unit's star level is also the skill level: a level-2 unit with skill 1003
                // asks for 1003 at level 2, and later for its secondary 10030 at level 2. A skill
                // of 0 means none and asks for nothing.
                Require(skill, level, "tUnit line " + std::to_string(r + 2));
                if (NeedsRanged(skill) && !ranged)
                    Problem("tUnit", r, "SkillId", "skill " + std::to_string(skill) + " needs a ranged unit");
                if (skill == 1001 && ranged) {
                    auto it = m_Skills.find({skill, level});
                    double radius = 0;
                    // Without a row for the skill the radius stays 0, so the unit is reported here
                    // as well as for the missing row.
                    if (it != m_Skills.end()) Float("tSkill", it->second.m_Row, SkillCol::Radius, radius);
                    if (radius <= 1)
                        Problem("tUnit", r, "SkillId", "a ranged BladeFury unit needs a skill radius above 1");
                }
            }

            const std::string& config = Cell(*t, r, UnitCol::Config);
            if (config.empty()) {
                Problem("tUnit", r, "Config", "names no step script");
            } else {
                NameScript(config, ScriptRole::Unit, "tUnit line " + std::to_string(r + 2));
                // Units may share a script, so the skills are gathered here and CheckUnitScript
                // later judges the script by all of them together.
                m_UnitScriptSkills[config].insert(skill);
            }
            const std::string& bullet = Cell(*t, r, UnitCol::BulletConfig);
            // A melee unit may leave the cell empty, but a projectile script it does name is
            // checked all the same.
            if (!bullet.empty()) NameScript(bullet, ScriptRole::Ammo, "tUnit line " + std::to_string(r + 2));
            else if (ranged) Problem("tUnit", r, "BulletConfig", "a ranged unit needs a projectile script");
        }
        // inPool holds the ids whose level-1 row has a weight of at least 1, and those need rows
        // for levels 1, 2 and 3. Units without such a weight, as monsters may be, can have fewer.
        for (const auto& [id, pool] : inPool) {
            if (!pool) continue;
            for (int lv = 1; lv <= 3; ++lv)
                if (!m_UnitLevels[id].count(lv))
                    Problem("tUnit", -1, "", "card " + std::to_string(id) + " has no row for star level " + std::to_string(lv));
        }
    }

    void CheckLowHigh(size_t r, size_t col) {
        const DataSetTable& t = *Table("tUnit");
        const std::string& s = Cell(t, r, col);
        // Either half may be empty and a lone number passes, so "12", "12#" and "#20" are all good
        // and "12#x" is not. Parts after a second '#' are not looked at. Skill damage in
        // CheckSkillRows is stricter and needs both halves.
        std::vector<std::string> p = Split(s, "#");
        double v = 0;
        bool ok = (p[0].empty() || ParseNumber(p[0], v)) && (p.size() < 2 || p[1].empty() || ParseNumber(p[1], v));
        if (!ok) ProblemCol("tUnit", r, col, "'" + s + "' is not low#high");
    }

    // --- player levels and card pools ---------------------------------------------------------

    void CheckPlayerLevels() {
        const DataSetTable* t = Table("tPlayerLv");
        if (!t) return;
        if (t->m_Rows.empty()) {
            Problem("tPlayerLv", -1, "", "has no rows");
            return;
        }
        // Gathers the qualities that have a positive weight at one level or more, for the
        // comparison with tUnit further down.
        std::set<int> qualities;
        int lowestLv = INT_MAX, lowestExp = 0;
        size_t lowestRow = 0;
        for (size_t r = 0; r < t->m_Rows.size(); ++r) {
            int lv = 0, exp = 0, chess = 0, sum = 0;
            Int("tPlayerLv", r, LvCol::Lv, lv);
            Int("tPlayerLv", r, LvCol::Exp, exp);
            Int("tPlayerLv", r, LvCol::Chesses, chess);
            // The lowest level is found by its number, not by its place, so the rows may stand in
            // any order.
            if (lv < lowestLv) {
                lowestLv = lv;
                lowestExp = exp;
                lowestRow = r;
            }
            // Quality 1 is read from column 3 and quality 5 from column 7, hence the q - 1.
            for (int q = 1; q <= 5; ++q) {
                int w = 0;
                Int("tPlayerLv", r, LvCol::Quality1Drop + q - 1, w);
                if (w < 0) ProblemCol("tPlayerLv", r, LvCol::Quality1Drop + q - 1, "negative weight");
                if (w > 0) qualities.insert(q);
                // A negative weight counts as 0, so it cannot cancel a positive one and bring the
                // sum down to 0.
                sum += std::max(w, 0);
            }
            if (sum <= 0) Problem("tPlayerLv", r, "Quality1Drop", "the five quality weights add up to 0");
            if (chess < 1 || chess > kMaxBoardUnits)
                Problem("tPlayerLv", r, "Chesses", "board size " + std::to_string(chess) + " is not 1 to " +
                        std::to_string(kMaxBoardUnits));
        }
        if (lowestExp != 0) Problem("tPlayerLv", lowestRow, "Exp", "the first level must begin at experience 0");

        const DataSetTable* units = Table("tUnit");
        if (!units) return;
        // One level with a positive weight is enough to demand a card. If quality 5 first gets a
        // weight at the highest level, tUnit still needs a level-1 card of quality 5 with a
        // weight.
        for (int q : qualities) {
            bool found = false;
            for (size_t r = 0; r < units->m_Rows.size() && !found; ++r) {
                int level = 0, weight = 0, quality = 0;
                // Plain ParseInt32 is used here because CheckUnits has already reported cells that
                // do not parse; Int would report them again.
                ParseInt32(Cell(*units, r, UnitCol::Level), level);
                ParseInt32(Cell(*units, r, UnitCol::Weight), weight);
                ParseInt32(Cell(*units, r, UnitCol::Quality), quality);
                found = level == 1 && weight >= 1 && quality == q;
            }
            if (!found)
                Problem("tPlayerLv", -1, "", "card quality " + std::to_string(q) +
                        " has a positive weight but tUnit has no level-1 card of that quality with a weight");
        }
    }

    // --- synergies ------------------------------------------------------------------------------

    void CheckSynergies() {
        const DataSetTable* t = Table("tSynergy");
        if (!t) return;
        // These synergies must carry exactly the skill beside them. An empty skill cell reads as 0
        // and is reported too.
        const std::map<int, int> fixedSkill = {{3, 2000}, {7, 2001}, {111, 2014}};
        for (size_t r = 0; r < t->m_Rows.size(); ++r) {
            int id = 0, type = 0, skill = 0;
            Int("tSynergy", r, SynergyCol::Id, id);
            Int("tSynergy", r, SynergyCol::Type, type);
            Int("tSynergy", r, SynergyCol::SkillId, skill);
            if (type != 1 && type != 2) Problem("tSynergy", r, "SynergyType", "kind must be 1 or 2");
            int active = 0;
            for (int k = 0; k < 3; ++k) {
                int count = 0;
                Int("tSynergy", r, SynergyCol::Tier1Num + 2 * k, count);
                // A count of 0 marks an unused tier, whose value cell may then hold anything.
                if (count <= 0) continue;
                ++active;
                // The value stands right after its count: for k = 1 the count is in column 7 and
                // the value in column 8.
                size_t col = SynergyCol::Tier1Num + 2 * k + 1;
                const std::string& vals = Cell(*t, r, col);
                // A tier may carry several numbers, as in "10|20". The loop stops at the first bad
                // one, so a cell gets one such message at most.
                std::vector<std::string> parts = Split(vals, "|");
                for (const std::string& v : parts) {
                    double d = 0;
                    if (!ParseNumber(v, d)) {
                        ProblemCol("tSynergy", r, col, "tier value '" + vals + "' is not numbers separated by '|'");
                        break;
                    }
                }
                if (id == 2 && parts.size() < 2)
                    ProblemCol("tSynergy", r, col, "the Assassin tier needs chance|scale");
            }
            auto fixed = fixedSkill.find(id);
            if (fixed != fixedSkill.end() && skill != fixed->second)
                Problem("tSynergy", r, "SkillId", "synergy " + std::to_string(id) + " must carry skill " +
                        std::to_string(fixed->second));
            if (skill != 0) {
                if (skill < 2000 || skill > 2014)
                    Problem("tSynergy", r, "SkillId", "skill " + std::to_string(skill) + " is not a synergy skill (2000-2014)");
                // Skill levels follow the number of tiers in use: counts of 2, 4 and 0 make two
                // active tiers, so the skill needs rows for levels 1 and 2.
                for (int lv = 1; lv <= active; ++lv) Require(skill, lv, "tSynergy line " + std::to_string(r + 2));
            }
        }
    }

    // --- items ----------------------------------------------------------------------------------

    void CheckItems() {
        const DataSetTable* t = Table("tItems");
        if (!t) return;
        for (size_t r = 0; r < t->m_Rows.size(); ++r) {
            int self = 0, spec = 0, tier = 0, weight = 0;
            Int("tItems", r, ItemCol::SelfSkill, self);
            Int("tItems", r, ItemCol::AdditionalSpec, spec);
            Int("tItems", r, ItemCol::Tier, tier);
            Int("tItems", r, ItemCol::Weight, weight);
            // Columns 7 to 20, between Weight and SelfSkill, need only hold numbers; the values
            // are not used further.
            for (size_t col = 7; col <= 20; ++col) {
                double d = 0;
                Float("tItems", r, col, d);
            }
            // Values up to 3000 name no item skill here and are passed over, which lets an empty
            // cell through as 0. One above 3006 is reported and still asks for its row.
            if (self > 3000) {
                if (self > 3006) Problem("tItems", r, "SelfSkill", "skill " + std::to_string(self) + " is not an item skill (3001-3006)");
                Require(self, 1, "tItems line " + std::to_string(r + 2));
            }
            // As with a unit's Spec, the low byte is the synergy id.
            if (spec > 0 && !m_SynergyRows.count(spec & 0xff))
                Problem("tItems", r, "AdditionalSpec", "synergy " + std::to_string(spec) + " has no row in tSynergy");
        }
    }

    int ItemsOfTier(int tier) const {
        const DataSetTable* t = Table("tItems");
        int n = 0;
        if (!t) return 0;
        for (size_t r = 0; r < t->m_Rows.size(); ++r) {
            int tr = 0, w = 0;
            // Cells that do not parse were reported by CheckItems, which runs earlier, so they
            // simply leave 0 here.
            ParseInt32(Cell(*t, r, ItemCol::Tier), tr);
            ParseInt32(Cell(*t, r, ItemCol::Weight), w);
            if (tr == tier && w > 0) ++n;
        }
        return n;
    }

    // --- rounds ---------------------------------------------------------------------------------

    void CheckRounds() {
        const DataSetTable* t = Table("tRound");
        if (!t) return;
        std::map<int, size_t> rounds;
        std::set<int> tiers;
        for (size_t r = 0; r < t->m_Rows.size(); ++r) {
            int round = 0, damage = 0, pick = 0, drop = 0;
            double maxTime = 0;
            Int("tRound", r, RoundCol::Round, round);
            Int("tRound", r, RoundCol::Damage, damage);
            Int("tRound", r, RoundCol::TimePickUpCard, pick, true);
            Int("tRound", r, RoundCol::ItemIfDrop, drop, true);
            Float("tRound", r, RoundCol::MaxRoundTime, maxTime);
            // The first row of a round stands. A repeated one is left out of the drop, time and
            // monster checks below.
            if (rounds.count(round)) {
                Problem("tRound", r, "Round", "round " + std::to_string(round) + " occurs twice");
                continue;
            }
            rounds[round] = r;
            const std::string& opp = Cell(*t, r, RoundCol::Opponent);
            // The text "0" marks a player round, and anything else is taken as a list of monsters.
            // An empty cell is therefore reported as a malformed monster.
            bool neutral = opp != "0";
            if (neutral) CheckMonsters(r, opp);
            int sum = 0;
            for (int k = 0; k < 4; ++k) {
                int w = 0;
                Int("tRound", r, RoundCol::Quality1Drop + k, w);
                // A tier counts as dropped only when the round drops items at all, so weights in a
                // round without drops ask for no items.
                if (w > 0 && drop > 0) tiers.insert(k + 1);
                sum += std::max(w, 0);
            }
            if (drop > 0 && sum <= 0) Problem("tRound", r, "Quality1Drop", "a round with drops needs a positive tier weight");
            // 0 is allowed, while 1 to 10 and negative times are reported.
            if (pick != 0 && pick <= 10)
                Problem("tRound", r, "TimePickUpCard", "preparation time must be 0 or above 10 seconds");
            if (maxTime <= 3) Problem("tRound", r, "MaxRoundTime", "battle time-out must be above 3 seconds");
            if (round == kLastRound && (neutral || damage <= 0))
                Problem("tRound", r, "Opponent", "the last round must be a player round with damage above 0");
        }
        for (int round = 1; round <= kLastRound; ++round)
            if (!rounds.count(round)) Problem("tRound", -1, "", "round " + std::to_string(round) + " has no row");
        // The bots time their buying from the previous round's preparation length.
        for (auto it = rounds.begin(); it != rounds.end(); ++it) {
            auto prev = rounds.find(it->first - 1);
            if (prev == rounds.end()) continue;
            int now = 0, before = 0;
            ParseInt32(Cell(*t, it->second, RoundCol::TimePickUpCard), now);
            ParseInt32(Cell(*t, prev->second, RoundCol::TimePickUpCard), before);
            if (now > 0 && before - now > kMaxPreparationDrop)
                Problem("tRound", static_cast<long>(it->second), "TimePickUpCard",
                        "preparation time drops by more than " + std::to_string(kMaxPreparationDrop) +
                            " s from the round before, so bot purchases spill into the battle");
        }
        // This waits until the rounds are read, so a tier dropped in several rounds is reported
        // once.
        for (int tier : tiers)
            if (ItemsOfTier(tier) < 3)
                Problem("tItems", -1, "", "item tier " + std::to_string(tier) + " is dropped by tRound but has fewer than 3 items with a weight");
    }

    // Monsters are parted by '#', as in "2,3|10001#4,1|10002": one on tile x 2, z 3 and one on
    // tile x 4, z 1. A malformed entry is reported and the rest are still checked.
    void CheckMonsters(size_t r, const std::string& opp) {
        std::set<std::pair<int, int>> tiles;
        for (const std::string& entry : Split(opp, "#")) {
            std::vector<std::string> parts = Split(entry, "|");
            // xz stays empty when the entry does not have two parts. The size tests come first in
            // the condition below, so neither vector is read beyond its end.
            std::vector<std::string> xz = parts.size() == 2 ? Split(parts[0], ",") : std::vector<std::string>();
            int x = 0, z = 0, id = 0;
            if (parts.size() != 2 || xz.size() != 2 || !ParseInt32(xz[0], x) || !ParseInt32(xz[1], z) ||
                !ParseInt32(parts[1], id)) {
                Problem("tRound", r, "Opponent", "monster '" + entry + "' is not x,z|unitId");
                continue;
            }
            if (x < 0 || x > 5 || z < 0 || z > 3)
                Problem("tRound", r, "Opponent", "monster tile " + std::to_string(x) + "," + std::to_string(z) +
                        " is outside the monster half (x 0-5, z 0-3)");
            if (!tiles.insert({x, z}).second)
                Problem("tRound", r, "Opponent", "two monsters on tile " + std::to_string(x) + "," + std::to_string(z));
            if (id <= kNeutralIdFloor)
                Problem("tRound", r, "Opponent", "monster " + std::to_string(id) + " is not a neutral id (above 10000)");
            // Monsters are looked up at level 1, in the levels recorded by CheckUnits.
            auto it = m_UnitLevels.find(id);
            if (it == m_UnitLevels.end() || !it->second.count(1))
                Problem("tRound", r, "Opponent", "monster " + std::to_string(id) + " has no level-1 row in tUnit");
        }
    }

    // --- skills ---------------------------------------------------------------------------------

    static std::vector<int> SecondariesOf(int skill) {
        // A secondary skill has the number of its main skill times ten, as 10020 for 1002. Skill
        // 1031 has two. Secondaries have none of their own, so one pass over the required skills
        // finds them all.
        switch (skill) {
            case 1002: case 1003: case 1004: case 1008: case 1009: case 1011: case 1015: case 1018: case 1019:
            case 1023: case 1024: case 1027: case 1034:
                return {skill * 10};
            case 1031:
                return {10310, 10311};
            default:
                return {};
        }
    }

    void CheckRequiredSkillRows() {
        // No table cell asks for this skill, so its row is demanded here by hand.
        Require(4001, 1, "the gauntlet");
        // Secondaries are gathered apart and merged after the loop, at the level of their main
        // skill. The merge keeps entries that exist already, so a row asked for directly still
        // names its first asker.
        std::map<std::pair<int, int>, std::string> secondary;
        for (const auto& [key, who] : m_Required)
            for (int s : SecondariesOf(key.first))
                secondary.emplace(std::make_pair(s, key.second), "skill " + std::to_string(key.first));
        m_Required.insert(secondary.begin(), secondary.end());
        for (const auto& [key, who] : m_Required)
            if (!m_Skills.count(key))
                Problem("tSkill", -1, "", "skill " + std::to_string(key.first) + " has no row for level " +
                        std::to_string(key.second) + " (asked for by " + who + ")");
    }

    // Named parameters each skill reads: name, integer.
    static std::vector<std::pair<const char*, bool>> ParamsOf(int skill) {
        // Names must match the text before '=' exactly, including case. A listed parameter that is
        // absent is a problem, while one that is present but not listed passes.
        switch (skill) {
            case 1003: return {{"LateralOffset", false}};
            case 1006: return {{"BounceCount", true}, {"DmgReduce", false}};
            case 1009: return {{"Line", true}, {"LineRadius", false}};
            case 1010: return {{"HP", false}, {"AtkPhysicPower", false}, {"AtkInterval", false}};
            case 1012: return {{"FlyDuration", false}};
            case 1014: return {{"OrbRadius", false}};
            case 1015: case 1023: return {{"BounceCount", true}};
            case 1016: return {{"StackMax", true}};
            case 1017: case 1018: return {{"DashSpeed", false}};
            case 1022: return {{"ManaReduce", false}, {"HpReduce", false}};
            case 1025: return {{"ManaPerSecond", false}};
            case 1031: return {{"Duration1", false}, {"Duration2", false}};
            case 1033: return {{"SlowStart", false}, {"SlowEnd", false}};
            case 1034: return {{"Time1", false}, {"Time2", false}, {"Time3", false}};
            case 1035: return {{"ChannelDuration", false}, {"BulletRadius", false}, {"DamageReduce", false}};
            case 1036: return {{"ChannelDuration", false}, {"BulletRadius", false}};
            case 1039: return {{"HpRecover", false}};
            case 1040: return {{"Count", true}};
            case 10240: return {{"DurationMin", false}, {"DurationMax", false}};
            case 10270: return {{"SlowDuration", false}};
            case 10340: return {{"Speed", false}};
            case 2000: return {{"PhyResist", false}, {"MagResist", false}};
            case 3005: return {{"Count", true}};
            case 3006: return {{"ItemId", true}};
            default: return {};
        }
    }

    bool ParamNumber(const SkillRow& row, int skill, int level, const char* name, bool integer, double& out) {
        auto it = row.m_Params.find(name);
        std::string where = "skill " + std::to_string(skill) + " level " + std::to_string(level) + ": parameter " + name;
        if (it == row.m_Params.end()) {
            Problem("tSkill", static_cast<long>(row.m_Row), "Param1", where + " is missing");
            return false;
        }
        int n = 0;
        // An integer parameter must be written as one: "3" passes and "3.0" does not. The caller
        // uses out only when the result is true.
        bool ok = integer ? ParseInt32(it->second, n) : ParseNumber(it->second, out);
        if (integer) out = n;
        if (!ok) Problem("tSkill", static_cast<long>(row.m_Row), "Param1", where + " = '" + it->second + "' is not " + (integer ? "an integer" : "a number"));
        return ok;
    }

    void CheckSkillRows() {
        const DataSetTable* t = Table("tSkill");
        if (!t) return;
        // Walks the index rather than the table, so repeated rows and rows without a readable id
        // or level are not visited. Cell checks cover each indexed row; the parameter checks
        // further down cover only rows that something asks for.
        for (const auto& [key, row] : m_Skills) {
            int skill = key.first, level = key.second;
            size_t r = row.m_Row;
            double cd = 0, duration = 0, radius = 0, d = 0;
            int type = 0;
            Float("tSkill", r, SkillCol::CD, cd);
            Float("tSkill", r, SkillCol::Duration, duration);
            Float("tSkill", r, SkillCol::Radius, radius);
            Int("tSkill", r, SkillCol::DamageType, type);
            // Columns 13 to 25 must hold numbers, and the first three of them, 13 to 15, are also
            // held to -1 or above. A value of -1 gives a factor of 0 and passes, while -1.2 would
            // give -0.2.
            for (size_t col = 13; col <= 25; ++col) {
                Float("tSkill", r, col, d);
                // Damage, speed and damage-taken factors enter as (1 + v): below -1 turns them negative.
                if (col <= 15 && d < -1) ProblemCol("tSkill", r, col, "a buff factor below -1 turns its (1 + value) negative");
            }
            const std::string& dmg = Cell(*t, r, SkillCol::Damage);
            // An empty cell and the word "null" both stand for no damage. Otherwise both halves
            // must be numbers, so "12" alone is reported.
            if (!dmg.empty() && dmg != "null") {
                std::vector<std::string> p = Split(dmg, "#");
                double lo = 0, hi = 0;
                if (p.size() < 2 || !ParseNumber(p[0], lo) || !ParseNumber(p[1], hi))
                    Problem("tSkill", r, "Damage", "'" + dmg + "' is not low#high or null");
            }
            if (type < 0 || type > 3) Problem("tSkill", r, "DamageType", "damage element must be 0 to 3");
            if (skill >= 1001 && skill <= 1041 && radius > 0 && radius <= 1)
                Problem("tSkill", r, "Radius", "a unit skill radius must be 0 or above 1 (it serves as a shooting range)");
            // A projectile script is entered only when something asks for the skill, so an unused
            // row does not demand that its script exists.
            const std::string& bullet = Cell(*t, r, SkillCol::BulletConfig);
            if (!bullet.empty() && m_Required.count(key))
                NameScript(bullet, ScriptRole::Ammo, "tSkill line " + std::to_string(r + 2));
            for (const auto& [name, value] : row.m_Params)
                if (value.empty()) Problem("tSkill", r, "Param1", "parameter " + name + " has no value");
            // From here on only rows that are asked for matter, including the secondaries added by
            // CheckRequiredSkillRows.
            if (!m_Required.count(key)) continue;

            // Holds only the parameters that were found and parsed. The comparisons below test for
            // presence first, so a missing parameter is not reported a second time.
            std::map<std::string, double> p;
            for (const auto& [name, integer] : ParamsOf(skill)) {
                double v = 0;
                if (ParamNumber(row, skill, level, name, integer, v)) p[name] = v;
            }
            // These two may be left out. When present they must be numbers, and the value itself
            // is dropped.
            for (const char* optional : {"BounceRadius", "BulletSpeed"})
                if (row.m_Params.count(optional)) {
                    double v = 0;
                    ParamNumber(row, skill, level, optional, false, v);
                }
            // Durations of 1 and 1.2 pass, while 1 and 1.04 are too close together.
            if (skill == 1031 && p.count("Duration1") && p.count("Duration2") && !(p["Duration1"] + 0.05 < p["Duration2"]))
                Problem("tSkill", r, "Param1", "CallDown needs Duration1 + 0.05 < Duration2");
            if (skill == 10240 && p.count("DurationMin") && p.count("DurationMax") && p["DurationMin"] > p["DurationMax"])
                Problem("tSkill", r, "Param1", "DurationMin is above DurationMax");
            if (skill == 2000) {
                if (cd != 10) Problem("tSkill", r, "CD", "the Templar protection period must be 10");
                if (duration <= 0) Problem("tSkill", r, "Duration", "the Templar protection needs a duration above 0");
            }
            // The cast loses nothing, because ItemId is listed as an integer parameter and was
            // parsed as one.
            if (skill == 3006 && p.count("ItemId") && !m_Items.count(static_cast<int>(p["ItemId"])))
                Problem("tSkill", r, "Param1", "orb aura item " + Num(p["ItemId"]) + " has no row in tItems");
        }
    }

    // --- leagues, avatars, models -----------------------------------------------------------------

    void CheckSmallTables() {
        // The small tables are read by plain position: column 0 is the league or avatar number,
        // column 1 the rank of a reward, column 3 the reward type of an avatar.
        if (const DataSetTable* t = Table("tLeague")) {
            std::set<int> leagues;
            for (size_t r = 0; r < t->m_Rows.size(); ++r) {
                int lv = 0;
                Int("tLeague", r, 0, lv);
                if (!leagues.insert(lv).second) Problem("tLeague", r, "LeagueLv", "league " + std::to_string(lv) + " occurs twice");
            }
            for (int lv = 1; lv <= 8; ++lv)
                if (!leagues.count(lv)) Problem("tLeague", -1, "", "league " + std::to_string(lv) + " has no row");
        }
        if (const DataSetTable* t = Table("tLeagueReward")) {
            std::set<std::string> keys;
            for (size_t r = 0; r < t->m_Rows.size(); ++r) {
                int lv = 0, rank = 0;
                Int("tLeagueReward", r, 0, lv);
                Int("tLeagueReward", r, 1, rank);
                // The underscore keeps the pairs apart: league 1 rank 12 and league 11 rank 2
                // would otherwise share a key.
                std::string key = std::to_string(lv) + "_" + std::to_string(rank);
                if (!keys.insert(key).second) Problem("tLeagueReward", r, "Rank", "reward " + key + " occurs twice");
            }
            // Each of the 8 leagues needs a reward for each of 8 ranks, 64 rows in all.
            for (int lv = 1; lv <= 8; ++lv)
                for (int rank = 1; rank <= 8; ++rank)
                    if (!keys.count(std::to_string(lv) + "_" + std::to_string(rank)))
                        Problem("tLeagueReward", -1, "", "league " + std::to_string(lv) + " rank " + std::to_string(rank) + " has no row");
        }
        if (const DataSetTable* t = Table("tAvatar")) {
            std::set<int> ids;
            int firstGift = 0;
            for (size_t r = 0; r < t->m_Rows.size(); ++r) {
                int idx = 0, reward = 0;
                Int("tAvatar", r, 0, idx);
                Int("tAvatar", r, 3, reward);
                if (!ids.insert(idx).second) Problem("tAvatar", r, "AvatarIdx", "avatar " + std::to_string(idx) + " occurs twice");
                // Counted over the whole table, since both no first gift and more than one are
                // wrong.
                if (reward == 10) ++firstGift;
            }
            if (firstGift != 1) Problem("tAvatar", -1, "", "exactly one avatar must have RewardType 10 (the first gift), found " + std::to_string(firstGift));
        }
        if (const DataSetTable* t = Table("tPlayer"))
            if (t->m_Rows.empty()) Problem("tPlayer", -1, "", "needs at least one row (an empty table file logs a size error)");
        if (const DataSetTable* t = Table("tAccountLv"))
            if (t->m_Rows.empty()) Problem("tAccountLv", -1, "", "has no rows");
    }

    void CheckModels() {
        std::map<std::string, std::set<std::string>> keys;
        for (const char* name : {"tModelAmmo", "tModelHero", "tModelSkill", "tModelTower", "tModelUnit"}) {
            const DataSetTable* t = Table(name);
            if (!t) continue;
            for (size_t r = 0; r < t->m_Rows.size(); ++r) {
                const std::string& key = Cell(*t, r, 0);
                if (!keys[name].insert(key).second) Problem(name, r, "Name", "model key " + key + " occurs twice");
                // Taking the reference creates the entry even when no model follows, so
                // CheckStepAssets still knows the key. Rows that repeat a key add to the same
                // list.
                std::vector<std::string>& names = m_ModelNames[name][key];
                // Each cell after the key is taken as model names, so "A#B" adds A and B as two
                // models.
                for (size_t c = 1; c < t->m_Rows[r].size(); ++c)
                    for (const std::string& variant : Split(t->m_Rows[r][c], "#"))
                        if (!variant.empty()) names.push_back(variant);
            }
        }
        const DataSetTable* units = Table("tUnit");
        // This return comes after the loop above because CheckScripts needs the model names even
        // without tUnit. Without tModelUnit each named card would be reported as lacking a model.
        if (!units || !Table("tModelUnit")) return;
        for (size_t r = 0; r < units->m_Rows.size(); ++r) {
            const std::string& card = Cell(*units, r, UnitCol::Card);
            if (!card.empty() && !keys["tModelUnit"].count(card))
                Problem("tUnit", r, "Card", "card " + card + " has no model in tModelUnit");
        }
    }

    // --- step scripts ---------------------------------------------------------------------------

    static bool CastsWithOneHit(int skill) {
        // The same skills as in ActiveCaster, less 1035 and 1036, the two that read a
        // ChannelDuration parameter.
        if (skill < 1001 || skill > 1041) return false;
        return skill != 1006 && skill != 1016 && skill != 1022 && skill != 1025 && skill != 1035 && skill != 1036;
    }

    void Parse(const std::string& name, const std::string& text, std::map<std::string, StepScript>& parsed) {
        std::vector<std::string> errors;
        StepScript s;
        bool ok = ParseStepScript(text, s, errors);
        // Errors are reported even when the parse succeeds, since malformed parameters and unknown
        // commands do not stop it. Such a script is kept and goes through the later checks.
        for (const std::string& e : errors) Problem("script " + name, -1, "", e);
        if (ok) parsed[name] = s;
    }

    void CheckScripts() {
        std::map<std::string, StepScript> parsed;
        std::map<std::string, std::string> texts = m_Data.m_Steps;
        // Each loaded script is parsed, so a broken one is reported even when nothing names it.
        for (const auto& [name, text] : m_Data.m_Steps) Parse(name, text, parsed);
        for (const auto& [name, roles] : m_Scripts) {
            // Messages quote one asker only, the one of the first role in the order of ScriptRole.
            // NameScript adds a role with each entry, so there is always one.
            std::string who = roles.begin()->second;
            if (!ValidScriptName(name)) {
                Problem("script '" + name + "'", -1, "", "a script name may hold letters, digits, '_', '-' and '.' only (named by " + who + ")");
                continue;
            }
            if (!m_Data.m_Steps.count(name)) {
                // A script not among the loaded ones is fetched through the loader, if the data
                // set has one. Its text goes into the local copy, because the data set itself is
                // constant, and CheckScriptAssets sees it there.
                std::optional<std::string> text;
                if (m_Data.m_StepLoader) text = m_Data.m_StepLoader(name);
                if (!text) {
                    Problem("script " + name, -1, "", "does not exist (named by " + who + ")");
                    continue;
                }
                Parse(name, *text, parsed);
                texts[name] = *text;
            }
            auto it = parsed.find(name);
            // A script that failed to parse has its error reported already, so no state rules are
            // applied to it.
            if (it == parsed.end()) continue;
            const StepScript& s = it->second;
            for (const auto& [role, by] : roles) {
                switch (role) {
                    case ScriptRole::Level:
                        for (int st : {kStateStandby, kStateStun, kStateGachaBattle}) NeedLoop(name, s, st);
                        break;
                    case ScriptRole::Player:
                        NeedLoop(name, s, kStateStandby);
                        break;
                    case ScriptRole::Ammo:
                        NeedLoop(name, s, kStateAmmoFlying);
                        break;
                    case ScriptRole::Unit:
                        CheckUnitScript(name, s);
                        break;
                    case ScriptRole::Skill:
                        break;
                }
            }
        }
        // Covers each script that was parsed, named or not.
        CheckScriptAssets(parsed, texts);
    }

    // Every model, sound and effect a script names is one the scene can show: model keys of the
    // model table of their type, whose every model a stand-in answers, and sounds and effects a
    // stand-in answers.
    void CheckScriptAssets(const std::map<std::string, StepScript>& parsed, const std::map<std::string, std::string>& texts) {
        // Gets the texts gathered by CheckScripts, including scripts that came through the loader
        // and are not in m_Data.m_Steps.
        const StandInNames& standIns = StandInNames::For(m_Data, texts);
        for (const auto& [name, script] : parsed) {
            for (const auto& [state, steps] : script) {
                for (size_t i = 0; i < steps.size(); ++i) {
                    const std::string where = "script " + name;
                    const std::string at = "state " + std::to_string(state) + " step " + std::to_string(i) + ": ";
                    CheckStepAssets(where, at, steps[i], standIns);
                }
            }
        }
    }

    static std::string Text(const Step& st, const char* param) {
        auto it = st.find(param);
        return it != st.end() ? it->second.m_Text : std::string();
    }
    // A parameter that is absent or not an integer gives 0 without a problem. For a model command,
    // type 0 then ends in the message about a type without models.
    static int Int(const Step& st, const char* param) {
        int v = 0;
        auto it = st.find(param);
        if (it != st.end()) ParseInt32(it->second.m_Text, v);
        return v;
    }

    void CheckStepAssets(const std::string& where, const std::string& at, const Step& st, const StandInNames& standIns) {
        switch (CommandOf(st)) {
            case kCmdUsePrefab: {
                const std::string key = Text(st, "prefab");
                const int type = Int(st, "type");
                if (key.empty()) {
                    Problem(where, -1, "", at + "names no model");
                    break;
                }
                // Model types: Building 1, Ammo 2, Unit 3, Skill 5; units, projectiles and skills
                // name a model table key, buildings a model itself.
                const char* table = type == 3 ? "tModelUnit" : type == 2 ? "tModelAmmo" : type == 5 ? "tModelSkill" : nullptr;
                const char* prefix = type == 3 ? "Models/Unit/" : type == 2 ? "Models/Ammo/" : type == 5 ? "Models/Skill/" : "Models/Building/";
                // A building skips the key lookup, since its key is the model name itself: a key
                // of Tower is looked up as "Models/Building/Tower".
                if (type == 1) {
                    if (!standIns.Contains(prefix + key)) Problem(where, -1, "", at + "building model " + key + " is not among the stand-ins");
                    break;
                }
                if (table == nullptr) {
                    Problem(where, -1, "", at + "model type " + std::to_string(type) + " has no bundle of models");
                    break;
                }
                // When the model table was not loaded this creates an empty entry, and each key of
                // that type is then reported as not in the table.
                const auto& keys = m_ModelNames[table];
                const auto it = keys.find(key);
                if (it == keys.end()) {
                    Problem(where, -1, "", at + "model key " + key + " is not in " + table);
                    break;
                }
                // A key stands for all its models: a unit key whose cell holds "A#B" needs both
                // "Models/Unit/A" and "Models/Unit/B". A key without models passes.
                for (const std::string& model : it->second)
                    if (!standIns.Contains(prefix + model))
                        Problem(where, -1, "", at + "model " + model + " of key " + key + " is not among the stand-ins");
                break;
            }
            case kCmdPlaySfx: {
                const std::string sound = Text(st, "sfx");
                const int type = Int(st, "type");
                // Type 2 looks under "UI/", type 1 under "Unit/", and any other type right in the
                // sound folder. A sound named hit of type 1 becomes "Sounds/SFX/Unit/hit".
                const std::string path = std::string("Sounds/SFX/") + (type == 2 ? "UI/" : type == 1 ? "Unit/" : "") + sound;
                if (sound.empty()) Problem(where, -1, "", at + "plays no sound");
                else if (!standIns.Contains(path)) Problem(where, -1, "", at + "sound " + path + " is not among the stand-ins");
                break;
            }
            case kCmdPlayEffect: {
                // Unlike models and sounds, an effect gets no folder in front, so the script must
                // give the full name.
                const std::string effect = Text(st, "name");
                if (effect.empty()) Problem(where, -1, "", at + "plays no effect");
                else if (!standIns.Contains(effect)) Problem(where, -1, "", at + "effect " + effect + " is not among the stand-ins");
                break;
            }
            default:
                break;
        }
    }

    void NeedLoop(const std::string& name, const StepScript& s, int state) {
        if (CountCommand(s, state, kCmdLoop) == 0)
            Problem("script " + name, -1, "", "state " + std::to_string(state) + " must last and holds no Loop step");
    }

    // The states after an attack and while stunned must last, so they need a Loop, while the
    // attack state must end, so it must not have one. UpdateAI is the step that makes the hit
    // happen.
    void CheckUnitScript(const std::string& name, const StepScript& s) {
        NeedLoop(name, s, kStateAtkEnd);
        NeedLoop(name, s, kStateStun);
        if (CountCommand(s, kStateAtk, kCmdUpdateAI) == 0)
            Problem("script " + name, -1, "", "the attack state " + std::to_string(kStateAtk) + " holds no UpdateAI step, so the unit never hits");
        if (CountCommand(s, kStateAtk, kCmdLoop) != 0)
            Problem("script " + name, -1, "", "the attack state " + std::to_string(kStateAtk) + " must end and holds a Loop step");
        // One unit with a single-hit skill puts the script under both cast rules below. A script
        // used only with passive skills, with 1035 or 1036, or with no skill is free of them.
        bool oneHit = false;
        for (int skill : m_UnitScriptSkills[name]) oneHit = oneHit || CastsWithOneHit(skill);
        int hits = CountCommand(s, kStateSkill1, kCmdUpdateAI);
        if (oneHit && hits != 1)
            Problem("script " + name, -1, "", "the cast state " + std::to_string(kStateSkill1) + " must hold exactly one UpdateAI step, holds " +
                    std::to_string(hits));
        if (oneHit && CountCommand(s, kStateSkill1, kCmdLoop) != 0)
            Problem("script " + name, -1, "", "the cast state " + std::to_string(kStateSkill1) + " must not loop (a second hit fizzles the cast)");
    }
};

}  // namespace

std::vector<std::string> SplitSourceLine(const std::string& line) {
    // Starts with one cell, so an empty line gives one empty cell and n tabs give n + 1 cells. A
    // backslash at the very end stands for itself, and a carriage return is dropped only as the
    // last character, which takes care of Windows line ends.
    std::vector<std::string> cells(1);
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (c == '\t') {
            cells.emplace_back();
        } else if (c == '\\' && i + 1 < line.size()) {
            // Steps over the escaped character so that it is not read again. Besides t, n and r it
            // stands for itself, so a doubled backslash gives one.
            char n = line[++i];
            cells.back() += n == 't' ? '\t' : n == 'n' ? '\n' : n == 'r' ? '\r' : n;
        } else if (c != '\r' || i + 1 != line.size()) {
            cells.back() += c;
        }
    }
    return cells;
}

// Reads the table sources and the step scripts into out. A file that cannot be read is noted in
// problems and left out, and the others are still read; for a table the check will then also
// report the source as missing.
void LoadDataSet(const std::string& tablesDir, const std::string& stepsDir, DataSet& out,
                 std::vector<std::string>& problems) {
    for (const char* name : kTableNames) {
        fs::path path = fs::path(tablesDir) / (std::string(name) + ".tsv");
        std::string text;
        const plat::FileReadResult read = plat::ReadWholeFile(path, kMaxTableFileBytes, text);
        if (read.m_Error == plat::FileReadError::Missing) continue;  // reported by the check as a missing table
        if (!read) {
            problems.push_back(std::string(name) + ": " + read.m_Message);
            continue;
        }
        std::istringstream in(text);
        DataSetTable table;
        std::string line;
        bool header = true;
        // Blank lines become rows with one empty cell instead of being skipped, which keeps row +
        // 2 equal to the source line. A final line end adds no row.
        while (std::getline(in, line)) {
            if (header) {
                table.m_Header = SplitSourceLine(line);
                header = false;
            } else {
                table.m_Rows.push_back(SplitSourceLine(line));
            }
        }
        if (header) problems.push_back(std::string(name) + ": table source has no header line");
        // An empty file is stored as well, without header or rows, so it is not also reported as
        // missing.
        out.m_Tables[name] = std::move(table);
    }
    std::error_code ec;
    // With ec, a folder that cannot be opened gives an empty loop instead of an exception, and the
    // test after the loop reports it. Subfolders are not entered.
    for (const auto& entry : fs::directory_iterator(stepsDir, ec)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".txt") continue;
        std::string text;
        if (const plat::FileReadResult read = plat::ReadWholeFile(entry.path(), kMaxStepScriptBytes, text); !read) {
            problems.push_back("step scripts: " + read.m_Message);
            continue;
        }
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        // "hero.txt" becomes the script hero. The line ends are cut first because they would
        // belong to the last value: "0.5" with a newline behind it does not parse as a number.
        out.m_Steps[entry.path().stem().string()] = text;
    }
    if (ec) problems.push_back("step scripts: cannot read the folder " + stepsDir);
}

// The Checker lives only within this expression, so its reference to data stays valid throughout.
std::vector<DataSetProblem> CheckDataSet(const DataSet& data) { return Checker(data).Run(); }

// data must be the set the problem came from, since the column name is read from its header. The
// line is the row plus 2, for the header line and the count from zero. A column without a name in
// the header is printed as its number.
std::string FormatDataSetProblem(const DataSet& data, const DataSetProblem& p) {
    std::string s = p.m_Table;
    if (p.m_Row >= 0) s += " line " + std::to_string(p.m_Row + 2);
    if (p.m_Column >= 0) {
        auto it = data.m_Tables.find(p.m_Table);
        const std::vector<std::string>* header = it == data.m_Tables.end() ? nullptr : &it->second.m_Header;
        size_t col = static_cast<size_t>(p.m_Column);
        s += ", column " + (header && col < header->size() && !(*header)[col].empty() ? (*header)[col]
                                                                                      : std::to_string(col));
    }
    return s + ": " + p.m_Message;
}

int CheckDataSetDir(const std::string& dir, std::vector<std::string>& problems) {
    fs::path base(dir);
    // A trailing slash leaves an empty last part. Without this step the parent of "data/tables/"
    // would be "data/tables" itself, and the scripts would be sought in "data/tables/steps"
    // instead of "data/steps".
    if (base.filename().empty()) base = base.parent_path();
    // Two layouts are accepted. By default dir is the table folder and the scripts lie beside it
    // in "steps"; when dir holds a folder "tables", both are taken from inside dir.
    fs::path tables = base, steps = base.parent_path() / "steps";
    if (fs::is_directory(base / "tables")) {
        tables = base / "tables";
        steps = base / "steps";
    }
    // The caller's list may already hold entries, so the result counts only those added here, from
    // loading as well as from checking.
    size_t before = problems.size();
    DataSet data;
    LoadDataSet(tables.string(), steps.string(), data, problems);
    for (const DataSetProblem& p : CheckDataSet(data)) problems.push_back(FormatDataSetProblem(data, p));
    return static_cast<int>(problems.size() - before);
}

}  // namespace qeltables
