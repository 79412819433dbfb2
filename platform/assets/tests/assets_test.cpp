// The resource registry, templates built from data files, and instantiate.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/assets/AssetData.h"
#include "platform/assets/Resources.h"
#include "platform/core/Log.h"
#include "platform/scene/Engine.h"
#include "platform/scene/RectTransform.h"

using namespace plat;

namespace {
// Exercises the registry, the data file loader and instantiate together against a real engine. The
// fixture registers two small component types, one that takes a property from the data and one
// that records what it saw on creation. Tests then load JSON from a file or a string, fetch the
// template by path, instantiate it and inspect the resulting tree. Failure tests capture the log
// and compare the messages as well as the answers.
struct Spin : Component {
  float m_Speed = 0;
};
// Records what it could see when it was created.
struct Probe : Component {
  // True only if the grandchild already existed when the component was created, which is how the
  // tests observe the order of building and waking.
  bool m_SawModel = false;
  bool m_Created = false;
  void OnCreate() override {
    m_Created = true;
    m_SawModel = GetTransform().Find("Model/Weapon") != nullptr;
  }
};

// Puts the probe on the root and the objects it looks for two levels down. Components are added
// before children, so the probe can see them only if its creation is delayed.
const char* kKnight = R"({
  "templates": {
    "Character/Knight": {
      "name": "Knight", "layer": 3, "position": [1, 2, 3], "rotation": [0, 90, 0],
      "components": [ {"type": "Probe"} ],
      "children": [
        { "name": "Model", "scale": [2, 2, 2],
          "components": [ {"type": "Spin", "speed": 4.5} ],
          "children": [ {"name": "Weapon"}, {"name": "Shield", "active": false} ] }
      ]
    }
  },
  "texts": { "Config/bundle": "[]" }
})";

class PlatAssets : public ::testing::Test {
 protected:
  // Registration has to precede any load, because the loader refuses a file that names an unknown
  // type.
  void SetUp() override {
    Log::SetEchoToStderr(false);
    auto& types = m_Engine.Service<ComponentTypes>();
    types.Register("Spin", [](GameObject& o, const nlohmann::json& p) {
      auto& s = o.AddComponent<Spin>();
      // Throws when "speed" is missing, so data for this type must give it.
      s.m_Speed = p.at("speed").get<float>();
      return &s;
    });
    types.Register("Probe", [](GameObject& o, const nlohmann::json&) { return &o.AddComponent<Probe>(); });
  }
  Engine m_Engine;
  // Declared after the engine because members are initialised in declaration order and this one
  // comes from it.
  Resources& m_Res = m_Engine.Service<Resources>();
};
}  // namespace

// Covers exact lookup, the path rules and material copies, since all three rest on the same
// registry entry.
TEST_F(PlatAssets, LookupIsExactAndMissingAnswersNone) {
  LogCapture cap;
  m_Res.Add("Material/Bench", std::make_shared<Material>("Bench", "Standard"));
  m_Res.Add("Sounds/Music/Main", std::make_shared<AudioClip>("Main", 12.5f));
  EXPECT_TRUE(m_Res.Load<Material>("Material/Bench"));
  EXPECT_FALSE(m_Res.Load<Material>("material/bench"));
  EXPECT_TRUE(cap.Contains(LogLevel::Warning, "Resource \"material/bench\" not found"));
  // The path exists but holds a clip, so the cast fails and the answer is none.
  EXPECT_FALSE(m_Res.Load<Material>("Sounds/Music/Main"));  // another kind
  EXPECT_EQ(m_Res.Load<AudioClip>("Sounds/Music/Main")->Length(), 12.5f);
  // One successful load so far; the differently cased path has its own count, although nothing is
  // stored there.
  EXPECT_EQ(m_Res.LoadCount("Material/Bench"), 1);
  EXPECT_EQ(m_Res.LoadCount("material/bench"), 1);
  // Each path breaks one rule: empty, absolute, a parent step at the start or inside, an empty
  // step, a backslash, a "." step, and a trailing slash.
  for (const char* bad : {"", "/etc/passwd", "../x", "a/../b", "a//b", "a\\b", "./a", "a/"}) {
    EXPECT_FALSE(Resources::IsValidPath(bad)) << bad;
    EXPECT_FALSE(m_Res.Add(bad, std::make_shared<TextAsset>("x", "y"))) << bad;
    EXPECT_FALSE(m_Res.Load<TextAsset>(bad)) << bad;
  }
  // The explicit length carries the NUL into the view; built from a plain literal it would end at
  // "a", which is a valid path.
  EXPECT_FALSE(Resources::IsValidPath(std::string_view("a\0b", 3)));
  EXPECT_TRUE(Resources::IsValidPath("Prefab/Widget/BenchAreaUI"));
  // A per-renderer material copy changes apart from the shared one.
  auto shared = m_Res.Load<Material>("Material/Bench");
  auto mine = shared->Copy();
  mine->SetMainColor({1, 0, 0, 0.5f});
  // The shared material never had a main colour set, so it still answers the default white.
  EXPECT_EQ(shared->MainColor(), Color::White());
  EXPECT_EQ(mine->MainColor(), Color(1, 0, 0, 0.5f));
}

