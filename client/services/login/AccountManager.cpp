// The login state machine, the login answers and the social account links.
#include "client/services/login/AccountManager.h"

#include "client/services/boot/ClientScreens.h"
#include "client/services/data/PlayerPrefsManager.h"
#include "client/services/diagnostics/DebugUtils.h"
#include "client/services/login/SocialSignIn.h"
#include "client/services/network/NetworkEngine.h"
#include "client/services/network/NetworkHooks.h"
#include "client/services/network/NetworkRequests.h"
#include "client/services/network/VastelProtocol.h"
#include "client/services/protocol/AccountProtocol.h"
#include "client/services/utils/Utils.h"
#include "client/ui/framework/MsgBox.h"
#include "client/ui/framework/StringFormatter.h"
#include "client/ui/framework/TextIdx.h"
#include "client/ui/framework/TextManager.h"
#include "scene/bridge/QelPlatform.h"
#include "scene/bridge/QelVornLibInterface.h"

using State = AccountManager::StateName;

// The switch has no default case. A value outside the enum falls through to its number as text, so
// 9 gives "9".
std::string QelStateName(AccountManager::StateName name) {
  switch (name) {
    case State::None: return "None";
    case State::ServerVersion: return "ServerVersion";
    case State::Init: return "Init";
    case State::StateLoginByDeviceId: return "StateLoginByDeviceId";
    case State::StateLoginBySocialId: return "StateLoginBySocialId";
    case State::StateGetSocialAccountInfo: return "StateGetSocialAccountInfo";
    case State::StateReplaceWithSocialId: return "StateReplaceWithSocialId";
    case State::StateGetUserInfo: return "StateGetUserInfo";
  }
  return std::to_string(static_cast<int>(name));
}

void AccountInfo::SetSessionId(std::string sid) {
  mSessionId = std::move(sid);
  std::vector<std::uint8_t> bytes;
  bytes.reserve(mSessionId.size());
  // Reading through unsigned char matters: as a signed char, a byte such as 0xE9 would be
  // negative, pass the test against 0x80 and be copied unchanged.
  for (unsigned char c : mSessionId) bytes.push_back(c < 0x80 ? c : static_cast<std::uint8_t>('?'));
  mSessionIdBytes = std::move(bytes);
}

// The seven states; each sends its command on entry.
class AccountStates {
 public:
  using Base = AccountManager::StateBase;

  // Where each login run begins. It rebuilds the account record from the stored preferences and
  // asks for the server info, then waits; GetVersionCallBack queues Init when the client is
  // current.
  class ServerVersion : public Base {
   public:
    using Base::Base;
    void EnterState() override {
      // Drops the uid, session id and device id of an earlier run, so nothing but the two stored
      // social values carries over.
      mAccount->AccountInfo = ::AccountInfo();
      auto& prefs = PlayerPrefsManager::Instance();
      ::AccountInfo& info = mAccount->AccountInfo;
      info.SocialId = prefs.GetString(PlayerPrefsManager::ACCOUNT_SOCIAL_ID);
      info.CurSocialType = static_cast<::AccountInfo::SocialType>(prefs.GetInt(PlayerPrefsManager::ACCOUNT_SOCIAL_TYPE));
      // The flag tells the request which kind of id it was given: false with the device's
      // identifier, true with the stored social id.
      if (info.SocialId.empty()) NetworkRequests::GetServerInfo(Utils::GetUniqueIdentifier(), false);
      else NetworkRequests::GetServerInfo(info.SocialId, true);
    }
  };

  // Sends nothing itself; it only picks the login path. The choice sits in UpdateState rather than
  // EnterState because the device identifier may still be empty, and the update repeats until
  // there is one. A social id wins over the device id.
  class Init : public Base {
   public:
    using Base::Base;
    void UpdateState() override {
      ::AccountInfo& info = mAccount->AccountInfo;
      if (!info.SocialId.empty()) {
        mAccount->m_Fsm->ChangeState(State::StateLoginBySocialId);
        return;
      }
      // An id already taken is kept; the platform is asked only while the record has none or an
      // empty one.
      if (!info.m_DeviceId || info.m_DeviceId->empty()) info.m_DeviceId = Utils::GetUniqueIdentifier();
      if (info.m_DeviceId->empty()) return;  // asked again next frame
      mAccount->m_Fsm->ChangeState(State::StateLoginByDeviceId);
    }
  };

  class LoginByDeviceId : public Base {
   public:
    using Base::Base;
    void EnterState() override {
      const auto& id = mAccount->AccountInfo.m_DeviceId;
      if (id && !id->empty()) NetworkRequests::LoginByDeviceId(*id);
    }
  };

  class LoginBySocialId : public Base {
   public:
    using Base::Base;
    void EnterState() override {
      const std::string& id = mAccount->AccountInfo.SocialId;
      if (!id.empty()) NetworkRequests::LoginBySocialId(id);
    }
  };

