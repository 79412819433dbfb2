// The game server core: decode, dispatch, cache, encode, inject.
#include "gameserver/GameServer.h"

#include <openssl/rand.h>

#include <chrono>
#include <cstdio>

#include "client/services/network/NetworkCodec.h"
#include "client/services/utils/Utils.h"
#include "gameserver/MailStore.h"
#include "gameserver/SocialStore.h"

using nlohmann::json;

namespace {
std::int64_t SystemSeconds() {
  using namespace std::chrono;
  return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

GatewayAnswer TextAnswer(int status, std::string text) {
  GatewayAnswer a;
  a.m_Status = status;
  a.m_Body = std::move(text);
  a.m_ContentType = "text/plain";
  return a;
}

json Element(std::int32_t serial, std::int64_t result, json data) {
  return json{{"o", serial}, {"r", result}, {"d", std::move(data)}};
}
}  // namespace

GameServer::GameServer(const std::string& dbPath, ServerConfig config)
    : m_Store(dbPath), m_Config(std::move(config)), m_Clock(SystemSeconds) {
  AddLoginCommands(m_Commands);
  AddProfileCommands(m_Commands);
  AddFriendCommands(m_Commands);
  AddRoomCommands(m_Commands);
  AddMailCommands(m_Commands);
  // The maintenance plan is kept in the store, so it survives a restart of the server.
  const auto number = [this](std::string_view key) {
    try {
      return std::stoll(m_Store.Setting(key).value_or("0"));
    } catch (const std::exception&) {
      return 0LL;
    }
  };
  m_Maintenance.m_StartsAt = number("maintenance_starts_at");
  m_Maintenance.m_Active = number("maintenance_active") != 0;
}

void GameServer::SetLogicUrl(std::string url) {
  std::lock_guard lock(m_Mutex);
  m_Config.m_LogicUrl = std::move(url);
}

void GameServer::SetClock(std::function<std::int64_t()> unixSeconds) {
  std::lock_guard lock(m_Mutex);
  m_Clock = unixSeconds ? std::move(unixSeconds) : SystemSeconds;
}

void GameServer::SetMaintenance(const Maintenance& maintenance) {
  std::lock_guard lock(m_Mutex);
  m_Maintenance = maintenance;
  SqliteTransaction tx(m_Store.Db());
  m_Store.SetSetting("maintenance_starts_at", std::to_string(maintenance.m_StartsAt));
  m_Store.SetSetting("maintenance_active", maintenance.m_Active ? "1" : "0");
  tx.Commit();
}

void GameServer::AddFault(const FaultRule& rule) {
  std::lock_guard lock(m_Mutex);
  m_Faults.Add(rule);
}

void GameServer::ClearFaults() {
  std::lock_guard lock(m_Mutex);
  m_Faults.Clear();
}

int GameServer::ActedCount(std::int32_t cmd) {
  std::lock_guard lock(m_Mutex);
  const auto it = m_Acted.find(cmd);
  return it == m_Acted.end() ? 0 : it->second;
}

std::string GameServer::OpenSession(std::int64_t uid, std::int64_t now) {
  unsigned char raw[16];
  if (RAND_bytes(raw, sizeof raw) != 1) throw CommandError(ResultCode::kServerFailure, "no random bytes");
  const std::string sid = Utils::GetString(raw);
  m_Store.AddSession(sid, uid, now);
  return sid;
}

json GameServer::Act(const CommandEntry& entry, const DecodedElement& element, const std::optional<Session>& session,
                     std::int64_t now, std::int64_t& result) {
  result = 0;
  try {
    SqliteTransaction tx(m_Store.Db());
    const Params params(element.m_Params);
    CommandContext ctx{params, m_Store, m_Config, m_Maintenance, now, session,
                       [&](std::int64_t uid) { return OpenSession(uid, now); }};
    json data = entry.m_Handler(ctx);
    tx.Commit();
    ++m_Acted[element.m_Cmd];
    return data;
  } catch (const CommandError& e) {
    result = e.Code();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "qelserver: command %d failed: %s\n", element.m_Cmd, e.what());
    result = ResultCode::kServerFailure;
  }
  return json::object();
}