TEST_F(PlatAssets, AFolderGivenAsAFileIsLoggedAndRefused) {
  // The process id keeps test runs at the same time from using one folder.
  const auto dir = std::filesystem::temp_directory_path() / ("plat_assets_dir_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  LogCapture cap;
  EXPECT_FALSE(LoadAssetFile(m_Res, dir));
  EXPECT_FALSE(m_Res.AddTextFile("Config/text", dir));
  std::filesystem::remove_all(dir);
  // One error from each of the two calls. The load below comes after the count and logs a warning,
  // not an error.
  EXPECT_EQ(cap.Count(LogLevel::Error), 2);
  EXPECT_FALSE(m_Res.Load<TextAsset>("Config/text"));
}

TEST_F(PlatAssets, TemplatesFromDataBuildFreshHierarchies) {
  const auto file = std::filesystem::temp_directory_path() / ("plat_assets_" + std::to_string(::getpid()) + ".json");
  { std::ofstream(file) << kKnight; }
  ASSERT_TRUE(LoadAssetFile(m_Res, file));
  // Removed before anything is instantiated, so the builds below can draw only on what the
  // template kept in memory.
  std::filesystem::remove(file);
  EXPECT_EQ(m_Res.Load<TextAsset>("Config/bundle")->Text(), "[]");

  auto knight = m_Res.Load<Template>("Character/Knight");
  ASSERT_TRUE(knight);
  Transform& stage = m_Engine.CreateObject("stage").GetTransform();
  stage.SetPosition({100, 0, 0});
  // Given only a parent, the copy keeps the template's local (1, 2, 3). The stage stands at x =
  // 100, which makes the world x 101.
  GameObject& a = Instantiate(m_Engine, *knight, &stage);
  // The position given here replaces the template's own, so z ends as 5 and not 3.
  GameObject& b = Instantiate(m_Engine, *knight, Vec3{0, 0, 5}, Quat::Identity());
  EXPECT_EQ(m_Res.InstantiateCount(), 2);
  EXPECT_EQ(a.Name(), "Knight(Clone)");
  EXPECT_EQ(a.Layer(), 3);
  EXPECT_EQ(a.GetTransform().LocalPosition(), Vec3(1, 2, 3));  // the template's local pose under the parent
  EXPECT_NEAR(a.GetTransform().Position().x, 101, 1e-4f);
  EXPECT_NEAR(b.GetTransform().Position().z, 5, 1e-4f);
  // Components are created once the whole tree is in place.
  ASSERT_NE(a.GetComponent<Probe>(), nullptr);
  EXPECT_TRUE(a.GetComponent<Probe>()->m_SawModel);
  Transform* model = a.GetTransform().Find("Model");
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->LocalScale(), Vec3(2, 2, 2));
  EXPECT_EQ(model->GetGameObject().GetComponent<Spin>()->m_Speed, 4.5f);
  // The shield is switched off by its own flag in the data, and it can still be found by path.
  EXPECT_FALSE(a.GetTransform().Find("Model/Shield")->GetGameObject().ActiveSelf());
  // Fresh copies, nothing shared.
  EXPECT_NE(b.GetTransform().Find("Model/Weapon"), a.GetTransform().Find("Model/Weapon"));
  // Counts only what lies under this copy: one Spin, although two copies exist.
  EXPECT_EQ(b.GetComponentsInChildren<Spin>().size(), 1u);
}

