// Address groups of the network settings.
#include "client/services/network/NetworkDefine.h"

// Keeps an ordered group of alternative addresses per service, built from its host-name and IP
// forms. RegroupAll rebuilds the groups together in one order, and the accessors go through Read,
// which builds them on first use. The groups are copies: once they exist, a changed form takes
// effect only at the next regroup.
void NetworkDefine::Regroup(Group& group, const std::string& first, const std::string& second) {
  if (!first.empty() && !second.empty()) group = std::vector<std::string>{first, second};
  else if (!first.empty()) group = std::vector<std::string>{first};
  else if (!second.empty()) group = std::vector<std::string>{second};
  else group.reset();
}

void NetworkDefine::RegroupAll(bool ipFirst) {
  // A service with only one form gets the same group in either order.
  auto set = [ipFirst](Group& group, const std::string& url, const std::string& ip) {
    if (ipFirst) Regroup(group, ip, url);
    else Regroup(group, url, ip);
  };
  set(m_Game, sURL_Game_URL, sURL_Game_IP);
  set(m_Chat, sURL_Chat_URL, sURL_Chat_IP);
  set(m_Friend, sURL_Friend_URL, sURL_Friend_IP);
  set(m_Stat, sURL_Stat_URL, sURL_Stat_IP);
  set(m_Account, sURL_Account_URL, sURL_Account_IP);
  set(m_Upgrade, sURL_Upgrade_URL, sURL_Upgrade_IP);
  set(m_Achieve, sURL_Achieve_URL, sURL_Achieve_IP);
  set(m_Mail, sURL_Mail_URL, sURL_Mail_IP);
  set(m_Rank, sURL_Rank_URL, sURL_Rank_IP);
  set(m_DistFromServer, sURL_DistFromServer_URL, sURL_DistFromServer_IP);
}

void NetworkDefine::RegroupURLWithIPFirst() { RegroupAll(true); }
void NetworkDefine::RegroupURLWithURLFirst() { RegroupAll(false); }

const NetworkDefine::Group& NetworkDefine::Read(const Group& group) {
  if (!group) RegroupURLWithIPFirst();
  // A service with neither form still has no group here, so callers must test it. The reference is
  // to the shared group, and a later regroup changes what its holder sees.
  return group;
}

const NetworkDefine::Group& NetworkDefine::sURL_DistFromServer() { return Read(m_DistFromServer); }
const NetworkDefine::Group& NetworkDefine::sURL_Account() { return Read(m_Account); }
const NetworkDefine::Group& NetworkDefine::sURL_Game() { return Read(m_Game); }
const NetworkDefine::Group& NetworkDefine::sURL_Chat() { return Read(m_Chat); }
const NetworkDefine::Group& NetworkDefine::sURL_Upgrade() { return Read(m_Upgrade); }
const NetworkDefine::Group& NetworkDefine::sURL_Friend() { return Read(m_Friend); }
const NetworkDefine::Group& NetworkDefine::sURL_Achieve() { return Read(m_Achieve); }
const NetworkDefine::Group& NetworkDefine::sURL_Mail() { return Read(m_Mail); }
const NetworkDefine::Group& NetworkDefine::sURL_Rank() { return Read(m_Rank); }
const NetworkDefine::Group& NetworkDefine::sURL_Stat() { return Read(m_Stat); }

bool NetworkDefine::IsIpStyle(std::string_view address) {
  int numbers = 0;
  std::size_t start = 0;
  while (start <= address.size()) {
    std::size_t end = address.find_first_of(":./", start);
    if (end == std::string_view::npos) end = address.size();
    const std::string_view piece = address.substr(start, end - start);
    // Nine digits fit an int, and std::stoi throws on an empty piece, such as the one inside "//".
    bool digits = !piece.empty() && piece.size() <= 9;
    for (const char c : piece) digits = digits && c >= '0' && c <= '9';
    if (digits && std::stoi(std::string(piece)) <= 255) ++numbers;
    start = end + 1;
  }
  return numbers > 3;
}
