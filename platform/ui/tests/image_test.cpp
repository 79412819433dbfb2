// Downloaded pictures: PNG and JPEG decode the right way up; any other format, and a picture
// whose header declares more than the largest side, is refused before it is decoded.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/ui/ImageDecode.h"

namespace plat {
namespace {

// A 16 x 16 picture, red on its top half and blue below, encoded in memory.
std::string Encoded(bool jpeg) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 16, 16, 32, SDL_PIXELFORMAT_RGBA32);
  EXPECT_NE(s, nullptr);
  auto* px = static_cast<std::uint8_t*>(s->pixels);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      std::uint8_t* p = px + y * s->pitch + x * 4;
      p[0] = y < 8 ? 255 : 0;
      p[1] = 0;
      p[2] = y < 8 ? 0 : 255;
      p[3] = 255;
    }
  std::vector<char> buf(64 * 1024);
  SDL_RWops* rw = SDL_RWFromMem(buf.data(), static_cast<int>(buf.size()));
  EXPECT_EQ(jpeg ? IMG_SaveJPG_RW(s, rw, 0, 95) : IMG_SavePNG_RW(s, rw, 0), 0) << IMG_GetError();
  const auto size = static_cast<std::size_t>(SDL_RWtell(rw));
  SDL_RWclose(rw);
  SDL_FreeSurface(s);
  return std::string(buf.data(), size);
}

void Put16(std::string& b, std::size_t at, unsigned v) {
  b[at] = static_cast<char>(v >> 8);
  b[at + 1] = static_cast<char>(v & 0xFF);
}

// The offset of a JPEG's frame header (its marker).
std::size_t FrameAt(const std::string& b) {
  for (std::size_t i = 2; i + 1 < b.size(); ++i)
    if (static_cast<unsigned char>(b[i]) == 0xFF && (static_cast<unsigned char>(b[i + 1]) == 0xC0 ||
                                                    static_cast<unsigned char>(b[i + 1]) == 0xC2))
      return i;
  return std::string::npos;
}

TEST(PlatUIImage, PngAndJpegDecodeTheRightWayUp) {
  for (const bool jpeg : {false, true}) {
    auto tex = DecodeImage("pic", Encoded(jpeg));
    ASSERT_NE(tex, nullptr) << (jpeg ? "jpeg" : "png");
    EXPECT_EQ(tex->Width(), 16);
    EXPECT_EQ(tex->Height(), 16);
    EXPECT_GT(tex->GetPixel(8, 13).r, 0.8f) << "the top half stays on top";
    EXPECT_GT(tex->GetPixel(8, 2).b, 0.8f);
  }
}

TEST(PlatUIImage, OtherFormatsAndOversizedHeadersAreRefusedBeforeDecoding) {
  Log::SetEchoToStderr(false);
  std::string bigPng = Encoded(false);
  Put16(bigPng, 16, 0);  // width 30000, height 30000 in the header chunk
  Put16(bigPng, 18, 30000);
  Put16(bigPng, 20, 0);
  Put16(bigPng, 22, 30000);
  std::string bigJpeg = Encoded(true);
  const std::size_t sof = FrameAt(bigJpeg);
  ASSERT_NE(sof, std::string::npos);
  Put16(bigJpeg, sof + 5, 30000);
  Put16(bigJpeg, sof + 7, 30000);
  std::string wide = Encoded(false);
  Put16(wide, 18, 4097);
  const struct {
    const char* what;
    std::string bytes;
    const char* warning;
  } cases[] = {
      {"a PNG declaring 30000 x 30000", bigPng, "The picture of pic is too large (30000 x 30000)"},
      {"a JPEG declaring 30000 x 30000", bigJpeg, "The picture of pic is too large (30000 x 30000)"},
      {"one side past 4096", wide, "The picture of pic is too large (4097 x 16)"},
      {"a GIF", std::string("GIF89a\x02\x00\x02\x00\x80\x00\x00", 13), "No PNG or JPEG picture in the bytes of pic"},
      {"an XCF", "gimp xcf v011\0\0\x75\x30\0\0\x75\x30", "No PNG or JPEG picture in the bytes of pic"},
      {"a JPEG without a frame", std::string("\xFF\xD8\xFF\xDA\x00\x02", 6), "No PNG or JPEG picture in the bytes of pic"},
  };
  for (const auto& c : cases) {
    LogCapture cap;
    EXPECT_EQ(DecodeImage("pic", c.bytes), nullptr) << c.what;
    EXPECT_TRUE(cap.Contains(LogLevel::Warning, c.warning)) << c.what;
  }
  // A PNG cut short, or with a chunk that claims more than the file holds (which would keep the
  // decoder busy for seconds), is refused before decoding.
  std::string longChunk = Encoded(false);
  Put16(longChunk, 33, 0x7500);  // the first data chunk's length: about 1.96e9
  for (const std::string& bytes : {Encoded(false).substr(0, 40), longChunk}) {
    LogCapture cap;
    EXPECT_EQ(DecodeImage("pic", bytes), nullptr);
    EXPECT_TRUE(cap.Contains(LogLevel::Warning, "The PNG picture of pic is cut short or has a chunk longer than the file"));
  }
  Log::SetEchoToStderr(true);
}

}  // namespace
}  // namespace plat
