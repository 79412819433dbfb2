// Canvas scaling and layout groups at two screen sizes, views from template files, text layout.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <climits>
#include <cmath>
#include <limits>

#include "platform/assets/AssetData.h"
#include "platform/assets/Resources.h"
#include "platform/render/RenderWorld.h"
#include "platform/ui/Font.h"
#include "platform/ui/UITypes.h"
#include "platform/ui/UILook.h"
#include "platform/ui/tests/text_fit_check.h"
#include "platform/ui/tests/ui_support.h"

namespace plat {
namespace {

using uitest::UIFixture;

class PlatUILayout : public UIFixture {};

TEST_F(PlatUILayout, ScalerMatchesWidthOrHeight) {
  CanvasScaler s;
  struct Case { Vec2 screen; float match; float scale; };
  const Case cases[] = {{{1080, 1920}, 0, 1},      {{540, 960}, 0, 0.5f},  {{1440, 1920}, 0, 1.3333333f},
                        {{1440, 1920}, 1, 1},      {{2160, 960}, 0.5f, 1}, {{720, 1920}, 1, 1}};
  for (const Case& c : cases) {
    s.m_MatchWidthOrHeight = c.match;
    EXPECT_NEAR(s.ScaleFor(c.screen), c.scale, 1e-4f) << c.screen.x << "x" << c.screen.y << " match " << c.match;
  }
}

TEST_F(PlatUILayout, LayoutGroupsAtTwoScreenSizes) {
  UISystem& ui = m_Engine.Service<UISystem>();
  m_Canvas->GetGameObject().GetComponent<CanvasScaler>()->m_MatchWidthOrHeight = 1;  // match the height
  // A full-screen panel with a column of three rows and a grid below.
  GameObject& panel = m_Engine.CreateObject("Panel");
  panel.GetTransform().SetParent(&m_Canvas->GetTransform(), false);
  RectTransform& p = RectTransform::Of(panel);
  p.SetAnchors({0, 0}, {1, 1});
  p.SetSizeDelta({0, 0});
  VerticalLayoutGroup& column = panel.AddComponent<VerticalLayoutGroup>();
  column.m_Padding = {10, 10, 20, 0};
  column.m_Spacing = 5;
  column.m_ChildControlWidth = column.m_ChildForceExpandWidth = true;
  std::vector<RectTransform*> rows;
  for (int i = 0; i < 3; ++i) rows.push_back(&RectTransform::Of(Box("Row" + std::to_string(i), panel.GetTransform(), {}, {50, 100.0f + 10 * i})));
  GameObject& gridObj = Box("Grid", panel.GetTransform(), {}, {0, 500});
  GridLayoutGroup& grid = gridObj.AddComponent<GridLayoutGroup>();
  grid.m_CellSize = {200, 100};
  grid.m_Spacing = {10, 10};
  std::vector<RectTransform*> cells;
  for (int i = 0; i < 7; ++i) cells.push_back(&RectTransform::Of(Box("Cell" + std::to_string(i), gridObj.GetTransform(), {}, {1, 1})));

  // 1080 x 1920: the canvas is 1080 x 1920 units.
  ui.Update();
  auto topLeft = [&](RectTransform& r) {  // in canvas units from the canvas's top-left, y down
    const UIRect w = r.WorldRect();
    const float s = m_Canvas->ScaleFactor();
    return Vec2{w.x / s, (ui.ScreenSize().y - (w.y + w.height)) / s};
  };
  EXPECT_EQ(m_Canvas->ScaleFactor(), 1);
  EXPECT_EQ(topLeft(*rows[0]), (Vec2{10, 20}));
  EXPECT_EQ(rows[0]->Size(), (Vec2{1060, 100}));
  EXPECT_EQ(topLeft(*rows[1]), (Vec2{10, 125}));
  EXPECT_EQ(topLeft(*rows[2]), (Vec2{10, 240}));
  EXPECT_EQ(topLeft(gridObj.GetComponent<RectTransform>() ? *gridObj.GetComponent<RectTransform>() : *rows[0]), (Vec2{10, 365}));
  // Grid of 1060 wide: five columns of 200 with 10 between.
  EXPECT_EQ(topLeft(*cells[4]), (Vec2{10 + 4 * 210, 365}));
  EXPECT_EQ(topLeft(*cells[5]), (Vec2{10, 475}));

  // 1440 x 1920 matching the height: still scale 1, the canvas is 1440 wide; the grid gets six columns.
  ui.SetScreenSize({1440, 1920});
  ui.Update();
  EXPECT_EQ(m_Canvas->ScaleFactor(), 1);
  EXPECT_EQ(rows[0]->Size(), (Vec2{1420, 100}));
  EXPECT_EQ(topLeft(*cells[5]), (Vec2{10 + 5 * 210, 365}));
  EXPECT_EQ(topLeft(*cells[6]), (Vec2{10, 475}));

  // 720 x 960 matching the height: scale 0.5, 1440 x 1920 units, the same layout in half the pixels.
  ui.SetScreenSize({720, 960});
  ui.Update();
  EXPECT_NEAR(m_Canvas->ScaleFactor(), 0.5f, 1e-6f);
  EXPECT_NEAR(rows[2]->WorldRect().width, 710, 1e-3f);
  EXPECT_EQ(topLeft(*cells[6]), (Vec2{10, 475}));

  // A disabled grid leaves its cells where they are; a hidden row leaves the column.
  grid.SetEnabled(false);
  cells[0]->SetAnchoredPosition({3, -3});
  rows[1]->GetGameObject().SetActive(false);
  ui.Update();
  EXPECT_EQ(cells[0]->AnchoredPosition(), (Vec2{3, -3}));
  EXPECT_EQ(topLeft(*rows[2]), (Vec2{10, 125}));
  EXPECT_EQ(column.PreferredSize().y, 20 + 100 + 5 + 120 + 5 + 500);
}

TEST_F(PlatUILayout, AnchoredPositionSurvivesParentResizeAndFollowsTweenedLocalPosition) {
  GameObject& parent = Box("P", m_Canvas->GetTransform(), {540, 960}, {400, 200});
  GameObject& child = Box("C", parent.GetTransform(), {}, {10, 10});
  RectTransform& c = RectTransform::Of(child);
  c.SetAnchors({1, 1}, {1, 1});
  c.SetAnchoredPosition({-20, -10});
  EXPECT_EQ(c.LocalPosition(), (Vec3{180, 90, 0}));
  RectTransform::Of(parent).SetSizeDelta({600, 400});
  EXPECT_EQ(c.LocalPosition(), (Vec3{280, 190, 0}));
  EXPECT_EQ(c.AnchoredPosition(), (Vec2{-20, -10}));
  c.SetLocalPosition({0, 0, 0});  // as a tween of the local position does
  EXPECT_EQ(c.AnchoredPosition(), (Vec2{-300, -200}));
  m_Engine.Service<UISystem>().Update();
  EXPECT_EQ(c.LocalPosition(), (Vec3{0, 0, 0}));
}

const char* kView = R"({
  "templates": {
    "Prefab/View/TestView": {
      "name": "TestView", "transform": "RectTransform",
      "components": [ {"type": "Canvas", "renderMode": "Camera", "planeDistance": 2},
                      {"type": "CanvasScaler", "match": 1} ],
      "children": [
        { "name": "Title", "components": [
            {"type": "Rect", "anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1], "size": [0, 120]},
            {"type": "Text", "text": "<color=#FFDD99>Hello</color> world", "fontSize": 40, "alignment": "MiddleCenter"},
            {"type": "Outline", "color": "#000000"} ] },
        { "name": "Tabs", "components": [
            {"type": "Rect", "anchorMin": [0, 0], "anchorMax": [1, 0], "pivot": [0.5, 0], "size": [0, 100]},
            {"type": "HorizontalLayoutGroup", "childControlWidth": true, "childForceExpandWidth": true,
             "childControlHeight": true, "childForceExpandHeight": true},
            {"type": "ToggleGroup"} ],
          "children": [
            { "name": "A", "components": [ {"type": "Image"}, {"type": "Toggle", "isOn": true, "group": ".."} ] },
            { "name": "B", "components": [ {"type": "Image"}, {"type": "Toggle", "group": "..", "graphic": "Check"} ],
              "children": [ { "name": "Check", "components": [ {"type": "Image", "color": [0, 1, 0]} ] } ] } ] },
        { "name": "Ok", "components": [
            {"type": "Rect", "size": [300, 120]}, {"type": "Image", "color": "#336699"}, {"type": "Button"} ],
          "children": [ { "name": "Label", "components": [
              {"type": "Rect", "anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]},
              {"type": "Text", "text": "OK", "raycastTarget": false} ] } ] },
        { "name": "Fill", "components": [
            {"type": "Rect", "size": [300, 20], "anchoredPosition": [0, 400]},
            {"type": "Image", "imageType": "Filled", "fillAmount": 0.25, "raycastTarget": false} ] }
      ]
    },
    "Prefab/View/Broken": {
      "name": "Broken", "components": [ {"type": "Text", "alignment": "Sideways"}, {"type": "Toggle", "group": "Nowhere"} ]
    }
  }
})";

TEST_F(PlatUILayout, ViewFromATemplateFileFindsItsChildrenAndWorks) {
  RegisterUITypes(m_Engine.Service<ComponentTypes>());
  Resources& res = m_Engine.Service<Resources>();
  const std::filesystem::path file = std::filesystem::path(::testing::TempDir()) / "plat_ui_views.json";
  {
    std::ofstream out(file, std::ios::binary);
    out << kView;
  }
  ASSERT_TRUE(LoadAssetFile(res, file));
  auto tmpl = res.Load<Template>("Prefab/View/TestView");
  ASSERT_TRUE(tmpl);
  GameObject& view = Instantiate(m_Engine, *tmpl);
  m_Driver.Step();
  EXPECT_EQ(view.GetComponent<Canvas>()->GetRenderMode(), Canvas::RenderMode::ScreenSpaceCamera);
  Transform* ok = view.GetTransform().Find("Ok");
  ASSERT_TRUE(ok);
  Button* button = ok->GetGameObject().GetComponent<Button>();
  ASSERT_TRUE(button);
  // An image made from data whatever its fill kind ("type" names the component kind).
  ASSERT_TRUE(ok->GetGameObject().GetComponent<Image>());
  // A plain button image takes the shared rounded look (on its first drawing: a headless frame is
  // drawn when it is read).
  (void)m_Engine.Service<RenderWorld>().LastFrame();
  EXPECT_EQ(ok->GetGameObject().GetComponent<Image>()->m_Type, Image::Type::Sliced);
  EXPECT_EQ(ok->GetGameObject().GetComponent<Image>()->GetSprite(), UILookSprite(UILook::Button));
  Image* fill = view.GetTransform().Find("Fill")->GetGameObject().GetComponent<Image>();
  ASSERT_TRUE(fill);
  EXPECT_EQ(fill->m_Type, Image::Type::Filled);
  int clicks = 0;
  button->m_OnClick.AddListener([&] { ++clicks; });
  Tap({540, 960});  // the centred OK button; its label lets hits through
  EXPECT_EQ(clicks, 1);
  ASSERT_TRUE(view.GetTransform().Find("Tabs/B/Check")) << m_Driver.DumpTree(false);
  Toggle* a = view.GetTransform().Find("Tabs/A")->GetGameObject().GetComponent<Toggle>();
  Toggle* b = view.GetTransform().Find("Tabs/B")->GetGameObject().GetComponent<Toggle>();
  Graphic* check = view.GetTransform().Find("Tabs/B/Check")->GetGameObject().GetComponent<Graphic>();
  ASSERT_TRUE(a && b && check);
  EXPECT_TRUE(a->IsOn());
  EXPECT_FALSE(check->Enabled());
  Tap({810, 50});  // tab B: the right half of the bottom bar
  EXPECT_FALSE(a->IsOn());
  EXPECT_TRUE(b->IsOn());
  EXPECT_TRUE(check->Enabled());
  Text* title = view.GetTransform().Find("Title")->GetGameObject().GetComponent<Text>();
  EXPECT_EQ(title->VisibleText(), "Hello world");
  EXPECT_GT(title->PreferredWidth(), 100);
  // Bad properties are reported with the object, never a crash.
  LogCapture cap;
  auto broken = res.Load<Template>("Prefab/View/Broken");
  ASSERT_TRUE(broken);
  Instantiate(m_Engine, *broken);
  std::string logged;
  for (const auto& e : cap.Entries()) logged += e.m_Text + "\n";
  EXPECT_NE(logged.find("\"alignment\" has no choice \"Sideways\""), std::string::npos) << logged;
  EXPECT_NE(logged.find("\"group\" of \"Broken(Clone)\" finds nothing at \"Nowhere\""), std::string::npos) << logged;
}

TEST(PlatUIText, RichTextTags) {
  struct Case { const char* text; const char* visible; int spans; };
  const Case cases[] = {
      {"<color=#FF0000>red</color> plain", "red plain", 2},
      {"<size=30>big</size><b>bold</b>", "bigbold", 2},
      {"<color=#12345678>a</color>", "a", 1},
      {"a < b <unknown> </color>", "a < b <unknown> </color>", 1},
      {"<color=#GG0000>x</color>", "<color=#GG0000>x</color>", 1},
      {"<size=>x", "<size=>x", 1},
      {"unclosed <b", "unclosed <b", 1},
  };
  for (const Case& c : cases) {
    const auto spans = ParseRichText(c.text, {}, true);
    std::string visible;
    for (const auto& s : spans) visible += s.m_Text;
    EXPECT_EQ(visible, c.visible) << c.text;
    EXPECT_EQ(static_cast<int>(spans.size()), c.spans) << c.text;
  }
  const auto s = ParseRichText("<color=#FF000080><size=30><b>x</b></size></color>", {}, true);
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].m_Style.m_Size, 30);
  EXPECT_TRUE(s[0].m_Style.m_Bold);
  EXPECT_NEAR(s[0].m_Style.m_Color.a, 128.0f / 255.0f, 1e-6f);
  EXPECT_EQ(ParseRichText("<b>x</b>", {}, false)[0].m_Text, "<b>x</b>");
}

