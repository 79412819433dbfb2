// Name and chat rules on utf8proc's character tables.
#include "gameserver/TextRules.h"

#include <utf8proc.h>

#include <cstdlib>
#include <vector>

namespace {
// The text in NFC, or none for invalid UTF-8.
std::optional<std::string> Composed(std::string_view text) {
  if (text.empty()) return std::string();
  utf8proc_uint8_t* out = nullptr;
  const utf8proc_ssize_t n = utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(text.data()),
                                          static_cast<utf8proc_ssize_t>(text.size()), &out,
                                          static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
  if (n < 0) return std::nullopt;
  std::string composed(reinterpret_cast<const char*>(out), static_cast<std::size_t>(n));
  std::free(out);
  // utf8proc accepts a NUL inside the text as a character; we do not.
  if (composed.find('\0') != std::string::npos) return std::nullopt;
  return composed;
}

std::vector<utf8proc_int32_t> CodePoints(std::string_view text) {
  std::vector<utf8proc_int32_t> out;
  const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
  utf8proc_ssize_t left = static_cast<utf8proc_ssize_t>(text.size());
  while (left > 0) {
    utf8proc_int32_t cp = 0;
    const utf8proc_ssize_t n = utf8proc_iterate(p, left, &cp);
    if (n <= 0) return {};
    out.push_back(cp);
    p += n;
    left -= n;
  }
  return out;
}

void Append(std::string& out, utf8proc_int32_t cp) {
  utf8proc_uint8_t bytes[4];
  out.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(utf8proc_encode_char(cp, bytes)));
}

bool BidiControl(utf8proc_int32_t cp) {
  return cp == 0x061C || cp == 0x200E || cp == 0x200F || (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069);
}

bool Visible(utf8proc_category_t c) {
  return (c >= UTF8PROC_CATEGORY_LU && c <= UTF8PROC_CATEGORY_LO) || (c >= UTF8PROC_CATEGORY_ND && c <= UTF8PROC_CATEGORY_SO);
}

bool Mark(utf8proc_category_t c) { return c >= UTF8PROC_CATEGORY_MN && c <= UTF8PROC_CATEGORY_ME; }

// "<" ... ">" with no other angle bracket between: what a rich-text renderer takes for a tag.
bool HasTag(const std::string& text) {
  for (std::size_t open = text.find('<'); open != std::string::npos; open = text.find('<', open + 1)) {
    const std::size_t next = text.find_first_of("<>", open + 1);
    if (next != std::string::npos && text[next] == '>') return true;
  }
  return false;
}

enum class Rules { Name, Chat };

std::optional<std::string> Normal(std::string_view raw, std::size_t maxBytes, Rules rules) {
  // The raw text is bounded first, so that no one makes us normalise a megabyte.
  if (raw.size() > maxBytes * 4) return std::nullopt;
  const auto composed = Composed(raw);
  if (!composed) return std::nullopt;
  std::string out;
  bool visible = false;
  for (const utf8proc_int32_t cp : CodePoints(*composed)) {
    const auto category = utf8proc_category(cp);
    const bool ignorable = utf8proc_get_property(cp)->ignorable;
    switch (category) {
      case UTF8PROC_CATEGORY_CN: case UTF8PROC_CATEGORY_CC: case UTF8PROC_CATEGORY_CS: case UTF8PROC_CATEGORY_CO:
      case UTF8PROC_CATEGORY_ZL: case UTF8PROC_CATEGORY_ZP:
        return std::nullopt;
      default: break;
    }
    if (BidiControl(cp) || cp == '|') return std::nullopt;
    if (rules == Rules::Name) {
      if (category == UTF8PROC_CATEGORY_CF || ignorable) return std::nullopt;
      if (category == UTF8PROC_CATEGORY_ZS) {
        // One plain space for any blank or run of blanks; none at the start.
        if (out.empty()) return std::nullopt;
        if (out.back() != ' ') out.push_back(' ');
        continue;
      }
      if (out.empty() && Mark(category)) return std::nullopt;
    } else if (category == UTF8PROC_CATEGORY_CF && cp != 0x200D) {
      // Of the format characters a chat line keeps only the joiner of emoji sequences.
      return std::nullopt;
    }
    visible = visible || (Visible(category) && !ignorable);
    Append(out, cp);
  }
  if (!visible || out.size() > maxBytes || HasTag(out)) return std::nullopt;
  if (rules == Rules::Name && out.back() == ' ') return std::nullopt;
  return out;
}
}  // namespace

std::optional<std::string> NormalName(std::string_view text) { return Normal(text, kNameBytes, Rules::Name); }

std::optional<std::string> NormalChat(std::string_view text, std::size_t maxBytes) { return Normal(text, maxBytes, Rules::Chat); }
