// The mail list, its marks and questions, and the version notes of the mail manager.
#include "client/services/data/MailManager.h"

#include <algorithm>
#include <climits>

#include "client/services/boot/ClientScreens.h"
#include "client/ui/framework/TextIdx.h"
#include "client/ui/framework/TextManager.h"

using VastelProtocol::MailData;

namespace {
bool HomeOpen() { return ClientScreens::Query(ClientScreens::IsHomeOpen); }

void MarkRows(std::int32_t id, std::int32_t readTy) {
  if (HomeOpen() && ClientScreens::EmailSetMailItemView) ClientScreens::EmailSetMailItemView(id, readTy);
}
}  // namespace

void MailManager::ParseMailDataFromServer(const std::vector<std::shared_ptr<MailData>>& list) {
  mMailData.clear();
  const TextManager& texts = TextManager::Instance();
  for (const auto& mail : list) {
    if (!mail) continue;
    if (mail->type == 3 || mail->type == 4) {
      mail->title = texts.GetText(TextIdx::First_System_Mail_Title);
      mail->content = texts.GetText(TextIdx::First_System_Mail_Content);
    }
    mMailData.push_back(mail);
  }
  if (HomeOpen()) ClientScreens::Call(ClientScreens::EmailInitEmailView);
}

void MailManager::OnSetReadForMailListById(std::int32_t id) {
  const auto it = std::find_if(mMailData.begin(), mMailData.end(), [id](const auto& m) { return m->id == id; });
  if (it != mMailData.end()) (*it)->read = 1;
  MarkRows(id, 1);
}

void MailManager::OnSetReceivedForMailListById(std::int32_t id) {
  const auto it = std::find_if(mMailData.begin(), mMailData.end(), [id](const auto& m) { return m->id == id; });
  if (it != mMailData.end()) (*it)->received = 1;
  MarkRows(id, 2);
}

void MailManager::OnDeleteMailById(std::int32_t id) {
  if (id == 0) {
    for (std::size_t i = mMailData.size(); i-- > 0;)
      if (mMailData[i]->received == 1) mMailData.erase(mMailData.begin() + static_cast<long>(i));
    return;
  }
  const auto it = std::find_if(mMailData.begin(), mMailData.end(), [id](const auto& m) { return m->id == id; });
  if (it != mMailData.end()) mMailData.erase(it);
}

bool MailManager::IsClaimable(const MailData& mail) {
  return (mail.type == 2 || mail.type == 4) && mail.received == 0 && mail.Candy().has_value();
}

bool MailManager::IsRewardCanGetInAllMail() const {
  return std::any_of(mMailData.begin(), mMailData.end(), [](const auto& m) { return IsClaimable(*m); });
}

std::int32_t MailManager::OnGetAllReardInMail() const {
  // Summed wide and held within the answer's number range, so that many large rewards cannot
  // wrap around to a negative sum.
  long long sum = 0;
  for (const auto& m : mMailData)
    if (IsClaimable(*m)) sum += *m->Candy();
  return static_cast<std::int32_t>(std::clamp<long long>(sum, INT32_MIN, INT32_MAX));
}

bool MailManager::IsRewardCanDeleteInAllMail() const {
  return std::any_of(mMailData.begin(), mMailData.end(), [](const auto& m) {
    const bool rewardType = m->type == 2 || m->type == 4;
    return (m->read == 1 && rewardType && m->received == 1) || (m->received == 0 && (m->type == 1 || m->type == 3));
  });
}

void MailManager::InitVersionData(const std::vector<VastelProtocol::VersionUpData>* list) {
  mVersionData.clear();
  if (list) mVersionData = *list;
  if (HomeOpen()) ClientScreens::Call(ClientScreens::HomeRebuildUpdateNotes);
}
