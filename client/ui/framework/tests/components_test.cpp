// The template components and UIUtils: localised labels, sounds by trigger, the progress bar,
// click forwarding, feature icons and tier pips, and texts with arguments.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "client/ui/framework/TextIdx.h"
#include "client/ui/framework/UIComponents.h"
#include "client/ui/framework/UIUtils.h"
#include "client/ui/framework/tests/ui_framework_support.h"
#include "config/ConfigLibInterface.h"
#include "platform/assets/AssetData.h"
#include "platform/scene/RectTransform.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"
#include "platform/ui/Widgets.h"
#include "platform/audio/Audio.h"
#include "scene/audio/AudioManager.h"

namespace {

using uitest::ViewFixture;

class QelUiComponents : public ViewFixture {
 protected:
  // A copy of a template given as JSON, under a full-screen canvas.
  plat::GameObject& Make(const std::string& json) {
    // `json` is just the template's body; it is wrapped into an asset text that defines one
    // template called "Probe". A canvas exists only if the body names one. The name is fixed, and
    // each test calls this once.
    EXPECT_TRUE(plat::LoadAssetText(m_Engine.Service<plat::Resources>(), R"({"templates": {"Probe": )" + json + "}}", "probe"));
    plat::GameObject& o = plat::Instantiate(m_Engine, *m_Engine.Service<plat::Resources>().Load<plat::Template>("Probe"));
    return o;
  }
};

// A copyable row whose label is a template field.
class RowProbe : public UIDrawable {
 public:
  plat::Ref<plat::Text> Label;
  // The copy constructor also takes the bindings that TemplateFields has not yet resolved, which
  // is what the test below depends on.
  std::unique_ptr<plat::Component> Clone() const override { return std::make_unique<RowProbe>(*this); }

 protected:
  // After the memberwise clone, Label still refers to the text of the object it was copied from;
  // the map exchanges it for the counterpart in the copy.
  void OnCopied(const plat::CopyMap& map) override { Label = map.Remap(Label); }
};

// A row copied before it ever woke binds its own fields to its own children; the original
// keeps its own, and neither writes into the other (the original may die first).
TEST_F(QelUiComponents, ACopyOfARowThatNeverWokeBindsItsOwnFields) {
  m_Engine.Service<plat::ComponentTypes>().Register("RowProbe", [](plat::GameObject& o, const nlohmann::json& p) {
    RowProbe& r = o.AddComponent<RowProbe>();
    // The setter writes through `self` and doesn't capture `r`, which belongs to the original row.
    // Answering false without a Text makes ResolveFields log the path.
    r.BindChildOf<RowProbe>(p.at("label").get<std::string>(), [](RowProbe& self, plat::GameObject& g) {
      self.Label = g.GetComponent<plat::Text>();
      return self.Label.Get() != nullptr;
    });
    return &r;
  });
  plat::GameObject& list = Make(R"({"components": [{"type": "Canvas"}], "children": [
      {"name": "Row", "active": false, "components": [{"type": "RowProbe", "label": "Label"}],
       "children": [{"name": "Label", "components": [{"type": "Text"}]}]}]})");
  // The row is inactive in the template, so its creation step has not run and its binding is still
  // pending when it is copied.
  plat::GameObject& row = list.GetTransform().Find("Row")->GetGameObject();
  plat::GameObject& first = m_Engine.Copy(row, &list.GetTransform());
  plat::GameObject& second = m_Engine.Copy(row, &list.GetTransform());
  // The original goes before either copy wakes, so a setter still tied to it could not pass
  // unnoticed as a correct binding of the copies.
  m_Engine.DestroyNow(&row);
  m_Engine.Step(0.1f);  // the original's memory is gone
  // Activation runs each copy's creation step, which resolves "Label" below that copy.
  first.SetActive(true);
  second.SetActive(true);
  for (plat::GameObject* copy : {&first, &second}) {
    RowProbe* probe = copy->GetComponent<RowProbe>();
    // Asserted first because the next line dereferences the label.
    ASSERT_TRUE(probe->Label);
    // Comparing the objects, not the texts, shows that each copy is bound to its own child and not
    // to that of its sibling.
    EXPECT_EQ(&probe->Label->GetGameObject(), &copy->GetTransform().Find("Label")->GetGameObject());
  }
}

