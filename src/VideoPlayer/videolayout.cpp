/*
 * Stateless functions turn sizes and microsecond times into rectangles, seek targets, texts and
 * texture dimensions; results depend on the arguments alone. The texture functions work in pairs:
 * one computes the storage for a frame, its partner tells whether a later frame can reuse it.
 */
#include "videolayout.h"

#include <QTime>

#include <algorithm>

namespace videolayout {

namespace {
constexpr uint64_t kStepUs = 5000000;
constexpr uint64_t kSecondUs = 1000000;
constexpr int kMinTextureSide = 128;
}  // namespace

QRect playerWindowRect(unsigned vw, unsigned vh, int dw, int ah)
{
    // Compared unsigned: a desktop too small for the margins keeps the video's size.
    const unsigned width = std::max(std::min(vw + 2, unsigned(dw - 304)), unsigned(kPlayerMinWidth));
    // A 1920 x 1080 video on a 1440 x 900 desktop gets 1136 x 700, placed at (152, 100).
    const unsigned height = std::max(std::min(vh + 100, unsigned(ah - 200)), unsigned(kPlayerMinHeight));
    return QRect((dw - int(width)) / 2, (ah - int(height)) / 2, int(width), int(height));
}

bool fitPicture(int vw, int vh, int W, int H, QRect* rect)
{
    if (vw <= 0 || vh <= 0)
        return false;
    // The ratios are compared as floats, so tiny differences in the division count as equal and
    // the picture fills the surface. For 1920 x 1080 in 800 x 600 the video is the wider one: the
    // width stays 800, the height becomes 450 and y is 75.
    const float rv = float(double(vw) / vh);
    const float rs = float(double(W) / H);
    int w = W;
    int h = H;
    if (rv > rs)
        h = int(double(vh * W) / vw);
    else if (rs > rv)
        w = int(double(vw * H) / vh);
    *rect = QRect((W - w) / 2, (H - h) / 2, w, h);
    return true;
}

uint64_t backTarget(uint64_t playTime)
{
    // At five seconds or less the unsigned subtraction is avoided and playback goes to the start.
    return playTime > kStepUs ? playTime - kStepUs : 0;
}

uint64_t fastTarget(uint64_t playTime, uint64_t duration)
{
    // Unsigned on purpose: under a second of duration the difference wraps and the step wins.
    return std::min(playTime + kStepUs, duration - kSecondUs);
}

uint64_t seekTarget(uint64_t duration, double fraction)
{
    return uint64_t(double(duration) * std::clamp(fraction, 0.0, 1.0));
}

bool progressFraction(uint64_t playTime, uint64_t duration, double* fraction)
{
    // Also keeps the divisor below from being zero, as both times are cut to whole milliseconds.
    if (playTime < 1000 || duration < 1000)
        return false;
    *fraction = std::clamp(double(playTime / 1000) / double(duration / 1000), 0.0, 1.0);
    return true;
}

QString timeText(uint64_t playTime, uint64_t duration)
{
    if (duration < 1000)
        return QString();
    // The duration picks the format for both times, so a film of 3725 s starts as "00:00:00 /
    // 01:02:05".
    const QString format = duration / kSecondUs >= 3600 ? "hh:mm:ss" : "mm:ss";
    auto clock = [&](uint64_t us) {
        const uint64_t s = us / kSecondUs;
        // QTime takes hours 0 to 23 only, so the hours wrap: 25 hours show as 01.
        return QTime(int(s / 3600 % 24), int(s / 60 % 60), int(s % 60)).toString(format);
    };
    return clock(playTime) + " / " + clock(duration);
}

int powerOfTwoAtLeast(int n)
{
    int p = 1;
    // The bound stops the doubling at 2^30, before the shift could overflow an int.
    while (p < n && p < (1 << 30))
        p <<= 1;
    return p;
}

TextureSize textureSizeFor(int width, int height, int stride)
{
    TextureSize t;
    // Sized by the stride, since the padding is uploaded too, while widthScale counts only the
    // visible width.
    t.powerWidth = std::max(powerOfTwoAtLeast(stride / 4), kMinTextureSide);
    t.powerHeight = std::max(powerOfTwoAtLeast(height), kMinTextureSide);
    t.widthScale = float(width) / float(t.powerWidth);
    t.heightScale = float(height) / float(t.powerHeight);
    return t;
}

bool textureFits(const TextureSize& texture, int imageWidth, int imageHeight, int width, int height, int stride)
{
    // The size must match exactly because the scales were computed from it; the stride may vary as
    // long as a row fits.
    return width == imageWidth && height == imageHeight && stride <= texture.powerWidth * 4;
}

TextureSize yuvTextureSizeFor(int width, int height, const int strides[3])
{
    TextureSize t;
    // The U and V textures are half as wide, so their strides count double. Strides 512, 320, 320
    // give 640 and thus 1024; going by Y alone would leave 256 for rows of 320.
    const int widest = std::max(strides[0], 2 * std::max(strides[1], strides[2]));
    t.powerWidth = std::max(powerOfTwoAtLeast(widest), kMinTextureSide);
    t.powerHeight = std::max(powerOfTwoAtLeast(height), kMinTextureSide);
    t.widthScale = float(width) / float(t.powerWidth);
    t.heightScale = float(height) / float(t.powerHeight);
    return t;
}

bool yuvTextureFits(const TextureSize& texture, int imageWidth, int imageHeight, int width, int height,
                    const int strides[3])
{
    return width == imageWidth && height == imageHeight && strides[0] <= texture.powerWidth &&
           strides[1] <= texture.powerWidth / 2 && strides[2] <= texture.powerWidth / 2;
}

}  // namespace videolayout