TEST(PlatUIText, FontsCoverTheOfferedScripts) {
  FontLibrary& lib = FontLibrary::Instance();
  ASSERT_TRUE(lib.HasFonts()) << "install the font packages (tools/install-deps.sh)";
  // Latin, Cyrillic, Vietnamese, Thai, Japanese kana and kanji, Korean, simplified and traditional Chinese.
  const std::uint32_t samples[] = {'A', 0x00E9, 0x0416, 0x1EBF, 0x01B0, 0x0E01, 0x0E31, 0x3042, 0x30AB, 0x65E5, 0xD55C, 0x4E2D, 0x8AAA};
  for (std::uint32_t cp : samples) {
    for (bool bold : {false, true}) {
      const int face = lib.FaceFor(cp, bold);
      EXPECT_TRUE(lib.HasGlyph(face, cp)) << std::hex << cp << (bold ? " bold" : "");
    }
  }
}

// Shows its text without the link brackets, as linked info texts do.
struct BracketFree : Text {
  std::string LaidOutText() const override {
    std::string s = GetText();
    s.erase(std::remove_if(s.begin(), s.end(), [](char c) { return c == '[' || c == ']'; }), s.end());
    return s;
  }
};

TEST_F(PlatUILayout, TextKindsChangeWhatIsLaidOut) {
  GameObject& o = Box("Info", m_Canvas->GetTransform(), {540, 960}, {600, 100});
  BracketFree& t = o.AddComponent<BracketFree>();
  t.m_FontSize = 30;
  t.SetText("See [the rules]");
  EXPECT_EQ(t.Characters().size(), 13u);
  EXPECT_EQ(t.VisibleText(), "See the rules");
  EXPECT_GT(t.LineHeight(), 30);
  EXPECT_LT(t.LineHeight(), 45);
}

