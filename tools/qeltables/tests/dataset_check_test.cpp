// Tests of the whole-data-set check: the shipped data set is clean, and each kind of fault in a broken
// copy is reported with its table, line and column or its script.

#include "tools/qeltables/DataSetCheck.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace fs = std::filesystem;
using qeltables::DataSet;
using qeltables::DataSetTable;

namespace {

// The authored sources (not the packed copy of the build folder), named by the build.
fs::path DataDir() { return fs::path(QEL_DATA_SOURCE_DIR); }

// Loads the authored data once, on first use, and shares it among the tests. A loading problem is
// therefore reported only in the test that asks first. Tests that break something must work on a
// copy.
const DataSet& Shipped() {
    static DataSet data = [] {
        DataSet d;
        std::vector<std::string> problems;
        qeltables::LoadDataSet((DataDir() / "tables").string(), (DataDir() / "steps").string(), d, problems);
        EXPECT_TRUE(problems.empty());
        return d;
    }();
    return data;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\n";
    return s;
}

// Checks the set and joins the formatted problems, one per line. An empty string means no problem,
// which is how the tests below state that a set is clean.
std::string Report(const DataSet& d) {
    std::string s;
    for (const auto& p : qeltables::CheckDataSet(d)) s += qeltables::FormatDataSetProblem(d, p) + "\n";
    return s;
}

// Index of the first row whose cells at the given columns equal the given texts.
size_t FindRow(const DataSetTable& t, std::vector<std::pair<size_t, std::string>> match) {
    // All pairs must match, compared as text, so "1" does not match "01". The columns must exist
    // in each row looked at, because cells are taken without a bounds test.
    for (size_t r = 0; r < t.m_Rows.size(); ++r) {
        bool ok = true;
        for (const auto& [col, text] : match) ok = ok && t.m_Rows[r][col] == text;
        if (ok) return r;
    }
    // This marks the test as failed but does not stop it; the caller goes on with row 0.
    ADD_FAILURE() << "no matching row";
    return 0;
}

// Removes only the first matching row. The rows after it move up by one, which also shifts the
// source lines reported for them.
void EraseRow(DataSetTable& t, std::vector<std::pair<size_t, std::string>> match) {
    t.m_Rows.erase(t.m_Rows.begin() + static_cast<long>(FindRow(t, match)));
}

void Replace(std::string& text, const std::string& from, const std::string& to) {
    size_t pos = text.find(from);
    // A fatal assertion returns only from this helper: the script stays unchanged and the calling
    // test runs on with the failure recorded. This form needs a function returning void. Only the
    // first occurrence is replaced.
    ASSERT_NE(pos, std::string::npos) << from;
    text.replace(pos, from.size(), to);
}

}  // namespace

TEST(DataSetCheck, ShippedDataSetIsClean) {
    EXPECT_EQ(Report(Shipped()), "");
    // The count pins the number of tables, so adding or removing one in the data set means
    // changing it here.
    EXPECT_EQ(Shipped().m_Tables.size(), 17u);
}