TEST_F(QelUiComponents, LocalisedLabelsWriteTheirKeyOnEveryEnable) {
  plat::GameObject& o = Make(R"({"components": [{"type": "Canvas"}], "children": [
      {"name": "Own", "components": [{"type": "Text"}, {"type": "UILTxt", "key": "CommonBTN_Yes"}]},
      {"name": "Below", "components": [{"type": "UILTxt", "key": "MsgBox_Title"}],
       "children": [{"name": "Label", "components": [{"type": "Text", "text": "template"}]}]},
      {"name": "Missing", "components": [{"type": "Text", "text": "template"}, {"type": "UILTxt", "key": "NoSuchKey"}]}]})");
  plat::Text* own = o.GetTransform().Find("Own")->GetGameObject().GetComponent<plat::Text>();
  plat::Text* below = o.GetTransform().Find("Below/Label")->GetGameObject().GetComponent<plat::Text>();
  // The labels are already written here because the objects were enabled when the template was
  // instantiated.
  EXPECT_EQ(own->GetText(), "Yes");
  EXPECT_EQ(below->GetText(), "Notice");
  // "Below" has no text of its own, so the component has to find the one on its child and keep it
  // in mTxt.
  EXPECT_EQ(o.GetTransform().Find("Below")->GetGameObject().GetComponent<UILTxt>()->mTxt.Get(), below);
  EXPECT_EQ(o.GetTransform().Find("Missing")->GetGameObject().GetComponent<plat::Text>()->GetText(), "");
  // Another language shows on the next enable.
  TextManager::Instance().LoadLanguage(TextManager::RU);
  // Loading a language doesn't rewrite labels that are already showing. Switching the root off and
  // on enables the components below it again, and that writes them.
  o.SetActive(false);
  o.SetActive(true);
  EXPECT_EQ(own->GetText(), "Да");
}

TEST_F(QelUiComponents, SoundsPlayOnTheirTriggerOnlyWhileThereIsAnAudioManager) {
  auto click = std::make_shared<plat::AudioClip>("Click", 0.5f);
  // The clip has to be in Resources before Make, since the UIPlaySound factory loads it by path
  // while building the component.
  m_Engine.Service<plat::Resources>().Add("Sounds/UI/Click", click);
  plat::GameObject& o = Make(R"({"components": [{"type": "Canvas"}], "children": [
      {"name": "Btn", "components": [{"type": "Rect", "size": [200, 200]}, {"type": "Image"}, {"type": "Button"},
        {"type": "UIPlaySound", "trigger": "OnClick", "volume": 0.5, "clip": "Sounds/UI/Click"},
        {"type": "UIPlaySound", "trigger": "OnMouseOver", "clip": "Sounds/UI/Click"},
        {"type": "UIPlaySound", "trigger": "OnMouseOut", "clip": "Sounds/UI/Click"},
        {"type": "UIPlaySound", "trigger": "OnDisabled", "pitch": 2, "clip": "Sounds/UI/Click"}]}]})");
  plat::GameObject& btn = o.GetTransform().Find("Btn")->GetGameObject();
  // What the audio manager's sound pool plays, as volume/pitch.
  std::vector<std::string> played;
  // Takes a snapshot of the sources playing at this moment, so it has to run while the sounds
  // last. The clip filter leaves out other sounds. Three characters of to_string are enough:
  // 0.500000 becomes "0.5".
  auto listen = [&] {
    AudioManager* audio = AudioManager::Instance();
    if (!audio) return;
    for (plat::AudioSource* s : audio->GetGameObject().GetComponentsInChildren<plat::AudioSource>(true))
      if (s->IsPlaying() && s->Clip() == click)
        played.push_back(std::to_string(s->Volume()).substr(0, 3) + "/" + std::to_string(s->Pitch()).substr(0, 3));
  };
  Tap(btn);  // no audio manager: nothing
  EXPECT_TRUE(played.empty());
  // From here on the same button has a manager to play through; the step lets the engine run once
  // before the next tap.
  m_Engine.CreateObject("AudioManager").AddComponent<AudioManager>();
  m_Driver.Step();
  // The finger enters, clicks and leaves (one tap); then the object is disabled.
  Tap(btn);
  // Fires the OnDisabled sound. The button goes inactive but the sources belong to the manager's
  // object, so listen can still find all the sounds.
  btn.SetActive(false);
  listen();
  // The order of the pool's sources doesn't matter here, so the entries are sorted before they are
  // compared.
  std::sort(played.begin(), played.end());
  // "0.5/1.0" is the click, the two "1.0/1.0" are enter and exit with default values, and
  // "1.0/2.0" is the disable sound with its pitch of 2.
  EXPECT_EQ(played, (std::vector<std::string>{"0.5/1.0", "1.0/1.0", "1.0/1.0", "1.0/2.0"}));
}