TEST_F(PlatUILayout, TextWrapsMeasuresAndPlacesCharacters) {
  GameObject& o = Box("Label", m_Canvas->GetTransform(), {540, 960}, {200, 300});
  Text& t = o.AddComponent<Text>();
  t.m_FontSize = 20;
  t.SetText("one two three four five six");
  const float oneLine = t.PreferredWidth();
  EXPECT_GT(oneLine, 200);
  const auto lines = t.Lines();
  ASSERT_GE(lines.size(), 2u);
  for (const LineInfo& l : lines) EXPECT_LE(l.m_Width, 200.01f);
  EXPECT_NEAR(t.PreferredHeight(), lines.back().m_Height * static_cast<float>(lines.size()), 1.0f);
  const auto chars = t.Characters();
  ASSERT_EQ(chars.size(), Utf8Length(t.GetText()));
  EXPECT_LT(chars[0].m_Position.x, chars[1].m_Position.x);
  EXPECT_GT(chars.front().m_Position.y, chars.back().m_Position.y);  // later lines are lower
  // Wide scripts without spaces break between characters; combining marks stay with their letter.
  t.SetText("日本語のテキストは空白なしで折り返されます");
  for (const LineInfo& l : t.Lines()) EXPECT_LE(l.m_Width, 200.01f);
  EXPECT_GE(t.Lines().size(), 2u);
  t.SetText("ภาษาไทยที่ไม่มีช่องว่างระหว่างคำเลยแม้แต่น้อย");
  const auto thai = t.Characters();
  for (std::size_t i = 1; i < thai.size(); ++i) {
    const std::uint32_t cp = thai[i].m_CodePoint;
    if (cp == 0x0E31 || (cp >= 0x0E34 && cp <= 0x0E3A) || (cp >= 0x0E47 && cp <= 0x0E4E)) {
      EXPECT_EQ(thai[i].m_Line, thai[i - 1].m_Line);
    }
  }
  EXPECT_GE(t.Lines().size(), 2u);
  // A hyphenated word breaks after its hyphen; a minus sign stays with its number.
  t.SetText("Sturm-Wiedergaenger");
  RectTransform::Of(o).SetSizeDelta({t.PreferredWidth() - 10, 300});
  const auto hyphen = t.Characters();
  ASSERT_EQ(t.Lines().size(), 2u);
  EXPECT_EQ(hyphen[5].m_CodePoint, '-');
  EXPECT_EQ(hyphen[5].m_Line, 0);
  EXPECT_EQ(hyphen[6].m_Line, 1);
  t.SetText("Lost -25");
  RectTransform::Of(o).SetSizeDelta({t.PreferredWidth() - 4, 300});
  const auto minus = t.Characters();
  ASSERT_EQ(t.Lines().size(), 2u);
  EXPECT_EQ(minus[5].m_CodePoint, '-');
  EXPECT_EQ(minus[5].m_Line, 1);
  RectTransform::Of(o).SetSizeDelta({200, 300});
  // Alignment: centred text's first character starts further right than left-aligned text.
  t.SetText("Hi");
  const float left = t.Characters()[0].m_Position.x;
  t.m_Alignment = TextAnchor::MiddleCenter;
  EXPECT_NEAR(t.Characters()[0].m_Position.x - left, (200 - t.PreferredWidth()) / 2, 0.5f);
  // Truncation keeps only the lines that fit the rect's height.
  t.SetText("one two three four five six");
  t.m_TruncateLines = true;
  RectTransform::Of(o).SetSizeDelta({200, lines[0].m_Height * 1.5f});
  EXPECT_EQ(t.Lines().size(), 1u);
  EXPECT_LT(t.Characters().size(), Utf8Length(t.GetText()));
  // The cut is the widget's own: the same text untruncated has all its lines again.
  t.m_TruncateLines = false;
  EXPECT_EQ(t.Lines().size(), lines.size());
}

