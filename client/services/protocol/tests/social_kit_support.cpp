// The social commands' test kit.
#include "client/services/protocol/tests/SocialTestKit.h"

#include <cstdlib>

#include "client/services/boot/ClientScreens.h"
#include "client/services/data/FriendManager.h"
#include "client/services/network/NetworkEngine.h"
#include "client/services/network/NetworkHooks.h"
#include "client/services/network/NetworkRequests.h"
#include "client/services/protocol/MailProtocol.h"
#include "client/ui/framework/MsgBox.h"
#include "client/ui/framework/TextManager.h"
#include "client/ui/framework/UIMgr.h"
#include "client/ui/framework/ViewTypes.h"
#include "platform/assets/Resources.h"
#include "platform/ui/Text.h"

namespace {
// Builds the surroundings the social tests run in and the helpers they work with. SetUp loads
// views and texts, resets the shared managers, starts a fresh request engine and fills the
// ClientScreens slots with lambdas that write to m_Calls or read the view flags. Requests then
// wait on the logic pass until Take removes them, and Answer feeds a reply to one, whose handler
// may queue more requests or call the slots. The lambdas hold the fixture's address, so TearDown
// has to clear them before the fixture goes away.
std::filesystem::path DataDir() {
  const char* dir = std::getenv("QEL_DATA_DIR");
  return dir && *dir ? std::filesystem::path(dir) : std::filesystem::path("data");
}

// Looked up on each call, since SetUp and TearDown release the engine and a kept reference would
// dangle. The result is dereferenced unchecked, so the engine must have its logic pass by then.
NetworkPass& Logic() { return *NetworkEngine::instance().Pass(GameConstants::eLogicServer); }
}  // namespace