TEST_F(QelUiComponents, BarsClicksAndTierPips) {
  plat::GameObject& o = Make(R"({"components": [{"type": "Canvas"}], "children": [
      {"name": "Bar", "components": [{"type": "UIProgressBar", "image": "Fill"}],
       "children": [{"name": "Fill", "components": [{"type": "Image"}]}]},
      {"name": "NoImage", "components": [{"type": "UIProgressBar"}]},
      {"name": "Bg", "components": [{"type": "Rect", "size": [300, 300]}, {"type": "Image"}, {"type": "PointerClickEvent"}]},
      {"name": "Feature", "components": [{"type": "FeatureHandler", "button": ".", "icon": "Icon", "cd": "Cd", "cdText": "Cd/Text",
         "tierText": "Prg", "tiers": ["Pips/P1", "Pips/P2", "Pips/P3"]}, {"type": "Rect", "anchoredPosition": [300, 300]}, {"type": "Image"}, {"type": "Button"}],
       "children": [{"name": "Icon", "components": [{"type": "RawImage"}]}, {"name": "Cd", "components": [{"type": "Image"}],
         "children": [{"name": "Text", "components": [{"type": "Text"}]}]}, {"name": "Prg", "components": [{"type": "Text"}]},
         {"name": "Pips", "children": [{"name": "P1"}, {"name": "P2"}, {"name": "P3"}]}]}]})");
  auto* bar = o.GetTransform().Find("Bar")->GetGameObject().GetComponent<UIProgressBar>();
  bar->SetProgress(0.25f);
  // Only the horizontal scale of the fill image changes; the other two stay at 1.
  EXPECT_EQ(o.GetTransform().Find("Bar/Fill")->LocalScale(), (plat::Vec3{0.25f, 1, 1}));
  o.GetTransform().Find("NoImage")->GetGameObject().GetComponent<UIProgressBar>()->SetProgress(0.5f);
  // Without an image the call does nothing, and in particular it doesn't scale the component's own
  // object instead.
  EXPECT_EQ(o.GetTransform().Find("NoImage")->LocalScale(), plat::Vec3::One());

  auto* click = o.GetTransform().Find("Bg")->GetGameObject().GetComponent<PointerClickEvent>();
  int first = 0, second = 0;
  click->Regist([&](plat::PointerEventData&) { ++first; });
  click->Regist([&](plat::PointerEventData&) { ++second; });  // replaces the first
  Tap(click->GetGameObject());
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);

  auto* feature = o.GetTransform().Find("Feature")->GetGameObject().GetComponent<FeatureHandler>();
  // The factory sizes the list from the "tiers" array. The count is asserted because the lambda
  // below dereferences each entry.
  ASSERT_EQ(feature->Tiers.size(), 3u);
  // Writes the pips as text, one digit per pip in list order: two of three shown gives "110".
  auto pips = [&] {
    std::string s;
    for (const auto& p : feature->Tiers) s += p->ActiveSelf() ? '1' : '0';
    return s;
  };
  // Pip i is shown when i < num, so 2 shows pips 0 and 1. The 7 checks that a number above the pip
  // count simply shows them all.
  for (const auto& [num, want] : std::vector<std::pair<int, std::string>>{{0, "000"}, {2, "110"}, {3, "111"}, {7, "111"}}) {
    feature->SetTiers(num);
    EXPECT_EQ(pips(), want) << num;
  }
  // Level 1 lights one pip, and passing no unit hides the cooldown. This follows the run with 7,
  // so the pips must also be switched off again.
  feature->SetSkill(eSkillId::None, 1, nullptr);
  EXPECT_EQ(pips(), "100");
  EXPECT_FALSE(feature->ImgCD->GetGameObject().ActiveSelf());
  EXPECT_TRUE(o.GetTransform().Find("Feature/Pips")->GetGameObject().ActiveSelf());
  EXPECT_FALSE(feature->TxtTierPrg->GetGameObject().ActiveSelf());
  Tap(feature->GetGameObject());  // the icon's own click does nothing

  // A synergy shows its picture and hides the skill parts.
  TableKey key{};
  // SetFeature finds the icon's name in the config tables, so the test has to supply the table key
  // and the table files. A key that can't be parsed stops the test with the parser's message.
  std::ifstream keyFile(uitest::DataDir() / "table.key");
  std::string keyText((std::istreambuf_iterator<char>(keyFile)), std::istreambuf_iterator<char>()), error;
  ASSERT_TRUE(TEA::ParseKeyText(keyText, key, error)) << error;
  // Resetting before and after keeps this set-up apart from whatever other tests do with the
  // shared config library.
  ConfigLibInterface::Reset();
  ConfigLibInterface::Instance().SetTableKey(key);
  // Serves tables from the test data folder; a file that can't be opened is answered with nullopt.
  // Binary mode keeps the bytes unchanged on platforms that translate line ends.
  ConfigLibInterface::Instance().SetBytesHandler([](const std::string& name) -> std::optional<std::vector<std::uint8_t>> {
    std::ifstream in(uitest::DataDir() / "tables" / name, std::ios::binary);
    if (!in) return std::nullopt;
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  });
  // The picture must exist under "Icon/Card/" plus the icon name before SetFeature looks it up. A
  // blank texture is enough, since the test checks only its name.
  m_Engine.Service<plat::Resources>().Add("Icon/Card/Icon_Spec_Troll", std::make_shared<plat::Texture>("Icon_Spec_Troll", 64, 64));
  feature->SetFeature(eUnitSpec::Troll);
  ConfigLibInterface::Reset();
  // Stops here if no picture was set, because the next line reads the texture's name.
  ASSERT_NE(feature->RImgIcon->GetTexture(), nullptr);
  EXPECT_EQ(feature->RImgIcon->GetTexture()->Name(), "Icon_Spec_Troll");
  // SetSkill had shown the pips' parent earlier in this test, so this proves that SetFeature hides
  // it again.
  EXPECT_FALSE(o.GetTransform().Find("Feature/Pips")->GetGameObject().ActiveSelf());
  EXPECT_FALSE(feature->TxtCD->GetGameObject().ActiveSelf());
}

