// The bundle table (merge by hash, shared files, lookups, refusals of malformed tables), loads
// from the resources and from bundle files, bundle files read with their bounds checked, and the
// sequence hash.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/assets/Resources.h"
#include "platform/audio/Audio.h"
#include "scene/assets/QelAssetBundleManager.h"
#include "scene/assets/QelAssetBundleType.h"
#include "scene/assets/QelBundleFile.h"
#include "scene/assets/QelComputeHash.h"
#include "scene/tests/QelSceneTestKit.h"

namespace {

using Json = nlohmann::json;
using Kind = QelBundleFile::Kind;

// One row of the table. The download URL "D" and the CRC "C" stay 0 because the tests that use
// this helper look at names, hashes and prefixes. An empty hash is accepted and means the row has
// none; an empty file name makes the entry load from the resources under the prefix "R".
Json Entry(const std::string& type, const std::string& file, int64_t size, const std::string& hash,
           const std::string& prefix = "") {
    // nlohmann turns a braced list into an object only when each element is a pair that starts
    // with a string, so an element of another shape would make the whole row an array.
    return Json{{"N", file}, {"T", type}, {"D", 0}, {"H", hash}, {"C", 0}, {"R", prefix}, {"S", size}};
}

// The rows go into "list" just as they are, so a test can also slip in a null or a number where an
// object belongs.
std::string Table(const std::vector<Json>& entries) { return Json{{"T", "t"}, {"P", "p"}, {"list", entries}}.dump(); }

// The digit repeated to the 32 hexadecimal digits that "H" must have. Different digits give
// different hashes, which is all the merge tests need.
std::string Hash(char digit) { return std::string(32, digit); }

std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

// The type keys in the order the manager holds them, so that comparing with a vector checks the
// position of an entry as well as its presence.
std::vector<std::string> Keys(const QelAssetBundleManager& manager) {
    std::vector<std::string> keys;
    for (const auto& [key, bundle] : manager.Table()) keys.push_back(key);
    return keys;
}

// Writes the entries and reads the bytes back, so each caller also tests the round trip. A failure
// is reported with EXPECT because gtest's ASSERT macros cannot be used in a function that returns
// a value; the caller then gets null and must check before using the file.
std::shared_ptr<QelBundleFile> ParseOrFail(plat::Engine& engine, const std::vector<QelBundleFile::Entry>& entries) {
    std::string error;
    const std::vector<uint8_t> bytes = QelBundleFile::Write(entries);
    auto file = QelBundleFile::Parse(engine, bytes, error);
    EXPECT_TRUE(file) << error;
    return file;
}

// The hash starts at the end of the input and multiplies by 31 before it adds each earlier
// element. For "abc": 99, then 99 x 31 + 98 = 3167, then 3167 x 31 + 97 = 98274. Walking from the
// front would give another number.
TEST(QelSceneBundles, ComputeHashWalksFromTheLastElement) {
    struct Case {
        std::string m_Text;
        uint32_t m_Hash;
    };
    // Text is hashed by UTF-16 code units, not by its UTF-8 bytes: the two bytes C3 A9 are the
    // single unit E9, so the hash is 0xE9. Empty text hashes to 0.
    for (const Case& c : {Case{"", 0}, Case{"abc", 98274}, Case{"\xC3\xA9", 0xE9},
                          // U+1F600 is the two code units D83D DE00: DE00 first, then x 31 + D83D.
                          Case{"\xF0\x9F\x98\x80", 0xDE00u * 31u + 0xD83Du}}) {
        EXPECT_EQ(QelComputeHash::ComputeHash(std::string_view(c.m_Text)), c.m_Hash) << c.m_Text;
    }
    // The byte overload agrees with the text one for ASCII, where a character is one byte and one
    // code unit alike.
    EXPECT_EQ(QelComputeHash::ComputeHash(std::span<const uint8_t>(Bytes("abc"))), 98274u);
    // The last byte comes first: 128 x 31 + 255 = 4223. Read as signed chars the two bytes would
    // be -128 and -1 and the sum would come out negative.
    const std::vector<uint8_t> high = {0xFF, 0x80};
    EXPECT_EQ(QelComputeHash::ComputeHash(std::span<const uint8_t>(high)), 0x80u * 31u + 0xFFu) << "bytes are unsigned";
    // Long inputs wrap in 32 bits.
    const std::string longText(1000, 'z');
    // Unsigned arithmetic wraps modulo 2^32 by definition, so this loop is an exact reference. It
    // may run forwards because all the letters are equal.
    uint32_t expected = 0;
    for (int i = 0; i < 1000; ++i) expected = expected * 31u + 'z';
    EXPECT_EQ(QelComputeHash::ComputeHash(std::string_view(longText)), expected);
}

// The steps share one manager and build on each other: each new table is merged into what the
// earlier ones left, so moving a step changes what the later ones see.
TEST(QelSceneBundles, TableMergesByHashAndLinksSharedFiles) {
    QelSceneWorld world;
    QelAssetBundleManager manager;
    std::string error;
    ASSERT_TRUE(manager.DeserializeFromJson(
        Table({Entry("Config", "", 0, Hash('1'), "Config/"), Entry("SFXUnit", "sounds.bundle", 40, Hash('2')),
               Entry("SFXSkill", "sounds.bundle", 40, Hash('3')), Entry("Unit", "units.bundle", 90, Hash('4')),
               nullptr}),
        error))
        << error;
    // The null row is passed over without an error, and the rest keep the order of the list
    // instead of being sorted by key.
    EXPECT_EQ(Keys(manager), (std::vector<std::string>{"Config", "SFXUnit", "SFXSkill", "Unit"}));
    QelAssetBundle* unitSfx = manager.GetBundle("SFXUnit");
    QelAssetBundle* skillSfx = manager.GetBundle("SFXSkill");
    QelAssetBundle* units = manager.GetBundle("Unit");
    QelAssetBundle* config = manager.GetBundle("Config");
    ASSERT_TRUE(unitSfx && skillSfx && units && config);
    EXPECT_EQ(manager.GetBundle("Music"), nullptr);
    // Sharing goes by file name: the two sound entries have different hashes but both name
    // sounds.bundle.
    EXPECT_EQ(&skillSfx->Root(), unitSfx) << "the entry entered first holds the shared file";
    EXPECT_EQ(&unitSfx->Root(), unitSfx);
    EXPECT_EQ(&units->Root(), units);
    // An entry without a file name is served from the resources, one with a file name from its
    // bundle file.
    EXPECT_TRUE(config->m_UseResources);
    EXPECT_FALSE(units->m_UseResources);

    // Both entries of the shared file load from the one file the root holds.
    unitSfx->m_Bundle = ParseOrFail(world.m_Engine, {{Kind::Clip, "hit", std::vector<uint8_t>(1600, 0), 8000}});
    // Only the root was given a file, so this load works only if it goes through Root(). The clip
    // has 1600 bytes, which are 800 samples of 16 bits, and 800 / 8000 per second is 0.1 s.
    ASSERT_TRUE(skillSfx->LoadWav("hit"));
    EXPECT_FLOAT_EQ(skillSfx->LoadWav("hit")->Length(), 0.1f);
    EXPECT_EQ(units->LoadPrefab("Knight"), nullptr) << "a file that is not loaded has no assets";
    units->m_Bundle = ParseOrFail(world.m_Engine, {{Kind::Text, "readme", Bytes("x"), 0}});
    // These two references keep the old file and the old entry alive after the table drops them,
    // so that their state can still be examined below.
    const std::shared_ptr<QelBundleFile> oldFile = units->m_Bundle;
    const std::shared_ptr<QelAssetBundle> oldEntry = manager.GetBundleShared("Unit");

    // The same table again changes nothing, loaded files included.
    ASSERT_TRUE(manager.DeserializeFromJson(Table({Entry("Unit", "units.bundle", 90, Hash('4'))}), error));
    // The same pointer proves that the entry was kept, not rebuilt. The table read here lists Unit
    // alone, and the entries it leaves out stay.
    EXPECT_EQ(manager.GetBundle("Unit"), units);
    EXPECT_TRUE(units->m_Bundle);

    // A new hash unloads the old file and replaces the entry in its place; an equal hash keeps
    // the old entry even when its other fields differ; an empty list changes nothing.
    ASSERT_TRUE(manager.DeserializeFromJson(Table({Entry("Unit", "units2.bundle", 95, Hash('5')),
                                                   Entry("Config", "", 0, Hash('1'), "Other/")}),
                                            error));
    // Unit comes before Config in the new list, yet the old order holds: a replacement takes the
    // slot of the entry it replaces.
    EXPECT_EQ(Keys(manager), (std::vector<std::string>{"Config", "SFXUnit", "SFXSkill", "Unit"}));
    // The comparison is meaningful because oldEntry still holds the old object, so the new one
    // cannot have been allocated at the same address.
    EXPECT_NE(manager.GetBundle("Unit"), oldEntry.get());
    EXPECT_EQ(manager.GetBundle("Unit")->m_FileName, "units2.bundle");
    // The file is unloaded outright, not merely released: oldFile still refers to it and would
    // otherwise keep its assets loadable. The old entry lets go of it too.
    EXPECT_TRUE(oldFile->Unloaded());
    EXPECT_FALSE(oldEntry->m_Bundle);
    // The row had hash '1' again, so its new prefix "Other/" was ignored. A changed row takes
    // effect only together with a changed hash.
    EXPECT_EQ(manager.GetBundle("Config")->m_Resources, "Config/");
    // An empty list and a table with no list at all are both accepted, and neither removes an
    // entry.
    ASSERT_TRUE(manager.DeserializeFromJson(Table({}), error));
    ASSERT_TRUE(manager.DeserializeFromJson("{}", error));
    EXPECT_EQ(Keys(manager).size(), 4u);

    // A replaced root passes the shared file on to the entry that now comes first.
    ASSERT_TRUE(manager.DeserializeFromJson(Table({Entry("SFXUnit", "", 0, Hash('6'), "Sounds/")}), error));
    // The new SFXUnit row has no file name, which leaves SFXSkill as the only entry for
    // sounds.bundle and therefore its own root.
    EXPECT_EQ(&manager.GetBundle("SFXSkill")->Root(), manager.GetBundle("SFXSkill"));

    manager.UnloadAll();
    EXPECT_FALSE(manager.GetBundle("SFXUnit")->m_Bundle);
    EXPECT_EQ(Keys(manager).size(), 4u) << "unloading keeps the entries";
}

// A refused table must leave the manager as it was. One known entry is read first, and after every
// case it must still be the only one there, with its prefix intact.
TEST(QelSceneBundles, MalformedTablesChangeNothing) {
    QelAssetBundleManager manager;
    std::string error;
    ASSERT_TRUE(manager.DeserializeFromJson(Table({Entry("Unit", "", 0, Hash('1'), "Models/Unit/")}), error));
    struct Case {
        std::string m_Text;
        std::string m_Error;
    };
    // Each case breaks one rule, and messages count rows from 0. In the case with the number 5 the
    // row before it is good, so the key check below also shows that nothing is merged until the
    // whole list has passed. 4294967296 is 2^32, one more than "C" can hold; "S" must be a number,
    // not digits in a string, and not negative.
    const std::vector<Case> cases = {
        {"{\"list\": [", "the bundle table is not valid JSON"},
        {"[]", "the bundle table must be a JSON object"},
        {"{\"list\": {}}", "\"list\" must be an array"},
        {Table({Entry("Ammo", "", 0, ""), 5}), "entry 1: an entry must be an object"},
        {Table({Json{{"T", "Ammo"}, {"S", "12"}}}), "entry 0: \"S\" must be an integer from 0 to 9223372036854775807"},
        {Table({Json{{"T", "Ammo"}, {"S", -1}}}), "entry 0: \"S\" must be an integer from 0 to 9223372036854775807"},
        {Table({Json{{"T", "Ammo"}, {"C", 4294967296LL}}}), "entry 0: \"C\" must be an integer from 0 to 4294967295"},
        {Table({Json{{"T", "Ammo"}, {"H", "abc"}}}), "entry 0: \"H\" must be 32 hexadecimal digits"},
        {Table({Json{{"T", 3}}}), "entry 0: \"T\" must be a text"},
        // A type listed twice would replace (and unload) itself on every read of the table.
        {Table({Entry("Ammo", "a.bundle", 12, Hash('2')), Entry("Ammo", "a.bundle", 12, "")}),
         "entry 1: the type \"Ammo\" is listed twice"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(manager.DeserializeFromJson(c.m_Text, error)) << c.m_Text;
        EXPECT_EQ(error, c.m_Error) << c.m_Text;
        // Ammo must not appear, not even from the cases where a well-formed Ammo row precedes the
        // bad one.
        EXPECT_EQ(Keys(manager), std::vector<std::string>{"Unit"}) << c.m_Text;
        EXPECT_EQ(manager.GetBundle("Unit")->m_Resources, "Models/Unit/");
    }
    // Missing fields read as empty or zero; "C" takes the whole unsigned range.
    ASSERT_TRUE(manager.DeserializeFromJson(Table({Json{{"T", "Ammo"}, {"C", 4294967295LL}}}), error)) << error;
    const QelAssetBundle* ammo = manager.GetBundle("Ammo");
    ASSERT_NE(ammo, nullptr);
    // 2^32 - 1 would turn negative or be refused if the value passed through a signed 32-bit
    // integer.
    EXPECT_EQ(ammo->m_Crc, 4294967295u);
    EXPECT_TRUE(ammo->m_UseResources);
    EXPECT_FALSE(ammo->HasHash());
    EXPECT_EQ(ammo->m_FileName, "");
}

// An entry without a file builds the resource path from its prefix and the asked name: "Config/"
// and "steps" give "Config/steps", the path added here.
TEST(QelSceneBundles, ResourceEntriesServeByPrefixAndRefuseIllFormedNames) {
    QelSceneWorld world;
    plat::Resources& resources = world.m_Engine.Service<plat::Resources>();
    resources.Add("Config/steps", std::make_shared<plat::TextAsset>("steps", std::string_view("step text")));
    QelAssetBundleManager manager;
    std::string error;
    ASSERT_TRUE(manager.DeserializeFromJson(Table({Entry("Config", "", 0, "", "Config/")}), error));
    QelAssetBundle& config = *manager.GetBundle("Config");
    ASSERT_TRUE(config.LoadTxt("steps"));
    EXPECT_EQ(config.LoadTxt("steps")->Text(), "step text");
    // The lookup is by path and type together: there is something at Config/steps, but it is a
    // text and not a clip.
    EXPECT_EQ(config.LoadWav("steps"), nullptr) << "another kind of asset is none";

    // A reference to the live log, so the counts below include what is logged after this line.
    // Clearing it drops the messages from the start-up and the loads above.
    const plat::LogCapture& log = world.m_Driver.Log();
    world.m_Driver.Log().Clear();
    EXPECT_EQ(config.LoadTxt("missing"), nullptr);
    EXPECT_EQ(log.Entries().size(), 0u) << "a plain miss is the caller's to report";
    // The length passed with "a\0b" matters: without it the string would end at the zero byte and
    // become the well-formed name "a". Five bad names must give exactly five warnings.
    for (const std::string& bad : std::vector<std::string>{"../tables/tUnit", "/etc/passwd", "a\\b", std::string("a\0b", 3), "a//b"}) {
        EXPECT_EQ(config.LoadTxt(bad), nullptr);
    }
    EXPECT_EQ(log.Count(plat::LogLevel::Warning), 5) << "an ill-formed name is refused with a warning";

    // The game's own table serves the step scripts and lists every type key the client looks up.
    QelAssetBundleManager* game = QelAssetBundleManager::Instance();
    ASSERT_NE(game, nullptr);
    for (std::string_view type : {QelAssetBundleType::Building, QelAssetBundleType::Unit, QelAssetBundleType::Ammo,
                                  QelAssetBundleType::Skill, QelAssetBundleType::Config, QelAssetBundleType::Level,
                                  QelAssetBundleType::Music, QelAssetBundleType::Text}) {
        const QelAssetBundle* bundle = game->GetBundle(type);
        // The entry is dereferenced on the next line, so a missing type has to end the test here;
        // the message says which one.
        ASSERT_NE(bundle, nullptr) << type;
        EXPECT_TRUE(bundle->m_UseResources) << type;
    }
    EXPECT_TRUE(game->GetBundle(QelAssetBundleType::Config)->LoadTxt("unit_1001"));
}

// First a good file with one entry of each kind is read and used, then the same bytes are damaged
// in one place at a time.
TEST(QelSceneBundles, BundleFilesAreReadWithTheirBoundsChecked) {
    QelSceneWorld world;
    const std::string templateJson = R"({"name": "Knight", "children": [{"name": "Model"}]})";
    // Zero, a positive, a negative and the largest value: a lost sign or swapped bytes would
    // change at least one of them.
    std::vector<int16_t> samples = {0, 1000, -1000, 32767};
    std::vector<uint8_t> pcm;
    // Clips are stored low byte first. 1000 is 0x03E8 and becomes E8 03; -1000 is 0xFC18 as
    // unsigned and becomes 18 FC.
    for (int16_t s : samples) {
        pcm.push_back(static_cast<uint8_t>(s & 0xFF));
        pcm.push_back(static_cast<uint8_t>((static_cast<uint16_t>(s) >> 8) & 0xFF));
    }
    // The order counts: Names() returns it, and the cases below name the entries by their index,
    // the template being entry 2.
    const std::vector<QelBundleFile::Entry> good = {{Kind::Text, "Text/hello", Bytes("hello"), 0},
                                                    {Kind::Clip, "hit", pcm, 8000},
                                                    {Kind::Template, "Knight", Bytes(templateJson), 0}};
    auto file = ParseOrFail(world.m_Engine, good);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->Names(), (std::vector<std::string>{"Text/hello", "hit", "Knight"}));
    EXPECT_EQ(file->LoadAsset<plat::TextAsset>("Text/hello")->Text(), "hello");
    auto clip = std::dynamic_pointer_cast<plat::SampledClip>(file->LoadAsset<plat::AudioClip>("hit"));
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->Samples(), samples);
    auto knight = file->LoadAsset<plat::Template>("Knight");
    ASSERT_TRUE(knight);
    // The clone gets "(Clone)" after its name and brings the child objects of the template with
    // it.
    plat::GameObject& copy = plat::Instantiate(world.m_Engine, *knight);
    EXPECT_EQ(copy.Name(), "Knight(Clone)");
    EXPECT_NE(copy.GetTransform().Find("Model"), nullptr);
    file->Unload();
    EXPECT_EQ(file->LoadAsset<plat::TextAsset>("Text/hello"), nullptr);

