// Answers already given, held in memory so that a resent batch (its answer was lost or came too
// late) is answered again instead of acted on twice. For a session it stands in front of the
// store's replies, which outlive it; for a command without a session (a login) it is all there
// is, and such an entry lasts only as long as a client retries. Entries are kept with the
// request's fingerprint, so that a serial sent again with another request is told apart.
// Bounded by bytes in all and by bytes per key (a session, or one plain request): the oldest
// entries go first. Safe to call from several threads; each call holds the lock briefly.
#pragma once
#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include <nlohmann/json.hpp>

class ReplayCache {
 public:
  struct Limits {
    std::size_t m_MaxBytes = 32u << 20;
    std::size_t m_MaxKeyBytes = 256u << 10;
    std::int64_t m_PlainLifetime = 300;  // seconds
  };
  struct Hit {
    std::string m_Request;  // the fingerprint of what was answered
    std::string m_Answer;   // the answer element as JSON text
  };

  explicit ReplayCache(Limits limits) : m_Limits(limits) {}
  ReplayCache() : ReplayCache(Limits{}) {}

  static std::string SessionKey(const std::string& sid) { return "s:" + sid; }
  // A command without a session is known by its id and parameters.
  static std::string PlainKey(std::int32_t cmd, const nlohmann::json& params);

  std::optional<Hit> Find(const std::string& key, std::int32_t serial, std::int64_t now) const;
  // loginSid: the session a plain login answer opened (see ForgetLoginOf), or empty.
  void Store(const std::string& key, std::int32_t serial, std::string request, std::string answer, std::int64_t now,
             const std::string& loginSid = {});
  // The session a login answer opened is in use: a resent login can no longer be one whose
  // answer was lost, only a client that started again (its serials from 1), which must get a
  // session of its own instead of that one.
  void ForgetLoginOf(const std::string& sid);
  // Drops every entry under the key (a session that is over).
  void Forget(const std::string& key);

  std::size_t Size() const;
  std::size_t Bytes() const;
  std::size_t BytesOf(const std::string& key) const;

 private:
  using Position = std::list<std::pair<std::string, std::int32_t>>::iterator;
  struct Entry {
    std::string m_Request, m_Answer, m_LoginSid;
    std::int64_t m_Time = 0;
    std::size_t m_Bytes = 0;
    Position m_Order;
  };
  struct Group {
    std::map<std::int32_t, Entry> m_Entries;  // by serial
    std::size_t m_Bytes = 0;
  };
  // Removes one entry; gives the next one of its group.
  std::map<std::int32_t, Entry>::iterator Erase(std::unordered_map<std::string, Group>::iterator group,
                                                std::map<std::int32_t, Entry>::iterator entry);

  Limits m_Limits;
  mutable std::mutex m_Mutex;
  std::unordered_map<std::string, Group> m_Groups;
  std::list<std::pair<std::string, std::int32_t>> m_Order;  // oldest first
  std::unordered_map<std::string, std::pair<std::string, std::int32_t>> m_Logins;  // session id -> its login answer
  std::size_t m_Bytes = 0;
  std::size_t m_Size = 0;
};
