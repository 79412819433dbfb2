// The session's account record: the device id once the device login took it, the linked
// social id and its kind, the user id, nickname and session id (with its ASCII bytes, the
// request envelope's scrambling key).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class AccountInfo {
 public:
  enum class SocialType : std::int32_t { None = 0, Facebook = 1, GoolePlay = 2, GameCenter = 3 };

  // None until the device login path has taken the device's id.
  std::optional<std::string> m_DeviceId;
  // "FB_" + the social network's user id or "Google_" + the games-services player id; empty
  // when none.
  std::string SocialId;
  SocialType CurSocialType = SocialType::None;

  std::int32_t UId() const { return mUid; }
  void SetUId(std::int32_t uid) { mUid = uid; }
  const std::string& NickName() const { return mNickName; }
  void SetNickName(std::string name) { mNickName = std::move(name); }
  const std::string& SessionId() const { return mSessionId; }
  // Also stores the id's ASCII bytes, "?" for any other character.
  void SetSessionId(std::string sid);
  // None until a session id was set.
  const std::optional<std::vector<std::uint8_t>>& SessionIdBytes() const { return mSessionIdBytes; }

 private:
  std::int32_t mUid = 0;
  std::string mNickName;
  std::string mSessionId;
  std::optional<std::vector<std::uint8_t>> mSessionIdBytes;
};
