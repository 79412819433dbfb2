// The chat bubble (sides, widths and growth, a '|' in a message), the player row in its uses
// (the invite status table, the add button of a search result, the buttons' commands) and the
// invitation popup's texts; a '|' never reaches the server in a chat message.
#include <gtest/gtest.h>

#include "client/home/SocialItems.h"
#include "client/home/tests/HomeTestKit.h"
#include "client/services/data/CommonManager.h"
#include "client/services/data/FriendManager.h"
#include "client/services/network/NetworkRequests.h"
#include "client/services/protocol/FriendRoomProtocol.h"
#include "client/ui/framework/TextIdx.h"
#include "client/ui/framework/UIUtils.h"
#include "platform/scene/RectTransform.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Text.h"
#include "platform/ui/Widgets.h"

using namespace hometest;
using VastelProtocol::FriendData;

namespace {

using SocialItems = HomeTest;

// Creates the object in the parent's own engine, so a whole tree lives in one scene. The size is
// explicit because no template supplies it here; callers that don't care get 100 by 100.
plat::GameObject& Child(plat::GameObject& parent, const char* name, plat::Vec2 size = {100, 100}) {
  plat::GameObject& o = parent.GetEngine().CreateObject(name);
  o.GetTransform().SetParent(&parent.GetTransform(), false);
  plat::RectTransform::Of(o).SetSizeDelta(size);
  return o;
}

// A bubble with both halves: half/name, half/avatar (with its frame), half/bubble/text.
ChatItemView& MakeBubble(plat::Engine& engine, float bubbleHeight) {
  plat::GameObject& root = engine.CreateObject("Bubble");
  // The height of 120 is the row height that the ItemHeight checks start from.
  plat::RectTransform::Of(root).SetSizeDelta({1000, 120});
  ChatItemView& v = root.AddComponent<ChatItemView>();
  // Side 1 is the other player's half and side 2 the own one, matching the 1 and 2 at the end of
  // the view's field names.
  for (int side = 1; side <= 2; ++side) {
    plat::GameObject& half = Child(root, side == 1 ? "Other" : "Own");
    plat::Text& name = Child(half, "Name").AddComponent<plat::Text>();
    plat::RawImage& avatar = Child(half, "Avatar").AddComponent<plat::RawImage>();
    Child(avatar.GetGameObject(), "Image").AddComponent<plat::RawImage>();
    // The caller chooses the bubble's height, which makes the row's growth predictable. The width
    // of 100 is only a start value that the view replaces when it sizes the bubble.
    plat::GameObject& bg = Child(half, "Bubble", {100, bubbleHeight});
    plat::Text& text = Child(bg, "Text").AddComponent<plat::Text>();
    text.m_FontSize = 40;
    (side == 1 ? v.TxtName1 : v.TxtName2) = &name;
    (side == 1 ? v.RWAvatar1 : v.RWAvatar2) = &avatar;
    (side == 1 ? v.TxtContent1 : v.TxtContent2) = &text;
    (side == 1 ? v.RTContentBg1 : v.RTContentBg2) = &plat::RectTransform::Of(bg);
  }
  return v;
}

// The rows live on no canvas: a click is the button's own event.
void Click(plat::Button& b) { b.m_OnClick.Invoke(); }

// The name sits directly under its half, so the parent's own active flag tells whether that side
// is drawn.
bool HalfShown(const plat::Ref<plat::Text>& name) { return name->GetTransform().Parent()->GetGameObject().ActiveSelf(); }

}  // namespace

// The width is min(text + 60, 650): 590 gives exactly 650, and 591 would give 651 but is capped.
// The row grows only by what the bubble has above 100, so with a row of 120 a bubble of 101 gives
// 121 and one of 250 gives 270.
TEST(ChatBubble, WidthIsTheTextsPlusSixtyAtMostSixHundredFiftyAndTheRowGrowsAboveAHundred) {
  struct Case {
    float text, width;
  } widths[] = {{10, 70}, {400, 460}, {590, 650}, {591, 650}, {2000, 650}};
  for (const Case& c : widths) EXPECT_EQ(chatbubble::BackgroundWidth(c.text), c.width) << c.text;
  struct Grow {
    float bg, item;
  } grows[] = {{60, 120}, {100, 120}, {101, 121}, {250, 270}};
  for (const Grow& g : grows) EXPECT_EQ(chatbubble::GrownItemHeight(120, g.bg), g.item) << g.bg;
}

