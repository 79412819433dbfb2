// The text check every offscreen picture of a screen runs over what its UI draws: each character
// is drawn with a real glyph of the font chosen for it (no missing-glyph box), and each text's
// laid-out size fits its widget's rect. A text that wraps may run onto more lines, but no line of
// it may be wider than the rect, no word may be broken across lines (the layout does that to a
// word too long for the rect), and its lines together may not run past the rect's bottom by more
// than half a line (a text that drops its extra lines is exempt from that). A text whose rect has no width is a free label placed at a point: only its glyphs
// are checked.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/scene/GameObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Font.h"
#include "platform/ui/Text.h"

namespace plattest {

// Whether this is the sanitizer build. Its runs of the pictures in more languages and of the
// every-row text tests would lay the texts out exactly as the release build does, at many times
// the cost; the English pictures run there for the code.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitizerBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kSanitizerBuild = true;
#else
inline constexpr bool kSanitizerBuild = false;
#endif
#else
inline constexpr bool kSanitizerBuild = false;
#endif

// The first word that the layout broke across two lines where no break may fall (it does so only
// with a word too long for its rect): two characters on different lines, neither of them a space
// or a zero-width space (which Thai texts put between their words) and neither a wide (CJK) one,
// around which lines may break, nor a hyphen before the break. Empty when there is none.
inline std::string BrokenWord(const std::vector<plat::CharInfo>& chars, const std::string& visible) {
  const auto space = [](std::uint32_t cp) { return cp == ' ' || cp == '\t' || cp == '\n' || cp == 0x3000 || cp == plat::kZeroWidthSpace; };
  const auto free = [](std::uint32_t cp) { return cp >= 0x2E80 && !(cp >= 0xAC00 && cp <= 0xD7A3); };
  for (std::size_t i = 1; i < chars.size(); ++i) {
    const plat::CharInfo &a = chars[i - 1], &b = chars[i];
    if (a.m_Line == b.m_Line || space(a.m_CodePoint) || space(b.m_CodePoint) || free(a.m_CodePoint) || free(b.m_CodePoint) ||
        a.m_CodePoint == '-')
      continue;
    // The word around the break, from the space before it to the space after it.
    std::size_t from = i - 1, to = i;
    while (from > 0 && !space(chars[from - 1].m_CodePoint)) --from;
    while (to < chars.size() && !space(chars[to].m_CodePoint)) ++to;
    const std::size_t end = to < chars.size() ? chars[to].m_Byte : visible.size();
    return visible.substr(chars[from].m_Byte, end - chars[from].m_Byte);
  }
  return {};
}

// What is wrong with the texts among the draw items, one line each: "missing glyph U+0E33 in
// "..." (object)", "word broken across lines in 180x60: "..." in "..." (object)" or "overflow
// 212x30 in 180x30: "..." (object)".
inline std::vector<std::string> TextFaults(const std::vector<plat::UIDrawItem>& items) {
  std::vector<std::string> faults;
  plat::FontLibrary& fonts = plat::FontLibrary::Instance();
  if (!fonts.HasFonts()) return {"no font files"};
  std::set<const plat::Text*> seen;
  for (const plat::UIDrawItem& item : items) {
    if (item.m_Kind != plat::UIDrawItem::Kind::Text) continue;
    const auto* text = dynamic_cast<const plat::Text*>(item.m_Source);
    const std::string where = text ? " (" + text->GetGameObject().Name() + ")" : std::string();
    for (std::size_t i = 0, len = 0; i < item.m_Text.size(); i += len) {
      const std::uint32_t cp = plat::DecodeUtf8(item.m_Text, i, len);
      if (cp == ' ' || cp == '\n' || cp == 0x3000 || cp == 0xA0 || cp == 0x202F) continue;
      if (!fonts.HasGlyph(item.m_FontFace, cp)) {
        std::ostringstream s;
        s << "missing glyph U+" << std::hex << std::uppercase << cp << " in \"" << item.m_Text << "\"" << where;
        faults.push_back(s.str());
      }
    }
    if (!text || !seen.insert(text).second) continue;
    auto* t = const_cast<plat::Text*>(text);
    const plat::UIRect r = t->Rect().Rect();
    if (r.width <= 0) continue;
    const std::vector<plat::LineInfo> lines = t->Lines();
    if (lines.empty()) continue;
    float wide = 0;
    for (const plat::LineInfo& l : lines) wide = std::max(wide, l.m_Width);
    const float high = lines.front().m_Top - (lines.back().m_Top - lines.back().m_Height);
    const bool tooWide = wide > r.width + 1;
    const bool tooHigh = !t->m_TruncateLines && high > r.height + 0.5f * lines.back().m_Height;
    if (const std::string word = lines.size() > 1 ? BrokenWord(t->Characters(), t->VisibleText()) : std::string(); !word.empty()) {
      std::ostringstream s;
      s << "word broken across lines in " << static_cast<int>(r.width + 0.5f) << "x" << static_cast<int>(r.height + 0.5f)
        << ": \"" << word << "\" in \"" << t->VisibleText() << "\"" << where;
      faults.push_back(s.str());
    }
    if (tooWide || tooHigh) {
      std::ostringstream s;
      s << "overflow " << static_cast<int>(wide + 0.5f) << "x" << static_cast<int>(high + 0.5f) << " in "
        << static_cast<int>(r.width + 0.5f) << "x" << static_cast<int>(r.height + 0.5f) << ": \"" << t->VisibleText()
        << "\"" << where;
      faults.push_back(s.str());
    }
  }
  return faults;
}

// Fails the test once per fault, naming the picture.
inline void ExpectTextsFit(const std::vector<plat::UIDrawItem>& items, const std::string& picture) {
  for (const std::string& f : TextFaults(items)) ADD_FAILURE() << picture << ": " << f;
}

}  // namespace plattest
