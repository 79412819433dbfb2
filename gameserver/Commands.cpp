// Parameter checks of the command table.
#include "gameserver/Commands.h"

namespace {
// Checks the values a command receives and supplies small helpers that handlers share. Each Params
// getter fetches its value through Field, tests the JSON type, then tests the content with
// TextFits, ParseDecimalText or a range check; a mismatch leaves through BadParam as a
// CommandError with kBadParams. TextFits walks a text one UTF-8 sequence at a time with
// Utf8Length. ParseDecimalText also reads store settings, where a bad value does not throw but
// gives way to the fallback or is left out of the list.
[[noreturn]] void BadParam(std::string_view key, std::string_view why) {
  throw CommandError(ResultCode::kBadParams, "parameter " + std::string(key) + " " + std::string(why));
}

// Length of the UTF-8 sequence starting at text[i], or 0 when it is invalid.
std::size_t Utf8Length(std::string_view text, std::size_t i) {
  const auto c = static_cast<unsigned char>(text[i]);
  std::size_t n = 0;
  std::uint32_t cp = 0;
  if (c < 0x80) return 1;
  if ((c & 0xE0) == 0xC0) n = 2, cp = c & 0x1F;
  else if ((c & 0xF0) == 0xE0) n = 3, cp = c & 0x0F;
  else if ((c & 0xF8) == 0xF0) n = 4, cp = c & 0x07;
  else return 0;
  // A sequence cut off by the end of the text is refused here, before the loop could read past the
  // view.
  if (i + n > text.size()) return 0;
  for (std::size_t j = 1; j < n; ++j) {
    const auto d = static_cast<unsigned char>(text[i + j]);
    if ((d & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (d & 0x3F);
  }
  // The smallest code point that needs n bytes, indexed by n, so that longer spellings of a
  // character are refused: C0 AF decodes to 0x2F, which is below 0x80, and gives 0. The next line
  // also refuses surrogates and values above 0x10FFFF.
  const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}
}  // namespace

bool TextFits(std::string_view text, std::size_t maxBytes, TextKind kind) {
  // The limit counts bytes, not characters: "é" takes two of them.
  if (text.size() > maxBytes) return false;
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    const std::size_t n = Utf8Length(text, i);
    if (n == 0) return false;
    if (n == 1) {
      const bool control = c < 0x20 || c == 0x7F;
      const bool allowedBreak = kind == TextKind::Any && (c == '\n' || c == '\r' || c == '\t');
      if (control && !allowedBreak) return false;
      if (kind == TextKind::Name && c == '|') return false;
      if (kind == TextKind::Token && c == ' ') return false;
    } else if (kind == TextKind::Token) {
      return false;
    }
    i += n;
  }
  return true;
}

const nlohmann::json& Params::Field(std::string_view key) const {
  const auto it = m_P.find(key);
  if (it == m_P.end()) BadParam(key, "is missing");
  return *it;
}

std::string Params::Text(std::string_view key, std::size_t maxBytes, TextKind kind) const {
  const auto& v = Field(key);
  if (!v.is_string()) BadParam(key, "is not a text");
  const auto& text = v.get_ref<const std::string&>();
  if (!TextFits(text, maxBytes, kind)) BadParam(key, "is not an allowed text");
  return text;
}

std::optional<std::string> Params::TextOrNull(std::string_view key, std::size_t maxBytes, TextKind kind) const {
  // Only an explicit null gives none; a missing key still throws in Field.
  if (Field(key).is_null()) return std::nullopt;
  return Text(key, maxBytes, kind);
}

std::int64_t Params::Number(std::string_view key, std::int64_t min, std::int64_t max) const {
  const auto& v = Field(key);
  if (!v.is_number_integer()) BadParam(key, "is not a whole number");
  // Compared as unsigned before the conversion below: 18446744073709551615 would turn into -1
  // there and could pass a range that holds -1.
  if (v.is_number_unsigned() && v.get<std::uint64_t>() > static_cast<std::uint64_t>(max)) BadParam(key, "is out of range");
  const std::int64_t n = v.get<std::int64_t>();
  if (n < min || n > max) BadParam(key, "is out of range");
  return n;
}

std::optional<std::int64_t> ParseDecimalText(std::string_view text, std::int64_t min, std::int64_t max) {
  std::size_t i = !text.empty() && text[0] == '-' ? 1 : 0;
  // Refuses "" and a lone "-". At most 18 digits, leading zeros included, keep n below 10^18, so
  // the loop cannot overflow.
  if (text.size() == i || text.size() - i > 18) return std::nullopt;
  std::int64_t n = 0;
  for (std::size_t j = i; j < text.size(); ++j) {
    if (text[j] < '0' || text[j] > '9') return std::nullopt;
    n = n * 10 + (text[j] - '0');
  }
  if (i == 1) n = -n;
  if (n < min || n > max) return std::nullopt;
  return n;
}

std::int64_t Params::DecimalText(std::string_view key, std::int64_t min, std::int64_t max) const {
  const auto& v = Field(key);
  if (!v.is_string()) BadParam(key, "is not a decimal text");
  const auto n = ParseDecimalText(v.get_ref<const std::string&>(), min, max);
  if (!n) BadParam(key, "is not a decimal text within its range");
  return *n;
}

std::optional<std::string> Params::TextIfFits(std::string_view key, std::size_t maxBytes, TextKind kind) const {
  const auto& v = Field(key);
  // A value of the wrong type still throws; only a text that fails TextFits gives none.
  if (!v.is_string()) BadParam(key, "is not a text");
  const auto& text = v.get_ref<const std::string&>();
  if (!TextFits(text, maxBytes, kind)) return std::nullopt;
  return text;
}

std::string AnswerInt(std::int64_t n) { return std::to_string(n); }

Account SessionAccount(CommandContext& ctx) {
  auto account = ctx.m_Store.AccountByUid(ctx.RequireSession().m_Uid);
  // A session can name an account the store no longer finds; the client then gets the same code as
  // for a missing session.
  if (!account) throw CommandError(ResultCode::kSessionTimedOut, "the session's account is gone");
  return *account;
}

std::int64_t SettingNumber(CommandContext& ctx, std::string_view key, std::int64_t fallback) {
  // The bounds are wider than 18 digits can reach, so the digit limit is what counts. A stored "0"
  // is returned as 0, not replaced by the fallback.
  if (const auto text = ctx.m_Store.Setting(key))
    if (const auto n = ParseDecimalText(*text, INT64_MIN / 4, INT64_MAX / 4)) return *n;
  return fallback;
}

std::vector<std::int64_t> SettingNumbers(CommandContext& ctx, std::string_view key) {
  std::vector<std::int64_t> numbers;
  const std::string text = ctx.m_Store.Setting(key).value_or("");
  // "5,,x,7" gives 5 and 7: the empty piece and "x" do not parse. After the last piece, start is
  // one past the size, which ends the loop.
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find(',', start);
    if (end == std::string::npos) end = text.size();
    if (const auto n = ParseDecimalText(std::string_view(text).substr(start, end - start), 0, 0x7FFFFFFF)) numbers.push_back(*n);
    start = end + 1;
  }
  return numbers;
}

nlohmann::json FriendRow(const Account& a, std::int64_t status, bool online) {
  return nlohmann::json{{"uid", AnswerInt(a.m_Uid)},       {"name", a.m_Name},
                        {"avatar", AnswerInt(a.m_Avatar)}, {"trophy", AnswerInt(a.m_Trophy)},
                        {"room_id", AnswerInt(a.m_RoomId)}, {"status", AnswerInt(status)},
                        {"online", online ? "1" : "0"},     {"rise", "0"},
                        {"rank", "0"}};
}

const Session& CommandContext::RequireSession() const {
  if (!m_Session) throw CommandError(ResultCode::kSessionTimedOut, "no session");
  return *m_Session;
}