TEST_F(PlatUILayout, ThaiBreaksOnlyAtItsZeroWidthSpaces) {
  GameObject& o = Box("Label", m_Canvas->GetTransform(), {540, 960}, {230, 400});
  Text& t = o.AddComponent<Text>();
  t.m_FontSize = 24;
  // "The last player left standing is the winner of this match", a zero-width space between words.
  const std::vector<std::string> words = {"ผู้เล่น", "ที่", "เหลือ", "รอด", "คน", "สุดท้าย", "คือ", "ผู้ชนะ", "ของ", "การแข่งขัน", "ครั้ง", "นี้"};
  std::string marked, plain;
  for (const std::string& w : words) {
    marked += (marked.empty() ? "" : "\u200B") + w;
    plain += w;
  }
  t.SetText(marked);
  const auto chars = t.Characters();
  ASSERT_GE(t.Lines().size(), 2u);
  for (const LineInfo& l : t.Lines()) EXPECT_LE(l.m_Width, 230.01f);
  EXPECT_EQ(plattest::BrokenWord(chars, t.VisibleText()), "") << "every line starts with a whole word";
  for (const CharInfo& c : chars)
    if (c.m_CodePoint == kZeroWidthSpace) {
      EXPECT_EQ(c.m_Advance, 0.0f);
    }
  // The marks take no room and are never drawn: the runs read the words only.
  const float markedWidth = t.PreferredWidth();
  std::vector<UIDrawItem> drawn;
  t.Draw(drawn, 1);
  std::string shown;
  for (const UIDrawItem& d : drawn) shown += d.m_Text;
  EXPECT_EQ(shown, plain);
  // The same words without marks (laid out after the marked text, so a cache keyed without the
  // marks would hand back the marked breaks) run on to the rect's end and break inside a word.
  t.SetText(plain);
  EXPECT_NEAR(t.PreferredWidth(), markedWidth, 2.0f);
  EXPECT_NE(plattest::BrokenWord(t.Characters(), t.VisibleText()), "");
  // A mark never keeps a word too long for the line from breaking, and marks alone lay out empty.
  t.SetText("การแข่งขัน\u200Bการแข่งขันการแข่งขันการแข่งขัน");
  EXPECT_GE(t.Lines().size(), 2u);
  for (const LineInfo& l : t.Lines()) EXPECT_LE(l.m_Width, 230.01f);
  t.SetText("\u200B\u200B");
  EXPECT_EQ(t.PreferredWidth(), 0.0f);
  drawn.clear();
  t.Draw(drawn, 1);
  EXPECT_TRUE(drawn.empty());
}