TEST(DataSetCheck, ReportsEachKindOfFault) {
    struct Case {
        const char* m_Name;
        std::function<void(DataSet&)> m_Break;
        const char* m_Expected;
    };
    // Columns are given as zero-based positions, so moving a column in the sources means changing
    // the numbers here. In tSkill, cell 0 is the skill id and cell 6 the level; in tUnit, cell 0
    // is the card id and cell 7 the star level. In the script cases c:2:1 is the Loop step and
    // c:2:12 the UpdateAI step; taking one out, or adding a second hit, is what breaks the state.
    const Case cases[] = {
        {"missing table", [](DataSet& d) { d.m_Tables.erase("tPlayer"); }, "tPlayer: table source missing"},
        {"unit skill level row", [](DataSet& d) { EraseRow(d.m_Tables["tSkill"], {{0, "1016"}, {6, "2"}}); },
         "skill 1016 has no row for level 2 (asked for by tUnit line 3)"},
        {"secondary effect row", [](DataSet& d) { EraseRow(d.m_Tables["tSkill"], {{0, "10310"}, {6, "1"}}); },
         "skill 10310 has no row for level 1 (asked for by skill 1031)"},
        {"synergy skill tier row", [](DataSet& d) { EraseRow(d.m_Tables["tSkill"], {{0, "2006"}, {6, "2"}}); },
         "skill 2006 has no row for level 2 (asked for by tSynergy"},
        {"item skill row", [](DataSet& d) { EraseRow(d.m_Tables["tSkill"], {{0, "3003"}}); },
         "skill 3003 has no row for level 1 (asked for by tItems"},
        {"orb aura item",
         [](DataSet& d) {
             DataSetTable& t = d.m_Tables["tSkill"];
             // Cell 26 holds named parameters written as Name=value. Replacing the whole cell also
             // drops whatever else it held.
             t.m_Rows[FindRow(t, {{0, "3006"}})][26] = "ItemId=9999";
         },
         "orb aura item 9999 has no row in tItems"},
        {"unit skill outside the unit range",
         [](DataSet& d) {
             DataSetTable& t = d.m_Tables["tUnit"];
             t.m_Rows[FindRow(t, {{0, "1002"}, {7, "1"}})][9] = "2005";
         },
         "tUnit line 5, column SkillId: skill 2005 is not a unit skill"},
        {"unknown synergy",
         [](DataSet& d) {
             DataSetTable& t = d.m_Tables["tUnit"];
             // The cell is a comma-separated list, and the expected message names 55 alone, so the
             // ids are judged one by one.
             t.m_Rows[FindRow(t, {{0, "1001"}, {7, "1"}})][2] = "103,55";
         },
         "tUnit line 2, column Spec: synergy 55 has no row in tSynergy"},
        {"card star level", [](DataSet& d) { EraseRow(d.m_Tables["tUnit"], {{0, "1001"}, {7, "3"}}); },
         "card 1001 has no row for star level 3"},
        {"16-bit cell",
         [](DataSet& d) {
             DataSetTable& t = d.m_Tables["tUnit"];
             // 40000 is above 32767, the largest signed 16-bit value, though it would fit a wider
             // integer.
             t.m_Rows[FindRow(t, {{0, "1001"}, {7, "1"}})][26] = "40000";
         },
         "tUnit line 2, column Cost: '40000' is not a 16-bit integer"},
        {"empty card quality",
         [](DataSet& d) {
             // Every row of quality 5 is changed, not just one, because the fault concerns the
             // quality as a whole.
             for (auto& row : d.m_Tables["tUnit"].m_Rows)
                 if (row[25] == "5") row[28] = "0";
         },
         "card quality 5 has a positive weight"},
        {"item tier with too few items",
         [](DataSet& d) {
             // Items 3001 and 3002 are spared, so at most two items of tier 3 remain, one fewer
             // than the three the message asks for.
             for (auto& row : d.m_Tables["tItems"].m_Rows)
                 if (row[5] == "3" && row[0] != "3001" && row[0] != "3002") row[6] = "0";
         },
         "item tier 3 is dropped by tRound but has fewer than 3 items"},
        {"missing round", [](DataSet& d) { EraseRow(d.m_Tables["tRound"], {{0, "17"}}); }, "round 17 has no row"},
        {"unknown monster",
         [](DataSet& d) {
             DataSetTable& t = d.m_Tables["tRound"];
             // An opponent entry is the tile, a bar and the monster id. Here the id is the faulty
             // part; the next case keeps this form and makes the tile faulty.
             t.m_Rows[FindRow(t, {{0, "1"}})][1] = "2,3|10999";
         },
         "tRound line 2, column Opponent: monster 10999 has no level-1 row in tUnit"},
        {"monster off its half",
         [](DataSet& d) {
             DataSetTable& t = d.m_Tables["tRound"];
             t.m_Rows[FindRow(t, {{0, "1"}})][1] = "2,5|10001";
         },
         "monster tile 2,5 is outside the monster half"},
        {"missing named parameter",
         [](DataSet& d) {
             DataSetTable& t = d.m_Tables["tSkill"];
             t.m_Rows[FindRow(t, {{0, "1016"}, {6, "1"}})][26] = "";
         },
         "skill 1016 level 1: parameter StackMax is missing"},
        {"CallDown strike times",
         [](DataSet& d) {
             DataSetTable& t = d.m_Tables["tSkill"];
             // The comparison is strict: with Duration2 at 1.02 the rule is broken once Duration1
             // reaches 0.97, as 0.97 + 0.05 = 1.02.
             t.m_Rows[FindRow(t, {{0, "1031"}, {6, "2"}})][27] = "Duration2=1.02";
         },
         "CallDown needs Duration1 + 0.05 < Duration2"},
        {"holy protection period other than 10",
         [](DataSet& d) {
             DataSetTable& t = d.m_Tables["tSkill"];
             // Cell 7 is the period and cell 10, used in the next case, the duration. Each is
             // broken alone, so each message is tied to its own cell.
             t.m_Rows[FindRow(t, {{0, "2000"}, {6, "1"}})][7] = "8";
         },
         "the Templar protection period must be 10"},
        {"holy protection without a duration",
         [](DataSet& d) {
             DataSetTable& t = d.m_Tables["tSkill"];
             t.m_Rows[FindRow(t, {{0, "2000"}, {6, "1"}})][10] = "0";
         },
         "the Templar protection needs a duration above 0"},
        {"caster without mana",
         [](DataSet& d) {
             DataSetTable& t = d.m_Tables["tUnit"];
             auto& row = t.m_Rows[FindRow(t, {{0, "1004"}, {7, "1"}})];
             row[10] = "0";
             row[12] = "0";
         },
         "tUnit line 11, column MPSpdAtk: a unit with skill 1011 gains no mana"},
        {"buff factor below -1",
         [](DataSet& d) {
             DataSetTable& t = d.m_Tables["tSkill"];
             // The message speaks of factors below -1, so -1 itself is not the fault tested here.
             t.m_Rows[FindRow(t, {{0, "1013"}, {6, "1"}})][14] = "-1.5";
         },
         "column BuffSpeed: a buff factor below -1"},
        {"preparation time drop",
         [](DataSet& d) {
             DataSetTable& t = d.m_Tables["tRound"];
             // The problem is placed on the row with the lower time: 20 is too low when the time
             // it is compared with is above 27.
             t.m_Rows[FindRow(t, {{0, "8"}})][9] = "20";
         },
         "tRound line 9, column TimePickUpCard: preparation time drops by more than 7 s"},
        {"missing script", [](DataSet& d) { d.m_Steps.erase("unit_1001"); },
         "script unit_1001: does not exist (named by tUnit line 2)"},
        {"script that does not parse", [](DataSet& d) { d.m_Steps["ammo_arrow"] = "8;c:2:x,t:1:0"; },
         "script ammo_arrow: state 8 step 0, parameter c: integer value 'x' does not parse"},
        {"level Standby without Loop",
         [](DataSet& d) { Replace(d.m_Steps["levelBrain"], "7;c:2:0,t:1:0;c:2:1,t:1:1", "7;c:2:0,t:1:0"); },
         "script levelBrain: state 7 must last and holds no Loop step"},
        {"projectile flight without Loop", [](DataSet& d) { d.m_Steps["ammo_arrow"] = "8;c:2:0,t:1:0"; },
         "script ammo_arrow: state 8 must last"},
        {"unit stun without Loop",
         [](DataSet& d) { Replace(d.m_Steps["unit_1003"], "16;c:2:19,t:1:0,anim:2:800,loop:3:true;c:2:1,t:1:0.5", "16"); },
         "script unit_1003: state 16 must last"},
        {"attack without hit",
         [](DataSet& d) { Replace(d.m_Steps["unit_1002"], "c:2:12,t:1:0.3;", ""); },
         "script unit_1002: the attack state 10 holds no UpdateAI step"},
        {"step model key not in its model table",
         [](DataSet& d) { Replace(d.m_Steps["unit_1001"], "prefab:4:Card_1001", "prefab:4:Card_9999"); },
         "script unit_1001: state 1 step 0: model key Card_9999 is not in tModelUnit"},
        {"projectile model named as a unit model",
         [](DataSet& d) { Replace(d.m_Steps["ammo_arrow"], "prefab:4:ammo_arrow,type:2:2", "prefab:4:ammo_arrow,type:2:3"); },
         "script ammo_arrow: state 8 step 0: model key ammo_arrow is not in tModelUnit"},
        {"model variant without a stand-in",
         [](DataSet& d) {
             DataSetTable& t = d.m_Tables["tModelUnit"];
             // The cell lists model variants joined by '#'. The expected message names the second
             // one, so the check must look beyond the first variant.
             t.m_Rows[FindRow(t, {{0, "Card_1001"}})][1] = "model_unit_Card_1001_s1#model_unit_spare";
         },
         "script unit_1001: state 1 step 0: model model_unit_spare of key Card_1001 is not among the stand-ins"},
        {"unit sound played as an interface sound",
         [](DataSet& d) { Replace(d.m_Steps["unit_1001"], "type:2:1,sfx:4:sfx_attack_melee", "type:2:2,sfx:4:sfx_attack_melee"); },
         "script unit_1001: state 10 step 2: sound Sounds/SFX/UI/sfx_attack_melee is not among the stand-ins"},
        {"effect without a stand-in",
         [](DataSet& d) { Replace(d.m_Steps["unit_1001"], "name:4:fx_hit_bolt", "name:4:fx_nowhere"); },
         "script unit_1001: state 10 step 3: effect fx_nowhere is not among the stand-ins"},
        {"cast with two hits",
         [](DataSet& d) { Replace(d.m_Steps["unit_1004"], "14;", "14;c:2:12,t:1:0.1;"); },
         "script unit_1004: the cast state 14 must hold exactly one UpdateAI step, holds 2"},
    };
    for (const Case& c : cases) {
        // The copy is deep, as the maps hold their tables and texts by value. Each case starts
        // from the shipped state and no fault carries over to the next.
        DataSet broken = Shipped();
        c.m_Break(broken);
        std::string report = Report(broken);
        // A non-fatal check lets the remaining cases run after one fails; the message prints the
        // whole report to show what was found instead.
        EXPECT_NE(report.find(c.m_Expected), std::string::npos)
            << c.m_Name << ": expected \"" << c.m_Expected << "\" in\n" << report;
    }
}

