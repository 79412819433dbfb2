// Text: a string drawn in the toolkit's fonts at a size and colour, aligned and wrapped in its
// rect, with rich-text colour, size and bold tags, preferred width and height for layout, and
// per-character positions for carets and links.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Graphic.h"
#include "platform/ui/Layout.h"

namespace plat {

// One character as laid out, in the text's local space (canvas units, y up).
struct CharInfo {
  std::uint32_t m_CodePoint = 0;
  Vec2 m_Position;  // the left end of its baseline
  float m_Advance = 0;
  int m_Line = 0;
  std::size_t m_Byte = 0;  // where it starts in the visible (tag-free) text
};

struct LineInfo {
  float m_Top = 0;  // local y of the line's top
  float m_Height = 0;
  float m_Width = 0;
};

class Text : public Graphic {
 public:
  std::unique_ptr<Component> Clone() const override { return std::make_unique<Text>(*this); }
  enum class WrapMode { Wrap, Overflow };
  const std::string& GetText() const { return m_Text; }
  void SetText(std::string text) { m_Text = std::move(text); }
  int m_FontSize = 14;
  bool m_Bold = false;
  TextAnchor m_Alignment = TextAnchor::UpperLeft;
  WrapMode m_HorizontalOverflow = WrapMode::Wrap;
  bool m_TruncateLines = false;  // lines whose bottom falls past the rect are dropped
  bool m_RichText = true;
  float m_LineSpacing = 1;
  // Best fit: a text that does not fit its rect at m_FontSize is laid out at the largest size
  // down to m_MinFontSize at which it does (no line wider than the rect, no word broken, its
  // lines no more than half a line past the bottom).
  bool m_BestFit = false;
  int m_MinFontSize = 10;
  // A text that still does not fit is cut after its last whole character that leaves room for
  // "…" (its rich-text tags dropped).
  bool m_Ellipsis = false;

  // The width of the text on one line, and the height when wrapped at the rect's width.
  float PreferredWidth() const;
  float PreferredHeight() const;
  Vec2 PreferredSize() override { return {PreferredWidth(), PreferredHeight()}; }
  // The visible characters and lines as laid out in the current rect.
  std::vector<CharInfo> Characters() const;
  std::vector<LineInfo> Lines() const;
  // The text without its rich-text tags.
  std::string VisibleText() const;
  // The height of one line of the text's own size (before line spacing).
  float LineHeight() const;
  // What is laid out and drawn: the text itself, unless a kind of text shows it differently.
  virtual std::string LaidOutText() const { return m_Text; }
  void Draw(std::vector<UIDrawItem>& out, float alpha) override;

  // What is laid out in the rect after best fit and the ellipsis cut: the text (tag-free when
  // cut), whether it is rich, and the font size.
  struct Fitted {
    std::string m_Text;
    bool m_Rich = true;
    int m_Size = 14;
  };
  Fitted FittedText() const;

 private:
  std::string m_Text;
};

}  // namespace plat