TEST_F(QelUiComponents, TextsWithArgumentsNeverFail) {
  EXPECT_EQ(UIUtils::GetText("Sell", "Troll Brawler"), "Sell Troll Brawler");
  // Uses the overload for numeric ids. The three arguments fill days, hours and minutes in that
  // order.
  EXPECT_EQ(UIUtils::GetText(TextIdx::Rank_CD, 2, 3, 4), "Season ends in 2d 3h 4m");
  EXPECT_EQ(UIUtils::GetText("Sell"), "Sell {0}");  // no arguments: the text as it is
  // A text with a placeholder beyond the arguments gives the error text and one error line.
  m_Driver.Log().Clear();
  // One argument is too few for this text's placeholders. Clearing the log just before means the
  // count below covers this call alone.
  const std::string got = UIUtils::GetText("MailUI_Date_Of_Delivery", 2024);
  // rfind with position 0 can match only at the start, so this tests for the prefix.
  EXPECT_EQ(got.rfind("FORMAT ERROR=", 0), 0u) << got;
  EXPECT_EQ(m_Driver.Log().Count(plat::LogLevel::Error), 1);

  plat::GameObject& o = Make(R"({"children": [{"name": "a", "children": [{"name": "b", "components": [{"type": "Text"}]}]}]})");
  // The four lookups cover a child with the component, a child without it, a path that doesn't
  // exist and a null object. Only the first gives a result.
  EXPECT_NE(UIUtils::GetComponentInChildren<plat::Text>(&o, "a/b"), nullptr);
  EXPECT_EQ(UIUtils::GetComponentInChildren<plat::Text>(&o, "a"), nullptr);
  EXPECT_EQ(UIUtils::GetComponentInChildren<plat::Text>(&o, "a/c"), nullptr);
  EXPECT_EQ(UIUtils::GetComponentInChildren<plat::Text>(nullptr, "a/b"), nullptr);
}

}  // namespace