  // Entered once OnSocialSignedIn has filled in the social id and kind. SocialAccountCallBack
  // decides from the answer whether to link, do nothing or ask the player.
  class GetSocialAccountInfo : public Base {
   public:
    using Base::Base;
    void EnterState() override {
      const ::AccountInfo& info = mAccount->AccountInfo;
      NetworkRequests::GetSocialAccountInfo(info.SocialId, static_cast<std::int32_t>(info.CurSocialType));
    }
  };

  class ReplaceWithSocialId : public Base {
   public:
    using Base::Base;
    void EnterState() override {
      const ::AccountInfo& info = mAccount->AccountInfo;
      // The device id can be none here: Init returns on its social branch before taking it, and
      // the request then carries an empty text.
      NetworkRequests::ReplaceWithSocialId(info.SocialId, info.m_DeviceId.value_or(""), static_cast<std::int32_t>(info.CurSocialType));
    }
  };

  // Both requests go out together, neither waiting for the other's answer. No step in this class
  // leads on from here.
  class GetUserInfo : public Base {
   public:
    using Base::Base;
    void EnterState() override {
      NetworkRequests::GetUserInfo();
      NetworkRequests::GetMasteryInfo();
    }
  };

  // Needs m_Fsm to exist already. Each state is registered under the same name it is constructed
  // with; the two must match, because CurStateName reports the name stored in the state, not the
  // key.
  static void Build(AccountManager& account) {
    auto& fsm = *account.m_Fsm;
    fsm.AddState(State::ServerVersion, std::make_shared<ServerVersion>(&fsm, State::ServerVersion, &account));
    fsm.AddState(State::Init, std::make_shared<Init>(&fsm, State::Init, &account));
    fsm.AddState(State::StateLoginByDeviceId, std::make_shared<LoginByDeviceId>(&fsm, State::StateLoginByDeviceId, &account));
    fsm.AddState(State::StateLoginBySocialId, std::make_shared<LoginBySocialId>(&fsm, State::StateLoginBySocialId, &account));
    fsm.AddState(State::StateGetSocialAccountInfo,
                 std::make_shared<GetSocialAccountInfo>(&fsm, State::StateGetSocialAccountInfo, &account));
    fsm.AddState(State::StateReplaceWithSocialId,
                 std::make_shared<ReplaceWithSocialId>(&fsm, State::StateReplaceWithSocialId, &account));
    fsm.AddState(State::StateGetUserInfo, std::make_shared<GetUserInfo>(&fsm, State::StateGetUserInfo, &account));
  }
};

// The hook captures nothing and looks the manager up on each call, so it may be installed before
// the manager exists. Without a manager it returns a default identity; otherwise it reads the uid
// and session id as they are at that moment.
void AccountManager::InstallIdentity() {
  NetworkHooks::Identity = [] {
    NetworkIdentity identity;
    if (const AccountManager* account = Instance()) {
      identity.m_UId = account->AccountInfo.UId();
      identity.m_SessionId = account->AccountInfo.SessionId();
    }
    return identity;
  };
}

void AccountManager::OnCreate() {
  TarnSingleton<AccountManager>::OnCreate();
  GetEngine().KeepAcrossLoads(GetGameObject());
  QelVornLibInterface::Instance().Reset(std::make_shared<QelPlatform_SingleGamePlay>());
  // The order is fixed: Build dereferences the machine, and the first ChangeState needs
  // ServerVersion to be registered.
  m_Fsm = std::make_unique<Fsm>();
  AccountStates::Build(*this);
  m_Fsm->ChangeState(State::ServerVersion);
}

// Answer callbacks only write m_nextState; the switch happens here, after the current state's own
// update. If several callbacks queue a state before this runs, the last one wins. Init goes around
// this queue and calls ChangeState directly.
void AccountManager::Update() {
  if (m_Fsm) m_Fsm->Update();
  if (m_nextState != State::None) {
    const State next = m_nextState;
    // Cleared before the switch, so a state queued while ChangeState runs is kept for the next
    // frame instead of being wiped.
    m_nextState = State::None;
    m_Fsm->ChangeState(next);
  }
}

// Gives None before the machine is created and while it has no current state.
AccountManager::StateName AccountManager::CurStateName() const {
  const Fsm::QelState* state = m_Fsm ? m_Fsm->CurState() : nullptr;
  return state ? state->mStateName : State::None;
}

void AccountManager::GetVersionCallBack() { m_nextState = State::Init; }

namespace {
// A template because the two login answers are separate types that are read through the same ssid
// and suid fields.
template <class Answer>
void TakeLogin(AccountManager& account, const Answer& answer) {
  // The heartbeat starts before the session exists, so the one its start would send is
  // skipped; the periodic one follows once the pass is idle.
  NetworkEngine::instance().StartHeartBeat();
  account.AccountInfo.SetSessionId(answer.ssid);
  account.AccountInfo.SetUId(answer.suid);
}
}  // namespace

void AccountManager::LoginCallBack(const VastelProtocol::R_LoginByDeviceId& answer) {
  TakeLogin(*this, answer);
  m_nextState = State::StateGetUserInfo;
}

void AccountManager::LoginCallBack(const VastelProtocol::R_LoginBySocialId& answer) {
  TakeLogin(*this, answer);
  m_nextState = State::StateGetUserInfo;
}