// Takes one script out of the set and lets a loader supply it, first with the right text and then
// with a broken one.
TEST(DataSetCheck, AsksTheLoaderForScriptsNotInTheFolder) {
    DataSet d = Shipped();
    const std::string text = d.m_Steps.at("unit_1001");
    d.m_Steps.erase("unit_1001");
    std::vector<std::string> asked;
    d.m_StepLoader = [&](const std::string& name) -> std::optional<std::string> {
        asked.push_back(name);
        if (name == "unit_1001") return text;
        return std::nullopt;
    };
    EXPECT_EQ(Report(d), "");
    // The list must hold exactly one name: scripts present in m_Steps are not asked of the loader,
    // and the absent one is asked for once.
    EXPECT_EQ(asked, std::vector<std::string>{"unit_1001"});
    // The second loader answers with a script that parses but whose attack state has no hit,
    // showing that loaded scripts go through the same checks as those of the folder.
    d.m_StepLoader = [](const std::string&) -> std::optional<std::string> { return "10;c:2:0,t:1:0"; };
    std::string report = Report(d);
    EXPECT_NE(report.find("script unit_1001: the attack state 10 holds no UpdateAI step"), std::string::npos) << report;
}

TEST(DataSetCheck, ScriptGrammarFaults) {
    // The grammar behind these cases: states are joined by "|||"; a state is its number followed
    // by steps, all separated by ';'; a step is a comma-separated list of name:type:value
    // parameters. Type 1 is a float, 2 an integer, 3 a boolean, 4 a text and 6 a list of numbers
    // joined by '*', at least three of them. Each step needs an integer command c and a float time
    // t. A trailing "|||" opens one more state, whose key is empty.
    const std::pair<const char*, const char*> cases[] = {
        {"x;c:2:0,t:1:0", "state key 'x' is not a number"},
        {"2;c:2:0,t:1:0|||", "state key '' is not a number"},
        {"2;c:2:0,t:1:0|||2;c:2:0,t:1:0", "state 2 occurs twice"},
        {"2;c:2:0,t:1:0,a:4:x,a:4:y", "parameter a occurs twice"},
        {"2;c:2:0,t:1:0,v:7:1", "invalid value type 7"},
        {"2;c:2:0,t:1:0,v:6:1*2", "fewer than three fields"},
        {"2;c:2:0,t:1", "malformed parameter 't:1'"},
        {"2;c:2:10,t:1:0", "command 10 does not exist"},
        {"2;c:2:0", "no float time 't'"},
    };
    for (const auto& [text, expected] : cases) {
        DataSet d = Shipped();
        // skillBrain is used because a script with only state 2 is enough for it, as the clean
        // report at the end of this test shows. The faults found here thus come from the grammar
        // and not from an absent state.
        d.m_Steps["skillBrain"] = text;
        std::string report = Report(d);
        EXPECT_NE(report.find(expected), std::string::npos) << text << "\n" << report;
    }
    DataSet d = Shipped();
    // These forms are accepted: a boolean in capitals with blanks around it, and a type 6 value
    // with four fields where three are the least.
    d.m_Steps["skillBrain"] = "2;c:2:0,t:1:0,ok:3: TRUE ,v:6:1*2.5*0*9";
    EXPECT_EQ(Report(d), "");
}

