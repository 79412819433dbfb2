// Answers already given, by (session, serial), so that a resent batch (its answer was lost or
// came too late) is answered again instead of acted on twice. Bounded: the oldest entries go
// first, and entries of posts without a session last only as long as a client retries.
#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

class ReplayCache {
 public:
  explicit ReplayCache(std::size_t maxEntries = 65536, std::int64_t plainLifetime = 300)
      : m_MaxEntries(maxEntries), m_PlainLifetime(plainLifetime) {}

  static std::string SessionKey(const std::string& sid) { return "s:" + sid; }
  // A command without a session is known by its id and parameters.
  static std::string PlainKey(std::int32_t cmd, const nlohmann::json& params);

  // The element answered before, or none.
  const nlohmann::json* Find(const std::string& key, std::int32_t serial, std::int64_t now) const;
  void Store(const std::string& key, std::int32_t serial, nlohmann::json element, std::int64_t now);
  std::size_t Size() const { return m_Entries.size(); }
  // The session a login answer opened is in use: a resent login can no longer be one whose
  // answer was lost, only a client that started again (its serials from 1), which must get a
  // session of its own instead of that one.
  void ForgetLoginOf(const std::string& sid);

 private:
  struct Entry {
    nlohmann::json m_Element;
    std::int64_t m_Time = 0;
  };
  using Key = std::pair<std::string, std::int32_t>;
  std::size_t m_MaxEntries;
  std::int64_t m_PlainLifetime;
  std::map<Key, Entry> m_Entries;
  std::deque<Key> m_Order;  // oldest first
  std::map<std::string, Key> m_Logins;     // session id -> the plain login answer that opened it
  std::map<Key, std::string> m_LoginSids;  // and back
};
