// Form and URL encoding, and the parts of a web request every transport shares.
#include "platform/net/WebRequest.h"

namespace plat {

namespace {
// Percent-encodes and decodes text, builds and parses form bodies on top of that, and derives
// progress and error text for requests. UrlEncode escapes "&" and "=" inside keys and values, so
// FormDecode can split the raw body at those characters first and decode the pieces afterwards.
bool Unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

std::string UrlEncode(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  for (const char ch : text) {
    // Where char is signed, byte 0xC3 would be negative and index outside kHex; unsigned, it
    // splits into 12 and 3 and gives "%C3".
    const auto c = static_cast<unsigned char>(ch);
    if (Unreserved(c)) {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::optional<std::string> UrlDecode(std::string_view text, bool plusIsBlank) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '%') {
      if (i + 2 >= text.size()) return std::nullopt;
      const int hi = HexValue(text[i + 1]);
      const int lo = HexValue(text[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      // "%2B" gives 2 * 16 + 11 = 43, a "+". It is appended directly, so the blank rule below does
      // not touch it.
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else if (c == '+' && plusIsBlank) {
      out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

std::string FormEncode(const WebForm& form) {
  std::string out;
  for (const auto& [key, value] : form) {
    if (!out.empty()) out += '&';
    out += UrlEncode(key);
    out += '=';
    out += UrlEncode(value);
  }
  return out;
}

std::optional<WebForm> FormDecode(std::string_view body) {
  WebForm form;
  std::size_t start = 0;
  // The "<=" admits one last empty piece, as after "a=1&" or in an empty body; it is skipped, so
  // an empty body gives an empty form.
  while (start <= body.size()) {
    std::size_t end = body.find('&', start);
    if (end == std::string_view::npos) end = body.size();
    const std::string_view pair = body.substr(start, end - start);
    if (!pair.empty()) {
      // Only the first "=" separates, so "k=a=b" has the value "a=b".
      const std::size_t eq = pair.find('=');
      auto key = UrlDecode(pair.substr(0, eq), true);
      auto value = UrlDecode(eq == std::string_view::npos ? std::string_view{} : pair.substr(eq + 1), true);
      if (!key || !value) return std::nullopt;
      form.emplace_back(std::move(*key), std::move(*value));
    }
    start = end + 1;
  }
  return form;
}

float WebRequest::Progress() const {
  if (m_State->m_Done) return 1.0f;
  // An unknown (-1) or zero length cannot be divided by, so progress stays 0 until the request is
  // done.
  if (m_State->m_Expected <= 0) return 0.0f;
  const double share = static_cast<double>(m_State->m_Bytes.size()) / static_cast<double>(m_State->m_Expected);
  return share > 1.0 ? 1.0f : static_cast<float>(share);
}

std::string StatusError(int status) {
  if (status >= 200 && status <= 299) return {};
  return "HTTP " + std::to_string(status);
}

}  // namespace plat
