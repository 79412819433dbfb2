// Step scripts: parsing, writing back, the per-name cache and its name rule, and the commands.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "simulation/kernel/QelAIStateStep.h"
#include "simulation/kernel/QelAIStateStepCmd.h"
#include "simulation/kernel/QelDebug.h"
#include "simulation/kernel/QelDelegateCenter.h"

namespace {

using VT = QelAIStateStepDataValue::eValueType;

// Blocks are separated by "|||" and open with a state number, here 3 for Run and 10 for Atk. Steps
// follow, split by ';', and their parameters by ',', each written name:type:value. The type
// numbers used in these tests are 1 for a float, 2 for an int, 3 for a boolean, 4 for a string and
// 6 for three numbers. Tests below count on the four Atk steps and their order, so a changed step
// here means changed expectations there.
const char* kUnitScript =
    "3;c:2:19,t:1:0,anim:2:400,loop:3:true|||10;c:2:19,t:1:0,anim:2:500,loop:3:false;c:2:12,t:1:0.3;"
    "c:2:8,t:1:0,type:2:1,sfx:4:hit;c:2:1,t:1:0.5";

struct LogCapture {
    std::vector<std::string> lines;
    // The hook captures this, so a capture has to stay where it was built: a copy would collect
    // nothing, and its destructor would remove the hook early.
    LogCapture() {
        QelDebug::LogHandler([this](const std::string& s) { lines.push_back(s); });
    }
    // Passing nullptr removes the hook; left installed, it would push into a destroyed vector at
    // the next log call.
    ~LogCapture() { QelDebug::LogHandler(nullptr); }
};

TEST(QelAIStateStepFactory, ParsesBlocksStepsAndTypedValues) {
    QelAIStateStepConfig config = QelAIStateStepFactory::ParseData(kUnitScript);
    ASSERT_EQ(config.Entries().size(), 2u);
    EXPECT_EQ(config.Entries()[0].first, eQelAIState::Run);
    // Find gives nullptr for a state the script lacks, as for Die below, so the fatal ASSERT_NE
    // has to come before the first use of the pointer.
    const QelAIStateStepList* atk = config.Find(eQelAIState::Atk);
    ASSERT_NE(atk, nullptr);
    ASSERT_EQ(atk->Count(), 4);
    EXPECT_EQ(atk->GetCmd(1), eQelCmd::UpdateAI);
    // Times are fixed-point with a scale of 10000, so the text 0.3 becomes the raw value 3000.
    EXPECT_EQ(atk->GetStepTime(1).i(), 3000);
    EXPECT_EQ(atk->Step(2).Find("sfx")->GetString(), "hit");
    EXPECT_EQ(atk->Step(0).Find("loop")->GetBool(), false);
    EXPECT_EQ(config.Find(eQelAIState::Die), nullptr);

    // Empty text, an empty block and the loose cases of the grammar.
    EXPECT_TRUE(QelAIStateStepFactory::ParseData("").Empty());
    // A state number alone still makes an entry, with zero steps, whereas empty text makes no
    // entry at all.
    QelAIStateStepConfig die = QelAIStateStepFactory::ParseData("5");
    ASSERT_NE(die.Find(eQelAIState::Die), nullptr);
    EXPECT_EQ(die.Find(eQelAIState::Die)->Count(), 0);
    // The boolean is accepted in any letter case and with blanks around it, and the fourth number
    // of the three-number value is dropped.
    QelAIStateStepConfig loose = QelAIStateStepFactory::ParseData("2;loop:3: TRUE ,v:6:1*2.5*0*9;");
    const QelAIStateStepList* idle = loose.Find(eQelAIState::Idle);
    ASSERT_EQ(idle->Count(), 2);  // the empty part after the last ';' is a step without parameters
    EXPECT_TRUE(idle->Step(0).Find("loop")->GetBool());
    EXPECT_EQ(idle->Step(0).Find("v")->GetFloat3(), (QelAIStateStepDataValue::Float3{1.0f, 2.5f, 0.0f}));
    EXPECT_TRUE(idle->Step(1).Params().empty());
}

TEST(QelAIStateStepFactory, WritesBackWhatItReads) {
    QelAIStateStepConfig config = QelAIStateStepFactory::ParseData(kUnitScript);
    std::string text = QelAIStateStepFactory::EncryptData(&config);
    // Booleans are written as True and False, so the output differs from the script in letter
    // case. The comparison of parsed configs below is what shows that nothing was lost.
    EXPECT_EQ(text,
              "3;c:2:19,t:1:0,anim:2:400,loop:3:True|||10;c:2:19,t:1:0,anim:2:500,loop:3:False;c:2:12,t:1:0.3;"
              "c:2:8,t:1:0,type:2:1,sfx:4:hit;c:2:1,t:1:0.5");
    EXPECT_EQ(QelAIStateStepFactory::ParseData(text), config);
    // 0.1 has no exact binary form, yet it has to come back as the same short text.
    QelAIStateStepConfig vec = QelAIStateStepFactory::ParseData("1;v:6:1*2.5*0,f:1:0.1");
    EXPECT_EQ(QelAIStateStepFactory::EncryptData(&vec), "1;v:6:1*2.5*0,f:1:0.1");
    EXPECT_EQ(QelAIStateStepFactory::EncryptData(nullptr), "");

    // A value that holds a separator would not read back: refused.
    QelAIStateStepConfig bad;
    QelAIStateStep step;
    // The separator is put in after construction by casting away const, since parsed text could
    // never yield this value: the parser would split at the ';'.
    step.Add("name", QelAIStateStepDataValue(VT::String, "a"));
    const_cast<QelAIStateStepDataValue*>(step.Find("name"))->SetString("a;b");
    bad.Add(eQelAIState::Idle, QelAIStateStepList({step}));
    EXPECT_THROW(QelAIStateStepFactory::EncryptData(&bad), QelStepScriptError);

    // A value ending in '|' before the next state would join the state separator ("|" + "|||"
    // reads as "|||" + "|"): refused there, written where nothing follows it.
    const QelAIStateStepConfig pipeBeforeState = QelAIStateStepFactory::ParseData("7;:4:|,|||1");
    // In the source text a comma keeps the value "|" apart from the separator. The empty piece
    // after that comma adds no parameter, so writing would give "7;:4:||||1", which splits after
    // "7;:4:" and leaves "|1" as the next block.
    EXPECT_THROW(QelAIStateStepFactory::EncryptData(&pipeBeforeState), QelStepScriptError);
    // The same value in the last block has no separator behind it, so it is written and reads back
    // equal.
    const QelAIStateStepConfig pipeAtTheEnd = QelAIStateStepFactory::ParseData("1|||7;:4:|");
    EXPECT_EQ(QelAIStateStepFactory::ParseData(QelAIStateStepFactory::EncryptData(&pipeAtTheEnd)), pipeAtTheEnd);
}

TEST(QelAIStateStepFactory, MalformedTextsFailWithTheirReason) {
    struct Case {
        const char* text;
        const char* reason;
    };
    // The first text ends in a separator, which opens a block whose state is empty. Type numbers 0
    // and 5 are both refused, and 300 is a valid integer that does not fit the 0..255 range of a
    // state.
    const Case cases[] = {
        {"2;c:2:1|||", "state is not a 32-bit integer"},
        {"2|||2", "state 2 given twice"},
        {"2;c:2:1,c:2:2", "parameter \"c\" given twice"},
        {"2;c:0:1", "invalid type for QelAIStateStepDataValue"},
        {"2;c:5:1", "invalid type for QelAIStateStepDataValue"},
        {"2;v:6:1*2", "three-number value needs three numbers"},
        {"2;c:2:x1", "not a 32-bit integer"},
        {"2;t:1:1.5x", "not a number"},
        {"2;b:3:yes", "not a boolean"},
        {"300", "outside 0..255"},
    };
    // Only the reason text is compared, as a substring, so wording around it may change; the
    // exception's own type is left open by catching std::exception.
    for (const Case& c : cases) {
        try {
            QelAIStateStepFactory::ParseData(c.text);
            ADD_FAILURE() << c.text << " parsed";
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << c.text << ": " << e.what();
        }
    }
    // More steps than the one-byte step index can count.
    std::string many = "2";
    // Appends 256 steps, and 256 is one more than the largest value a byte can hold.
    for (int i = 0; i < 256; ++i) many += ";c:2:0,t:1:0";
    EXPECT_THROW(QelAIStateStepFactory::ParseData(many), QelStepScriptError);
}

TEST(QelAIStateStepFactory, MalformedPieceIsLoggedAndSkipped) {
    LogCapture log;
    // The piece "t:1" has two fields instead of three. It costs one log line and is left out,
    // while "c" in the same step survives. The step therefore has a command but no time, and
    // asking for the time throws.
    QelAIStateStepConfig config = QelAIStateStepFactory::ParseData("2;c:2:0,t:1");
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "error when parsing Qel string: t:1");
    const QelAIStateStep& step = config.Find(eQelAIState::Idle)->Step(0);
    EXPECT_EQ(step.Cmd(), eQelCmd::DoNothing);
    EXPECT_THROW(step.Time(), std::out_of_range);
}

