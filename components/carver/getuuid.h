#pragma once
// Camera-roll thumbnail carving: RGB555 thumbnail slots to 24-bit BMP files.
// RecoveryPhoto itself is declared in BackupAnalysis.h.

#include "carvebytes.h"

#include <cstdint>

namespace carver {

// One thumbnail format: the size of a thumbnail's pixel data (the key),
// its kind, visible and padded sizes, the slot stride and the fill byte.
struct ThumbnailFormat {
    uint32_t bytes;
    uint32_t kind;
    uint32_t visibleWidth;
    uint32_t visibleHeight;
    uint32_t paddedWidth;
    uint32_t paddedHeight;
    uint32_t stride;
    uint32_t fill;
};

// Ended by a row whose bytes are 0.
extern const ThumbnailFormat kThumbnailFormats[];

// Pixels as blue, green, red bytes, the bottom row first (BMP order).
struct ImageBuffer {
    int width = 0;
    int height = 0;
    int reserved = 0;
    int bytesPerPixel = 0;
    uint8_t* pixels = nullptr;   // owned; released with ReleaseBuffer
};

// Converts the RGB555 little-endian pixels of the format `key` into image
// (any pixels it held are released), then crops it to columns [left, right)
// and rows [top, bottom) of the picture. Returns 0, or -1 for an unknown key.
int ConvertThumbnailRgb555(ImageBuffer* image, uint32_t key, const ByteView& pixels,
                           int right, int bottom, int left, int top);

// Replaces the pixels by newWidth x newHeight pixels of the fill byte, into
// which the part of the old picture from row top and column left that exists
// is copied. Returns 0, or -1 when the sizes are not positive or memory runs out.
int CropImageBuffer(int top, int newWidth, ImageBuffer* image, int left, int newHeight, uint8_t fill);

void ReleaseBuffer(void* buffer);

// The 54 header bytes of every BMP file written: 150 x 150, 24 bits.
extern const uint8_t kThumbnailBmpHeader[54];

}  // namespace carver
