// The room session as the rest of the client reaches it: static fields and operations that act
// on the client's one session (the one of the first RoomnetManager); without a manager the fields
// read as their initial values and the operations do nothing. Also one room player as the screens
// show it (LinkorPlayerDetail), with the room nickname format and the bots' names.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "client/session/RoomnetSession.h"

class RoomnetLogic {
 public:
  // One room player as the client shows it, parsed from the '#'-joined room nickname.
  struct LinkorPlayerDetail {
    std::string userId, nickName, avatar, strophyNum, scandyNumToday;

    LinkorPlayerDetail() = default;
    // Keeps userId; the four other fields come from text only when it splits at '#' into exactly
    // four parts. A name longer than 12 characters is cut there (another player's words).
    LinkorPlayerDetail(std::string userId, const std::string& text);

    // The four texts joined by '#'.
    static std::string GetNickName(const std::string& nickName, const std::string& avatar, const std::string& trophy,
                                   const std::string& candyToday);
    // The own room nickname: display name, avatar, trophies and candy earned today.
    static std::string GetMyNickName();
    // A bot: a random name, an avatar of the bots' range, trophies 1 to 249, candy 0.
    static std::string GenerateBotNickName();
    // A bot seat's value: a random id from -2147483648 to -2, '$', a bot nickname.
    static std::string GenerateBotCustomProperty();
    static std::int32_t RandomBotId();
    // Two names of the list joined, or the longer one alone when they would pass 12 characters;
    // a quarter of the names in lower case, an eighth of the results in upper case.
    static std::string RandomName();
    // The same with the draws from `range` (min, max exclusive): a pick, its case draw, the
    // other pick, its case draw, the final case draw.
    static std::string RandomName(const std::function<int(int, int)>& range);

    // The bots' display names, from the text resource "Nicknames/nicknames" (one per line),
    // read once on first use.
    static const std::vector<std::string>& NickNameList();
    // Replaces the list (tests); an empty list is read from the resource again on next use.
    static void SetNickNameList(std::vector<std::string> names);

    static constexpr std::size_t kMaxNameChars = 12;
    // The avatars a bot may show.
    static constexpr int kBotAvatarFirst = 1, kBotAvatarLast = 15;
  };

  // A field of the client's session: reads it (its initial value without a session) and
  // writes it (nothing without one).
  template <class T, T RoomnetSession::*Field, T Initial>
  class SessionField {
   public:
    operator T() const {
      RoomnetSession* s = Session();
      return s ? s->*Field : Initial;
    }
    SessionField& operator=(T value) {
      if (RoomnetSession* s = Session()) s->*Field = value;
      return *this;
    }
  };

  static inline SessionField<std::uint8_t, &RoomnetSession::Players_In_Room, 2> Players_In_Room;
  static inline SessionField<std::int64_t, &RoomnetSession::friendlyBattleStart, 0> friendlyBattleStart;
  static inline SessionField<bool, &RoomnetSession::isRejoin, false> isRejoin;

  // The client's session: the first RoomnetManager's; none without one.
  static RoomnetSession* Session();

  static void Connect();
  static void Disconnect();
  static void StopAllRoutines();
  static void ResetAllCallbacks();
  static void JoinRandom();
  static void CreateFriendlyBattle(const std::string& roomName, int humanPlayer, int botNum);
  static void JoinFriendlyBattle(const std::string& roomName);
  static void Rejoin(const std::string& roomName);
  static void JoinOffline(int maxPlayerInOff);
  static void CreatePvpRoom(const std::string& roomName, bool isOpen);
  static void RoomCheck();
  static int BotCount();
};