TEST(DataSetCheck, ReadsSourcesFromADataFolder) {
    // In these literals "\\t" is a backslash and a t, which becomes a tab inside the cell, while
    // "\t" is a real tab that separates cells. The line therefore splits into three cells, not
    // four.
    EXPECT_EQ(qeltables::SplitSourceLine("a\\tb\tc\\\\d\t\\ne\\r"),
              (std::vector<std::string>{"a\tb", "c\\d", "\ne\r"}));
    // An empty line gives one empty cell, not an empty list.
    EXPECT_EQ(qeltables::SplitSourceLine(""), (std::vector<std::string>{""}));

    fs::path dir = fs::temp_directory_path() / ("dataset_check_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    // The seed in the name can repeat between runs, so a folder left by an interrupted run is
    // cleared first; fs::copy without an overwrite option fails on files that already exist.
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::copy(DataDir() / "tables", dir / "tables", fs::copy_options::recursive);
    fs::copy(DataDir() / "steps", dir / "steps", fs::copy_options::recursive);
    std::vector<std::string> problems;
    EXPECT_EQ(qeltables::CheckDataSetDir(dir.string(), problems), 0) << Joined(problems);
    problems.clear();
    // The tables folder itself is given this time. It holds no "tables" inside, so the scripts are
    // looked for in the steps folder beside it, and the trailing slash must not disturb that.
    EXPECT_EQ(qeltables::CheckDataSetDir((dir / "tables").string() + "/", problems), 0) << Joined(problems);

    fs::remove(dir / "steps" / "playerBrain.txt");
    fs::remove(dir / "tables" / "tAvatar.tsv");
    // The check appends to the list, so it is emptied before each call to keep older problems out
    // of the report.
    problems.clear();
    // One script and one table are gone, and the count must be exactly 2: a missing table may not
    // be counted both when it is loaded and when the set is checked.
    EXPECT_EQ(qeltables::CheckDataSetDir(dir.string(), problems), 2) << Joined(problems);
    std::string report = Joined(problems);
    EXPECT_NE(report.find("script playerBrain: does not exist (named by the players)"), std::string::npos) << report;
    EXPECT_NE(report.find("tAvatar: table source missing"), std::string::npos) << report;
    // The checks above are all non-fatal, so a failed one does not keep the folder from being
    // removed.
    fs::remove_all(dir);
}