TEST_F(SocialItems, AStoredLineIsDrawnOnItsSpeakersSideAndSizedAfterTheFrame) {
  OpenHome();
  // The nickname differs from the "Me" in the lines below, so the lines of player 305 must reach
  // the own side without their name matching it.
  CommonManager::Instance().NickName = "Me<b>";
  struct Case {
    // In a line whose second field is 1, the message is everything between the fifth '|' and the
    // last one. "7|1|77|Bob|3|a|b||c|12:03" therefore gives "a|b||c", with the empty piece kept.
    const char* line;
    bool own;
    std::string text;
  } cases[] = {
      {"4|1|77|Bob <color=red>|3|hello there|12:00", false, "hello there"},
      {"5|1|305|Me|1|mine|12:01", true, "mine"},
      // A system line about the own player is drawn on the own side.
      {"6|2|1|305|Me|1|12:02", true, UIUtils::GetText(TextIdx::FriendlyBattle_JoinRoom, "Me")},
      // A '|' in a message does not shift the fields.
      {"7|1|77|Bob|3|a|b||c|12:03", false, "a|b||c"},
  };
  for (const Case& c : cases) {
    ChatItemView& v = MakeBubble(m_Engine, 180);
    v.SetMessageData(c.line);
    EXPECT_EQ(HalfShown(v.TxtName2), c.own) << c.line;
    EXPECT_EQ(HalfShown(v.TxtName1), !c.own) << c.line;
    const plat::Ref<plat::Text>& content = c.own ? v.TxtContent2 : v.TxtContent1;
    EXPECT_EQ(content->GetText(), c.text) << c.line;
    // Rich text is off, so tags typed by a player appear as plain characters and cannot change the
    // look of the chat.
    EXPECT_FALSE(content->m_RichText);
    // Text and side are set at once, but the size follows only in a later frame. Code that lays
    // out the rows must wait for Sized before it uses ItemHeight.
    EXPECT_FALSE(v.Sized());
    Frames(2);
    ASSERT_TRUE(v.Sized()) << c.line;
    const plat::RectTransform* bg = (c.own ? v.RTContentBg2 : v.RTContentBg1).Get();
    // The expected width is computed from the measured text, so the check holds whatever the
    // font's character widths are.
    EXPECT_EQ(bg->Size().x, chatbubble::BackgroundWidth(content->PreferredWidth())) << c.line;
    EXPECT_EQ(v.ItemHeight, 200) << "120 and the background's 80 above 100";
  }
  ChatItemView& other = MakeBubble(m_Engine, 180);
  other.SetMessageData("8|1|77|Bob <color=red>|3|hi|12:04");
  EXPECT_EQ(other.TxtName1->GetText(), "Bob <color=red>");
  EXPECT_FALSE(other.TxtName1->m_RichText);
}

TEST_F(SocialItems, AnOwnLineHidesItsBubbleUntilSized) {
  OpenHome();
  ChatItemView& v = MakeBubble(m_Engine, 90);
  // Two hundred wide letters at font size 40 go well past the 590 at which the bubble reaches its
  // cap.
  v.SetMyMessage(std::string(200, 'w'));
  EXPECT_FALSE(HalfShown(v.TxtName1));
  // The text's parent is the bubble background, not the half. Only the bubble is hidden while its
  // size is unknown, so it never appears at the wrong width.
  EXPECT_FALSE(v.TxtContent2->GetTransform().Parent()->GetGameObject().ActiveSelf());
  Frames(2);
  EXPECT_TRUE(v.TxtContent2->GetTransform().Parent()->GetGameObject().ActiveSelf());
  EXPECT_EQ(v.RTContentBg2->Size().x, 650) << "a long line is capped";
  EXPECT_EQ(v.ItemHeight, 120) << "a background of 90 adds nothing";
}

