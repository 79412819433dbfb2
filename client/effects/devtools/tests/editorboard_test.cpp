// The clipboard board: what it writes reaches the device's clipboard, and what it reads back is
// handed on only when it is bounded, well-formed plain text.
#include <gtest/gtest.h>

#include "client/effects/devtools/EditorBoard.h"
#include "platform/app/Device.h"
#include "platform/core/Log.h"
#include "platform/scene/Engine.h"

namespace {

TEST(EditorBoard, WritesAndReadsTheClipboard) {
  plat::Engine engine;
  EditorBoard::SetText("uid 10234\tcopied\n");
  EXPECT_EQ(engine.Service<plat::Device>().ClipboardText(), "uid 10234\tcopied\n");
  EXPECT_EQ(EditorBoard::GetText(), "uid 10234\tcopied\n");
  EditorBoard::SetText("Grüße, 名前 🎲");
  EXPECT_EQ(EditorBoard::GetText(), "Grüße, 名前 🎲");
}

TEST(EditorBoard, ClipboardTextThatIsNotPlainTextReadsAsEmpty) {
  struct Case {
    const char* m_Name;
    std::string m_Text;
  };
  // The explicit length 5 keeps the bytes after the NUL, and the literal is split because "\034"
  // would be read as one octal escape.
  const Case cases[] = {
      {"NulByte", std::string("12\0" "34", 5)},
      {"Escape", "\x1b[31mred"},
      {"Delete", "a\x7f"},
      {"LoneContinuationByte", "\x80"},
      {"CutShortSequence", "\xe5\x90"},
      {"OverlongSlash", "\xc0\xaf"},
      {"Surrogate", "\xed\xa0\x80"},
      {"AboveUnicode", "\xf4\x90\x80\x80"},
      {"TooLong", std::string(EditorBoard::kMaxTextBytes + 1, 'a')},
  };
  plat::Engine engine;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.m_Name);
    // A new capture for each case keeps the warnings of earlier cases out of the count.
    plat::LogCapture log;
    // The text goes straight to the device, as if another program had copied it.
    engine.Service<plat::Device>().SetClipboardText(c.m_Text);
    EXPECT_EQ(EditorBoard::GetText(), "");
    EXPECT_EQ(log.Count(plat::LogLevel::Warning), 1);
  }
  // The limit is inclusive: 65536 bytes pass and the 65537 of TooLong do not. IsAcceptable is
  // asked directly here, since an empty result from GetText cannot tell accepted empty text from
  // refused text.
  EXPECT_TRUE(EditorBoard::IsAcceptable(std::string(EditorBoard::kMaxTextBytes, 'a')));
  EXPECT_TRUE(EditorBoard::IsAcceptable(""));
}

}  // namespace
