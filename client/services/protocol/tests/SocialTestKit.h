// Test kit of the profile, friend and room commands: the English texts and the view templates
// on an engine with a view manager (for the message boxes), a started request engine whose
// logic pass is never updated (so a test takes what the senders queued and answers it itself),
// a player of uid 305, an empty friend manager, and every screen slot recording its calls.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "client/services/network/VastelRequest.h"
#include "client/services/protocol/FriendProtocol.h"
#include "client/services/testing/ServicesTestKit.h"
#include "platform/scene/Engine.h"

class SocialTest : public ServicesTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The requests queued on the logic pass since the last Take, oldest first (taken off it).
  std::vector<std::shared_ptr<VastelRequest>> Take();
  // The commands of Take().
  std::vector<int> TakeCmds();
  // The one request queued since the last Take; fails the test when there is not exactly one.
  std::shared_ptr<VastelRequest> TakeOne();
  // Answers the request with result 0 and this data: its handler runs.
  static void Answer(VastelRequest& request, const nlohmann::json& data);
  // The request's parameter map.
  static nlohmann::json Params(VastelRequest& request);
  // The body of the open message box, "" for none; closes it.
  std::string TakeBox();
  static std::string Text(int id);
  // The screen calls since the last TakeCalls, as "Name" or "Name(arguments)".
  std::vector<std::string> TakeCalls();
  // A player record with that uid (and trophies), and the uids of a list of them.
  static std::shared_ptr<VastelProtocol::FriendData> Friend(std::int32_t uid, std::int32_t trophy = 0);
  static std::vector<int> UidsOf(const std::vector<std::shared_ptr<VastelProtocol::FriendData>>& rows);

  static constexpr std::int32_t kMe = 305;

  plat::Engine m_Engine;
  bool m_HomeOpen = true, m_RoomViewOpen = false, m_InvitationOpen = false, m_LobbyOpen = false, m_ProfileOpen = false;
  std::vector<std::string> m_Calls;
  int m_Restarts = 0;
};
