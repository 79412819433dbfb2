// The system clipboard for developer tools. Linked into a program only by a build with
// QEL_DEV_TOOLS. What it reads back is checked first: bounded in size, valid UTF-8 and free of
// control characters other than tabs and line ends; anything else reads as empty (with a warning),
// so a parser never sees it.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

class EditorBoard {
 public:
  // The most clipboard text handed on, in bytes.
  static constexpr std::size_t kMaxTextBytes = 64 * 1024;

  // Puts str on the clipboard of the current engine's device (nothing without an engine).
  static void SetText(const std::string& str);
  // The clipboard text when it passes the check; "" otherwise.
  static std::string GetText();
  // Whether clipboard text may be handed on: the check above.
  static bool IsAcceptable(std::string_view text);
};