// The template has no name of its own, so the copy is called after the last step of its path,
// "Panel(Clone)". The rectangle kind is set per node and is not inherited, which is why the
// innermost object lacks it.
TEST_F(PlatAssets, DataMayMakeObjectsRectTransformsFromTheStart) {
  ASSERT_TRUE(LoadAssetText(m_Res, R"({"templates": {"Prefab/Widget/Panel": {
      "transform": "RectTransform", "position": [1, 0, 0],
      "children": [{"name": "Icon", "transform": "RectTransform", "children": [{"name": "Glow"}]}]}}})",
                            "panel.json"));
  Transform& canvas = m_Engine.CreateObject("canvas").GetTransform();
  GameObject& panel = Instantiate(m_Engine, *m_Res.Load<Template>("Prefab/Widget/Panel"), &canvas);
  RectTransform* box = panel.GetRectTransform();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(panel.GetComponent<RectTransform>(), box);
  // The rectangle must be the very transform linked into the tree, seen from both the child's side
  // and the parent's.
  EXPECT_EQ(box->Parent(), &canvas);
  EXPECT_EQ(canvas.Child(0), box);
  EXPECT_EQ(box->LocalPosition(), Vec3(1, 0, 0));
  Transform* icon = box->Find("Icon");
  ASSERT_NE(RectTransform::Get(icon), nullptr);
  ASSERT_NE(icon->Find("Glow"), nullptr);
  EXPECT_EQ(RectTransform::Get(icon->Find("Glow")), nullptr);  // a plain transform until asked
  EXPECT_EQ(icon->Find("Glow")->GetGameObject().GetComponent<RectTransform>(), nullptr);
  EXPECT_EQ(m_Engine.Find("canvas/Panel(Clone)/Icon/Glow"), &icon->Find("Glow")->GetGameObject());
}

// Each case holds a single fault and the part of the message that should name it.
TEST_F(PlatAssets, BadDataFilesAreRefusedWholeWithAClearError) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"{", "is not valid JSON"},
      {R"({"templates": {"A": {"components": [{"type": "Nope"}]}}})", "unknown component type \"Nope\""},
      {R"({"templates": {"A": {"position": [1, 2]}}})", "\"position\" must be an array of three numbers"},
      {R"({"templates": {"A": {"children": [{"layer": 1}]}}})", "a child needs a \"name\""},
      {R"({"templates": {"../A": {}}})", "bad template path \"../A\""},
      {R"({"templates": {"A": {"colour": 1}}})", "unknown field \"colour\""},
      {R"({"texts": {"T": 5}})", "text \"T\" must be a string"},
      {R"({"scripts": {}})", "unknown section \"scripts\""},
      {R"({"templates": {"A": {"transform": "Round"}}})", "unknown transform kind \"Round\""},
  };
  for (const auto& [text, message] : cases) {
    // A fresh capture for each case, so the count and the first entry belong to this text alone.
    LogCapture cap;
    EXPECT_FALSE(LoadAssetText(m_Res, text, "bad.json")) << text;
    // Checking stops at the first fault, so exactly one error is expected. This asserts because
    // the lines below read entry 0.
    ASSERT_EQ(cap.Count(LogLevel::Error), 1) << text;
    EXPECT_NE(cap.Entries()[0].m_Text.find(message), std::string::npos) << cap.Entries()[0].m_Text;
    EXPECT_NE(cap.Entries()[0].m_Text.find("bad.json"), std::string::npos);
  }
  // One bad entry keeps the good ones out too.
  EXPECT_FALSE(LoadAssetText(m_Res, R"({"templates": {"Good": {}, "Bad": {"layer": "x"}}})", "mixed.json"));
  EXPECT_FALSE(m_Res.Contains("Good"));
  // Nesting is bounded.
  std::string deep = R"({"templates": {"D": )";
  // Opens 100 nested objects at depths 0 to 99 with the leaf at depth 100, so the check gives up
  // at depth 65, well before the leaf.
  for (int i = 0; i < 100; ++i) deep += R"({"name": "n", "children": [)";
  deep += "{\"name\": \"leaf\"}";
  for (int i = 0; i < 100; ++i) deep += "]}";
  // Closes the "templates" object and then the document, leaving valid JSON, so the refusal comes
  // from the depth and not from parsing.
  deep += "}}";
  EXPECT_FALSE(LoadAssetText(m_Res, deep, "deep.json"));
}

TEST_F(PlatAssets, ATextureAskedForAtASpritesPathIsItsTexture) {
  Resources& res = m_Engine.Service<Resources>();
  auto texture = std::make_shared<Texture>("Icon", 8, 8);
  res.Add("Icon/Unit/Knight", std::make_shared<Sprite>("Knight", texture, Vec2{8, 8}));
  // The stored sprite is not a texture, so Load falls back to the one it holds and answers that
  // same pointer, not a copy.
  EXPECT_EQ(res.Load<Texture>("Icon/Unit/Knight"), texture);
  EXPECT_NE(res.Load<Sprite>("Icon/Unit/Knight"), nullptr);
  // The fallback applies only when a texture would satisfy the requested type, so a material at
  // this path is none.
  EXPECT_EQ(res.Load<Material>("Icon/Unit/Knight"), nullptr);
}