    // A file outliving the engine it was read in has no assets left.
    std::shared_ptr<QelBundleFile> orphan;
    {
        plat::Engine other;
        orphan = ParseOrFail(other, good);
        // The template must load while the engine is alive; otherwise the null after the block
        // would prove nothing.
        ASSERT_TRUE(orphan && orphan->LoadAsset<plat::Template>("Knight"));
    }
    EXPECT_TRUE(orphan->Unloaded());
    EXPECT_EQ(orphan->LoadAsset<plat::Template>("Knight"), nullptr);

    // Every malformed file is refused whole, with the reason.
    const std::vector<uint8_t> valid = QelBundleFile::Write(good);
    // Each call changes a fresh copy, so no damage carries over from one case to the next.
    auto with = [&](auto change) {
        std::vector<uint8_t> bytes = valid;
        change(bytes);
        return bytes;
    };
    // Write does not check names, kinds or contents, which is why it can produce the bad files
    // that Parse has to refuse.
    auto single = [](QelBundleFile::Entry e) { return QelBundleFile::Write({std::move(e)}); };
    struct Case {
        std::string m_What;
        std::vector<uint8_t> m_Bytes;
        std::string m_Error;
    };
    // The later cases are well-formed as files and fail by what an entry says. A clip of 3 bytes
    // is no whole number of 16-bit samples, and a rate of 100 is refused where 8000 passes. "[1]"
    // is valid JSON but not an object; the last template is an object that names a component type
    // nobody knows.
    const std::vector<Case> cases = {
        {"empty", {}, "not a bundle file"},
        {"other magic", with([](auto& b) { b[0] = 'X'; }), "not a bundle file"},
        {"huge count", with([](auto& b) { b[11] = 0x7F; }), "bad entry count"},
        {"truncated", with([](auto& b) { b.resize(b.size() - 3); }), "entry 2 runs past the end of the file"},
        {"more entries than bytes", with([](auto& b) { b[8] = 4; }), "entry 3 runs past the end of the file"},
        {"trailing bytes", with([](auto& b) { b.push_back(0); }), "1 bytes after the last entry"},
        {"parent step", single({Kind::Text, "../x", Bytes("x"), 0}), "entry 0 has a bad name"},
        {"absolute", single({Kind::Text, "/x", Bytes("x"), 0}), "entry 0 has a bad name"},
        {"scheme", single({Kind::Text, "file:x", Bytes("x"), 0}), "entry 0 has a bad name"},
        {"empty name", single({Kind::Text, "", Bytes("x"), 0}), "entry 0 has a bad name"},
        {"twice", QelBundleFile::Write({{Kind::Text, "a", Bytes("x"), 0}, {Kind::Text, "a", Bytes("y"), 0}}),
         "entry \"a\" appears twice"},
        {"unknown kind", single({static_cast<Kind>(9), "a", Bytes("x"), 0}), "entry \"a\" is of an unknown kind 9"},
        {"clip rate", single({Kind::Clip, "c", pcm, 100}), "clip \"c\" is malformed"},
        {"odd clip", single({Kind::Clip, "c", Bytes("abc"), 8000}), "clip \"c\" is malformed"},
        {"template text", single({Kind::Template, "t", Bytes("[1]"), 0}), "template \"t\" is not a JSON object"},
        {"template kind", single({Kind::Template, "t", Bytes(R"({"components": [{"type": "NoSuchKind"}]})"), 0}),
         "a template is malformed"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(QelBundleFile::Parse(world.m_Engine, c.m_Bytes, error), nullptr) << c.m_What;
        EXPECT_EQ(error, c.m_Error) << c.m_What;
    }
}

// The three checks around a download: the CRC, the 128-bit digest and the form of the file name.
TEST(QelSceneBundles, ChecksOfADownloadedFile) {
    EXPECT_EQ(QelCrc32(Bytes("123456789")), 0xCBF43926u);
    const auto digest = QelDigest128(Bytes("abc"));
    // The digest keeps the first 16 of the 32 bytes of SHA-256, hence 32 hexadecimal digits,
    // written in lower case but read in either.
    EXPECT_EQ(QelHash128ToHex(digest), "ba7816bf8f01cfea414140de5dae2223") << "the first half of SHA-256";
    EXPECT_EQ(QelParseHash128("BA7816BF8F01CFEA414140DE5DAE2223"), digest);
    // No digits, 31 digits, 33 digits, and 32 characters of which the first is not hexadecimal.
    for (std::string_view bad : {"", "ba7816bf8f01cfea414140de5dae222", "ba7816bf8f01cfea414140de5dae2223a",
                                 "ga7816bf8f01cfea414140de5dae2223"}) {
        EXPECT_FALSE(QelParseHash128(bad)) << bad;
    }
    // Subfolders are allowed as long as every part of the path is a plain name.
    for (std::string_view name : {"units.bundle", "sub/units_2-a.bundle"}) EXPECT_TRUE(QelIsPlainRelativeName(name));
    // "a%2e%2e" is refused for the percent sign itself, since a server could decode it to "a..". A
    // query, a space, an empty name and a trailing slash are refused as well.
    for (std::string_view name : {"../units", "a/../b", "/units", "http://x/units", "a%2e%2e", "a?b", "a b", "", "a/"}) {
        EXPECT_FALSE(QelIsPlainRelativeName(name)) << name;
    }
}

}  // namespace
