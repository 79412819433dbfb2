// The mail manager: the mails of the last mail-list answer with their read and collected marks,
// the questions the mail page asks of them (a reward to collect, a mail to delete, the candy of
// all rewards), and the version notes of the news page with the language they were fetched for.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "client/services/boot/DataManager.h"
#include "client/services/protocol/MailProtocol.h"
#include "client/services/protocol/VersionProtocol.h"

class MailManager : public DataManagerSingletonBase<MailManager> {
 public:
  // Reward keys of a mail's reward map; only the candy is acted on.
  static constexpr const char* MAILREWARD_KEY_AVATARFRMAE = "avatar_frame";
  static constexpr const char* MAILREWARD_KEY_AVATARID = "avatar_id";
  static constexpr const char* MAILREWARD_KEY_UNIT = "unit_id";
  static constexpr const char* MAILREWARD_KEY_CANDY = "candy";

  MailManager() = default;
  // The mails of the last mail-list answer, in its order. The rows of the mail page share
  // these records.
  std::vector<std::shared_ptr<VastelProtocol::MailData>> mMailData;
  // The language index the version notes were last asked for; -1 before the first time.
  std::int32_t VersionLanguage = -1;
  std::vector<VastelProtocol::VersionUpData> mVersionData;

  // Replaces the mails; system mails (types 3 and 4) take the client's own title and body.
  // The open home view's mail page rebuilds its rows.
  void ParseMailDataFromServer(const std::vector<std::shared_ptr<VastelProtocol::MailData>>& list);
  // Marks the first mail of that id read (collected); the open mail page marks its rows of
  // that id either way.
  void OnSetReadForMailListById(std::int32_t id);
  void OnSetReceivedForMailListById(std::int32_t id);
  // Id 0 removes every collected mail; another id the first mail with it.
  void OnDeleteMailById(std::int32_t id);
  // A mail of type 2 or 4 whose candy was not collected.
  bool IsRewardCanGetInAllMail() const;
  // The candy of exactly those mails.
  std::int32_t OnGetAllReardInMail() const;
  // A collected and read reward mail, or an uncollected mail without reward (types 1 and 3).
  bool IsRewardCanDeleteInAllMail() const;
  // Takes the notes of a version-notes answer (none leaves the list empty); the open home
  // view's news page rebuilds its notes.
  void InitVersionData(const std::vector<VastelProtocol::VersionUpData>* list);
  // Whether a mail's reward can be collected: type 2 or 4, not collected, with candy.
  static bool IsClaimable(const VastelProtocol::MailData& mail);
  // The mail list survives every reset.
  void Reset() override {}
};
