// Fonts through SDL2_ttf from the system's font packages (DejaVu Sans for Latin, Cyrillic and
// Vietnamese, Garuda for Thai, Noto Sans CJK for Japanese, Korean and Chinese), picked per
// glyph; rich-text parsing and the line layout the text widget and the drawing share. Works
// without a window; with no font file at all a fixed advance stands in (logged once).
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"

namespace plat {

// The zero-width space: where a line may break inside text written without spaces between
// its words (Thai). The layout breaks there, gives it no width and never draws it.
inline constexpr std::uint32_t kZeroWidthSpace = 0x200B;

struct TextStyle {
  Color m_Color = Color::White();
  int m_Size = 14;
  bool m_Bold = false;
};

struct TextSpan {
  std::string m_Text;
  TextStyle m_Style;
};

// Splits "<color=#RRGGBB[AA]>", "<size=N>" and "<b>" tags (with their closings) off the text.
// A tag that is not one of these, or is ill-formed, stays as text.
std::vector<TextSpan> ParseRichText(std::string_view text, const TextStyle& base, bool rich);
// Decodes UTF-8; an ill-formed byte reads as U+FFFD. `length` gets the bytes taken.
std::uint32_t DecodeUtf8(std::string_view s, std::size_t at, std::size_t& length);
std::size_t Utf8Length(std::string_view s);

class FontLibrary {
 public:
  static FontLibrary& Instance();
  // Whether any font file was found.
  bool HasFonts() const { return !m_Faces.empty(); }
  // The face that has the glyph, in the fallback order of the style (the first face if none has it).
  int FaceFor(std::uint32_t cp, bool bold);
  bool HasGlyph(int face, std::uint32_t cp);
  // The open SDL2_ttf font (TTF_Font*) of a face at a pixel size; none without fonts.
  void* Font(int face, int pixelSize);
  float Ascent(int face, int pixelSize);
  float LineSkip(int face, int pixelSize);
  // The advance width of a run of text in one face.
  float Measure(int face, int pixelSize, std::string_view utf8);
  const std::vector<std::string>& FaceFiles() const { return m_Files; }

 private:
  FontLibrary();
  ~FontLibrary();
  struct Face {
    std::string m_File;
    bool m_Bold;
  };
  std::vector<Face> m_Faces;
  std::vector<std::string> m_Files;
  bool m_Started = false;
  static constexpr int kMaxPixelSize = 512;
  // Open fonts by face and pixel size (face * kMaxPixelSize + size - 1), opened on first use.
  std::vector<void*> m_Open;
  std::vector<bool> m_Tried;
  // Per face whether it has a glyph: the Basic Multilingual Plane in a table (0 not asked yet,
  // 1 no, 2 yes), the other planes in a map.
  std::vector<std::vector<std::uint8_t>> m_BmpGlyphs;
  std::map<std::pair<int, std::uint32_t>, bool> m_Glyphs;
};

struct LaidGlyph {
  std::uint32_t m_CodePoint = 0;
  float m_X = 0;  // from the line's start
  float m_Advance = 0;
  int m_Line = 0;
  int m_Face = -1;
  TextStyle m_Style;  // the size is in pixels of the layout's scale
  std::size_t m_Byte = 0, m_Bytes = 0;  // in the visible text
};

struct LaidLine {
  float m_Top = 0;  // from the block's top, downwards
  float m_Height = 0;
  float m_Ascent = 0;
  float m_Width = 0;
};

struct TextLayout {
  std::string m_Visible;
  std::vector<LaidGlyph> m_Glyphs;
  std::vector<LaidLine> m_Lines;
  float m_Width = 0, m_Height = 0;
  bool m_BrokeWord = false;  // a line was broken inside a word too long for it
};

// One glyph's coverage, tightly cropped (rows top-down), from the symbol faces: Symbola where
// installed, then DejaVu Sans. Empty when no face has the code point.
struct GlyphBitmap {
  int m_Width = 0, m_Height = 0;
  std::vector<std::uint8_t> m_Coverage;
};
GlyphBitmap RasterizeSymbol(std::uint32_t codePoint, int pixelSize);
// Whether a symbol face has the code point.
bool HasSymbol(std::uint32_t codePoint);

// Lays out spans at `scale` pixels per unit, wrapping at `maxWidth` pixels (0 or less: never).
TextLayout LayoutText(const std::vector<TextSpan>& spans, float maxWidth, float lineSpacing, float scale);

// The layout of a (rich) text in a base style, as LayoutText(ParseRichText(...)) gives it, kept
// by its text, style, width, line spacing and scale: a text laid out again in a later frame (or
// measured for its preferred size) is found, not measured again. The cache is bounded; it
// starts over when full.
std::shared_ptr<const TextLayout> LayoutTextCached(std::string_view text, const TextStyle& base, bool rich,
                                                   float maxWidth, float lineSpacing, float scale);
// The layouts kept, and forgetting them (for tests).
std::size_t CachedTextLayouts();
void ClearTextLayoutCache();

}  // namespace plat