namespace {
// A row with every widget and the online marker.
SocailItemView& MakeRow(plat::Engine& engine) {
  plat::GameObject& root = engine.CreateObject("Row");
  SocailItemView& v = root.AddComponent<SocailItemView>();
  v.TxtName = &Child(root, "Name").AddComponent<plat::Text>();
  v.TxtTrophy = &Child(root, "Trophy").AddComponent<plat::Text>();
  v.TxtReady = &Child(root, "Ready").AddComponent<plat::Text>();
  plat::RawImage& icon = Child(root, "Icon").AddComponent<plat::RawImage>();
  Child(icon.GetGameObject(), "Image").AddComponent<plat::Image>();
  v.RWIcon = &icon;
  // All five buttons share one object name. They can be told apart only through the view's fields,
  // which are set here.
  for (auto* b : {&v.BtnYes, &v.BtnNo, &v.BtnInvite, &v.BtnAdd, &v.BtnSelf}) *b = &Child(root, "Button").AddComponent<plat::Button>();
  Child(Child(root, "bg01"), "Image").AddComponent<plat::Image>();
  return v;
}

// The name is "P" followed by the uid, so a test can expect "P40" for player 40. By default the
// player is online with status 0.
std::shared_ptr<FriendData> Player(std::int32_t uid, std::int32_t status = 0, std::int32_t online = 1) {
  auto d = std::make_shared<FriendData>();
  d->uid = uid;
  d->name = "P";
  d->name += std::to_string(uid);
  d->avatar = "2";
  d->trophy = 840;
  d->status = status;
  d->online = online;
  return d;
}
}  // namespace

// Only status 1 offers the invite button, and then the status text is hidden. The other values
// show a text instead: 0 ready, -1 invited, and both -2 and 2 unable to join, where only -2 also
// changes the marker to 2.
TEST_F(SocialItems, AnInviteRowFollowsItsStatus) {
  OpenHome();
  const std::string ready = UIUtils::GetText(TextIdx::FriendlyBattle_Ready), invited = UIUtils::GetText(TextIdx::FriendlyBattle_Invited),
                    unable = UIUtils::GetText(TextIdx::MsgBox_UnabletoJoin);
  struct Case {
    std::int32_t status;
    bool readyShown;
    std::string text;
    plat::Color color;
    bool invite;
    int marker;
  } cases[] = {
      {1, false, "", {}, true, 1},
      {0, true, ready, SocailItemView::kGreen, false, 1},
      {-1, true, invited, SocailItemView::kYellow, false, 1},
      {-2, true, unable, SocailItemView::kGreen, false, 2},
      {2, true, unable, SocailItemView::kGreen, false, 1},
  };
  for (const Case& c : cases) {
    // Each status gets a new row, so nothing that an earlier status showed or hid can carry over.
    // The row runs for one frame before it receives data.
    SocailItemView& row = MakeRow(m_Engine);
    Frames(1);
    row.SetInviteData(Player(77, c.status));
    EXPECT_EQ(row.TxtReady->GetGameObject().ActiveSelf(), c.readyShown) << c.status;
    // Status 1 hides the text, so the empty text and colour in its table entry are never compared.
    if (c.readyShown) {
      EXPECT_EQ(row.TxtReady->GetText(), c.text) << c.status;
      EXPECT_EQ(row.TxtReady->GetColor(), c.color) << c.status;
    }
    EXPECT_EQ(row.BtnInvite->GetGameObject().ActiveSelf(), c.invite) << c.status;
    EXPECT_FALSE(row.BtnSelf->Interactable());
    EXPECT_EQ(row.MarkerIndex(), c.marker) << c.status;
    EXPECT_EQ(row.GetData(), row.m_InviteData);
  }
  // Inviting: shown as invited at once, and the command names the friend.
  SocailItemView& row = MakeRow(m_Engine);
  Frames(1);
  row.SetInviteData(Player(78, 1));
  Take();
  Click(*row.BtnInvite);
  // No reply has been delivered at this point: the row changes on the click itself and does not
  // wait for the server. Hiding the button also keeps the same friend from being invited twice.
  EXPECT_EQ(row.TxtReady->GetText(), invited);
  EXPECT_FALSE(row.BtnInvite->GetGameObject().ActiveSelf());
  EXPECT_EQ(TakeCmds(), std::vector<int>{15001});
}

