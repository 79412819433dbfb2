// Masking of secrets and of the fields that carry them, and the length cap of reports.
#include "client/services/diagnostics/Redaction.h"

#include <algorithm>
#include <array>
#include <deque>
#include <vector>

namespace Redaction {
namespace {
constexpr std::size_t kMinSecretLength = 4;
constexpr std::size_t kMaxSecrets = 32;

std::deque<std::string>& Secrets() {
  static std::deque<std::string> secrets;
  return secrets;
}

// Field names whose values are secret. "s" only as a JSON member: as a form field it would
// catch ordinary words ending in "s=".
constexpr std::array<std::string_view, 7> kJsonFields = {"s", "sid", "sessionId", "deviceId", "socialId", "roomJwt", "roomSeed"};
constexpr std::array<std::string_view, 4> kFormFields = {"sid", "sessionId", "deviceId", "socialId"};

bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

void MaskSecrets(std::string& text) {
  std::vector<std::string> secrets(Secrets().begin(), Secrets().end());
  // Longer first, so a secret that contains another is masked whole.
  std::sort(secrets.begin(), secrets.end(), [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  for (const std::string& secret : secrets) {
    std::size_t at = 0;
    while ((at = text.find(secret, at)) != std::string::npos) {
      text.replace(at, secret.size(), kMask);
      at += kMask.size();
    }
  }
}

// "name" : "value" -> "name" : "<redacted>" (the value's escapes are skipped over). Each field
// name is looked for on its own, so an unbalanced quote elsewhere in a text changes nothing.
void MaskJsonFields(std::string& text) {
  for (std::string_view name : kJsonFields) {
    std::string quoted(1, '"');
    quoted.append(name).push_back('"');
    std::size_t at = 0;
    while ((at = text.find(quoted, at)) != std::string::npos) {
      std::size_t j = at + quoted.size();
      at = j;
      while (j < text.size() && (text[j] == ' ' || text[j] == '\t')) ++j;
      if (j >= text.size() || text[j] != ':') continue;
      ++j;
      while (j < text.size() && (text[j] == ' ' || text[j] == '\t')) ++j;
      if (j >= text.size() || text[j] != '"') continue;
      std::size_t k = j + 1;
      while (k < text.size() && text[k] != '"') k += text[k] == '\\' ? 2 : 1;
      k = std::min(k, text.size());
      text.replace(j + 1, k - j - 1, kMask);
      at = j + 1 + kMask.size();
    }
  }
}

// name=value (a quoted value, or up to "&", a blank, a quote or the end of the line).
void MaskFormFields(std::string& text) {
  for (std::string_view name : kFormFields) {
    std::size_t at = 0;
    while ((at = text.find(name, at)) != std::string::npos) {
      const std::size_t eq = at + name.size();
      const bool boundary = at == 0 || !IsNameChar(text[at - 1]);
      if (!boundary || eq >= text.size() || text[eq] != '=') {
        at = eq;
        continue;
      }
      std::size_t begin = eq + 1;
      std::size_t end = begin;
      if (begin < text.size() && text[begin] == '"') {
        // A quoted value: mask what is inside the quotes.
        end = ++begin;
        while (end < text.size() && text[end] != '"') ++end;
      } else {
        while (end < text.size() && text[end] != '&' && text[end] != ' ' && text[end] != '"' && text[end] != '\r' &&
               text[end] != '\n' && text[end] != '\t')
          ++end;
      }
      text.replace(begin, end - begin, kMask);
      at = begin + kMask.size();
    }
  }
}
}  // namespace

void AddSecret(std::string_view value) {
  if (value.size() < kMinSecretLength) return;
  auto& secrets = Secrets();
  if (std::find(secrets.begin(), secrets.end(), value) != secrets.end()) return;
  if (secrets.size() == kMaxSecrets) secrets.pop_front();
  secrets.emplace_back(value);
}

void RemoveSecret(std::string_view value) {
  auto& secrets = Secrets();
  secrets.erase(std::remove(secrets.begin(), secrets.end(), value), secrets.end());
}

void ClearSecrets() { Secrets().clear(); }

std::string Redact(std::string_view text) {
  std::string out(text);
  MaskSecrets(out);
  MaskJsonFields(out);
  MaskFormFields(out);
  return out;
}

std::string Cap(std::string text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  std::size_t cut = maxBytes;
  // Step back over continuation bytes to the start of the cut sequence.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  text.resize(cut);
  return text;
}

}  // namespace Redaction