// The base SetUp comes first because it sets the user id to 0, which would undo the kMe set
// further down. A failed ASSERT in this body ends it early; the test is then skipped, but TearDown
// still runs.
void SocialTest::SetUp() {
  ServicesTest::SetUp();
  ASSERT_TRUE(LoadViewTemplates(m_Engine, DataDir() / "ui"));
  AddTextResources(m_Engine.Service<plat::Resources>(), DataDir() / "texts");
  TextManager::Instance().Clear();
  ASSERT_TRUE(TextManager::Instance().LoadLanguage(TextManager::EN));
  m_Engine.CreateObject("UIMgr").AddComponent<UIMgr>();

  CommonManager::Instance().SetUid(kMe);
  FriendManager& f = FriendManager::Instance();
  // The friend manager outlives a test, so the lists and counters left by an earlier one are
  // emptied here along with the reset.
  f.Reset();
  f.m_FriendData.clear();
  f.m_FriendRequestData.clear();
  f.m_FriendSearchData.clear();
  f.m_FriendSearchByUid.reset();
  f.InviteUid = f.InviteRoomId = f.OnLineNum = 0;
  f.FriendRefreshTime = -5;
  NetworkRequests::IsAddFriendBack = true;

  NetworkHooks::Clear();
  NetworkHooks::Restart = [this] { ++m_Restarts; };
  // Dropping the old engine before starting the new one keeps requests an earlier test left queued
  // out of this test's Take.
  NetworkEngine::ReleaseInstance();
  NetworkEngine::SetClock([] { return 42.0; });
  NetworkEngine::instance().Start();

  using CS = ClientScreens;
  CS::Clear();
  // Makes a slot that only logs a fixed text. The text is captured by value, because the slot is
  // called long after the string passed in here is gone.
  const auto record = [this](std::string call) { return [this, call] { m_Calls.push_back(call); }; };
  // The flags are read when the slot is called, not now, so a test can open or close a view
  // between two answers.
  CS::IsHomeOpen = [this] { return m_HomeOpen; };
  CS::IsCreateRoomOpen = [this] { return m_RoomViewOpen; };
  CS::IsInvitationOpen = [this] { return m_InvitationOpen; };
  CS::IsMatchMakingOpen = [this] { return m_LobbyOpen; };
  CS::IsPlayerProfileOpen = [this] { return m_ProfileOpen; };
  CS::HomeRefreshExp = record("HomeRefreshExp");
  CS::HomeFriendOnlineHint = [this](std::int32_t n) { m_Calls.push_back("FriendOnlineHint(" + std::to_string(n) + ")"); };
  CS::HomeSetNickNameAndGem = [this](const std::string& name, const std::string& gem) { m_Calls.push_back("SetNickNameAndGem(" + name + "," + gem + ")"); };
  CS::SocialSetSearchListData = record("SetSearchListData");
  CS::SocialOnSearchBack = record("OnSearchBack");
  CS::SocialOnRemoveReseachItem = [this](std::int32_t uid) { m_Calls.push_back("OnRemoveReseachItem(" + std::to_string(uid) + ")"); };
  // The flag shows in the text: uid 9 gives "OnRemoveItem(9,add)" when it is set and
  // "OnRemoveItem(9)" when it is not.
  CS::SocialOnRemoveItem = [this](std::int32_t uid, bool add) {
    m_Calls.push_back("OnRemoveItem(" + std::to_string(uid) + (add ? ",add)" : ")"));
  };
  CS::SocialOnShowRequest = record("OnShowRequest");
  CS::PlayerProfileSetData = [this](const VastelProtocol::R_GetUserRecord&) { m_Calls.push_back("PlayerProfile.SetData"); };
  CS::PlayerProfileSetScrapeResult = [this](std::int32_t a) { m_Calls.push_back("SetScrapeResult(" + std::to_string(a) + ")"); };
  CS::OpenOtherPlayerProfile = [this](const VastelProtocol::R_GetUserRecord&) { m_Calls.push_back("OtherPlayerProfile.SetData"); };
  // Moves the flag as well as logging, so code that asks IsCreateRoomOpen afterwards sees the view
  // open, as it would with a real screen. The closing slot and the invitation pair do the same.
  CS::OpenCreateRoom = [this] {
    m_RoomViewOpen = true;
    m_Calls.push_back("OpenCreateRoom");
  };
  CS::CloseCreateRoom = [this] {
    m_RoomViewOpen = false;
    m_Calls.push_back("CloseCreateRoom");
  };
  CS::CreateRoomSetChatInfo = record("SetChatInfo");
  CS::CreateRoomOnFreshInviteFriendList = record("OnFreshInviteFriendList");
  CS::CreateRoomOnFreshPlayStatus = record("OnFreshPlayStatus");
  CS::CreateRoomSetMessageView = [this](bool first) { m_Calls.push_back(first ? "SetMessageView(history)" : "SetMessageView(new)"); };
  CS::CreateRoomOnResetChatCd = [this](const std::string& t) { m_Calls.push_back("OnResetChatCd(" + t + ")"); };
  CS::CreateRoomResetChatTimeCd = record("ResetChatTimeCd");
  CS::CreateRoomResetStatusTime = record("ResetStatusTime");
  CS::CreateRoomOnChangeItemStatus = [this](std::int32_t uid, std::int32_t status) {
    m_Calls.push_back("OnChangeItemStatus(" + std::to_string(uid) + "," + std::to_string(status) + ")");
  };
  CS::ShowInvitation = [this] {
    m_InvitationOpen = true;
    m_Calls.push_back("ShowInvitation");
  };
  CS::CloseInvitation = [this] {
    m_InvitationOpen = false;
    m_Calls.push_back("CloseInvitation");
  };
  CS::MatchMakingSetMessageView = record("Lobby.SetMessageView");
  CS::MatchMakingOnResetChatCd = [this](const std::string& t) { m_Calls.push_back("Lobby.OnResetChatCd(" + t + ")"); };
  CS::HomeSetEventHint = [this](std::int32_t n) { m_Calls.push_back("SetEventHint(" + std::to_string(n) + ")"); };
  CS::EmailInitEmailView = record("InitEmailView");
  CS::EmailSetMailItemView = [this](std::int32_t id, std::int32_t ty) {
    m_Calls.push_back("SetMailItemView(" + std::to_string(id) + "," + std::to_string(ty) + ")");
  };
  CS::OpenGainReward = [this](std::int32_t candy) { m_Calls.push_back("GainReward(" + std::to_string(candy) + ")"); };
  CS::SocialHideNoFriendTips = record("HideNoFriendTips");
  CS::LeaderBoardSetData = [this](const VastelProtocol::R_GetLeaderBoard&) { m_Calls.push_back("LeaderBoard.SetData"); };
  // The room id is logged as the text it came in, for example "CreatePvpRoom(12,closed)".
  CS::CreatePvpRoom = [this](const std::string& id, bool open) { m_Calls.push_back("CreatePvpRoom(" + id + (open ? ",open)" : ",closed)")); };
}

