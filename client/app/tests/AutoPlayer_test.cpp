// The auto-player, the developer's stand-in for a player's hands: in an offline match it buys
// through the shop strip's touches, dragging the units onto the own board while it takes them
// and tapping them onto the bench once it takes no more, preparation after preparation; it answers the rejoin question with Yes and leaves every other question alone.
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
  QelBrainData_Player* me = LocalPlayer();
  ASSERT_NE(me, nullptr);
  const auto& board = me->m_DynamicStruct.BoardUnitInfoList();
  ASSERT_TRUE(board);
  // Each card it bought was dragged onto the board and stands there (the board's population
  // grows with the player's level).
  EXPECT_GE(hands.m_Player->CardsToBoard(), 1);
  EXPECT_EQ(static_cast<int>(board->size()), hands.m_Player->CardsToBoard());
  EXPECT_EQ(hands.m_Player->CardsToBench(), 0) << "the board had room";

  // Rich in the next preparation: the board fills up to its population, then taps on the shop
  // cards buy for the bench (three of a kind merge: board and bench hold no more than were
  // bought).
  const auto onBench = [&] {
    int n = 0;
    if (const auto& slots = me->m_DynamicStruct.m_HomeSlots)
      for (const auto& slot : *slots) n += slot.m_StackCount > 0;
    return n;
  };
  const int benchBefore = onBench();
  // A drag now and then comes to nothing and ends its preparation: up to three preparations.
  me->m_DynamicStruct.SetGold(60);
  const int played = hands.m_Player->RoundsPlayed();
  ASSERT_TRUE(world.RunUntil([&] { return hands.m_Player->CardsToBench() > 0 || hands.m_Player->RoundsPlayed() > played + 2; }, 900, 0.25f));
  EXPECT_GE(hands.m_Player->CardsToBench(), 1);
  EXPECT_GE(onBench(), benchBefore + 1);
  EXPECT_LE(static_cast<int>(board->size()) + onBench(), hands.m_Player->CardsToBoard() + hands.m_Player->CardsToBench());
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
