// The text widget: rich text into spans, layout in its rect, alignment, runs to draw.
#include "platform/ui/Text.h"

#include <algorithm>

#include "platform/scene/GameObject.h"
#include "platform/ui/Font.h"

namespace plat {
namespace {

// Turns a text widget's string into aligned glyphs and then into draw items. FittedText settles
// the string and font size, shrinking or cutting as the widget asks; Place lays that out through
// the layout cache and aligns it in the rect; Draw, Characters and Lines read the result. Draw
// works at the canvas scale, while the two queries use scale 1 and so answer in local units. The
// preferred sizes and VisibleText skip the fitting and use the whole text at its set font size.
// Layouts measure down from the top of the block but local y goes up, so line offsets are
// subtracted.
struct Placed {
  std::shared_ptr<const TextLayout> m_Layout;  // kept across frames unless cut to the rect
  float m_Unit;  // pixels per canvas unit of the layout
  std::vector<float> m_LineX;  // line start, local x
  float m_Top;                 // block top, local y
};

// Whether a layout fits a rect (in the same units): no line wider, no word broken, and its lines
// no more than half a line past the bottom.
bool Fits(const TextLayout& L, const UIRect& r) {
  if (L.m_BrokeWord || L.m_Width > r.width + 0.5f) return false;
  // A last line of 20 in a rect of 50 lets the block be up to 60 high.
  return L.m_Lines.empty() || L.m_Height <= r.height + 0.5f * L.m_Lines.back().m_Height;
}

// FittedText uses this to avoid cutting between a letter and its mark; only code points in these
// ranges are protected.
bool IsCombiningMark(std::uint32_t cp) {
  return (cp >= 0x300 && cp <= 0x36F) || cp == 0xE31 || (cp >= 0xE34 && cp <= 0xE3A) || (cp >= 0xE47 && cp <= 0xE4E);
}

Placed Place(const Text& t, float unit) {
  Placed p;
  p.m_Unit = unit;
  const Text::Fitted fit = t.FittedText();
  const TextStyle base{t.GetColor(), fit.m_Size, t.m_Bold};
  const UIRect r = const_cast<Text&>(t).Rect().Rect();
  // The layout is made in pixels, so the wrap width is scaled to match; 0 means no wrapping.
  const float wrap = t.m_HorizontalOverflow == Text::WrapMode::Wrap ? r.width * unit : 0;
  p.m_Layout = LayoutTextCached(fit.m_Text, base, fit.m_Rich, wrap, t.m_LineSpacing, unit);
  if (t.m_TruncateLines) {
    // Lines whose bottom falls past the rect are cut (from a copy: the kept layout stays whole).
    const TextLayout& whole = *p.m_Layout;
    std::size_t keep = 0;
    while (keep < whole.m_Lines.size() && (whole.m_Lines[keep].m_Top + whole.m_Lines[keep].m_Height) / unit <= r.height + 0.01f)
      ++keep;
    if (keep < whole.m_Lines.size()) {
      auto cut = std::make_shared<TextLayout>(whole);
      TextLayout& L = *cut;
      L.m_Lines.resize(keep);
      // Glyphs of the dropped lines have to go too, because Draw and Characters use each glyph's
      // line number as an index into the lines.
      L.m_Glyphs.erase(std::remove_if(L.m_Glyphs.begin(), L.m_Glyphs.end(),
                                      [&](const LaidGlyph& g) { return g.m_Line >= static_cast<int>(keep); }),
                       L.m_Glyphs.end());
      // The reduced height makes the vertical alignment below work on the lines that remain.
      L.m_Height = keep ? L.m_Lines.back().m_Top + L.m_Lines.back().m_Height : 0;
      // This can release the layout that `whole` refers to, so `whole` must not be read
      // afterwards.
      p.m_Layout = std::move(cut);
    }
  }
  const TextLayout& L = *p.m_Layout;
  const int a = static_cast<int>(t.m_Alignment);
  const float ax = static_cast<float>(a % 3) * 0.5f, ay = static_cast<float>(a / 3) * 0.5f;
  // Starts at the rect's top edge and moves down by a share of the free height: a block of 40 in a
  // rect from 0 to 100, aligned to the middle, has its top at 70. A block that is too tall has
  // negative free height and rises above the rect.
  p.m_Top = r.y + r.height - (r.height - L.m_Height / unit) * ay;
  p.m_LineX.reserve(L.m_Lines.size());
  for (const LaidLine& l : L.m_Lines) p.m_LineX.push_back(r.x + (r.width - l.m_Width / unit) * ax);
  return p;
}

}  // namespace

Text::Fitted Text::FittedText() const {
  Fitted fit{LaidOutText(), m_RichText, m_FontSize};
  if (!m_BestFit && !m_Ellipsis) return fit;
  const UIRect r = const_cast<Text*>(this)->Rect().Rect();
  if (r.width <= 0 || fit.m_Text.empty()) return fit;
  const float wrap = m_HorizontalOverflow == WrapMode::Wrap ? r.width : 0;
  const auto layout = [&](const std::string& text, bool rich, int size) {
    return LayoutTextCached(text, TextStyle{GetColor(), size, m_Bold}, rich, wrap, m_LineSpacing, 1);
  };
  if (Fits(*layout(fit.m_Text, fit.m_Rich, fit.m_Size), r)) return fit;
  if (m_BestFit) {
    // The largest size that fits, by halving the range; the smallest when none does.
    int lo = std::clamp(m_MinFontSize, 1, fit.m_Size), hi = fit.m_Size - 1;
    fit.m_Size = lo;
    // With set size 20, minimum 10 and sizes up to 16 fitting, it tries 14, 17, 15 and 16 and
    // keeps 16. The search relies on smaller sizes fitting whenever a larger one does.
    while (lo <= hi) {
      const int mid = lo + (hi - lo) / 2;
      if (Fits(*layout(fit.m_Text, fit.m_Rich, mid), r)) {
        fit.m_Size = mid;
        lo = mid + 1;
      } else {
        hi = mid - 1;
      }
    }
    // Cutting starts only if the text still overflows at the size just chosen.
    if (!m_Ellipsis || Fits(*layout(fit.m_Text, fit.m_Rich, fit.m_Size), r)) return fit;
  }
  // The longest cut before a whole character (a combining mark goes with its letter) whose text
  // with "…" fits; spaces before the cut are dropped.
  const std::string visible = layout(fit.m_Text, fit.m_Rich, fit.m_Size)->m_Visible;
  // Byte offsets at which the text may be cut. Offset 0 is left out because cutAt(0) already
  // stands for the ellipsis alone.
  std::vector<std::size_t> cuts;
  for (std::size_t i = 0, len = 0; i < visible.size(); i += len) {
    const std::uint32_t cp = DecodeUtf8(visible, i, len);
    if (i > 0 && !IsCombiningMark(cp)) cuts.push_back(i);
  }
  const auto cutAt = [&](std::size_t k) {
    std::string head = k ? visible.substr(0, cuts[k - 1]) : std::string();
    while (!head.empty() && (head.back() == ' ' || head.back() == '\n')) head.pop_back();
    // The zero-width space takes three bytes in UTF-8; one left at the end would put an unseen
    // break mark before the ellipsis.
    if (head.size() >= 3 && head.compare(head.size() - 3, 3, "\u200B") == 0) head.resize(head.size() - 3);
    return head + "\u2026";
  };
  // Cuts are numbered from 1, so mid is at least 1 and hi = mid - 1 cannot wrap below zero. With
  // no cuts the loop is skipped and best stays 0.
  std::size_t lo = 1, hi = cuts.size(), best = 0;
  while (lo <= hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (Fits(*layout(cutAt(mid), false, fit.m_Size), r)) {
      best = mid;
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  fit.m_Text = cutAt(best);
  // The cut comes from the visible text, which must not be parsed as markup again; it is therefore
  // laid out in the base style alone.
  fit.m_Rich = false;
  return fit;
}

float Text::PreferredWidth() const {
  const TextStyle base{GetColor(), m_FontSize, m_Bold};
  return LayoutTextCached(LaidOutText(), base, m_RichText, 0, m_LineSpacing, 1)->m_Width;
}

// Uses the rect's current width when wrapping, so the width has to be settled before this height
// is asked for.
float Text::PreferredHeight() const {
  const TextStyle base{GetColor(), m_FontSize, m_Bold};
  const float wrap = m_HorizontalOverflow == WrapMode::Wrap ? const_cast<Text*>(this)->Rect().Size().x : 0;
  return LayoutTextCached(LaidOutText(), base, m_RichText, wrap, m_LineSpacing, 1)->m_Height;
}

float Text::LineHeight() const {
  FontLibrary& lib = FontLibrary::Instance();
  return lib.LineSkip(lib.FaceFor('A', m_Bold), m_FontSize);
}

std::string Text::VisibleText() const {
  return LayoutTextCached(LaidOutText(), TextStyle{GetColor(), m_FontSize, m_Bold}, m_RichText, 0, m_LineSpacing, 1)->m_Visible;
}

std::vector<CharInfo> Text::Characters() const {
  const Placed p = Place(*this, 1);
  std::vector<CharInfo> out;
  for (const LaidGlyph& g : p.m_Layout->m_Glyphs) {
    const LaidLine& l = p.m_Layout->m_Lines[static_cast<std::size_t>(g.m_Line)];
    // The y value is the baseline: a block top of 100, a line top of 20 and an ascent of 15 give
    // 65.
    out.push_back({g.m_CodePoint, {p.m_LineX[static_cast<std::size_t>(g.m_Line)] + g.m_X, p.m_Top - l.m_Top - l.m_Ascent},
                   g.m_Advance, g.m_Line, g.m_Byte});
  }
  return out;
}

std::vector<LineInfo> Text::Lines() const {
  const Placed p = Place(*this, 1);
  std::vector<LineInfo> out;
  for (const LaidLine& l : p.m_Layout->m_Lines) out.push_back({p.m_Top - l.m_Top, l.m_Height, l.m_Width});
  return out;
}

void Text::Draw(std::vector<UIDrawItem>& out, float alpha) {
  if (LaidOutText().empty()) return;
  // Place divides by this scale, so it is kept above zero even for a canvas scaled to nothing.
  const float unit = std::max(1e-3f, CanvasScaleOf(GetTransform()));
  const Placed p = Place(*this, unit);
  const TextLayout& L = *p.m_Layout;
  FontLibrary& lib = FontLibrary::Instance();
  std::vector<UIDrawItem> runs;
  // Line breaks and break marks are never drawn: each ends a run.
  const auto unseen = [](std::uint32_t cp) { return cp == '\n' || cp == kZeroWidthSpace; };
  // Each run takes neighbouring glyphs with the same line, face, size and colour, as one item can
  // carry only one of each; b is one past its last glyph.
  for (std::size_t a = 0; a < L.m_Glyphs.size();) {
    const LaidGlyph& g0 = L.m_Glyphs[a];
    std::size_t b = a + 1;
    while (b < L.m_Glyphs.size() && !unseen(g0.m_CodePoint) && L.m_Glyphs[b].m_Line == g0.m_Line &&
           L.m_Glyphs[b].m_Face == g0.m_Face && L.m_Glyphs[b].m_Style.m_Size == g0.m_Style.m_Size &&
           L.m_Glyphs[b].m_Style.m_Color == g0.m_Style.m_Color && !unseen(L.m_Glyphs[b].m_CodePoint))
      ++b;
    if (unseen(g0.m_CodePoint)) {
      a = b;
      continue;
    }
    const LaidGlyph& last = L.m_Glyphs[b - 1];
    const LaidLine& line = L.m_Lines[static_cast<std::size_t>(g0.m_Line)];
    UIDrawItem item;
    item.m_Kind = UIDrawItem::Kind::Text;
    item.m_Text = L.m_Visible.substr(g0.m_Byte, last.m_Byte + last.m_Bytes - g0.m_Byte);
    item.m_FontFace = g0.m_Face;
    item.m_PixelSize = g0.m_Style.m_Size;
    item.m_Color = g0.m_Style.m_Color;
    item.m_Color.a *= alpha;
    const float width = last.m_X + last.m_Advance - g0.m_X;
    // Starts from the line's baseline and goes up by the run's own ascent, so mixed sizes share a
    // baseline: a run with ascent 20 in a line with ascent 30 begins 10 lower than the line's top.
    const float top = line.m_Top + line.m_Ascent - lib.Ascent(g0.m_Face, g0.m_Style.m_Size);
    // Local units to canvas space for the run's top-left.
    const Vec2 tl = LocalToCanvas(
        GetTransform(), {p.m_LineX[static_cast<std::size_t>(g0.m_Line)] + g0.m_X / unit, p.m_Top - top / unit, 0});
    // The rect's origin is its bottom-left corner, so the line skip is taken off the top. The
    // width is already in pixels and needs no scaling.
    item.m_Rect = {tl.x, tl.y - lib.LineSkip(g0.m_Face, g0.m_Style.m_Size), width, lib.LineSkip(g0.m_Face, g0.m_Style.m_Size)};
    runs.push_back(item);
    a = b;
  }
  // The effects of all runs go in before the first run, so one run's effect is not painted over
  // its neighbour's letters.
  for (const UIDrawItem& r : runs) AddEffects(out, r);
  out.insert(out.end(), runs.begin(), runs.end());
}

}  // namespace plat
