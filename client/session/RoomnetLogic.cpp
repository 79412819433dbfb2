// The static room session, the room nickname format and the bots' names.
#include "client/session/RoomnetLogic.h"

#include <algorithm>
#include <cctype>
#include <climits>

#include "client/services/data/CommonManager.h"
#include "client/services/login/AccountManager.h"
#include "client/session/RoomnetManager.h"
#include "platform/assets/Asset.h"
#include "platform/assets/Resources.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/scene/Engine.h"

namespace {

using Detail = RoomnetLogic::LinkorPlayerDetail;

// Shared by all callers: filled by the first successful load in NickNameList or set directly
// through SetNickNameList.
std::vector<std::string> s_NickNames;

// Empty parts are kept, because the detail constructor counts them: "Ann##120#0" still gives four
// parts, the second empty. An empty text gives one empty part.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

// Characters of a UTF-8 text (bytes that do not continue a character).
std::size_t CharCount(const std::string& text) {
  // Continuation bytes have the form 10xxxxxx, so masking with 0xC0 gives 0x80 for them. A
  // two-byte letter such as C3 A9 counts once.
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

// The first `chars` characters of a UTF-8 text.
std::string FirstChars(const std::string& text, std::size_t chars) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    // The cut falls on the first byte of the next character, so no character is split. With a
    // limit of 2, an "a", a two-byte letter and a "b" are cut at byte 3, before the "b".
    if (seen == chars) return text.substr(0, i);
    ++seen;
  }
  return text;
}

std::string Cased(std::string text, bool upper) {
  for (char& c : text) {
    const auto u = static_cast<unsigned char>(c);
    // Only ASCII letters change; touching single bytes of a multi-byte character would break the
    // UTF-8 text.
    if (u < 0x80) c = static_cast<char>(upper ? std::toupper(u) : std::tolower(u));
  }
  return text;
}


// Runs f on the current session. Without one nothing happens, so the calls forwarded through it
// are silently dropped.
template <class F>
void WithSession(F&& f) {
  if (RoomnetSession* s = RoomnetLogic::Session()) f(*s);
}

}  // namespace

// --- LinkorPlayerDetail

Detail::LinkorPlayerDetail(std::string id, const std::string& text) : userId(std::move(id)) {
  const std::vector<std::string> parts = Split(text, '#');
  // Any other number of parts leaves just the user id set. "Ann#3#120#5" gives the name Ann,
  // avatar 3, 120 trophies and 5 candies.
  if (parts.size() != 4) return;
  nickName = FirstChars(parts[0], kMaxNameChars);
  avatar = parts[1];
  strophyNum = parts[2];
  scandyNumToday = parts[3];
}

std::string Detail::GetNickName(const std::string& nickName, const std::string& avatar, const std::string& trophy,
                                const std::string& candyToday) {
  // The constructor splits this text at '#' and wants exactly four parts, so no field may contain
  // that character.
  return nickName + "#" + avatar + "#" + trophy + "#" + candyToday;
}

std::string Detail::GetMyNickName() {
  const AccountManager* account = AccountManager::Instance();
  const CommonManager& common = CommonManager::Instance();
  // Without an account the name is empty, but the text still has its four fields.
  return GetNickName(account ? account->AccountInfo.NickName() : std::string(), common.Avatar,
                     std::to_string(common.Trophy()), std::to_string(common.CandyToday()));
}

// The upper bound is exclusive, so the ids run from INT_MIN to -2 and -1 is never drawn.
std::int32_t Detail::RandomBotId() { return plat::Cosmetic().Range(INT_MIN, -1); }

std::string Detail::GenerateBotNickName() {
  const std::string name = RandomName();
  // The +1 makes the last avatar reachable, as the upper bound is exclusive; for the same reason
  // the trophies below run from 1 to 249.
  const int avatar = plat::Cosmetic().Range(kBotAvatarFirst, kBotAvatarLast + 1);
  const int trophy = plat::Cosmetic().Range(1, 250);
  return GetNickName(name, std::to_string(avatar), std::to_string(trophy), "0");
}

std::string Detail::GenerateBotCustomProperty() {
  const std::int32_t id = RandomBotId();
  // The id stands before the '$' and the nickname text after it, as in "-57$Ann#3#120#0".
  return std::to_string(id) + "$" + GenerateBotNickName();
}

