// The home view's news page: update notes (newest first), news (the players' chat group) and
// mail (the player's mails with delete-read and collect-all), behind a tab strip; its rows; and
// the detail view of one mail, which collects its candy.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/services/protocol/MailProtocol.h"
#include "client/services/protocol/VersionProtocol.h"
#include "client/ui/framework/UIView.h"
#include "client/ui/screens/HomeTabPage.h"
#include "platform/core/Ref.h"
#include "platform/scene/Routine.h"

namespace plat {
class Button;
class Image;
class Sprite;
class Text;
}  // namespace plat

// The kinds of mail.
enum class EmailFromType { eNone = 0, eBINoReward = 1, eBIReward = 2, eNewUser = 3, eSeasonReward = 4 };

// One version note's row; it measures its text at the end of the frame it was filled in.
class ListItem_New : public UIDrawable {
 public:
  plat::Ref<plat::Text> Txt_Title, Txt_Content;
  plat::Ref<plat::GameObject> RtBg;
  float ItemHeight = 0;
  static constexpr float kPadding = 130;
  void SetData(const VastelProtocol::VersionUpData& d);
  // Rows are copies of a template row.
  std::unique_ptr<plat::Component> Clone() const override { return std::make_unique<ListItem_New>(*this); }

 protected:
  void OnCopied(const plat::CopyMap& map) override;

 private:
  plat::Routine Measure();
};

// One mail's row. It shares the mail manager's record, so marks made through it change the
// manager's mail.
class ListItem_Email : public UIDrawable {
 public:
  plat::Ref<plat::Image> ImgOpenIcon;
  plat::Ref<plat::Text> TxtTitle, TxtDelivery, TxtExpiration;
  plat::Ref<plat::Button> BtnSelf;
  // Envelope sprites (resource names): 0 no reward unread, 1 no reward read, 2 reward unread,
  // 3 reward read not collected, 4 reward collected.
  std::vector<std::string> MailIcon;
  plat::Ref<plat::GameObject> GoNew;
  plat::Ref<plat::Text> TxtNew;
  std::shared_ptr<VastelProtocol::MailData> _data;

  void SetData(std::shared_ptr<VastelProtocol::MailData> data);
  // 1 marks the mail read, 2 collected; the row is drawn again.
  void SetRead(std::int32_t read);
  const std::shared_ptr<VastelProtocol::MailData>& GetData() const { return _data; }
  void OnClickSelf();
  // The envelope's index for a mail.
  static int IconIndex(const VastelProtocol::MailData& mail);
  std::unique_ptr<plat::Component> Clone() const override { return std::make_unique<ListItem_Email>(*this); }

 protected:
  void OnStart() override;
  void OnCopied(const plat::CopyMap& map) override;
};

class NewAndEmailView : public HomeTabPage {
 public:
  plat::Ref<plat::Button> BtnRegister, BtnDeleteReadMail, BtnCollectAll;
  plat::Ref<plat::GameObject> GoEmail, GoNews, GoUpdates;
  plat::Ref<plat::GameObject> TSContent, TSUpdateContent;
  plat::Ref<ListItem_Email> GoItem;
  plat::Ref<ListItem_New> GoUpdate;
  std::vector<plat::Ref<ListItem_Email>> m_itemList;
  std::vector<plat::Ref<ListItem_New>> m_UpdateList;

  static constexpr float kMailRowHeight = 170;
  // The invite page of the players' chat group (a setting); none opens nothing.
  static inline std::string s_ChatGroupUrl;
  // What opens an address in the device's browser.
  static inline std::function<void(const std::string&)> s_OpenUrl;

  // The live page, or none.
  static NewAndEmailView* Current() { return s_Current.Get(); }

  void OnShowGameUpdateRecord();
  void OnShowNews();
  void OnShowEmail();
  void onRegister();
  void InitEmailView();
  void SetMailItemView(std::int32_t id, std::int32_t readTy);
  void OnInitUpdate();
  void OnDeleteReadMail();
  void OnCollectAllEmail();

 protected:
  void OnStart() override;
  void onDestroy() override;

 private:
  plat::Routine SetSize();
  static inline plat::Ref<NewAndEmailView> s_Current;
};

class EmailDetailView : public UIView {
 public:
  plat::Ref<plat::Button> BtnClose, BtnCollect, BtnOk;
  plat::Ref<plat::Text> TxtFrom, TxtMailTitle, TxtTitle, TxtDelivery, TxtContent;
  std::vector<plat::Ref<plat::Image>> ImgBouns;
  std::vector<plat::Ref<plat::Text>> TxtBouns;
  plat::Ref<plat::Text> TxtExpiration2;
  std::shared_ptr<VastelProtocol::MailData> _data;

  static constexpr float kRewardPanelLowest = -710;

  void SetEmailData(std::shared_ptr<VastelProtocol::MailData> data);
  void OnClickCollect();
  void OnClickClose();

 protected:
  void OnStart() override;

 private:
  plat::GameObject* RewardPanel() const;
  plat::Routine Layout();
};

// The days a mail keeps, as the rows and the detail view say.
inline constexpr int kMailKeepDays = 7;
// The delivery text of a mail's sending time.
std::string MailDeliveryText(const VastelProtocol::MailData& mail);