json GameServer::Answer(Gateway gateway, const DecodedElement& element, const std::optional<Session>& session,
                        bool replaced, std::int64_t now, const std::optional<FaultRule>& fault, bool& omit) {
  omit = false;
  if (!element.m_Problem.empty()) return Element(element.m_Serial, ResultCode::kBadParams, json::object());
  const CommandEntry* entry = m_Commands.Find(element.m_Cmd);
  if (!entry || entry->m_Gateway != gateway) return Element(element.m_Serial, ResultCode::kUnknownCommand, json::object());
  if (replaced) return Element(element.m_Serial, ResultCode::kOtherDevice, json::object());
  if (entry->m_NeedsSession && !session) return Element(element.m_Serial, ResultCode::kSessionTimedOut, json::object());

  std::string key;
  if (session) key = ReplayCache::SessionKey(session->m_Sid);
  else if (entry->m_ReplayPlain) key = ReplayCache::PlainKey(element.m_Cmd, element.m_Params);

  if (fault && fault->m_Kind == FaultKind::Result) return Element(element.m_Serial, fault->m_Value, json::object());

  json answer;
  if (const json* cached = key.empty() ? nullptr : m_Replay.Find(key, element.m_Serial, now)) {
    answer = *cached;
  } else {
    std::int64_t result = 0;
    json data = Act(*entry, element, session, now, result);
    answer = Element(element.m_Serial, result, std::move(data));
    // Only what was acted on is kept: a refused command may be sent again and act then.
    if (!key.empty() && result == 0) m_Replay.Store(key, element.m_Serial, answer, now);
  }
  if (fault && fault->m_Kind == FaultKind::Omit) omit = true;
  if (fault && fault->m_Kind == FaultKind::MissingResult) answer.erase("r");
  return answer;
}

GatewayAnswer GameServer::Handle(Gateway gateway, std::string_view body) {
  std::lock_guard lock(m_Mutex);
  const std::int64_t now = m_Clock();
  auto decoded = DecodeRequest(
      body,
      [&](std::int64_t uid) {
        std::vector<std::string> sids;
        for (const auto& s : m_Store.SessionsOf(uid)) sids.push_back(s.m_Sid);
        return sids;
      },
      m_Limits);
  if (const auto* failure = std::get_if<DecodeFailure>(&decoded)) return TextAnswer(failure->m_HttpStatus, failure->m_Reason);
  const DecodedRequest& request = std::get<DecodedRequest>(decoded);

  std::optional<Session> session;
  bool replaced = false;
  if (!request.m_SessionId.empty()) {
    session = Session{request.m_SessionId, request.m_Uid};
    for (const auto& s : m_Store.SessionsOf(request.m_Uid))
      if (s.m_Sid == request.m_SessionId) replaced = s.m_Replaced;
    m_Replay.ForgetLoginOf(request.m_SessionId);
    // Whoever the server hears from is online.
    if (!replaced) SocialStore(m_Store).Touch(request.m_Uid, now);
  }

  std::vector<std::int32_t> cmds;
  for (const auto& e : request.m_Elements) cmds.push_back(e.m_Cmd);
  const auto answerFault = m_Faults.TakeAnswerFault(cmds);
  if (answerFault && answerFault->m_Kind == FaultKind::Drop) {
    GatewayAnswer a;
    a.m_Drop = true;
    return a;
  }
  if (answerFault && answerFault->m_Kind == FaultKind::HttpStatus)
    return TextAnswer(static_cast<int>(answerFault->m_Value), "injected status");

  json elements = json::array();
  for (const auto& element : request.m_Elements) {
    bool omit = false;
    const auto fault = m_Faults.TakeElementFault(element.m_Cmd);
    json answer = Answer(gateway, element, session, replaced, now, fault, omit);
    if (!omit) elements.push_back(std::move(answer));
    // A stray element for a serial the batch does not hold, after the real one.
    if (fault && fault->m_Kind == FaultKind::UnknownSerial)
      elements.push_back(Element(0x7FFFFFFF, fault->m_Value, json::object()));
  }

  GatewayAnswer a;
  a.m_Body = NetworkCodec::Deflate(elements.dump(-1, ' ', false, json::error_handler_t::replace));
  if (answerFault) {
    switch (answerFault->m_Kind) {
      case FaultKind::Garbage: a.m_Body = "this is not a zlib stream"; break;
      case FaultKind::EmptyZlib: a.m_Body = NetworkCodec::Deflate(""); break;
      case FaultKind::LeadingBreaks: a.m_Body = "\r\n\r\n " + a.m_Body; break;
      case FaultKind::Delay: a.m_DelayMs = static_cast<int>(answerFault->m_Value); break;
      case FaultKind::LoseAnswer: a.m_Drop = true; break;
      default: break;
    }
  }
  return a;
}

