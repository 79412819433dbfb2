// The system clipboard for developer tools.
#include "client/effects/devtools/EditorBoard.h"

#include "platform/app/Device.h"
#include "platform/core/Log.h"
#include "platform/scene/Engine.h"

namespace {
// The length of the UTF-8 sequence starting at text[i] when it is a well-formed one (no
// overlong forms, no surrogates, nothing above U+10FFFF); 0 otherwise.
std::size_t Utf8Sequence(std::string_view text, std::size_t i) {
  // The cast keeps bytes from 0x80 up positive where char is signed, so the comparisons and shifts
  // below work on 0 to 255.
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char c = byte(i);
  std::size_t n = 0;
  unsigned long min = 0, code = 0;
  if (c < 0x80) return 1;
  // The lead byte's top bits give the length, and min is the smallest code that needs that length.
  // For C0 AF the code comes to 0x2F, below 0x80, so the last check refuses it as overlong.
  if ((c & 0xE0) == 0xC0) n = 2, min = 0x80, code = c & 0x1F;
  else if ((c & 0xF0) == 0xE0) n = 3, min = 0x800, code = c & 0x0F;
  else if ((c & 0xF8) == 0xF0) n = 4, min = 0x10000, code = c & 0x07;
  else return 0;
  // This has to come before the loop, because operator[] on a string_view checks no bounds.
  if (i + n > text.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: ED A0 80 goes 0xD, 0x360, 0xD800, which is a
    // surrogate.
    code = (code << 6) | (byte(i + k) & 0x3F);
  }
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return n;
}
}  // namespace

bool EditorBoard::IsAcceptable(std::string_view text) {
  if (text.size() > kMaxTextBytes) return false;
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F) return false;
    const std::size_t n = Utf8Sequence(text, i);
    if (n == 0) return false;
    // n is at least 1 here, so the loop always moves on and ends.
    i += n;
  }
  return true;
}

void EditorBoard::SetText(const std::string& str) {
  if (plat::Engine* engine = plat::Engine::Current()) engine->Service<plat::Device>().SetClipboardText(str);
}

std::string EditorBoard::GetText() {
  plat::Engine* engine = plat::Engine::Current();
  if (engine == nullptr) return {};
  std::string text = engine->Service<plat::Device>().ClipboardText();
  if (!IsAcceptable(text)) {
    // Only the size is logged, never the clipboard's content.
    plat::Log::Warning("EditorBoard: the clipboard holds " + std::to_string(text.size()) +
                       " bytes that are not plain text within the limit; read as empty");
    return {};
  }
  return text;
}