const std::vector<std::string>& Detail::NickNameList() {
  // Only a filled list counts as loaded; after a failed load the next call tries again.
  if (!s_NickNames.empty()) return s_NickNames;
  plat::Engine* engine = plat::Engine::Current();
  if (!engine) return s_NickNames;
  plat::Resources& resources = engine->Service<plat::Resources>();
  constexpr const char* kPath = "Nicknames/nicknames";
  if (std::shared_ptr<plat::TextAsset> asset = resources.Load<plat::TextAsset>(kPath)) {
    std::string line;
    for (char c : asset->Text()) {
      if (c == '\r' || c == '\n') {
        // In a CR LF pair the CR ends the name and the LF finds an empty line, which is skipped,
        // as blank lines are.
        if (!line.empty()) s_NickNames.push_back(std::move(line));
        // A moved-from string has no guaranteed content, so it is cleared before the next name is
        // collected.
        line.clear();
      } else {
        line += c;
      }
    }
    if (!line.empty()) s_NickNames.push_back(std::move(line));
  }
  if (s_NickNames.empty()) plat::Log::Error("the bots' name list \"Nicknames/nicknames\" is missing or empty");
  return s_NickNames;
}

// Setting an empty list makes the next NickNameList call load the asset again.
void Detail::SetNickNameList(std::vector<std::string> names) { s_NickNames = std::move(names); }

std::string Detail::RandomName() {
  return RandomName([](int min, int maxExclusive) { return plat::Cosmetic().Range(min, maxExclusive); });
}

// The caller's range takes a lower bound and an exclusive upper bound. Unless the list is empty,
// five draws are made in a fixed order: index and case for each of two names, then the case of the
// result.
std::string Detail::RandomName(const std::function<int(int, int)>& range) {
  const std::vector<std::string>& names = NickNameList();
  if (names.empty()) return "Bot";
  const auto count = static_cast<int>(names.size());
  auto pick = [&] {
    // The clamp keeps the index inside the list even if the supplied range returns a value outside
    // its bounds.
    const int index = std::clamp(range(0, count), 0, count - 1);
    std::string name = names[static_cast<std::size_t>(index)];
    if (range(0, 100000) % 4 == 0) name = Cased(std::move(name), false);
    return name;
  };
  // Two separate statements fix the order of the draws. The same name may come up twice and is
  // then doubled.
  const std::string first = pick();
  const std::string second = pick();
  const std::size_t a = CharCount(first);
  const std::size_t b = CharCount(second);
  std::string name;
  // If both do not fit, the longer one is used alone, and the second on a tie; lengths count
  // characters, not bytes.
  if (a + b > kMaxNameChars) name = a > b ? first : second;
  else name = first + second;
  // About one name in eight becomes upper case, overriding any lower case from pick.
  if (range(0, 100000) % 8 == 0) name = Cased(std::move(name), true);
  return name;
}

// --- The client's session

RoomnetSession* RoomnetLogic::Session() {
  RoomnetManager* manager = RoomnetManager::Instance();
  return manager ? manager->Session() : nullptr;
}

void RoomnetLogic::Connect() { WithSession([](RoomnetSession& s) { s.Connect(); }); }
void RoomnetLogic::Disconnect() { WithSession([](RoomnetSession& s) { s.Disconnect(); }); }
void RoomnetLogic::StopAllRoutines() { WithSession([](RoomnetSession& s) { s.StopAllRoutines(); }); }
void RoomnetLogic::ResetAllCallbacks() { WithSession([](RoomnetSession& s) { s.ResetAllCallbacks(); }); }
void RoomnetLogic::JoinRandom() { WithSession([](RoomnetSession& s) { s.JoinRandom(); }); }
void RoomnetLogic::CreateFriendlyBattle(const std::string& roomName, int humanPlayer, int botNum) {
  WithSession([&](RoomnetSession& s) { s.CreateFriendlyBattle(roomName, humanPlayer, botNum); });
}
void RoomnetLogic::JoinFriendlyBattle(const std::string& roomName) {
  WithSession([&](RoomnetSession& s) { s.JoinFriendlyBattle(roomName); });
}
void RoomnetLogic::Rejoin(const std::string& roomName) {
  // Unlike the other forwarded calls, this one logs a warning when there is no session.
  RoomnetSession* s = Session();
  if (!s) {
    plat::Log::Warning("[Roomnet]: no room session to rejoin " + roomName + " with");
    return;
  }
  s->Rejoin(roomName);
}
void RoomnetLogic::JoinOffline(int maxPlayerInOff) {
  WithSession([&](RoomnetSession& s) { s.JoinOffline(maxPlayerInOff); });
}
void RoomnetLogic::CreatePvpRoom(const std::string& roomName, bool isOpen) {
  WithSession([&](RoomnetSession& s) { s.CreatePvpRoom(roomName, isOpen); });
}
void RoomnetLogic::RoomCheck() { WithSession([](RoomnetSession& s) { s.RoomCheck(); }); }
int RoomnetLogic::BotCount() {
  RoomnetSession* s = Session();
  // No session counts as no bots.
  return s ? s->BotCount() : 0;
}