TEST(QelAIStateStepList, CumulativeTimes) {
    QelAIStateStepConfig config = QelAIStateStepFactory::ParseData("2;c:2:0,t:1:0;c:2:0,t:1:0.5;c:2:0,t:1:0.25");
    const QelAIStateStepList& list = *config.Find(eQelAIState::Idle);
    // The total runs up to and including the given step: index 1 gives 0 + 0.5, raw 5000, and
    // index 2 adds 0.25 for raw 7500. Index -1, before the first step, gives zero.
    EXPECT_EQ(list.GetStepTotalTimes(-1).i(), 0);
    EXPECT_EQ(list.GetStepTotalTimes(0).i(), 0);
    EXPECT_EQ(list.GetStepTotalTimes(1).i(), 5000);
    EXPECT_EQ(list.GetStepTotalTimes(2).i(), 7500);
    EXPECT_EQ(list.GetAllStepsTime().i(), 7500);
}

TEST(QelAIStateStepFactory, CachesByNameAndRefusesPathNames) {
    // The cache is shared by the whole process, so entries left by another test would make the
    // load counts below wrong.
    QelAIStateStepFactory::ClearCacheForTests();
    std::map<std::string, int> asked;
    // The handler counts the loads per name, which shows whether a request was answered from the
    // cache. It captures a local map by reference and therefore has to be removed before this test
    // returns.
    QelDelegateCenter::m_QelAIStateStepLoadHandler = [&](const std::string& name) -> std::string {
        ++asked[name];
        if (name == "none") return "";
        if (name == "broken") return "2|||2";
        return "2;c:2:0,t:1:0";
    };
    auto first = QelAIStateStepFactory::ParseDataFromFile("unit_1.txt");
    auto second = QelAIStateStepFactory::ParseDataFromFile("unit_1.txt");
    // Comparing the pointers proves that both callers share one config; a second parse would give
    // an equal config at another address.
    EXPECT_EQ(first.get(), second.get());
    EXPECT_EQ(asked["unit_1.txt"], 1);
    EXPECT_NE(QelAIStateStepFactory::ParseStateDataFromFile("unit_1.txt", eQelAIState::Idle), nullptr);
    EXPECT_EQ(QelAIStateStepFactory::ParseStateDataFromFile("unit_1.txt", eQelAIState::Atk), nullptr);
    // Empty text from the loader is a valid answer and gives an empty config, not an error.
    EXPECT_TRUE(QelAIStateStepFactory::ParseDataFromFile("none")->Empty());

    // A failed read stays uncached and is read again on the next request.
    EXPECT_THROW(QelAIStateStepFactory::ParseDataFromFile("broken"), QelStepScriptError);
    EXPECT_THROW(QelAIStateStepFactory::ParseDataFromFile("broken"), QelStepScriptError);
    EXPECT_EQ(asked["broken"], 2);

    // Separators of either kind, a doubled dot anywhere, a blank and the empty name are all
    // refused, while the single dot and underscore of "unit_1.txt" pass.
    for (const char* bad : {"../x", "/etc/passwd", "a/b", "a\\b", "..", "", "unit 1", "a..b"}) {
        try {
            QelAIStateStepFactory::ParseDataFromFile(bad);
            ADD_FAILURE() << bad;
        } catch (const QelStepScriptError& e) {
            EXPECT_NE(std::string(e.what()).find("never a path"), std::string::npos);
        }
        // The name is refused before the loader is asked. count() is used because asked[bad] would
        // insert the very entry being looked for.
        EXPECT_EQ(asked.count(bad), 0u) << bad;
    }
    // The handler refers to the local map, and the cache holds configs made from this test's
    // texts, so both are cleared for later tests.
    QelDelegateCenter::m_QelAIStateStepLoadHandler = nullptr;
    QelAIStateStepFactory::ClearCacheForTests();
}

