// The template kinds and slots of the tutorial, bubble menu, mail and leaderboard screens.
#include "client/ui/screens/MailScreens.h"

#include "client/services/boot/ClientScreens.h"
#include "client/ui/framework/UIMgr.h"
#include "client/ui/screens/BubbleMenuView.h"
#include "client/ui/screens/LeaderBoardView.h"
#include "client/ui/screens/NewAndEmailView.h"
#include "client/ui/screens/StandInPictures.h"
#include "client/ui/screens/TutorialView.h"
#include "client/ui/screens/ViewFields.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Text.h"
#include "platform/ui/Widgets.h"

using namespace viewfields;

// Binds the tutorial, bubble menu, mail and leaderboard views to their templates and to the
// client's slots. RegisterMailViewTypes pairs property names with members: Field and Fields serve
// references to components, Object and Objects references to game objects, and Names reads plain
// strings. InstallMailScreens then fills ClientScreens with functions that services can call
// without knowing the views. The tutorial slot creates its view, while the mail and leaderboard
// slots only reach a page that is currently live and do nothing otherwise.
void RegisterMailViewTypes(plat::ComponentTypes& types) {
  Kind<TutorialView>(types, "TutorialView", [](TutorialView& v, const Json& p) {
    Field(v, p, "check", &TutorialView::TglCheck);
    Field(v, p, "close", &TutorialView::BtnClose);
    Field(v, p, "next", &TutorialView::BtnNext);
    Field(v, p, "prev", &TutorialView::BtnPrev);
    Field(v, p, "play", &TutorialView::BtnPlay);
    Object(v, p, "content", &TutorialView::RtContent);
    Objects(v, p, "lights", &TutorialView::GoLight);
  });
  Kind<BubbleMenuView>(types, "BubbleMenuView", [](BubbleMenuView& v, const Json& p) {
    Object(v, p, "bg", &BubbleMenuView::BgRect);
    Field(v, p, "view", &BubbleMenuView::BtnView);
    Field(v, p, "view1", &BubbleMenuView::BtnView1);
    Field(v, p, "remove", &BubbleMenuView::BtnRemove);
  });
  Kind<NewAndEmailView>(types, "NewAndEmailView", [](NewAndEmailView& v, const Json& p) {
    // The three tab lists belong to the base class HomeTabPage, hence its member pointers here.
    // Their order should follow the page's handlers: update notes, news, mail.
    Fields(v, p, "tabs", &HomeTabPage::TabBtnList);
    Fields(v, p, "tabImages", &HomeTabPage::TabImgList);
    Fields(v, p, "tabTexts", &HomeTabPage::TabTxtList);
    Field(v, p, "register", &NewAndEmailView::BtnRegister);
    Object(v, p, "email", &NewAndEmailView::GoEmail);
    Object(v, p, "news", &NewAndEmailView::GoNews);
    Object(v, p, "updates", &NewAndEmailView::GoUpdates);
    Object(v, p, "content", &NewAndEmailView::TSContent);
    // The template row for mails, bound as a component because InitEmailView copies it once per
    // mail into the "content" object; "update" below plays the same part for the update notes.
    Field(v, p, "item", &NewAndEmailView::GoItem);
    Field(v, p, "deleteRead", &NewAndEmailView::BtnDeleteReadMail);
    Field(v, p, "collectAll", &NewAndEmailView::BtnCollectAll);
    Object(v, p, "updateContent", &NewAndEmailView::TSUpdateContent);
    Field(v, p, "update", &NewAndEmailView::GoUpdate);
  });
  Kind<ListItem_New>(types, "ListItem_New", [](ListItem_New& v, const Json& p) {
    Field(v, p, "title", &ListItem_New::Txt_Title);
    Field(v, p, "content", &ListItem_New::Txt_Content);
    Object(v, p, "bg", &ListItem_New::RtBg);
  });
  Kind<ListItem_Email>(types, "ListItem_Email", [](ListItem_Email& v, const Json& p) {
    Field(v, p, "icon", &ListItem_Email::ImgOpenIcon);
    Field(v, p, "title", &ListItem_Email::TxtTitle);
    Field(v, p, "delivery", &ListItem_Email::TxtDelivery);
    Field(v, p, "expiration", &ListItem_Email::TxtExpiration);
    Field(v, p, "self", &ListItem_Email::BtnSelf);
    Object(v, p, "new", &ListItem_Email::GoNew);
    Field(v, p, "newText", &ListItem_Email::TxtNew);
    // These are sprite names and not paths. Their order is the one IconIndex returns, 0 to 4; with
    // a shorter list, the states past its end leave the row's picture unchanged.
    v.MailIcon = Names(p, "icons");
  });
  Kind<EmailDetailView>(types, "EmailDetailView", [](EmailDetailView& v, const Json& p) {
    Field(v, p, "close", &EmailDetailView::BtnClose);
    Field(v, p, "collect", &EmailDetailView::BtnCollect);
    Field(v, p, "ok", &EmailDetailView::BtnOk);
    Field(v, p, "from", &EmailDetailView::TxtFrom);
    Field(v, p, "mailTitle", &EmailDetailView::TxtMailTitle);
    Field(v, p, "title", &EmailDetailView::TxtTitle);
    Field(v, p, "delivery", &EmailDetailView::TxtDelivery);
    Field(v, p, "content", &EmailDetailView::TxtContent);
    Field(v, p, "expiration", &EmailDetailView::TxtExpiration2);
    // The first entry matters beyond its picture: EmailDetailView takes the parent of that image
    // as the reward panel it shows, hides and moves.
    Fields(v, p, "bonusIcons", &EmailDetailView::ImgBouns);
    Fields(v, p, "bonusTexts", &EmailDetailView::TxtBouns);
  });
  Kind<LeaderBoardView>(types, "LeaderBoardView", [](LeaderBoardView& v, const Json& p) {
    // The template for the ranking rows, whereas "mine" below is a separate row for the player's
    // own rank.
    Field(v, p, "item", &LeaderBoardView::ItemView);
    Object(v, p, "content", &LeaderBoardView::RTContent);
    Field(v, p, "mine", &LeaderBoardView::itemMyView);
  });
  Kind<LeaderBoardItemView>(types, "LeaderBoardItemView", [](LeaderBoardItemView& v, const Json& p) {
    Field(v, p, "self", &LeaderBoardItemView::BtnSelf);
    Field(v, p, "avatar", &LeaderBoardItemView::RWAvatar);
    Field(v, p, "name", &LeaderBoardItemView::TxtName);
    Field(v, p, "rank", &LeaderBoardItemView::TxtRank);
    Field(v, p, "trophy", &LeaderBoardItemView::TxtThrophyNum);
    Field(v, p, "bg", &LeaderBoardItemView::ImgBg);
  });
}

