#pragma once
// The video player's arithmetic, kept free of widgets: window and picture
// sizes, seek steps, progress and time texts, texture sizes.

#include <QRect>
#include <QString>

#include <cstdint>

namespace videolayout {

// The smallest player window: the control bar lays its controls out for the
// window's design width and overlaps them below it; the picture keeps a strip
// of 100 pixels above the bar's 65.
constexpr int kPlayerMinWidth = 604;
constexpr int kPlayerMinHeight = 165;

// The player window for a vw x vh video on a desktop dw wide with ah pixels of
// available height: at most dw - 304 by ah - 200 (unless those are negative),
// never below the smallest window, centred.
QRect playerWindowRect(unsigned vw, unsigned vh, int dw, int ah);

// The largest rectangle of the video's aspect ratio inside a W x H surface,
// centred; false (rect untouched) unless vw and vh are both positive.
bool fitPicture(int vw, int vh, int W, int H, QRect* rect);

// Targets of the 5-second steps, in microseconds.
uint64_t backTarget(uint64_t playTime);
uint64_t fastTarget(uint64_t playTime, uint64_t duration);
// The slider position for a progress fraction (0..1) of the duration.
uint64_t seekTarget(uint64_t duration, double fraction);

// The played share, clamped to [0, 1]; false when the duration is under 1 ms
// or less than 1 ms has played.
bool progressFraction(uint64_t playTime, uint64_t duration, double* fraction);
// "mm:ss / mm:ss", or "hh:mm:ss / hh:mm:ss" when the duration has a whole
// hour; empty when the duration is under 1 ms.
QString timeText(uint64_t playTime, uint64_t duration);

// The texture holding a frame: power-of-two sides of at least 128 and the
// share of it the frame covers.
struct TextureSize {
    int powerWidth = 0;
    int powerHeight = 0;
    float widthScale = 1.0f;
    float heightScale = 1.0f;
};
int powerOfTwoAtLeast(int n);  // 1 for 0
TextureSize textureSizeFor(int width, int height, int stride);
// Whether a texture allocated for a frame of imageWidth x imageHeight can take
// a new frame without being allocated again.
bool textureFits(const TextureSize& texture, int imageWidth, int imageHeight, int width, int height, int stride);

// The three plane textures of a YUV 4:2:0 frame: the Y texture powerWidth x
// powerHeight, covering the widest of the Y stride and twice the U and V
// strides; the U and V textures are half as wide and half as high.
TextureSize yuvTextureSizeFor(int width, int height, const int strides[3]);
bool yuvTextureFits(const TextureSize& texture, int imageWidth, int imageHeight, int width, int height,
                    const int strides[3]);

}  // namespace videolayout