TEST(QelAIStateStepDataValue, TextFormsAndDuplicate) {
    EXPECT_EQ(QelAIStateStepDataValue(VT::Float, "0.3").ToString(), "0.3");
    EXPECT_EQ(QelAIStateStepDataValue(VT::Int, "-7").ToString(), "-7");
    // Reading ignores letter case, and writing uses one fixed spelling.
    EXPECT_EQ(QelAIStateStepDataValue(VT::Bool, "tRuE").ToString(), "True");
    QelAIStateStepDataValue v(VT::Float3, "1*2.5*0");
    EXPECT_EQ(v.ToString(), "1*2.5*0");
    EXPECT_EQ(v.Duplicate(), v);
    // A negative time is converted again on every read.
    QelAIStateStep step;
    step.Add("t", QelAIStateStepDataValue(VT::Float, "-1"));
    // The time comes from the stored value each time: -1 gives raw -10000, and after the change
    // below the same step gives -20000.
    EXPECT_EQ(step.Time().i(), -10000);
    const_cast<QelAIStateStepDataValue*>(step.Find("t"))->SetFloat(-2.0f);
    EXPECT_EQ(step.Time().i(), -20000);
}

// Records what the commands ask of the state that fired them.
struct FakeOwner : QelAIStateStepOwner {
    int restarts = 0;
    std::vector<std::pair<int, int>> updateAI;
    void RestartSteps(QelBrainData&) override { ++restarts; }
    void DoUpdateAI(QelBrainData&, int count, int index) override { updateAI.emplace_back(count, index); }
};

