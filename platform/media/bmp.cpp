/*
 * Builds an uncompressed 32-bit BMP in a vector, writing the header fields byte by byte so that
 * they are little-endian on every host.
 */
#include "bmp.h"

#include <cstring>

namespace media {
namespace {

void putLe32(uint8_t* at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        at[i] = uint8_t(v >> (8 * i));
}

void putLe16(uint8_t* at, uint16_t v)
{
    at[0] = uint8_t(v);
    at[1] = uint8_t(v >> 8);
}

}  // namespace

void writeBmp(std::vector<uint8_t>& bmp, const uint8_t* bgra, int stride, int width, int height)
{
    // The byte count must fit 32 bits. A 2 x 3 picture has 24 pixel bytes and makes 78 bytes in
    // all.
    const uint32_t pixels = uint32_t(width) * uint32_t(height) * 4;
    bmp.assign(kBmpHeaderBytes + pixels, 0);
    uint8_t* h = bmp.data();
    h[0] = 'B';
    h[1] = 'M';
    putLe32(h + 2, uint32_t(bmp.size()));
    putLe32(h + 10, kBmpHeaderBytes);
    putLe32(h + 14, 40);
    putLe32(h + 18, uint32_t(width));
    putLe32(h + 22, uint32_t(-height));  // negative height: the top row comes first
    putLe16(h + 26, 1);
    putLe16(h + 28, 32);
    putLe32(h + kBmpPixelBytesOffset, pixels);
    putLe32(h + 38, 2835);  // 72 dpi
    putLe32(h + 42, 2835);
    // Rows are packed in the result, so padding in the source stride is left behind.
    for (int y = 0; y < height; ++y)
        std::memcpy(h + kBmpHeaderBytes + size_t(y) * width * 4, bgra + size_t(y) * stride, size_t(width) * 4);
}

}  // namespace media