// Queues no next state, so the machine stays in StateGetUserInfo. The home screen is told to
// redraw only if it is open.
void AccountManager::GetUserInfoCallBack() {
  if (ClientScreens::Query(ClientScreens::IsHomeOpen)) ClientScreens::Call(ClientScreens::HomeShowPlayInfo);
}

// Writes the new id and kind into the record before the server has agreed to the link. The stored
// preferences are left alone, and confirmReplace(false) takes the record back.
void AccountManager::OnSocialSignedIn(AccountInfo::SocialType type, const std::string& socialId) {
  AccountInfo.SocialId = socialId;
  AccountInfo.CurSocialType = type;
  m_nextState = State::StateGetSocialAccountInfo;
}

// Sign-in finishes later through callbacks, possibly after this manager is gone. They therefore
// hold a Ref and test Get() before use. The service pointers are captured raw and must stay valid
// until the callbacks have run.
void AccountManager::TryReplaceWithSocialId(AccountInfo::SocialType type) {
  const plat::Ref<AccountManager> self(this);
  if (type == AccountInfo::SocialType::GoolePlay) {
    GamesServicesSignIn* games = SocialSignIn::s_GamesServices;
    if (!games) {
      DebugUtils::Log("No games-services sign-in on this device");
      return;
    }
    games->Activate();
    if (games->IsSignedIn()) return;
    games->SignIn([self, games](bool success, const std::string& message) {
      if (!success) {
        DebugUtils::Log("Games-services sign-in failed: " + message);
        return;
      }
      if (AccountManager* account = self.Get()) account->OnSocialSignedIn(AccountInfo::SocialType::GoolePlay, "Google_" + games->LocalUserId());
    });
  } else if (type == AccountInfo::SocialType::Facebook) {
    SocialLoginSdk* sdk = SocialSignIn::s_SocialSdk;
    if (!sdk) {
      DebugUtils::Log("No social-network login on this device");
      return;
    }
    // Kept as a lambda because it runs either at once or after Init. The Init callback takes a
    // copy, since this local is gone by the time a late callback runs.
    auto login = [self, sdk] {
      sdk->LogInWithReadPermissions({"public_profile"}, [self, sdk] {
        // The callback carries no result, so the SDK's own state shows whether the login went
        // through.
        if (!sdk->IsLoggedIn()) return;
        if (AccountManager* account = self.Get()) account->OnSocialSignedIn(AccountInfo::SocialType::Facebook, "FB_" + sdk->AccessTokenUserId());
      });
    };
    if (sdk->IsInitialized()) {
      login();
    } else {
      sdk->Init([sdk, login] {
        if (sdk->IsInitialized()) login();
      });
    }
  }
}

// Three outcomes. Status -1 queues the link of the social id to the current account. An answer
// with our own uid needs no change. Any other uid means the social id belongs to another account,
// and the player chooses whether to switch to it.
void AccountManager::SocialAccountCallBack(const VastelProtocol::R_GetSocialAccountInfo& answer) {
  if (answer.sstatus == -1) {
    m_nextState = State::StateReplaceWithSocialId;
    refreshLoginUI();
    return;
  }
  if (answer.suid == AccountInfo.UId()) return;
  TextManager& texts = TextManager::Instance();
  // Only the title depends on the social kind; the description text is shared by both.
  const int title = AccountInfo.CurSocialType == AccountInfo::SocialType::GoolePlay ? TextIdx::Setting_GooglePlay_Alert
                                                                                    : TextIdx::Setting_Facebook_Alert;
  const plat::Ref<AccountManager> self(this);
  MsgBox::Instance().OpenMsgBox(
      MessageBoxViewType::YesOrNo, texts.GetText(title),
      StringFormatter::Format(texts.GetText(TextIdx::Setting_GooglePlay_AlertDesc), answer.sname, answer.strophy),
      [self] {
        if (AccountManager* account = self.Get()) account->confirmReplace(true);
      },
      [self] {
        if (AccountManager* account = self.Get()) account->confirmReplace(false);
      });
}

void AccountManager::confirmReplace(bool yes) {
  if (yes) {
    // The restart only happens at the end of the frame, so the record is still here to store.
    if (NetworkHooks::Restart) NetworkHooks::Restart();
    auto& prefs = PlayerPrefsManager::Instance();
    // ServerVersion reads these two keys after the restart. With the social id stored, Init then
    // takes StateLoginBySocialId and the device enters the other account.
    prefs.SetInt(PlayerPrefsManager::ACCOUNT_SOCIAL_TYPE, static_cast<int>(AccountInfo.CurSocialType));
    prefs.SetString(PlayerPrefsManager::ACCOUNT_SOCIAL_ID, AccountInfo.SocialId);
  } else {
    // Undoes what OnSocialSignedIn wrote early, so the record no longer names an id that was not
    // linked.
    AccountInfo.SocialId.clear();
    AccountInfo.CurSocialType = AccountInfo::SocialType::None;
  }
  refreshLoginUI();
}

void AccountManager::refreshLoginUI() { ClientScreens::Call(ClientScreens::RefreshSettingsLoginState); }
