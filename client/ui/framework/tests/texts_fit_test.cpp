// The framework's own views with every text they may show, in each of the thirteen languages:
// each message box text (the "MsgBox_" keys) in a box, each battle toast (the "BattleMsg_"
// keys) and each loading tip. Each text must sit inside its widget's rect and be drawn with
// glyphs of its fonts, as in the pictures; placeholders are filled with a two-digit number.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "client/ui/framework/BattleloadingView.h"
#include "client/ui/framework/MsgBox.h"
#include "client/ui/framework/TextManager.h"
#include "client/ui/framework/UIMgr.h"
#include "client/ui/framework/tests/ui_framework_support.h"
#include "platform/ui/Text.h"
#include "platform/ui/tests/text_fit_check.h"

namespace {

constexpr const char* kLanguageTags[] = {"EN", "SP", "PT", "THAI", "VN", "KR", "RU", "JP", "FR", "IT", "GM", "CN", "TCN"};
static_assert(std::size(kLanguageTags) == TextManager::NA);

class QelUiTexts : public uitest::ViewFixture {
 protected:
  // The key's text with "{0}", "{1}", ... as "30".
  static std::string Filled(const std::string& key) {
    std::string s = TextManager::Instance().GetText(key);
    for (std::size_t at = s.find('{'); at != std::string::npos; at = s.find('{', at)) {
      const std::size_t end = s.find('}', at);
      if (end == std::string::npos) break;
      s.replace(at, end - at + 1, "30");
    }
    return s;
  }
  static std::vector<std::string> KeysStartingWith(const std::string& prefix) {
    std::vector<std::string> keys;
    for (const auto& [key, id] : TextManager::Instance().GetTextHeader())
      if (key.rfind(prefix, 0) == 0) keys.push_back(key);
    return keys;
  }
  void Check(const std::string& what) {
    m_Driver.Steps(4, 0.1f);
    for (const std::string& fault : plattest::TextFaults(m_Engine.Service<plat::UISystem>().BuildDrawList()))
      if (m_Told.insert(fault).second) ADD_FAILURE() << what << ": " << fault;
  }
  std::set<std::string> m_Told;
};

TEST_F(QelUiTexts, EveryBoxToastAndTipFitsInEveryLanguage) {
  for (int lang = TextManager::EN; lang < TextManager::NA; ++lang) {
    ASSERT_TRUE(TextManager::Instance().LoadLanguage(static_cast<TextManager::eLANGUAGE>(lang)));
    const std::string tag = kLanguageTags[lang];
    const std::vector<std::string> boxes = KeysStartingWith("MsgBox_"), toasts = KeysStartingWith("BattleMsg_");
    ASSERT_GT(boxes.size(), 10u);
    ASSERT_GT(toasts.size(), 3u);
    for (const std::string& key : boxes) {
      ASSERT_TRUE(MsgBox::Instance().OpenMsgBox(MessageBoxViewType::YesOrNo, Filled("MsgBox_Title"), Filled(key)));
      Check(tag + " box " + key);
      m_Mgr->CloseUIViewInstance<MessageBoxView>();
    }
    for (const std::string& key : toasts) {
      MsgBox::Instance().PopupMsg(Filled(key), 60, false);
      Check(tag + " toast " + key);
      m_Mgr->CloseUIViewInstance<MsgPopUpView>();
    }
    MsgBox::OpenLoading();
    BattleloadingView* loading = m_Mgr->GetUIViewInstance<BattleloadingView>();
    ASSERT_NE(loading, nullptr);
    for (int tip = 1; tip <= BattleloadingView::kTipCount; ++tip) {
      loading->TxtTips->SetText(Filled("ToolTips_" + std::to_string(tip)));
      Check(tag + " tip " + std::to_string(tip));
    }
    MsgBox::CloseLoading();
  }
}

}  // namespace
