// Font discovery and metrics through SDL2_ttf, rich-text tags, and greedy line breaking.
#include "platform/ui/Font.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <unordered_map>

#include "platform/core/Log.h"

namespace plat {
namespace {

// Listed in order of preference: FaceFor takes the first face of the wanted weight that has the
// character, so reordering changes which font draws shared characters.
const char* const kRegular[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                "/usr/share/fonts/truetype/tlwg/Garuda.ttf",
                                "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"};
const char* const kBold[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                             "/usr/share/fonts/truetype/tlwg/Garuda-Bold.ttf",
                             "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc"};

// Covers the combining diacritical marks and the Thai vowel and tone marks that sit above or below
// a letter. Layout never starts a line with one unless a line holds nothing else.
bool IsCombining(std::uint32_t cp) {
  return (cp >= 0x300 && cp <= 0x36F) || cp == 0xE31 || (cp >= 0xE34 && cp <= 0xE3A) || (cp >= 0xE47 && cp <= 0xE4E);
}
// Everything from U+2E80 up counts as wide, except Hangul syllables, so Korean text breaks at its
// spaces rather than between any two characters.
bool IsWide(std::uint32_t cp) { return cp >= 0x2E80 && !(cp >= 0xAC00 && cp <= 0xD7A3); }
bool IsSpace(std::uint32_t cp) { return cp == ' ' || cp == '\t' || cp == 0x3000; }
// U+200B, the zero-width space: texts in scripts written without spaces (Thai) mark with it
// where a line may break between words. It has no width and is never drawn.
bool IsBreakMark(std::uint32_t cp) { return cp == kZeroWidthSpace; }

// Measure comes here for every prefix of every word, so the warning is given once per process.
void WarnNoFonts() {
  static bool warned = false;
  if (!warned) {
    warned = true;
    Log::Warning("No font file found; text is measured with a fixed advance and not drawn");
  }
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Accepts the lower-case names below, #RRGGBB and #RRGGBBAA. The output is written on success
// alone. For example #FF8000 gives 255/255 = 1, 128/255 = about 0.5 and 0, with alpha left at 1.
bool ParseColor(std::string_view v, Color& out) {
  static const std::pair<const char*, Color> kNames[] = {
      {"white", {1, 1, 1, 1}}, {"black", {0, 0, 0, 1}}, {"red", {1, 0, 0, 1}},   {"green", {0, 0.5f, 0, 1}},
      {"blue", {0, 0, 1, 1}},  {"yellow", {1, 1, 0, 1}}, {"orange", {1, 0.65f, 0, 1}}, {"grey", {0.5f, 0.5f, 0.5f, 1}}};
  for (const auto& [n, c] : kNames)
    if (v == n) {
      out = c;
      return true;
    }
  if (v.empty() || v[0] != '#' || (v.size() != 7 && v.size() != 9)) return false;
  float ch[4] = {0, 0, 0, 1};
  for (std::size_t i = 0; i + 1 < v.size(); i += 2) {
    const int hi = HexDigit(v[i + 1]), lo = i + 2 < v.size() ? HexDigit(v[i + 2]) : -1;
    if (hi < 0 || lo < 0) return false;
    ch[i / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
  }
  out = {ch[0], ch[1], ch[2], ch[3]};
  return true;
}

}  // namespace

// The position must lie inside the string. A bad or cut-off sequence gives U+FFFD with length 1,
// so a caller stepping by the length always advances and picks up again at the next valid
// character.
std::uint32_t DecodeUtf8(std::string_view s, std::size_t at, std::size_t& length) {
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char c = b(at);
  length = 1;
  if (c < 0x80) return c;
  int n = -1;
  if (c >= 0xC2 && c < 0xE0) n = 1;
  else if (c >= 0xE0 && c < 0xF0) n = 2;
  else if (c >= 0xF0 && c < 0xF5) n = 3;
  if (n < 0) return 0xFFFD;
  // The mask keeps the payload bits of the lead byte: 5, 4 or 3 bits for one, two or three
  // following bytes. E0 B8 81 gives 0, then 0x38, then 0xE01, with length 3.
  std::uint32_t cp = c & (0x3F >> n);
  for (int i = 1; i <= n; ++i) {
    if (at + i >= s.size() || (b(at + i) & 0xC0) != 0x80) return 0xFFFD;
    cp = (cp << 6) | (b(at + i) & 0x3F);
  }
  length = static_cast<std::size_t>(n) + 1;
  return cp;
}

// Counts code points, not visible letters: a combining mark counts by itself, and so does each
// byte that cannot be decoded.
std::size_t Utf8Length(std::string_view s) {
  std::size_t n = 0;
  for (std::size_t i = 0, len = 0; i < s.size(); i += len, ++n) DecodeUtf8(s, i, len);
  return n;
}

// Colours and sizes are kept on stacks whose bottom entry is the base style, which closing tags
// cannot remove. Each kind of tag closes independently, so crossed tags work, and an unclosed one
// lasts to the end of the text. With rich off, the whole text becomes one span.
std::vector<TextSpan> ParseRichText(std::string_view text, const TextStyle& base, bool rich) {
  std::vector<TextSpan> out;
  std::vector<Color> colors{base.m_Color};
  std::vector<int> sizes{base.m_Size};
  int bold = base.m_Bold ? 1 : 0;
  auto style = [&] { return TextStyle{colors.back(), sizes.back(), bold > 0}; };
  auto append = [&](std::string_view s) {
    if (s.empty()) return;
    const TextStyle st = style();
    // Text in an unchanged style joins the previous span, so a literal '<' or an empty tag pair
    // does not split it.
    if (!out.empty() && out.back().m_Style.m_Color == st.m_Color && out.back().m_Style.m_Size == st.m_Size &&
        out.back().m_Style.m_Bold == st.m_Bold)
      out.back().m_Text += s;
    else
      out.push_back({std::string(s), st});
  };
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t lt = rich ? text.find('<', i) : std::string_view::npos;
    if (lt == std::string_view::npos) {
      append(text.substr(i));
      break;
    }
    append(text.substr(i, lt - i));
    const std::size_t gt = text.find('>', lt);
    bool taken = false;
    if (gt != std::string_view::npos) {
      const std::string_view tag = text.substr(lt + 1, gt - lt - 1);
      Color c;
      if (tag.substr(0, 6) == "color=" && ParseColor(tag.substr(6), c)) {
        colors.push_back(c);
        taken = true;
      } else if (tag == "/color" && colors.size() > 1) {
        colors.pop_back();
        taken = true;
      } else if (tag.substr(0, 5) == "size=" && tag.size() > 5 && tag.size() < 9 &&
                 std::all_of(tag.begin() + 5, tag.end(), [](char ch) { return ch >= '0' && ch <= '9'; })) {
        // The tag length check allows one to three digits, which keeps stoi within range. A size
        // of 0 gets through here and is raised to one pixel in LayoutText.
        sizes.push_back(std::stoi(std::string(tag.substr(5))));
        taken = true;
      } else if (tag == "/size" && sizes.size() > 1) {
        sizes.pop_back();
        taken = true;
      } else if (tag == "b") {
        ++bold;
        taken = true;
      } else if (tag == "/b" && bold > (base.m_Bold ? 1 : 0)) {
        --bold;
        taken = true;
      }
    }
    if (taken) {
      i = gt + 1;
    } else {
      // For an unknown tag just the '<' is taken as text and scanning resumes right after it. In
      // "<<b>x" the first bracket is shown and the second still opens bold.
      append(text.substr(lt, 1));
      i = lt + 1;
    }
  }
  return out;
}

FontLibrary& FontLibrary::Instance() {
  static FontLibrary lib;
  return lib;
}

// If the library cannot start, the face list stays empty; FaceFor then returns -1, Font returns
// null, and measuring falls back to fixed advances.
FontLibrary::FontLibrary() {
  // Our own reference on the font library, so a backend that shuts it down leaves ours open.
  if (TTF_Init() != 0) {
    Log::Warning(std::string("Font library could not start: ") + TTF_GetError());
    return;
  }
  m_Started = true;
  std::error_code ec;
  for (const char* f : kRegular)
    if (std::filesystem::exists(f, ec)) m_Faces.push_back({f, false});
  for (const char* f : kBold)
    if (std::filesystem::exists(f, ec)) m_Faces.push_back({f, true});
  for (const Face& f : m_Faces) m_Files.push_back(f.m_File);
  // One slot per face and pixel size, filled when first asked for. The tried flags tell a slot not
  // yet opened from one that failed.
  m_Open.assign(m_Faces.size() * kMaxPixelSize, nullptr);
  m_Tried.assign(m_Faces.size() * kMaxPixelSize, false);
  // One byte per character below U+10000 in each face: 0 is not yet asked, 1 is missing, 2 is
  // present.
  m_BmpGlyphs.assign(m_Faces.size(), std::vector<std::uint8_t>(0x10000, 0));
}

FontLibrary::~FontLibrary() {
  // Fonts must be closed before the library reference is given back.
  for (void* font : m_Open)
    if (font) TTF_CloseFont(static_cast<TTF_Font*>(font));
  m_Open.clear();
  if (m_Started) TTF_Quit();
}

// The library owns the returned font, so callers must not close it. Sizes are clamped to the
// table, and a face that fails to open is logged once per size, then stays null.
void* FontLibrary::Font(int face, int pixelSize) {
  if (face < 0 || face >= static_cast<int>(m_Faces.size())) return nullptr;
  pixelSize = std::clamp(pixelSize, 1, kMaxPixelSize);
  const std::size_t slot = static_cast<std::size_t>(face) * kMaxPixelSize + static_cast<std::size_t>(pixelSize - 1);
  if (!m_Tried[slot]) {
    m_Tried[slot] = true;
    m_Open[slot] = TTF_OpenFontIndex(m_Faces[face].m_File.c_str(), pixelSize, 0);
    if (!m_Open[slot]) Log::Warning("Font \"" + m_Faces[face].m_File + "\" could not be opened: " + TTF_GetError());
  }
  return m_Open[slot];
}

bool FontLibrary::HasGlyph(int face, std::uint32_t cp) {
  if (face < 0 || face >= static_cast<int>(m_Faces.size())) return false;
  if (cp < 0x10000) {
    std::uint8_t& known = m_BmpGlyphs[static_cast<std::size_t>(face)][cp];
    if (known == 0) {
      // Which characters a font has does not depend on its size, so one fixed size answers for
      // all.
      auto* f = static_cast<TTF_Font*>(Font(face, 16));
      known = f != nullptr && TTF_GlyphIsProvided32(f, cp) != 0 ? 2 : 1;
    }
    return known == 2;
  }
  auto [it, fresh] = m_Glyphs.try_emplace({face, cp}, false);
  if (fresh)
    if (auto* f = static_cast<TTF_Font*>(Font(face, 16))) it->second = TTF_GlyphIsProvided32(f, cp) != 0;
  return it->second;
}

// The first pass tries faces of the wanted weight, the second the other weight, so a character
// missing from every bold face is drawn regular. When no face has it, the first candidate is
// returned, which still gives usable metrics; -1 means there are no faces.
int FontLibrary::FaceFor(std::uint32_t cp, bool bold) {
  if (m_Faces.empty()) return -1;
  int first = -1;
  for (int pass = 0; pass < 2; ++pass)
    for (int i = 0; i < static_cast<int>(m_Faces.size()); ++i) {
      if (m_Faces[i].m_Bold != (pass == 0 ? bold : !bold)) continue;
      if (first < 0) first = i;
      if (HasGlyph(i, cp)) return i;
    }
  return first;
}

float FontLibrary::Ascent(int face, int pixelSize) {
  if (auto* f = static_cast<TTF_Font*>(Font(face, pixelSize))) return static_cast<float>(TTF_FontAscent(f));
  // Without a font, lines keep plausible proportions: at 20 pixels the ascent is 16 and the line
  // skip 24.
  return 0.8f * static_cast<float>(pixelSize);
}

float FontLibrary::LineSkip(int face, int pixelSize) {
  if (auto* f = static_cast<TTF_Font*>(Font(face, pixelSize))) return static_cast<float>(TTF_FontLineSkip(f));
  return 1.2f * static_cast<float>(pixelSize);
}

// Without a font, a wide character advances a full pixel size, a combining mark nothing, and
// others half: "ab" at 20 pixels measures 20.
float FontLibrary::Measure(int face, int pixelSize, std::string_view utf8) {
  auto* f = static_cast<TTF_Font*>(Font(face, pixelSize));
  if (!f) {
    WarnNoFonts();
    float w = 0;
    for (std::size_t i = 0, len = 0; i < utf8.size(); i += len) {
      const std::uint32_t cp = DecodeUtf8(utf8, i, len);
      w += IsCombining(cp) ? 0.0f : (IsWide(cp) ? 1.0f : 0.5f) * static_cast<float>(pixelSize);
    }
    return w;
  }
  int w = 0, h = 0;
  const std::string s(utf8);
  if (TTF_SizeUTF8(f, s.c_str(), &w, &h) != 0) return 0;
  return static_cast<float>(w);
}

// Works in passes over one glyph list: decode the spans and pick faces, measure advances, assign
// lines and x positions, then derive line heights and tops. Positions are in scaled pixels, and a
// maxWidth of 0 or less turns wrapping off.
TextLayout LayoutText(const std::vector<TextSpan>& spans, float maxWidth, float lineSpacing, float scale) {
  FontLibrary& lib = FontLibrary::Instance();
  TextLayout out;
  std::vector<LaidGlyph>& g = out.m_Glyphs;
  for (const TextSpan& span : spans) {
    TextStyle st = span.m_Style;
    st.m_Size = std::max(1, static_cast<int>(std::lround(static_cast<float>(st.m_Size) * scale)));
    const std::size_t base = out.m_Visible.size();
    out.m_Visible += span.m_Text;
    for (std::size_t i = 0, len = 0; i < span.m_Text.size(); i += len) {
      LaidGlyph lg;
      lg.m_CodePoint = DecodeUtf8(span.m_Text, i, len);
      lg.m_Style = st;
      // Offsets refer to the joined visible text rather than to the span, so a run being measured
      // may cross spans that differ in colour alone.
      lg.m_Byte = base + i;
      lg.m_Bytes = len;
      // Combining marks (and break marks) stay in the face of the letter they sit on when it has them.
      if (IsBreakMark(lg.m_CodePoint) && !g.empty())
        lg.m_Face = g.back().m_Face;
      else if (IsCombining(lg.m_CodePoint) && !g.empty() && lib.HasGlyph(g.back().m_Face, lg.m_CodePoint))
        lg.m_Face = g.back().m_Face;
      else
        lg.m_Face = lib.FaceFor(lg.m_CodePoint, st.m_Bold);
      g.push_back(lg);
    }
  }
  // Advances: prefix widths within runs of one face and size, so shaping and marks count. A
  // break mark ends a run and has no advance (a face without its glyph would measure a box).
  const auto endsRun = [](std::uint32_t cp) { return cp == '\n' || IsSpace(cp) || IsBreakMark(cp); };
  for (std::size_t a = 0; a < g.size();) {
    std::size_t b = a + 1;
    // Newlines, spaces and break marks each stand alone, so a run is at most one word in one face
    // and size.
    while (b < g.size() && g[b].m_Face == g[a].m_Face && g[b].m_Style.m_Size == g[a].m_Style.m_Size &&
           g[a].m_CodePoint != '\n' && !IsBreakMark(g[a].m_CodePoint) && !endsRun(g[b].m_CodePoint) &&
           !IsSpace(g[b - 1].m_CodePoint))
      ++b;
    float prev = 0;
    for (std::size_t k = a; k < b; ++k) {
      if (g[k].m_CodePoint == '\n' || IsBreakMark(g[k].m_CodePoint)) continue;
      const float w = lib.Measure(g[k].m_Face, g[k].m_Style.m_Size,
                                  std::string_view(out.m_Visible).substr(g[a].m_Byte, g[k].m_Byte + g[k].m_Bytes - g[a].m_Byte));
      // If "A" measures 10 and "AV" 17 because of kerning, the advances are 10 and 7. A prefix
      // that measures narrower than the one before yields 0, never a negative step.
      g[k].m_Advance = std::max(0.0f, w - prev);
      prev = std::max(prev, w);
    }
    a = b;
  }
  // Greedy breaking: after spaces and break marks, after a hyphen inside a word (not a minus
  // sign), around wide (CJK) characters, and anywhere inside a word too long for a line (never
  // before a combining mark).
  int line = 0;
  float x = 0;
  std::size_t lineStart = 0;
  // A hyphen allows a break when a non-space precedes it on the same line: "well-known" may split
  // after it, while "-5" stays whole.
  auto canBreakBefore = [&](std::size_t i) {
    if (i == 0 || IsCombining(g[i].m_CodePoint)) return false;
    return IsSpace(g[i - 1].m_CodePoint) || IsBreakMark(g[i - 1].m_CodePoint) || (g[i - 1].m_CodePoint == '-' && i >= lineStart + 2 && !IsSpace(g[i - 2].m_CodePoint)) || IsWide(g[i].m_CodePoint) ||
           IsWide(g[i - 1].m_CodePoint);
  };
  std::vector<std::size_t> lineStarts{0};
  for (std::size_t i = 0; i < g.size(); ++i) {
    // The newline glyph closes its own line, so a text ending in one gets an empty last line.
    if (g[i].m_CodePoint == '\n') {
      g[i].m_Line = line;
      g[i].m_X = x;
      ++line;
      x = 0;
      lineStart = i + 1;
      lineStarts.push_back(lineStart);
      continue;
    }
    // Spaces never cause a wrap; they hang past the edge. A glyph that starts a line is kept even
    // if too wide, so no line is left empty by wrapping, and the small tolerance absorbs rounding
    // in the summed advances.
    if (maxWidth > 0 && !IsSpace(g[i].m_CodePoint) && i > lineStart && x + g[i].m_Advance > maxWidth + 0.01f) {
      // Go back to the last break opportunity on this line; without one, break here.
      std::size_t brk = i;
      while (brk > lineStart && !canBreakBefore(brk)) --brk;
      if (brk == lineStart) {
        out.m_BrokeWord = true;
        // No break opportunity was found, so the word is cut here, stepping back to keep marks
        // with their letter. If that reaches the line's start, the cut is made at the current
        // glyph anyway, so that the line still advances.
        brk = i;
        while (brk > lineStart && IsCombining(g[brk].m_CodePoint)) --brk;
        if (brk == lineStart) brk = i;
      }
      ++line;
      lineStart = brk;
      lineStarts.push_back(brk);
      x = 0;
      // Glyphs after the break were already placed on the old line; they move to the new one,
      // starting at x = 0.
      for (std::size_t k = brk; k < i; ++k) {
        g[k].m_Line = line;
        g[k].m_X = x;
        x += g[k].m_Advance;
      }
    }
    g[i].m_Line = line;
    g[i].m_X = x;
    x += g[i].m_Advance;
  }
  // Line metrics.
  out.m_Lines.resize(static_cast<std::size_t>(line) + 1);
  const int baseSize = spans.empty() ? 14 : spans.front().m_Style.m_Size;
  const int baseFace = lib.FaceFor('A', false);
  const int basePx = std::max(1, static_cast<int>(std::lround(static_cast<float>(baseSize) * scale)));
  // Every line starts with the metrics of the first span's size, which is what gives an empty line
  // its height.
  for (LaidLine& l : out.m_Lines) {
    l.m_Ascent = lib.Ascent(baseFace, basePx);
    l.m_Height = lib.LineSkip(baseFace, basePx);
  }
  std::vector<bool> seen(out.m_Lines.size(), false);
  for (const LaidGlyph& lg : g) {
    LaidLine& l = out.m_Lines[static_cast<std::size_t>(lg.m_Line)];
    if (lg.m_CodePoint == '\n' || IsBreakMark(lg.m_CodePoint)) continue;
    const float asc = lib.Ascent(lg.m_Face, lg.m_Style.m_Size), skip = lib.LineSkip(lg.m_Face, lg.m_Style.m_Size);
    // The first visible glyph replaces those starting metrics instead of being compared with them,
    // so a line of smaller text is not held at the base height. Later glyphs can only raise it.
    if (!seen[static_cast<std::size_t>(lg.m_Line)]) {
      seen[static_cast<std::size_t>(lg.m_Line)] = true;
      l.m_Ascent = asc;
      l.m_Height = skip;
    } else {
      l.m_Ascent = std::max(l.m_Ascent, asc);
      l.m_Height = std::max(l.m_Height, skip);
    }
    // Trailing spaces do not widen a line, which matters to callers that align by its width;
    // spaces between words count through the next glyph's x.
    if (!IsSpace(lg.m_CodePoint)) l.m_Width = std::max(l.m_Width, lg.m_X + lg.m_Advance);
  }
  float top = 0;
  for (std::size_t i = 0; i < out.m_Lines.size(); ++i) {
    LaidLine& l = out.m_Lines[i];
    l.m_Top = top;
    // Spacing scales the step between lines but not the last line: three lines of 24 at spacing
    // 1.5 have tops at 0, 36 and 72 and a total height of 96.
    top += l.m_Height * (i + 1 < out.m_Lines.size() ? lineSpacing : 1.0f);
    out.m_Width = std::max(out.m_Width, l.m_Width);
  }
  // Empty text still has one line entry, but its height is 0.
  out.m_Height = g.empty() ? 0 : top;
  return out;
}

namespace {

// Layouts by key. Bounded in entries and in bytes (keys and layouts): when either is full it
// starts over, which a screen's texts refill within a frame.
struct LayoutCache {
  static constexpr std::size_t kMaxEntries = 4096;
  static constexpr std::size_t kMaxBytes = 16u << 20;
  static constexpr std::size_t kMaxText = 16u << 10;  // longer texts are laid out each time
  std::unordered_map<std::string, std::shared_ptr<const TextLayout>> m_Map;
  std::size_t m_Bytes = 0;
  std::string m_Key;  // reused to build keys without allocating once grown