// The engine goes first, then the hooks and slots that point into this fixture, and the base class
// last, as the reverse of SetUp.
void SocialTest::TearDown() {
  NetworkEngine::ReleaseInstance();
  NetworkEngine::SetClock({});
  NetworkHooks::Clear();
  ClientScreens::Clear();
  NetworkRequests::IsAddFriendBack = true;
  CommonManager::Instance().SetUid(0);
  TextManager::Instance().Clear();
  ServicesTest::TearDown();
}

// The copied pointers keep the requests alive once the pass is emptied, so a test can still answer
// one after taking it.
std::vector<std::shared_ptr<VastelRequest>> SocialTest::Take() {
  std::vector<std::shared_ptr<VastelRequest>> taken = Logic().VastelRequests();
  Logic().VastelRequests().clear();
  return taken;
}

std::vector<int> SocialTest::TakeCmds() {
  std::vector<int> cmds;
  for (const auto& r : Take()) cmds.push_back(r->CmdId);
  return cmds;
}

// Uses EXPECT because an ASSERT cannot return from a function with a result. With nothing queued
// it gives null, which a test must not dereference; with several it gives the oldest and the
// others are lost.
std::shared_ptr<VastelRequest> SocialTest::TakeOne() {
  auto taken = Take();
  EXPECT_EQ(taken.size(), 1u);
  return taken.empty() ? nullptr : taken.front();
}

// Wraps the data as the server's envelope: the request's own serial id in "o", result 0 in "r" and
// the data in "d". The handler has run on return, so a test can check its effects at once.
void SocialTest::Answer(VastelRequest& request, const nlohmann::json& data) {
  request.Respond(nlohmann::json{{"o", request.SerialId}, {"r", 0}, {"d", data}});
}

// Writing the map out and parsing it again gives a plain json value to compare. Types survive, so
// 9 and "9" stay different; a request without a map gives null.
nlohmann::json SocialTest::Params(VastelRequest& request) {
  const auto p = request.MakeRequestParam();
  return p ? nlohmann::json::parse(p->dump()) : nlohmann::json();
}

// The text is copied before the view is closed. A box without a text element also gives "", the
// same as no box at all.
std::string SocialTest::TakeBox() {
  UIMgr* mgr = UIMgr::Instance();
  MessageBoxView* box = mgr ? mgr->GetUIViewInstance<MessageBoxView>() : nullptr;
  if (!box) return "";
  const std::string text = box->Text_Content ? box->Text_Content->GetText() : std::string();
  mgr->CloseUIViewInstance<MessageBoxView>();
  return text;
}

std::string SocialTest::Text(int id) { return TextManager::Instance().GetText(id); }

// The swap hands over the log and leaves m_Calls empty, so each check sees only the calls made
// since the one before.
std::vector<std::string> SocialTest::TakeCalls() {
  std::vector<std::string> calls;
  calls.swap(m_Calls);
  return calls;
}

std::shared_ptr<VastelProtocol::FriendData> SocialTest::Friend(std::int32_t uid, std::int32_t trophy) {
  auto f = std::make_shared<VastelProtocol::FriendData>();
  f->uid = uid;
  f->trophy = trophy;
  return f;
}

// Keeps the order of the rows, so the tests check order as well as content; a null row is not
// allowed.
std::vector<int> SocialTest::UidsOf(const std::vector<std::shared_ptr<VastelProtocol::FriendData>>& rows) {
  std::vector<int> uids;
  for (const auto& r : rows) uids.push_back(r->uid);
  return uids;
}