TEST_F(SocialItems, ASearchResultOffersAnAddButtonOnlyForStrangers) {
  OpenHome();
  // Player 40 is the only friend, so the three cases are the own uid, a friend and a stranger.
  // Only the stranger, 41, may be added.
  FriendManager::Instance().m_FriendData = {Player(40)};
  struct Case {
    std::int32_t uid;
    bool add;
  } cases[] = {{kMe, false}, {40, false}, {41, true}};
  for (const Case& c : cases) {
    SocailItemView& row = MakeRow(m_Engine);
    Frames(1);
    row.SetSearchsData(Player(c.uid));
    EXPECT_EQ(row.BtnAdd->GetGameObject().ActiveSelf(), c.add) << c.uid;
    EXPECT_TRUE(row.BtnSelf->GetGameObject().ActiveSelf());
    EXPECT_EQ(row.TxtTrophy->GetText(), "840");
  }
  SocailItemView& row = MakeRow(m_Engine);
  Frames(1);
  row.SetSearchsData(Player(41));
  Take();
  // The click sends 14003 and disables the button, so one drawn result cannot send the application
  // twice. Setting the data again enables it, even for the same player.
  Click(*row.BtnAdd);
  EXPECT_FALSE(row.BtnAdd->Interactable()) << "until the row is drawn again";
  EXPECT_EQ(TakeCmds(), std::vector<int>{14003});
  row.SetSearchsData(Player(41));
  EXPECT_TRUE(row.BtnAdd->Interactable());
}

TEST_F(SocialItems, AFriendRowShowsOnlineAndAnApplicationRowAnswers) {
  OpenHome();
  SocailItemView& offline = MakeRow(m_Engine);
  SocailItemView& request = MakeRow(m_Engine);
  Frames(1);
  offline.SetFriendData(Player(40, 0, 0));
  // Marker 0 means offline; the online players in the invite cases above have 1.
  EXPECT_EQ(offline.MarkerIndex(), 0);
  EXPECT_FALSE(offline.BtnAdd->GetGameObject().ActiveSelf());
  request.SetRequestData(Player(50));
  Take();
  // Click fires the button's event without looking at Interactable, so both answers can be taken
  // from one row. Yes sends 14008 and No sends 14007, in the order of the clicks.
  Click(*request.BtnYes);
  Click(*request.BtnNo);
  EXPECT_FALSE(request.BtnYes->Interactable());
  EXPECT_FALSE(request.BtnNo->Interactable());
  EXPECT_EQ(TakeCmds(), (std::vector<int>{14008, 14007}));
}

TEST_F(SocialItems, TheInvitationNamesTheInviterAndCountsTheReadySeats) {
  FriendManager& friends = FriendManager::Instance();
  friends.m_FriendData = {Player(40)};
  // Two of these three seats count as ready and the total is the length of the list, which gives
  // "2/3". An empty list gives "0/0".
  friends.m_FriendRoomSeat = {"40|2|1", "41|1|0", "42|1|1"};
  EXPECT_EQ(InvitationMessageView::WaitingCount(friends.m_FriendRoomSeat), "2/3");
  EXPECT_EQ(InvitationMessageView::WaitingCount({}), "0/0");
  friends.InviteUid = 40;
  EXPECT_EQ(InvitationMessageView::InviterName(), "P40");
  // Nobody in the friends list has uid 99, so the name falls back to a fixed word instead of
  // staying empty.
  friends.InviteUid = 99;
  EXPECT_EQ(InvitationMessageView::InviterName(), "player");
}

TEST_F(SocialItems, AChatMessageIsSentWithoutFieldSeparators) {
  OpenHome();
  Take();
  // The separators are removed, not replaced: "a|b|" becomes "ab" and "|x" becomes "x". Chat lines
  // use '|' between their fields, so one inside a message would look like another field.
  NetworkRequests::RequestFriendAttacSentChat(3, "a|b|");
  NetworkRequests::RequestPvpSentChat(3, "|x");
  const auto sent = Take();
  ASSERT_EQ(sent.size(), 2u);
  // Both requests are read as the same message type. static_cast checks nothing at run time, so
  // the count above and the order of sending must hold.
  EXPECT_EQ(static_cast<VastelProtocol::R_FriendAttackSentChat&>(*sent[0]).cmsg, "ab");
  EXPECT_EQ(static_cast<VastelProtocol::R_FriendAttackSentChat&>(*sent[1]).cmsg, "x");
}
