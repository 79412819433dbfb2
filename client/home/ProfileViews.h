// Player profiles: the own profile (the record, the account level, renaming, the avatar grid and
// the avatar draw), another player's profile with its add-friend button, and one cell of the
// avatar grid. The profiles never wait on the server: the record's answer fills them, and the
// draw, rename and avatar answers update the player data.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/ui/framework/UIView.h"
#include "config/TableProfile.h"
#include "platform/core/Ref.h"

namespace VastelProtocol {
class R_GetUserRecord;
}
namespace plat {
class Animator;
class Button;
class Image;
class InputField;
class RawImage;
class Slider;
class Text;
class Transform;
}  // namespace plat

// The rules of a new name, apart from any view.
namespace profilename {
constexpr std::size_t kMaxLetters = 12;
// Characters (code points) of a UTF-8 text; a malformed byte counts as one.
std::size_t Length(const std::string& name);
// The first kMaxLetters characters.
std::string Cut(const std::string& name);
// Every character is a Unicode letter or number; false for an empty or malformed text.
bool LettersAndDigitsOnly(const std::string& name);
enum class Verdict { Refused, Unchanged, Send };
// The rename's decision for what the input holds; a name over kMaxLetters is cut in place
// first (after the unchanged test, as the input shows it).
Verdict Check(const std::string& current, std::string& input);
}  // namespace profilename

class ItemAvatarView : public UIDrawable {
 public:
  plat::Ref<plat::RawImage> RWAvatar;
  plat::Ref<plat::Image> ImgLight;
  plat::Ref<plat::Button> BtnChoose;
  const TableAvatar::TableAvatarData* avatarD = nullptr;
  // The chosen cell, kept across profile views; a later grid build replaces it.
  static inline plat::Ref<ItemAvatarView> SelectedItem;

  bool IsChoose() const { return isChoose; }
  void SetIsChoose(bool value);
  void SetAvatarData(const TableAvatar::TableAvatarData& row);
  void OnClickSelf();

 protected:
  void onAwake() override;

 private:
  bool isChoose = false;
};

class PlayerProfileView : public UIView {
 public:
  static constexpr const char* kNameChangeCost = "100";
  static constexpr float kNewAvatarDelay = 3;

  plat::Ref<plat::Button> BtnReturn, BtnChangeAvatar, BtnEditName, BtnChangeNameOk, BtnChangeNameNo, BtnConfirmAvatar, BtnScrape;
  plat::Ref<plat::RawImage> RWImgAvatar, RWImgAvatarFrame, TextureNewAvatar, TextureAniNewAvatar;
  plat::Ref<plat::InputField> InputTxt, InputChangeName;
  plat::Ref<plat::Text> TxtUid, TxtEditNameCostNum, TxtTrophyMax, TxtLikeCardName, TxtWins, TxtTops, TxtScrapeInfo, TxtNoScrapeTips,
      ScrapeTimes, TxtLv, TxtExp;
  plat::Ref<plat::GameObject> GAvatar, RTContent, ScrapeRoot, NoScrapeRoot, GetAvatarRoot, RedDotHint, GoChangeName;
  std::vector<plat::Ref<plat::GameObject>> mGoCard;
  plat::Ref<plat::Animator> NewAvatarAnimator;
  plat::Ref<plat::Slider> SExp;
  // The grid cell's template (a resource name).
  std::string GItem;
  const TableAvatar::TableAvatarData* m_newAvatarData = nullptr;
  std::vector<plat::Ref<ItemAvatarView>> m_Cells;

  static PlayerProfileView* Current() { return s_Current.Get(); }

  void SetData(const VastelProtocol::R_GetUserRecord& record);
  void SetScrapeResult(std::int32_t avatar);
  void refreshScrapeStatus();
  void OnClickScrape();
  void OnClickConfirmAvatar();
  void OnClickChangeAvatar();
  void OnClickEditName() { ShowRenamePanel(true); }
  void OnClickEditNameOk();
  void OnInputYzmChange(const std::string& value);
  // The profile's and the home view's avatar pictures.
  void ShowAvatar(const TableAvatar::TableAvatarData& row);
  // The unit name shown as the favourite: "" unless the id is a card unit (2001 to 4999).
  static std::string FavouriteName(std::int32_t unitId);
  // The account level's bar: value and "into/span" (at the top level full and d/d).
  struct ExpBar {
    int m_Level = 1;
    float m_Value = 1;
    std::string m_Text;
  };
  static ExpBar AccountExpBar(int exp);

 protected:
  void onAwake() override;
  void OnStart() override;
  void onDestroy() override;

 private:
  ItemAvatarView* AddCell(const TableAvatar::TableAvatarData& row, bool first);
  void ShowRenamePanel(bool shown);
  std::string m_RecordName;
  static inline plat::Ref<PlayerProfileView> s_Current;
};

class OtherPlayerProfileView : public UIView {
 public:
  plat::Ref<plat::RawImage> RWImgAvatar, RWImgAvatarFrame, RWImgLeague;
  plat::Ref<plat::Text> TxtUid, TxtNickName, TxtLeagueScore, TxtWins, TxtTops, TxtTrophyMax, TxtLikeCardName;
  plat::Ref<plat::Button> BtnReturn, BtnAddFriend;
  std::vector<plat::Ref<plat::GameObject>> mGoCard;
  std::int32_t m_uid = 0;

  void SetData(const VastelProtocol::R_GetUserRecord& record);
  void OnClickAddFriend();

 protected:
  void OnStart() override;
};

// The rows of the avatar grid in its order: the owned avatars from the last owned to the first,
// then every avatar everybody has (reward type 0) in table order.
std::vector<const TableAvatar::TableAvatarData*> AvatarGridRows(const std::vector<std::int32_t>& owned, const TableAvatar& table);