TEST_F(PlatUILayout, NamesShrinkToTheirFieldAndAreCutWithAnEllipsisBelowTheSmallestSize) {
  // Names of twelve letters or digits as a player may choose them, the widest of Latin, CJK and
  // Thai among them, in name fields of the battle's ranking (170 wide, one line) and feed (130
  // wide, one line; 170 wide, wrapping).
  struct Case {
    const char* name;
    float width;
    bool wrap;
    int size;  // the size it is laid out at (-1: between the smallest and its own)
    bool cut;  // too wide even at the smallest size
  };
  const Case cases[] = {
      {"Ann", 170, false, 22, false},
      {"Christopher1", 130, false, -1, false},
      {"WWWWWWWWWWWW", 170, false, 14, false},
      {"WWWWWWWWWWWW", 130, false, 14, true},
      {"龍龍龍龍龍龍龍龍龍龍龍龍", 170, false, 14, false},
      {"龍龍龍龍龍龍龍龍龍龍龍龍", 130, false, 14, true},
      {"ฒฒฒฒฒฒฒฒฒฒฒฒ", 170, false, -1, false},
      {"ฒฒฒฒฒฒฒฒฒฒฒฒ", 130, false, 14, true},
      {"WWWWWWWWWWWW", 170, true, 14, false},
      {"龍龍龍龍龍龍龍龍龍龍龍龍", 170, true, 22, false},  // wraps between its characters
  };
  for (const Case& c : cases) {
    const std::string what = std::string(c.name) + " in " + std::to_string(static_cast<int>(c.width)) + (c.wrap ? " wrapping" : "");
    GameObject& o = Box("Name", m_Canvas->GetTransform(), {540, 960}, {c.width, c.wrap ? 56.0f : 28.0f});
    Text& t = o.AddComponent<Text>();
    t.m_FontSize = 22;
    t.m_RichText = false;
    t.m_HorizontalOverflow = c.wrap ? Text::WrapMode::Wrap : Text::WrapMode::Overflow;
    t.m_BestFit = t.m_Ellipsis = true;
    t.m_MinFontSize = 14;
    t.SetText(c.name);
    const Text::Fitted fit = t.FittedText();
    std::vector<UIDrawItem> drawn;
    t.Draw(drawn, 1);
    for (UIDrawItem& d : drawn) d.m_Source = &t;
    EXPECT_EQ(plattest::TextFaults(drawn), std::vector<std::string>{}) << what;
    if (c.size > 0) {
      EXPECT_EQ(fit.m_Size, c.size) << what;
    } else {
      EXPECT_LT(fit.m_Size, 22) << what;
      EXPECT_GT(fit.m_Size, 14) << what;
    }
    EXPECT_EQ(fit.m_Text != c.name, c.cut) << what << ": " << fit.m_Text;
    if (c.cut) {
      EXPECT_EQ(fit.m_Text.rfind(std::string(c.name).substr(0, 6), 0), 0u) << what << ": " << fit.m_Text;
      EXPECT_EQ(fit.m_Text.substr(fit.m_Text.size() - 3), "\u2026") << what;
    }
    EXPECT_EQ(t.VisibleText(), c.name) << what << ": the text itself stays whole";
    m_Engine.DestroyNow(&o);
  }
  // A text without best fit or the cut keeps its size and text, however wide; a Thai name is cut
  // before a letter, never between a letter and its marks.
  GameObject& o = Box("Plain", m_Canvas->GetTransform(), {540, 960}, {130, 28});
  Text& t = o.AddComponent<Text>();
  t.m_FontSize = 22;
  t.SetText("WWWWWWWWWWWW");
  EXPECT_EQ(t.FittedText().m_Size, 22);
  EXPECT_EQ(t.FittedText().m_Text, "WWWWWWWWWWWW");
  t.m_Ellipsis = true;
  t.SetText("ที่นี่ที่นี่ที่นี่ที่นี่ที่นี่ที่นี่ที่นี่ที่นี่");
  const std::string cut = t.FittedText().m_Text;
  ASSERT_GE(cut.size(), 6u);
  const std::string before = cut.substr(cut.size() - 6, 3);  // the last character before "…"
  EXPECT_TRUE(before == "\u0E48" || before == "\u0E35") << cut << ": ends in a whole syllable";
}