std::pair<int, std::string> GameServer::Control(std::string_view what, std::string_view body) {
  const json request = body.empty() ? json::object() : json::parse(body, nullptr, false);
  if (request.is_discarded() || (!request.is_object() && !request.is_array()))
    return {400, "the body is a JSON object"};
  if (what == "fault") {
    std::string error;
    const auto rule = ParseFaultRule(request, error);
    if (!rule) return {400, error};
    AddFault(*rule);
    return {200, "ok"};
  }
  if (what == "clear") {
    ClearFaults();
    return {200, "ok"};
  }
  if (what == "maintenance") {
    Maintenance m;
    const std::int64_t now = [&] {
      std::lock_guard lock(m_Mutex);
      return m_Clock();
    }();
    if (const auto left = request.find("leftSeconds"); left != request.end()) {
      if (!left->is_number_integer() || left->get<std::int64_t>() < 0) return {400, "leftSeconds is a count of seconds"};
      if (left->get<std::int64_t>() > 0) m.m_StartsAt = now + left->get<std::int64_t>();
    }
    if (const auto active = request.find("active"); active != request.end()) {
      if (!active->is_boolean()) return {400, "active is true or false"};
      m.m_Active = active->get<bool>();
    }
    SetMaintenance(m);
    return {200, "ok"};
  }
  if (what == "mail") {
    // {"uid": 7, "type": 2, "title": "...", "content": "...", "candy": 30, "from": 0}
    const auto number = [&](const char* key, std::int64_t fallback, std::int64_t min, std::int64_t max) -> std::optional<std::int64_t> {
      const auto it = request.find(key);
      if (it == request.end()) return fallback < min ? std::nullopt : std::optional<std::int64_t>(fallback);
      if (!it->is_number_integer() || it->get<std::int64_t>() < min || it->get<std::int64_t>() > max) return std::nullopt;
      return it->get<std::int64_t>();
    };
    const auto text = [&](const char* key) -> std::optional<std::string> {
      const auto it = request.find(key);
      if (it == request.end()) return std::string();
      if (!it->is_string() || !TextFits(it->get<std::string>(), 4096, TextKind::Any)) return std::nullopt;
      return it->get<std::string>();
    };
    const auto uid = number("uid", 0, 1, 0x7FFFFFFF), type = number("type", 1, 0, 4), candy = number("candy", 0, 0, 1000000),
               from = number("from", 0, 0, 0x7FFFFFFF);
    const auto title = text("title"), content = text("content");
    if (!request.is_object() || !uid || !type || !candy || !from || !title || !content)
      return {400, "a mail is {uid, type 0-4, title, content, candy, from}"};
    std::lock_guard lock(m_Mutex);
    if (!m_Store.AccountByUid(*uid)) return {404, "no such account"};
    SqliteTransaction tx(m_Store.Db());
    MailRecord mail;
    mail.m_Uid = *uid;
    mail.m_From = *from;
    mail.m_Type = *type;
    mail.m_Title = *title;
    mail.m_Content = *content;
    mail.m_Candy = *candy;
    mail.m_Time = m_Clock();
    const std::int64_t id = MailStore(m_Store).Send(mail);
    tx.Commit();
    return {200, json{{"id", id}}.dump()};
  }
  if (what == "stats") {
    std::lock_guard lock(m_Mutex);
    json acted = json::object();
    for (const auto& [cmd, n] : m_Acted) acted[std::to_string(cmd)] = n;
    return {200, json{{"acted", acted}, {"replayEntries", m_Replay.Size()}}.dump()};
  }
  return {404, "unknown control"};
}
