// The text check every offscreen picture of a screen runs over what its UI draws: each character
// is drawn with a real glyph of the font chosen for it (no missing-glyph box), and each text's
// laid-out size fits its widget's rect. A text that wraps may run onto more lines, but no line of
// it may be wider than the rect (a word too long to break), and its lines together may not run
// past the rect's bottom by more than half a line (a text that drops its extra lines is exempt
// from that). A text whose rect has no width is a free label placed at a point: only its glyphs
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

// What is wrong with the texts among the draw items, one line each: "missing glyph U+0E33 in
// "..." (object)" or "overflow 212x30 in 180x30: "..." (object)".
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