TEST(PlatUIText, LayoutsAreKeptByTextStyleWidthAndScale) {
  ClearTextLayoutCache();
  const TextStyle base{Color::White(), 20, false};
  const std::string text = "<color=#FF0000>one</color> two three four";
  const auto first = LayoutTextCached(text, base, true, 120, 1, 1);
  EXPECT_EQ(LayoutTextCached(text, base, true, 120, 1, 1), first) << "the same text is found, not laid out again";
  // Whatever changes the layout gives another one, equal to laying it out afresh.
  struct Case { const char* what; std::string text; TextStyle style; bool rich; float width, spacing, scale; };
  const Case cases[] = {
      {"text", "one two three five", base, true, 120, 1, 1},
      {"size", text, {Color::White(), 24, false}, true, 120, 1, 1},
      {"bold", text, {Color::White(), 20, true}, true, 120, 1, 1},
      {"colour", text, {Color{0, 1, 0, 1}, 20, false}, true, 120, 1, 1},
      {"tags as text", text, base, false, 120, 1, 1},
      {"width", text, base, true, 60, 1, 1},
      {"no wrap", text, base, true, 0, 1, 1},
      {"line spacing", text, base, true, 120, 1.5f, 1},
      {"scale", text, base, true, 120, 1, 2},
  };
  for (const Case& c : cases) {
    const auto laid = LayoutTextCached(c.text, c.style, c.rich, c.width, c.spacing, c.scale);
    EXPECT_NE(laid, first) << c.what;
    const TextLayout fresh = LayoutText(ParseRichText(c.text, c.style, c.rich), c.width, c.spacing, c.scale);
    EXPECT_EQ(laid->m_Visible, fresh.m_Visible) << c.what;
    ASSERT_EQ(laid->m_Glyphs.size(), fresh.m_Glyphs.size()) << c.what;
    ASSERT_EQ(laid->m_Lines.size(), fresh.m_Lines.size()) << c.what;
    for (std::size_t i = 0; i < fresh.m_Glyphs.size(); ++i) {
      EXPECT_EQ(laid->m_Glyphs[i].m_Line, fresh.m_Glyphs[i].m_Line) << c.what << " glyph " << i;
      EXPECT_EQ(laid->m_Glyphs[i].m_X, fresh.m_Glyphs[i].m_X) << c.what << " glyph " << i;
      EXPECT_EQ(laid->m_Glyphs[i].m_Style.m_Color, fresh.m_Glyphs[i].m_Style.m_Color) << c.what << " glyph " << i;
    }
    EXPECT_EQ(laid->m_Height, fresh.m_Height) << c.what;
  }
  // Bounded: many different texts never keep more than a few thousand layouts.
  for (int i = 0; i < 10000; ++i) LayoutTextCached("label " + std::to_string(i), base, true, 0, 1, 1);
  EXPECT_LE(CachedTextLayouts(), 4096u);
  EXPECT_GT(CachedTextLayouts(), 0u);
}

}  // namespace
}  // namespace plat

#include "platform/anim/Animation.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderWorld.h"
#include "platform/ui/UITweens.h"

