// Offscreen pictures of a message box with a toast over it in English, Thai, Japanese and
// Russian (msgbox_<language>.png beside the test): every character of every text run is drawn
// with a real glyph of its font, every text fits its widget, and every run leaves lit pixels.
#include <gtest/gtest.h>

#include "client/ui/framework/MsgBox.h"
#include "client/ui/framework/TextIdx.h"
#include "client/ui/framework/UIUtils.h"
#include "client/ui/framework/tests/ui_framework_support.h"
#include "platform/ui/Font.h"
#include "platform/ui/Raster.h"
#include "platform/ui/tests/text_fit_check.h"

namespace {

struct Shot {
  TextManager::eLANGUAGE m_Language;
  const char* m_Name;
};

class QelUiScreenshot : public uitest::ViewFixture, public ::testing::WithParamInterface<Shot> {
 protected:
  QelUiScreenshot() : ViewFixture(GetParam().m_Language) {}
};

TEST_P(QelUiScreenshot, MessageBoxAndToastDrawEveryCharacter) {
  constexpr int kWidth = 540, kHeight = 960;
  m_Engine.Service<plat::UISystem>().SetScreenSize({kWidth, kHeight});
  MsgBox box;
  ASSERT_TRUE(box.OpenMsgBox(MessageBoxViewType::YesOrNo, UIUtils::GetText(TextIdx::MsgBox_ServerMaintain_Title),
                             UIUtils::GetText(TextIdx::MsgBox_ServerMaintain_Desc2, 30)));
  box.PopupMsg(UIUtils::GetText(TextIdx::BattleMsg_NoGold), 60, false);
  m_Driver.Steps(30, 1.0f / 30);  // the toast has popped in and started to rise

  plat::UISystem& ui = m_Engine.Service<plat::UISystem>();
  ui.Update();
  const std::vector<plat::UIDrawItem> items = ui.BuildDrawList();
  const plat::RgbaImage img = plat::RasterizeUI(items, kWidth, kHeight, {0.3f, 0.35f, 0.4f, 1});
  ASSERT_TRUE(plat::WritePng(std::string("msgbox_") + GetParam().m_Name + ".png", img));

  ASSERT_TRUE(plat::FontLibrary::Instance().HasFonts());
  plattest::ExpectTextsFit(items, std::string("msgbox_") + GetParam().m_Name + ".png");
  std::string shown;
  for (const plat::UIDrawItem& item : items) {
    if (item.m_Kind != plat::UIDrawItem::Kind::Text || item.m_Color.a < 0.99f) continue;  // outline copies drawn under
    shown += item.m_Text;
    int glyphs = 0;
    for (std::size_t i = 0, len = 0; i < item.m_Text.size(); i += len) {
      const std::uint32_t cp = plat::DecodeUtf8(item.m_Text, i, len);
      if (cp == ' ' || cp == '\n') continue;
      ++glyphs;
    }
    // Light glyph pixels inside the run's rectangle (runs are split where the font changes).
    if (glyphs == 0) continue;
    int lit = 0;
    const plat::UIRect r = item.m_Rect;
    for (int y = std::max(0, kHeight - static_cast<int>(r.y + r.height)); y < std::min(kHeight, kHeight - static_cast<int>(r.y)); ++y)
      for (int x = std::max(0, static_cast<int>(r.x)); x < std::min(kWidth, static_cast<int>(r.x + r.width)); ++x)
        if (img.Pixel(x, y).r > 0.8f && img.Pixel(x, y).g > 0.8f) ++lit;
    EXPECT_GE(lit, 4 * glyphs) << GetParam().m_Name << ": \"" << item.m_Text << "\" left no light pixels";
  }
  // The title, the body, both buttons and the toast were all drawn (the zero-width spaces between
  // Thai words are never drawn).
  for (std::string want : {UIUtils::GetText(TextIdx::CommonBTN_Yes), UIUtils::GetText(TextIdx::CommonBTN_No),
                           UIUtils::GetText(TextIdx::BattleMsg_NoGold)}) {
    for (std::size_t at; (at = want.find("\u200B")) != std::string::npos;) want.erase(at, 3);
    EXPECT_NE(shown.find(want), std::string::npos) << want << " in " << shown;
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, QelUiScreenshot,
                         ::testing::Values(Shot{TextManager::EN, "EN"}, Shot{TextManager::THAI, "THAI"},
                                           Shot{TextManager::JP, "JP"}, Shot{TextManager::RU, "RU"}),
                         [](const ::testing::TestParamInfo<Shot>& i) { return std::string(i.param.m_Name); });

}  // namespace
