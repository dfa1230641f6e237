#pragma once
// The in-memory BMP that Info_GetVideoImage returns: 54 header bytes, then
// top-down rows of width x 4 bytes (blue, green, red, 255).

#include <cstddef>
#include <cstdint>
#include <vector>

namespace media {

constexpr size_t kBmpHeaderBytes = 54;
// Where the header keeps the byte count of the pixel data (little-endian, 4
// bytes); a reader checks it against the size it expects before copying.
constexpr size_t kBmpPixelBytesOffset = 34;

// Copies height rows of width x 4 bytes from `bgra` (rows `stride` bytes apart).
void writeBmp(std::vector<uint8_t>& bmp, const uint8_t* bgra, int stride, int width, int height);

}  // namespace media