void InstallMailScreens(plat::Resources& resources) {
  // The mail rows look their icons up by name through StandInSprite, so the pictures are
  // registered before any slot can lead to a row.
  RegisterStandInPictures(resources);
  // The result tells the caller whether a tutorial really opened; it is false when there is no
  // UIMgr or the view could not be created. The mode is applied only after creation, as it belongs
  // to the instance.
  ClientScreens::OpenTutorial = [](int mode) {
    UIMgr* mgr = UIMgr::Instance();
    TutorialView* view = mgr ? mgr->CreateUIViewInstance<TutorialView>() : nullptr;
    if (view) view->SetType(mode);
    return view != nullptr;
  };
  // Without a live page the call is dropped. Little is lost, since OnShowEmail requests the mails
  // again whenever the mail tab is opened.
  ClientScreens::EmailInitEmailView = [] {
    if (NewAndEmailView* page = NewAndEmailView::Current()) page->InitEmailView();
  };
  // The readTy value goes unchanged to ListItem_Email::SetRead, where 1 marks the mail as read and
  // 2 marks its reward as collected.
  ClientScreens::EmailSetMailItemView = [](std::int32_t id, std::int32_t readTy) {
    if (NewAndEmailView* page = NewAndEmailView::Current()) page->SetMailItemView(id, readTy);
  };
  // Despite the slot's name, a page that already has note rows keeps them, because OnInitUpdate
  // returns early then.
  ClientScreens::HomeRebuildUpdateNotes = [] {
    if (NewAndEmailView* page = NewAndEmailView::Current()) page->OnInitUpdate();
  };
  ClientScreens::LeaderBoardSetData = [](const VastelProtocol::R_GetLeaderBoard& r) {
    if (LeaderBoardView* panel = LeaderBoardView::Current()) panel->SetData(r);
  };
}
