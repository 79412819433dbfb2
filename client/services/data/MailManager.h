// The mail manager's version notes: the notes of the news page and the language they were
// fetched for.
#pragma once
#include <cstdint>
#include <vector>

#include "client/services/boot/DataManager.h"
#include "client/services/protocol/VersionProtocol.h"

class MailManager : public DataManagerSingletonBase<MailManager> {
 public:
  MailManager() = default;
  // The language index the version notes were last asked for; -1 before the first time.
  std::int32_t VersionLanguage = -1;
  std::vector<VastelProtocol::VersionUpData> mVersionData;

  // Takes the notes of a version-notes answer (none leaves the list empty); the open home
  // view's news page rebuilds its notes.
  void InitVersionData(const std::vector<VastelProtocol::VersionUpData>* list);
  void Reset() override {}
};