namespace plat {
namespace {

TEST_F(PlatUILayout, CameraCanvasFitsItsCamerasPictureAndHitsOnlyInside) {
  m_Engine.Service<RenderWorld>().SetScreenSize({1080, 1920});
  GameObject& camObj = m_Engine.CreateObject("GameCamera");
  Camera& cam = camObj.AddComponent<Camera>();
  cam.SetViewportRect({0, 0.1f, 1, 0.8f});  // letterboxed: pixels 192..1728 high
  Canvas& c = MakeCanvas("View", 0);
  c.SetRenderMode(Canvas::RenderMode::ScreenSpaceCamera);
  c.SetWorldCamera(&cam);
  c.SetPlaneDistance(2);
  GameObject& bg = m_Engine.CreateObject("Bg");
  bg.GetTransform().SetParent(&c.GetTransform(), false);
  RectTransform& r = RectTransform::Of(bg);
  r.SetAnchors({0, 0}, {1, 1});
  r.SetSizeDelta({100, 100});  // reaches 50 units past every edge
  bg.AddComponent<Image>();
  UISystem& ui = m_Engine.Service<UISystem>();
  ui.Update();
  EXPECT_EQ(c.Rect().Size(), (Vec2{1080, 1536}));
  const UIRect onScreen = CanvasRectOf(r);
  EXPECT_NEAR(onScreen.x, -50, 1e-2f);
  EXPECT_NEAR(onScreen.y, 142, 1e-2f);
  EXPECT_NEAR(onScreen.width, 1180, 1e-2f);
  EXPECT_NEAR(onScreen.height, 1636, 1e-2f);
  // The canvas stands in the world at the plane distance, and its corners land on the picture's.
  EXPECT_NEAR((c.GetTransform().Position() - (camObj.GetTransform().Position() + camObj.GetTransform().Forward() * 2)).Length(), 0, 1e-4f);
  Vec3 corners[4];
  c.Rect().GetWorldCorners(corners);
  const Vec3 topRight = cam.WorldToScreenPoint(corners[2]);
  EXPECT_NEAR(topRight.x, 1080, 1e-2f);
  EXPECT_NEAR(topRight.y, 1728, 1e-2f);
  EXPECT_NEAR(topRight.z, 2, 1e-4f);
  EXPECT_EQ(ui.RaycastAll({540, 200}).size(), 1u);
  EXPECT_TRUE(ui.RaycastAll({540, 150}).empty());  // on the bar outside the picture
  const auto items = ui.BuildDrawList();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_TRUE(items[0].m_Clipped);
  EXPECT_EQ(items[0].m_Clip, (UIRect{0, 192, 1080, 1536}));
}

TEST_F(PlatUILayout, CanvasesGoWithTheirCamerasAndHitInDrawingOrder) {
  RenderWorld& world = m_Engine.Service<RenderWorld>();
  m_Canvas->SetEnabled(false);
  auto cameraAt = [&](const char* name, float depth) -> Camera& {
    Camera& c = m_Engine.CreateObject(name).AddComponent<Camera>();
    c.SetDepth(depth);
    return c;
  };
  auto canvasOn = [&](const char* name, Camera* cam, int order) -> Canvas& {
    Canvas& c = MakeCanvas(name, order);
    if (cam) {
      c.SetRenderMode(Canvas::RenderMode::ScreenSpaceCamera);
      c.SetWorldCamera(cam);
      c.SetPlaneDistance(2);
    }
    return c;
  };
  Camera& game = cameraAt("GameCamera", 0);
  Camera& champion = cameraAt("ChampionCamera", 10);
  champion.SetClearFlags(CameraClearFlags::Nothing);
  Canvas& view = canvasOn("View", &game, 0);
  Box("ViewBg", view.GetTransform(), {540, 960}, {1080, 1920}).AddComponent<Image>();
  Canvas& over = canvasOn("Over", &champion, 0);
  Box("OverBtn", over.GetTransform(), {540, 960}, {200, 200}).AddComponent<Image>();
  Canvas& box = canvasOn("MessageBox", nullptr, 0);
  Box("BoxBtn", box.GetTransform(), {540, 300}, {200, 200}).AddComponent<Image>();
  UISystem& ui = m_Engine.Service<UISystem>();
  auto hits = [&](Vec2 p) {
    std::vector<std::string> names;
    for (const RaycastResult& r : ui.RaycastAll(p)) names.push_back(r.m_GameObject->Name());
    return names;
  };
  m_Driver.Step();
  // Each camera draws its own view in its pass; the overlay comes after them all.
  ASSERT_EQ(world.Passes().size(), 2u);
  EXPECT_EQ(world.Passes()[0].m_Drawn, std::vector<std::string>{"View"});
  EXPECT_EQ(world.Passes()[1].m_Drawn, std::vector<std::string>{"Over"});
  EXPECT_EQ(hits({540, 960}), (std::vector<std::string>{"OverBtn", "ViewBg"}));  // the later camera first
  EXPECT_EQ(hits({540, 300}), (std::vector<std::string>{"BoxBtn", "ViewBg"}));   // the overlay first of all
  // A camera that is off leaves its canvas to be drawn over the screen; one that culls the
  // canvas's layer neither draws nor hits it; a texture camera's canvas is never hit.
  champion.SetEnabled(false);
  EXPECT_TRUE(over.DrawnAsOverlay());
  EXPECT_EQ(hits({540, 960}), (std::vector<std::string>{"OverBtn", "ViewBg"}));
  game.SetCullingMask(~1u);
  EXPECT_EQ(hits({540, 960}), std::vector<std::string>{"OverBtn"});
  game.SetCullingMask(~0u);
  game.SetTargetTexture(std::make_shared<RenderTexture>("rt", 108, 192));
  EXPECT_EQ(hits({540, 960}), std::vector<std::string>{"OverBtn"});
  m_Driver.Step();
  EXPECT_EQ(world.Passes()[0].m_Drawn, std::vector<std::string>{"View"});  // into its texture
  EXPECT_NEAR(CanvasRectOf(RectTransform::Of(*m_Engine.Find("View/ViewBg"))).width, 108, 1e-2f);
}

TEST_F(PlatUILayout, AnimatorStatesFadeScaleAndTintUI) {
  // A popup that fades and grows in, and a text that blinks yellow: UI states played by hash.
  GameObject& popup = Box("InfoPopUp", m_Canvas->GetTransform(), {540, 960}, {600, 400});
  CanvasGroup& group = popup.AddComponent<CanvasGroup>();
  Image& label = Box("Hint", popup.GetTransform(), {300, 200}, {400, 80}).AddComponent<Image>();
  auto controller = std::make_shared<AnimatorController>("Popup");
  Pose small, full, white, yellow;
  small.m_Scale = {0.8f, 0.8f, 1};
  small.m_HasAlpha = true;
  small.m_Alpha = 0;
  full.m_HasAlpha = true;
  white.m_HasColor = yellow.m_HasColor = true;
  yellow.m_Color = {1, 1, 0, 1};
  controller->AddState({"InfoPopupIn", AnimationClip::Keyed("in", false, {{0, small}, {0.2f, full}})});
  controller->AddState({"text02", AnimationClip::Keyed("blink", true, {{0, white}, {0.2f, yellow}, {0.4f, white}})});
  Animator& popupAnim = popup.AddComponent<Animator>();
  popupAnim.SetController(controller);
  Animator& labelAnim = label.GetGameObject().AddComponent<Animator>();
  labelAnim.SetController(controller);
  popupAnim.Play(Animator::StringToHash("InfoPopupIn"));
  labelAnim.Play(Animator::StringToHash("text02"));
  m_Driver.Step(0.1f);
  EXPECT_NEAR(group.Alpha(), 0.5f, 1e-4f);
  EXPECT_NEAR(popup.GetTransform().LocalScale().x, 0.9f, 1e-4f);
  EXPECT_NEAR(label.GetColor().b, 0.5f, 1e-4f);  // half way to yellow
  m_Driver.Step(0.1f);
  EXPECT_NEAR(group.Alpha(), 1, 1e-4f);
  EXPECT_NEAR(popup.GetTransform().LocalScale().x, 1, 1e-4f);
  EXPECT_NEAR(label.GetColor().b, 0, 1e-4f);
  m_Driver.Step(0.3f);  // looping: at 0.5 s it is 0.1 s into its second round
  EXPECT_NEAR(label.GetColor().b, 0.5f, 1e-4f);
  {
    LogCapture cap;
    popupAnim.Play(Animator::StringToHash("nowhere"));
    EXPECT_EQ(cap.Count(LogLevel::Warning), 1);
  }
  EXPECT_EQ(popupAnim.CurrentState(), "InfoPopupIn");
}

TEST_F(PlatUILayout, UITweensMoveFadeAndFill) {
  GameObject& o = Box("Panel", m_Canvas->GetTransform(), {100, 100}, {50, 50});
  RectTransform& r = RectTransform::Of(o);
  CanvasGroup& g = o.AddComponent<CanvasGroup>();
  Image& img = o.AddComponent<Image>();
  img.m_Type = Image::Type::Filled;
  AnchorPosXTo(r, 300, 1);
  FadeTo(g, 0, 1);
  FillAmountTo(img, 0.5f, 1);
  GraphicFadeTo(img, 0.2f, 1);
  m_Driver.Steps(30);  // half a second
  EXPECT_NEAR(r.AnchoredPosition().x, 200, 2);
  EXPECT_NEAR(r.AnchoredPosition().y, 100, 1e-4f);
  EXPECT_NEAR(g.Alpha(), 0.5f, 0.02f);
  m_Driver.Steps(40);
  EXPECT_EQ(r.AnchoredPosition().x, 300);
  EXPECT_EQ(g.Alpha(), 0);
  EXPECT_EQ(img.FillAmount(), 0.5f);
  EXPECT_NEAR(img.GetColor().a, 0.2f, 1e-5f);
}

}  // namespace
}  // namespace plat

