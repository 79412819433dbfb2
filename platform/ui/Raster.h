// A software drawing of the UI draw list into RGBA pixels, and PNG files from them: the
// offscreen path for screenshots of views in tests and tools (no window needed).
#pragma once
#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/ui/Canvas.h"

namespace plat {

struct RgbaImage {
  int m_Width = 0, m_Height = 0;
  std::vector<std::uint8_t> m_Pixels;  // rows top-down, four bytes per pixel
  Color Pixel(int x, int y) const;     // x from the left, y from the top
};

// Draws the items back to front over a background: through the OpenGL backend on a headless
// context where one can be made (QEL_RENDERER=software asks for software), else in software.
RgbaImage RasterizeUI(const std::vector<UIDrawItem>& items, int width, int height, Color background);
// The software drawing: textures draw with their nearest texels, other textures as their tint.
RgbaImage RasterizeUISoftware(const std::vector<UIDrawItem>& items, int width, int height, Color background);
// Writes the image as a PNG; false (with a logged error) when it cannot.
bool WritePng(const std::filesystem::path& file, const RgbaImage& image);

}  // namespace plat