TEST(QelAIStateStepCmd, LoopAndUpdateAIActOnTheState) {
    // Seven steps with indexes 0 to 6. The command codes are 0, 6, 12, 3, 8, 12 and 1, which puts
    // the two UpdateAI steps at indexes 2 and 5 and the Loop step at index 6.
    QelAIStateStepConfig config =
        QelAIStateStepFactory::ParseData("10;c:2:0,t:1:0;c:2:6,t:1:0;c:2:12,t:1:0;c:2:3,t:1:0;c:2:8,t:1:0;c:2:12,t:1:0;c:2:1,t:1:0");
    const QelAIStateStepList& list = *config.Find(eQelAIState::Atk);
    FakeOwner owner;
    // Raw aligned bytes supply an address for the reference parameter without constructing a
    // QelBrainData.
    alignas(16) unsigned char storage[16] = {};
    QelBrainData* noBrain = reinterpret_cast<QelBrainData*>(storage);  // only passed on, never read
    EXPECT_TRUE(QelAIStateStepCmd::GetStepInstance(eQelCmd::UpdateAI).Process(list, 2, *noBrain, owner));
    EXPECT_TRUE(QelAIStateStepCmd::GetStepInstance(eQelCmd::UpdateAI).Process(list, 5, *noBrain, owner));
    // Each pair holds the number of UpdateAI steps in the list and the position of the fired one
    // among them, not its step index: step 2 reports (2, 0) and step 5 reports (2, 1).
    EXPECT_EQ(owner.updateAI, (std::vector<std::pair<int, int>>{{2, 0}, {2, 1}}));
    // Loop returns false where the other commands here return true, and it asks the owner for
    // exactly one restart.
    EXPECT_FALSE(QelAIStateStepCmd::GetStepInstance(eQelCmd::Loop).Process(list, 6, *noBrain, owner));
    EXPECT_EQ(owner.restarts, 1);
    EXPECT_TRUE(QelAIStateStepCmd::GetStepInstance(eQelCmd::PlayEffect).Process(list, 1, *noBrain, owner));
    // Codes without a registered command throw instead of yielding a default instance.
    for (int code : {10, 13, 16, 29, -1}) {
        EXPECT_THROW(QelAIStateStepCmd::GetStepInstance(static_cast<eQelCmd>(code)), std::out_of_range) << code;
    }
}

TEST(QelAIStateStepCmd, DefaultsAndParameterLookup) {
    // The defaults are there on first use of any registry operation, before any instance lookup.
    QelAIStateStep step = QelAIStateStepFactory::ParseData("2;c:2:6,t:1:0,name:4:fx")
                              .Find(eQelAIState::Idle)
                              ->Step(0);
    // The step has no duration, so the command's default of 3 answers. A parameter present in the
    // step wins over the default, and a name found in neither place throws.
    EXPECT_EQ(QelAIStateStepCmd::GetValue(eQelCmd::PlayEffect, "duration", step).GetFloat(), 3.0f);
    EXPECT_EQ(QelAIStateStepCmd::GetValue(eQelCmd::PlayEffect, "name", step).GetString(), "fx");
    EXPECT_THROW(QelAIStateStepCmd::GetValue(eQelCmd::PlayEffect, "nothing", step), std::out_of_range);

    QelAIStateStep defaults = QelAIStateStepCmd::GetDefaultParamList(eQelCmd::PlayEffect);
    EXPECT_EQ(defaults.Params().size(), 9u);
    EXPECT_EQ(defaults.Cmd(), eQelCmd::PlayEffect);
    // Time() throws on a step without "t", so the default list has to carry a time of its own,
    // which is zero.
    EXPECT_EQ(defaults.Time().i(), 0);
    EXPECT_EQ(QelAIStateStepCmd::GetDefaultParamList(eQelCmd::MecanimPlayAnimation).Find("loop")->GetBool(), true);
}

}  // namespace