namespace plat {
namespace {

TEST_F(PlatUILayout, ColumnGivesTextsTheHeightTheyNeedAtTheColumnWidth) {
  GameObject& col = Box("Notes", m_Canvas->GetTransform(), {540, 960}, {300, 1000});
  VerticalLayoutGroup& g = col.AddComponent<VerticalLayoutGroup>();
  g.m_ChildControlWidth = g.m_ChildControlHeight = g.m_ChildForceExpandWidth = true;
  GameObject& row = Box("Row", col.GetTransform(), {}, {50, 10});
  Text& t = row.AddComponent<Text>();
  t.m_FontSize = 24;
  t.SetText("A version note long enough to need several lines in a narrow column");
  m_Engine.Service<UISystem>().Update();
  EXPECT_EQ(RectTransform::Of(row).Size().x, 300);
  EXPECT_GE(t.Lines().size(), 3u);
  EXPECT_NEAR(RectTransform::Of(row).Size().y, t.PreferredHeight(), 1e-3f);
  EXPECT_GT(t.PreferredHeight(), 2.5f * t.LineHeight());
}

}  // namespace
}  // namespace plat

namespace plat {
namespace {

// Grid settings no sane template holds: the layout still places every cell at a finite spot.
TEST_F(PlatUILayout, GridMathSaturatesOnInfiniteHugeAndZeroSizes) {
  UISystem& ui = m_Engine.Service<UISystem>();
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  using C = GridLayoutGroup::Constraint;
  struct Case { Vec2 cell; Vec2 spacing; C constraint; int count; };
  const Case cases[] = {{{inf, 100}, {0, 0}, C::Flexible, 2},        {{nan, nan}, {nan, 0}, C::Flexible, 2},
                        {{3e38f, 3e38f}, {3e38f, 0}, C::Flexible, 2}, {{0, 0}, {0, 0}, C::Flexible, 2},
                        {{-inf, 1}, {inf, 1}, C::Flexible, 2},        {{100, 100}, {0, 0}, C::FixedRowCount, INT_MAX},
                        {{100, 100}, {0, 0}, C::FixedColumnCount, INT_MAX}};
  for (const Case& c : cases) {
    GameObject& gridObj = Box("Grid", m_Canvas->GetTransform(), {540, 960}, {1000, 1000});
    GridLayoutGroup& grid = gridObj.AddComponent<GridLayoutGroup>();
    grid.m_CellSize = c.cell;
    grid.m_Spacing = c.spacing;
    grid.m_Constraint = c.constraint;
    grid.m_ConstraintCount = c.count;
    std::vector<RectTransform*> cells;
    for (int i = 0; i < 3; ++i) cells.push_back(&RectTransform::Of(Box("Cell", gridObj.GetTransform(), {}, {1, 1})));
    ui.Update();
    for (RectTransform* cell : cells) {
      const UIRect r = cell->WorldRect();
      EXPECT_TRUE(std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height))
          << c.cell.x << " x " << c.cell.y << " count " << c.count;
    }
    const Vec2 pref = grid.PreferredSize();
    EXPECT_TRUE(std::isfinite(pref.x) && std::isfinite(pref.y));
    m_Engine.DestroyNow(&gridObj);
  }
  Image& image = Box("Fill", m_Canvas->GetTransform(), {}, {10, 10}).AddComponent<Image>();
  image.SetFillAmount(nan);
  EXPECT_EQ(image.FillAmount(), 0);
}

// Numbers of a template are read only when they are finite and in range; any other is reported.
TEST_F(PlatUILayout, TemplateNumbersOutOfRangeAreRefused) {
  RegisterUITypes(m_Engine.Service<ComponentTypes>());
  Resources& res = m_Engine.Service<Resources>();
  const struct { const char* component; const char* error; } cases[] = {
      {R"({"type": "GridLayoutGroup", "cellSize": [1e300, 10]})", "\"cellSize\" must be a number from -10000000 to 10000000"},
      {R"({"type": "GridLayoutGroup", "constraintCount": 1e12})", "\"constraintCount\" must be a whole number from 1 to 10000"},
      {R"({"type": "GridLayoutGroup", "constraintCount": 2.5})", "\"constraintCount\" must be a whole number from 1 to 10000"},
      {R"({"type": "Image", "fillAmount": -1e40})", "\"fillAmount\" must be a number from 0 to 1"},
      {R"({"type": "Text", "fontSize": 1e10})", "\"fontSize\" must be a whole number from 0 to 4096"},
      {R"({"type": "HorizontalLayoutGroup", "padding": [0, 0, 0, "x"]})", "\"padding\" must be a number from -10000000 to 10000000"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(LoadAssetText(res, std::string(R"({"templates": {"Bad": {"components": [)") + c.component + "]}}}", "bad"));
    LogCapture cap;
    Instantiate(m_Engine, *res.Load<Template>("Bad"));
    std::string logged;
    for (const auto& e : cap.Entries()) logged += e.m_Text + "\n";
    EXPECT_NE(logged.find(c.error), std::string::npos) << logged;
  }
  // An object's pose the same way: the whole file is refused.
  LogCapture cap;
  EXPECT_FALSE(LoadAssetText(res, R"({"templates": {"Far": {"position": [0, 1e39, 0]}}})", "far"));
  EXPECT_EQ(cap.Count(LogLevel::Error), 1);
}

}  // namespace
}  // namespace plat