  // One cache serves the whole process, and neither it nor its key buffer is locked, so calls must
  // not overlap across threads.
  static LayoutCache& Instance() {
    static LayoutCache cache;
    return cache;
  }
  void Clear() {
    m_Map.clear();
    m_Bytes = 0;
  }
};

// Copies the raw bytes, so the type must be trivially copyable. Floats match bit for bit: nearly
// equal values get separate entries.
template <typename T>
void AppendBytes(std::string& key, const T& v) {
  char b[sizeof(T)];
  std::memcpy(b, &v, sizeof(T));
  key.append(b, sizeof(T));
}

}  // namespace

// The shared pointer keeps a layout alive for whoever holds it, even after the cache has been
// cleared. Colour is part of the key because the glyphs carry their style.
std::shared_ptr<const TextLayout> LayoutTextCached(std::string_view text, const TextStyle& base, bool rich,
                                                   float maxWidth, float lineSpacing, float scale) {
  auto lay = [&] {
    return std::make_shared<const TextLayout>(LayoutText(ParseRichText(text, base, rich), maxWidth, lineSpacing, scale));
  };
  if (text.size() > LayoutCache::kMaxText) return lay();
  LayoutCache& cache = LayoutCache::Instance();
  std::string& key = cache.m_Key;
  key.clear();
  // The fixed-size fields first, so that the text's bytes end the key unambiguously.
  AppendBytes(key, base.m_Color.r);
  AppendBytes(key, base.m_Color.g);
  AppendBytes(key, base.m_Color.b);
  AppendBytes(key, base.m_Color.a);
  AppendBytes(key, base.m_Size);
  key.push_back(base.m_Bold ? 'b' : '-');
  key.push_back(rich ? 'r' : '-');
  // Every width of 0 or less means no wrapping, so they all share one entry.
  AppendBytes(key, maxWidth > 0 ? maxWidth : 0.0f);
  AppendBytes(key, lineSpacing);
  AppendBytes(key, scale);
  key.append(text);
  if (auto it = cache.m_Map.find(key); it != cache.m_Map.end()) return it->second;
  std::shared_ptr<const TextLayout> laid = lay();
  // An estimate used for the byte limit; it leaves out the map's own overhead.
  const std::size_t bytes = key.size() * 2 + laid->m_Visible.size() + laid->m_Glyphs.size() * sizeof(LaidGlyph) +
                            laid->m_Lines.size() * sizeof(LaidLine) + sizeof(TextLayout);
  // Clearing comes before the new entry is added and counted, so the entry just laid out is kept.
  if (cache.m_Map.size() >= LayoutCache::kMaxEntries || cache.m_Bytes + bytes > LayoutCache::kMaxBytes) cache.Clear();
  cache.m_Bytes += bytes;
  cache.m_Map.emplace(key, laid);
  return laid;
}

std::size_t CachedTextLayouts() { return LayoutCache::Instance().m_Map.size(); }

void ClearTextLayoutCache() { LayoutCache::Instance().Clear(); }

namespace {
const char* const kSymbolFaces[] = {"/usr/share/fonts/truetype/ancient-scripts/Symbola_hint.ttf",
                                    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"};

// The symbol faces open at one size (the font library keeps SDL2_ttf started).
TTF_Font* SymbolFont(int face, int pixelSize) {
  static auto* open = new std::map<std::pair<int, int>, TTF_Font*>();  // kept to the end, as the font library's are
  // Called for its side effect: the first use starts SDL2_ttf.
  FontLibrary::Instance();
  // A missing file or a failed open is remembered as null too, so it is not tried again at that
  // size.
  auto [it, fresh] = open->try_emplace({face, pixelSize}, nullptr);
  if (fresh && TTF_WasInit()) {
    std::error_code ec;
    if (std::filesystem::exists(kSymbolFaces[face], ec)) it->second = TTF_OpenFont(kSymbolFaces[face], pixelSize);
  }
  return it->second;
}

int SymbolFaceFor(std::uint32_t cp) {
  for (int i = 0; i < static_cast<int>(std::size(kSymbolFaces)); ++i)
    if (TTF_Font* f = SymbolFont(i, 32); f && TTF_GlyphIsProvided32(f, cp)) return i;
  return -1;
}
}  // namespace

bool HasSymbol(std::uint32_t codePoint) { return SymbolFaceFor(codePoint) >= 0; }

// Returns white-on-clear coverage cropped to the inked pixels, top row first. Any failure, or a
// glyph without ink such as a space, gives an empty bitmap.
GlyphBitmap RasterizeSymbol(std::uint32_t codePoint, int pixelSize) {
  GlyphBitmap out;
  const int face = SymbolFaceFor(codePoint);
  if (face < 0) return out;
  // The clamp also bounds how many sizes can be opened and kept per face.
  TTF_Font* font = SymbolFont(face, std::clamp(pixelSize, 4, 512));
  if (!font) return out;
  SDL_Surface* s = TTF_RenderGlyph32_Blended(font, codePoint, SDL_Color{255, 255, 255, 255});
  if (!s) return out;
  // This format puts bytes in the order R, G, B, A on every platform, which is why alpha is read
  // at offset 3. Rows are stepped by pitch because they may be padded.
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(s);
  if (!rgba) return out;
  SDL_LockSurface(rgba);
  const auto alpha = [&](int x, int y) { return static_cast<const std::uint8_t*>(rgba->pixels)[y * rgba->pitch + x * 4 + 3]; };
  // The box starts inside out, so a surface without ink leaves x1 below x0. Ink in columns 3 to 10
  // gives a width of 8.
  int x0 = rgba->w, y0 = rgba->h, x1 = -1, y1 = -1;
  for (int y = 0; y < rgba->h; ++y)
    for (int x = 0; x < rgba->w; ++x)
      if (alpha(x, y) > 0) x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
  if (x1 >= x0) {
    out.m_Width = x1 - x0 + 1;
    out.m_Height = y1 - y0 + 1;
    out.m_Coverage.resize(static_cast<std::size_t>(out.m_Width) * out.m_Height);
    for (int y = 0; y < out.m_Height; ++y)
      for (int x = 0; x < out.m_Width; ++x) out.m_Coverage[static_cast<std::size_t>(y) * out.m_Width + x] = alpha(x0 + x, y0 + y);
  }
  SDL_UnlockSurface(rgba);
  SDL_FreeSurface(rgba);
  return out;
}

}  // namespace plat
