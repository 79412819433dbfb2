// The auto-player, the developer's stand-in for a player's hands: in an offline match it buys
// through the shop strip's touches, dragging the units onto the own board while it takes them,
// preparation after preparation; it answers the rejoin question with Yes and leaves every other question alone.
#include <gtest/gtest.h>

#include "client/app/AutoPlayer.h"
#include "client/app/tests/ClientTestKit.h"
#include "client/services/data/CommonManager.h"
#include "client/services/utils/Utils.h"
#include "client/session/BattleFlow.h"
#include "client/ui/framework/MsgBox.h"
#include "client/ui/framework/TextIdx.h"
#include "client/ui/framework/TextManager.h"
#include "client/ui/screens/LoginNoticeView.h"
#include "client/ui/screens/SplashView.h"
#include "gameserver/GameStore.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/Widgets.h"
#include "simulation/state/QelBrainData_Player.h"

using namespace clienttest;

namespace {
// The sanitizer build plays one preparation instead of two: the same touches, in half the time.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kPreparations = 1;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr int kPreparations = 1;
#else
constexpr int kPreparations = 2;
#endif
#else
constexpr int kPreparations = 2;
#endif

struct Hands {
  AutoPlayer* m_Player = nullptr;
};

ClientWorld::Setup WithHands(Hands& hands) {
  ClientWorld::Setup setup;
  setup.m_Prepare = [](GameServer& server, const std::filesystem::path&) {
    GameStore& store = server.Store();
    const Account account = store.CreateAccount(Utils::GetUniqueIdentifier(), "", 1);
    store.CreateUser(account.m_Uid, "Hands", 100, 10, 1);
  };
  setup.m_BeforeBoot = [&hands](plat::Engine& engine) {
    plat::GameObject& object = engine.CreateObject("AutoPlayer");
    engine.KeepAcrossLoads(object);
    hands.m_Player = &object.AddComponent<AutoPlayer>();
  };
  return setup;
}

bool LoggedIn(ClientWorld& world) {
  return world.RunUntil([&] {
    return CommonManager::Instance().NickName == "Hands" && CommonManager::Instance().Uid() > 0 && !world.View<SplashView>();
  });
}
}  // namespace

TEST(QelAutoPlayer, BuysAndPlacesUnitsOnTheOwnBoardInEveryPreparation) {
  Hands hands;
  ClientWorld world(WithHands(hands));
  ASSERT_TRUE(LoggedIn(world));
  world.Frames(3);
  if (LoginNoticeView* notice = world.View<LoginNoticeView>()) world.Tap(notice->m_btnClose->GetGameObject());
  ASSERT_TRUE(world.StartOffline());
  // The match and its preparations, a tenth and a quarter of a second a frame.
  ASSERT_TRUE(world.RunUntil([] { return BattleFlow::Instance() && BattleFlow::Instance()->GetFsmState() == eBattleState::BattleReady; }, 15, 0.1f));
  ASSERT_TRUE(world.RunUntil([&] { return hands.m_Player->RoundsPlayed() >= kPreparations; }, 600, 0.25f)) << hands.m_Player->RoundsPlayed();
  const QelBrainData_Player* me = LocalPlayer();
  ASSERT_NE(me, nullptr);
  const auto& board = me->m_DynamicStruct.BoardUnitInfoList();
  ASSERT_TRUE(board);
  // Each card it bought was dragged onto the board and stands there (the board's population
  // grows with the player's level).
  EXPECT_GE(hands.m_Player->CardsToBoard(), 1);
  EXPECT_EQ(static_cast<int>(board->size()), hands.m_Player->CardsToBoard());
}

TEST(QelAutoPlayer, AnswersTheRejoinQuestionWithYesAndNoOtherQuestion) {
  Hands hands;
  ClientWorld world(WithHands(hands));
  ASSERT_TRUE(LoggedIn(world));
  world.Frames(3);
  if (LoginNoticeView* notice = world.View<LoginNoticeView>()) world.Tap(notice->m_btnClose->GetGameObject());

  int other = 0;
  ASSERT_TRUE(MsgBox::Instance().OpenMsgBox(MessageBoxViewType::YesOrNo, "Another question", "Sure?", [&] { ++other; }, [] {}));
  world.Frames(90);
  EXPECT_EQ(other, 0) << "only the rejoin question is answered";
  world.TapBoxNo();
  world.Frames(3);

  int rejoin = 0;
  ASSERT_TRUE(MsgBox::Instance().OpenMsgBox(MessageBoxViewType::YesOrNo, TextManager::Instance().GetText(TextIdx::Battle_Rejoin_Title),
                                            TextManager::Instance().GetText(TextIdx::Battle_Rejoin_Desc), [&] { ++rejoin; }, [] {}));
  ASSERT_TRUE(world.RunUntil([&] { return rejoin != 0; }, 3));
  world.Frames(60);
  EXPECT_EQ(rejoin, 1) << "one tap";
}
