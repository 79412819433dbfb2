// The battle panels' rows copied before they ever woke: every copy binds its template fields to
// its own children, and nothing of it reaches back into the original (which may die first).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "client/battle_screens/BattleScreenTypes.h"
#include "client/battle_screens/BattleViewDpsRank.h"
#include "client/battle_screens/BattleViewItemSlot.h"
#include "client/battle_screens/BattleViewSynergy.h"
#include "client/battle_screens/ChessInfoView.h"
#include "client/ui/framework/tests/ui_framework_support.h"
#include "client/ui/widgets/WidgetTypes.h"
#include "platform/assets/AssetData.h"
#include "platform/scene/RectTransform.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Text.h"
#include "platform/ui/Widgets.h"

namespace {

// Each case goes through the same steps: load a small canvas template holding one inactive row,
// copy the row, destroy the original, and only then activate the copy and look at its fields. A
// case supplies the row's JSON and a check that compares each field, by child path, with what the
// copy itself owns. The constructor registers the widget and battle screen component types first,
// because the JSON refers to them by name when it is loaded. Destroying before waking is the heart
// of the test: a binding that still needs the original has nothing left to lean on.
class BattleTemplateRows : public uitest::ViewFixture {
 protected:
  BattleTemplateRows() {
    RegisterWidgetTypes(m_Engine.Service<plat::ComponentTypes>());
    RegisterBattleScreenTypes(m_Engine.Service<plat::ComponentTypes>());
  }
};

// Whether the object is the copy's child at the path.
bool Under(plat::GameObject& copy, const char* path, const plat::GameObject* o) {
  // A missing path gives null and so a failed expectation, not a crash.
  plat::Transform* t = copy.GetTransform().Find(path);
  // Objects are compared by address, so a field that points at a child of the same name in another
  // row does not pass.
  return t != nullptr && o == &t->GetGameObject();
}
// For component fields: the object owning the component is compared, whatever the component's
// type. The null test comes first because the field is dereferenced right after it.
template <class T>
bool Under(plat::GameObject& copy, const char* path, const plat::Ref<T>& field) {
  return field.Get() != nullptr && Under(copy, path, &field->GetGameObject());
}
// For fields that hold an object directly. The template above matches this type too, but overload
// resolution prefers a plain function on an equal match, so GetGameObject is not asked of an
// object.
bool Under(plat::GameObject& copy, const char* path, const plat::Ref<plat::GameObject>& field) {
  return field.Get() != nullptr && Under(copy, path, field.Get());
}

// One row of the table: the trace name, the JSON pasted into the canvas's children, and the check
// of the finished copy.
struct RowCase {
  const char* m_Name;
  const char* m_Row;  // the row's template: an inactive object named "Row" under the list
  // Runs on the awake copy. A failed ASSERT inside it leaves just this function, so the loop goes
  // on to the next case.
  std::function<void(plat::GameObject& copy)> m_Check;
};

TEST_F(BattleTemplateRows, ACopyMadeBeforeTheRowWokeBindsItsOwnFieldsAfterTheOriginalDied) {
  const std::vector<RowCase> cases = {
      {"synergy cell",
       R"({"name": "Row", "active": false, "components": [{"type": "Rect"}, {"type": "BattleViewSynergySlot",
          "count": "Count", "icon": "Icon", "highlight": "Light", "dots": ["D0", "D1"], "slider": "Slider"}],
          "children": [{"name": "Count", "components": [{"type": "Rect"}, {"type": "Text"}]},
                       {"name": "Icon", "components": [{"type": "Rect"}, {"type": "Image"}]},
                       {"name": "Light", "components": [{"type": "Rect"}]},
                       {"name": "D0", "components": [{"type": "Rect"}]}, {"name": "D1", "components": [{"type": "Rect"}]},
                       {"name": "Slider", "components": [{"type": "Rect"}, {"type": "Image"}]}]})",
       [](plat::GameObject& copy) {
         const BattleViewSynergySlot* s = copy.GetComponent<BattleViewSynergySlot>();
         // Everything below dereferences the component, so a copy without it must stop here.
         ASSERT_TRUE(s);
         EXPECT_TRUE(Under(copy, "Count", s->TextCount));
         EXPECT_TRUE(Under(copy, "Icon", s->ImgIcon));
         EXPECT_TRUE(Under(copy, "Light", s->Highlight));
         // The size is settled before the list is indexed; the JSON names two dots.
         ASSERT_EQ(s->LvDots.size(), 2u);
         EXPECT_TRUE(Under(copy, "D0", s->LvDots[0]));
         EXPECT_TRUE(Under(copy, "D1", s->LvDots[1]));
         EXPECT_TRUE(Under(copy, "Slider", s->ImgSlider));
       }},
      {"synergy panel with its two columns",
       R"({"name": "Row", "active": false, "components": [{"type": "Rect"}, {"type": "BattleViewSynergy",
          "parents": ["Species", "Classes"]}],
          "children": [{"name": "Species", "components": [{"type": "Rect"}]}, {"name": "Classes", "components": [{"type": "Rect"}]}]})",
       [](plat::GameObject& copy) {
         const BattleViewSynergy* v = copy.GetComponent<BattleViewSynergy>();
         ASSERT_TRUE(v);
         // The order of "parents" in the JSON is the order of the array: Species at 0, Classes at
         // 1.
         EXPECT_TRUE(Under(copy, "Species", v->SynergyParents[0]));
         EXPECT_TRUE(Under(copy, "Classes", v->SynergyParents[1]));
       }},
      {"damage meter line",
       R"({"name": "Row", "active": false, "components": [{"type": "Rect"}, {"type": "BattleViewDpsUnitSlot",
          "name": "Name", "bar": "Bar", "stars": ["S0", "S1", "S2"]}],
          "children": [{"name": "Name", "components": [{"type": "Rect"}, {"type": "Text"}]},
                       {"name": "Bar", "components": [{"type": "Rect"}, {"type": "Image"}]},
                       {"name": "S0", "components": [{"type": "Rect"}, {"type": "Image"}]},
                       {"name": "S1", "components": [{"type": "Rect"}, {"type": "Image"}]},
                       {"name": "S2", "components": [{"type": "Rect"}, {"type": "Image"}]}]})",
       [](plat::GameObject& copy) {
         const BattleViewDpsUnitSlot* s = copy.GetComponent<BattleViewDpsUnitSlot>();
         ASSERT_TRUE(s);
         EXPECT_TRUE(Under(copy, "Name", s->TextName));
         EXPECT_TRUE(Under(copy, "Bar", s->ImgDpsBar));
         ASSERT_EQ(s->Stars.size(), 3u);
         // The last of the three entries is the one checked, which needs the whole list to be
         // bound in order.
         EXPECT_TRUE(Under(copy, "S2", s->Stars[2]));
       }},
      {"damage meter",
       R"({"name": "Row", "active": false, "components": [{"type": "Rect"}, {"type": "BattleViewDpsRank", "parent": "Lines"}],
          "children": [{"name": "Lines", "components": [{"type": "Rect"}]}]})",
       [](plat::GameObject& copy) {
         const BattleViewDpsRank* d = copy.GetComponent<BattleViewDpsRank>();
         ASSERT_TRUE(d);
         EXPECT_TRUE(Under(copy, "Lines", d->Parent));
       }},
      {"unit panel item line",
       R"({"name": "Row", "active": false, "components": [{"type": "Rect"}, {"type": "ChessInfoItem",
          "icon": "Icon", "bg": "Bg", "button": "Bg", "highlight": "Light"}],
          "children": [{"name": "Icon", "components": [{"type": "Rect"}]},
                       {"name": "Bg", "components": [{"type": "Rect"}, {"type": "Image"}, {"type": "Button"}]},
                       {"name": "Light", "components": [{"type": "Rect"}]}]})",
       [](plat::GameObject& copy) {
         const ChessInfoItem* c = copy.GetComponent<ChessInfoItem>();
         ASSERT_TRUE(c);
         EXPECT_TRUE(Under(copy, "Icon", c->Icon));
         // "bg" and "button" name the same child, so two fields of different component types must
         // both resolve to the one object.
         EXPECT_TRUE(Under(copy, "Bg", c->ImgBg));
         EXPECT_TRUE(Under(copy, "Bg", c->BtnItem));
         EXPECT_TRUE(Under(copy, "Light", c->Highlight));
       }},
      {"item bag slot",
       R"({"name": "Row", "active": false, "components": [{"type": "Rect"}, {"type": "BattleViewItemSlot",
          "num": "Num", "highlight": "Light"}],
          "children": [{"name": "Num", "components": [{"type": "Rect"}, {"type": "Text"}]},
                       {"name": "Light", "components": [{"type": "Rect"}]}]})",
       [](plat::GameObject& copy) {
         const BattleViewItemSlot* s = copy.GetComponent<BattleViewItemSlot>();
         ASSERT_TRUE(s);
         EXPECT_TRUE(Under(copy, "Num", s->TextNum));
         EXPECT_TRUE(Under(copy, "Light", s->HighLight));
       }},
  };
  // Numbers the templates Rows0, Rows1 and so on, so each case is stored and loaded under a name
  // of its own.
  int n = 0;
  for (const RowCase& c : cases) {
    SCOPED_TRACE(c.m_Name);
    const std::string name = "Rows" + std::to_string(n++);
    // The row is wrapped as the child of a canvas. A template that fails to load ends the whole
    // test, unlike a failure inside a case's check.
    ASSERT_TRUE(plat::LoadAssetText(m_Engine.Service<plat::Resources>(),
                                    R"({"templates": {")" + name + R"(": {"components": [{"type": "Canvas"}], "children": [)" + c.m_Row + "]}}}",
                                    name));
    plat::GameObject& list = plat::Instantiate(m_Engine, *m_Engine.Service<plat::Resources>().Load<plat::Template>(name));
    // This reference dies with the DestroyNow below and must not be used after it.
    plat::GameObject& row = list.GetTransform().Find("Row")->GetGameObject();
    // The copy is taken while the row is still inactive, the state in which the row has not woken;
    // the copy starts inactive too and sits under the same list.
    plat::GameObject& copy = m_Engine.Copy(row, &list.GetTransform());
    // From here a field left on one of the original's children can no longer match anything under
    // the copy.
    m_Engine.DestroyNow(&row);
    m_Driver.Step();  // the original's memory is gone
    // Activation has to come after the step above; if the copy woke earlier, the original would
    // still be there to bind to.
    copy.SetActive(true);
    // Gives the activated copy a frame before its fields are read.
    m_Driver.Step();
    c.m_Check(copy);
  }
}

}  // namespace
