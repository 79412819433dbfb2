// The account manager: a scene-object singleton that logs the client in once per start or
// restart (version check, device or social login, the user's data) with a small state machine,
// owns the session's account record, links the account to a games-services or social-network
// id on request, and can switch the device to the account a social id already belongs to.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "client/services/login/AccountInfo.h"
#include "scene/bridge/TarnSingleton.h"
#include "simulation/kernel/QelStateMachine.h"

namespace VastelProtocol {
class R_LoginByDeviceId;
class R_LoginBySocialId;
class R_GetSocialAccountInfo;
}  // namespace VastelProtocol

class AccountManager : public TarnSingleton<AccountManager> {
 public:
  enum class StateName : std::int32_t {
    None = 0,
    ServerVersion = 1,
    Init = 2,
    StateLoginByDeviceId = 3,
    StateLoginBySocialId = 4,
    StateGetSocialAccountInfo = 5,
    StateReplaceWithSocialId = 6,
    StateGetUserInfo = 7,
  };
  using Fsm = QelStateMachine<StateName>;

  static constexpr std::int32_t PLATFORM_NONE = 0;
  static constexpr std::int32_t PLATFORM_WEB = 1;
  static constexpr std::int32_t PLATFORM_ANDROID = 2;
  static constexpr std::int32_t DeviceType() { return PLATFORM_ANDROID; }

  ::AccountInfo AccountInfo;

  // The 9999 answer found the client current: the login goes on with Init.
  void GetVersionCallBack();
  // A status-1 login: heartbeat on, then the session id and uid, then the user's data.
  void LoginCallBack(const VastelProtocol::R_LoginByDeviceId& answer);
  void LoginCallBack(const VastelProtocol::R_LoginBySocialId& answer);
  // The 11003 answer, whatever its status.
  void SocialAccountCallBack(const VastelProtocol::R_GetSocialAccountInfo& answer);
  // The 12002 answer stored the player's data.
  void GetUserInfoCallBack();
  // The settings screen's link switches (GoolePlay or Facebook).
  void TryReplaceWithSocialId(AccountInfo::SocialType type);
  void refreshLoginUI();
  // The switch-account box's Yes (true) and No (false).
  void confirmReplace(bool yes);

  StateName CurStateName() const;
  StateName NextState() const { return m_nextState; }
  // Where the account record's identity reaches the request engine.
  static void InstallIdentity();

  class StateBase : public Fsm::QelState {
   public:
    StateBase(Fsm* fsm, StateName name, AccountManager* account) : QelState(fsm, name), mAccount(account) {}

   protected:
    AccountManager* mAccount;
  };

 protected:
  void OnCreate() override;
  void Update() override;

 private:
  friend class AccountStates;
  void SetNextState(StateName next) { m_nextState = next; }
  void OnSocialSignedIn(AccountInfo::SocialType type, const std::string& socialId);

  std::unique_ptr<Fsm> m_Fsm;
  StateName m_nextState = StateName::None;
};

std::string QelStateName(AccountManager::StateName name);
