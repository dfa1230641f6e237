/*
 * Checks the player's arithmetic against worked numbers: the window's place, the picture's
 * rectangle, seek targets, progress, time texts and texture sizes. The functions are called
 * directly, without a window or a media file, and the tests share no state. Times are in
 * microseconds, so 725000000 reads as 12:05. Many rows sit on a limit or just beyond it, where
 * rounding and clamping decide the result.
 */
#include "videolayout.h"

#include <gtest/gtest.h>

using namespace videolayout;

TEST(VideoLayout, WindowForAVideoOnAScreen)
{
    struct Case { unsigned vw, vh; int dw, ah; QRect want; };
    // The window is 2 wider and 100 higher than the video, then centred: 640 x 360 gives 642 x 460
    // at (1440 - 642) / 2 = 399 and (878 - 460) / 2 = 209. The cap leaves 152 free on the left and
    // right and 100 above and below. A window larger than the screen gets negative coordinates
    // instead of being shrunk.
    const Case cases[] = {
        {640, 360, 1440, 878, QRect(399, 209, 642, 460)},
        {1920, 1080, 1440, 878, QRect(152, 100, 1136, 678)},   // capped by the margins
        {160, 120, 1440, 878, QRect(418, 329, 604, 220)},      // never narrower than the control bar needs
        {160, 120, 200, 150, QRect(-202, -35, 604, 220)},      // margins negative: the video's size
        {0, 0, 1280, 1024, QRect(338, 429, 604, 165)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(playerWindowRect(c.vw, c.vh, c.dw, c.ah), c.want) << c.vw << "x" << c.vh;
}

TEST(VideoLayout, PictureRectangleOfTheSurface)
{
    struct Case { int vw, vh, W, H; QRect want; };
    // The picture keeps its shape and is centred, with fractions cut off: 300 x 400 in a height of
    // 500 becomes 375 wide, at (1000 - 375) / 2 = 312. A surface without height gives an empty
    // rectangle, not a failure.
    const Case cases[] = {
        {1280, 720, 800, 600, QRect(0, 75, 800, 450)},
        {300, 400, 1000, 500, QRect(312, 0, 375, 500)},
        {640, 480, 800, 600, QRect(0, 0, 800, 600)},
        {1920, 1080, 1280, 720, QRect(0, 0, 1280, 720)},
        {640, 360, 641, 361, QRect(0, 0, 641, 360)},
        {640, 360, 500, 0, QRect(250, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        QRect r;
        ASSERT_TRUE(fitPicture(c.vw, c.vh, c.W, c.H, &r));
        EXPECT_EQ(r, c.want) << c.vw << "x" << c.vh << " in " << c.W << "x" << c.H;
    }
    // A video side of zero or less is refused, and the caller's rectangle must keep its old value.
    QRect untouched(1, 2, 3, 4);
    EXPECT_FALSE(fitPicture(0, 480, 800, 600, &untouched));
    EXPECT_FALSE(fitPicture(640, -1, 800, 600, &untouched));
    EXPECT_EQ(untouched, QRect(1, 2, 3, 4));
}

TEST(VideoLayout, BackAndForwardSteps)
{
    // The step is five seconds. The times are unsigned, so going back from three seconds has to
    // stop at 0 instead of wrapping round.
    EXPECT_EQ(backTarget(3000000), 0u);
    EXPECT_EQ(backTarget(5000000), 0u);
    EXPECT_EQ(backTarget(12000000), 7000000u);
    // 58 + 5 seconds would pass the end at 60, so the target is one second before it.
    EXPECT_EQ(fastTarget(58000000, 60000000), 59000000u);
    EXPECT_EQ(fastTarget(10000000, 60000000), 15000000u);
    EXPECT_EQ(fastTarget(100000, 500000), 5100000u);  // under a second of duration: the step wins
    EXPECT_EQ(seekTarget(60000000, 0.5), 30000000u);
    // Shares outside 0 to 1 are clamped, so a seek cannot leave the clip.
    EXPECT_EQ(seekTarget(60000000, 1.5), 60000000u);
    EXPECT_EQ(seekTarget(60000000, -1), 0u);
}

TEST(VideoLayout, ProgressIsClampedAndSkippedForTinyTimes)
{
    struct Case { uint64_t t, d; bool computed; double want; };
    // Both times must reach 1000, one millisecond: 999 is skipped, while 1000 of 1000 is computed.
    // A time past the duration counts as 1.
    const Case cases[] = {
        {30000000, 60000000, true, 0.5},
        {999, 60000000, false, 0},
        {5000, 999, false, 0},          // a duration under 1 ms is not divided by
        {70000000, 60000000, true, 1.0},
        {1000, 1000, true, 1.0},
    };
    for (const Case& c : cases) {
        double f = -1;
        EXPECT_EQ(progressFraction(c.t, c.d, &f), c.computed) << c.t << "/" << c.d;
        // The result is compared just where one was computed; in a skipped case the return value
        // is all that is promised.
        if (c.computed) {
            EXPECT_DOUBLE_EQ(f, c.want);
        }
    }
}

TEST(VideoLayout, TimeTexts)
{
    struct Case { uint64_t t, d; const char* want; };
    // The duration chooses the form for both halves: past an hour, 12:05 becomes 00:12:05. Parts
    // of a second are cut off, so 1999999 still shows 00:01, and times under a millisecond give an
    // empty text.
    const Case cases[] = {
        {725000000, 3599000000, "12:05 / 59:59"},
        {725000000, 3601000000, "00:12:05 / 01:00:01"},
        {0, 2000000, "00:00 / 00:02"},
        {1999999, 2000000, "00:01 / 00:02"},
        {500, 999, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(timeText(c.t, c.d).toStdString(), c.want);
}

TEST(VideoLayout, TextureSizesAndScales)
{
    struct Case { int w, h, stride, pw, ph; float ws, hs; };
    // The stride is in bytes, four to a pixel: 2560 is 640 pixels, rounded up to 1024. The scales
    // are the share of the texture the picture fills, 640 / 1024 = 0.625. A stride of 704 means
    // 176 pixels and so 256, though the picture is 160 wide.
    const Case cases[] = {
        {640, 360, 2560, 1024, 512, 0.625f, 0.703125f},
        {100, 50, 400, 128, 128, 100 / 128.0f, 50 / 128.0f},
        {160, 120, 704, 256, 128, 0.625f, 120 / 128.0f},  // a padded stride widens the texture
        {1280, 720, 5120, 2048, 1024, 0.625f, 0.703125f},
    };
    for (const Case& c : cases) {
        const TextureSize t = textureSizeFor(c.w, c.h, c.stride);
        EXPECT_EQ(t.powerWidth, c.pw);
        EXPECT_EQ(t.powerHeight, c.ph);
        EXPECT_FLOAT_EQ(t.widthScale, c.ws);
        EXPECT_FLOAT_EQ(t.heightScale, c.hs);
    }
    EXPECT_EQ(powerOfTwoAtLeast(0), 1);
    EXPECT_EQ(powerOfTwoAtLeast(129), 256);
    const TextureSize t = textureSizeFor(640, 360, 2560);
    // The first pair is the frame size the texture was made for, the second that of the new frame.
    // They must be equal, and the stride must fit: 4100 bytes are 1025 pixels, one more than 1024.
    EXPECT_TRUE(textureFits(t, 640, 360, 640, 360, 2560));
    EXPECT_FALSE(textureFits(t, 640, 360, 640, 480, 2560));   // another height
    EXPECT_FALSE(textureFits(t, 640, 360, 640, 360, 4100));   // a stride past the texture
    EXPECT_FALSE(textureFits(t, 0, 0, 640, 360, 2560));       // after a null frame
}

TEST(VideoLayout, YuvPlaneTextureSizes)
{
    struct Case { int w, h, sy, su, sv, pw, ph; };
    // One texture size has to serve all three planes. A chroma stride of 200 counts as 400, more
    // than the luma stride of 320, and leads to 512.
    const Case cases[] = {
        {640, 360, 640, 320, 320, 1024, 512},
        {100, 50, 100, 50, 50, 128, 128},   // the floor of 128
        {320, 240, 320, 200, 160, 512, 256},  // a wide chroma stride counts twice
        {256, 144, 288, 128, 128, 512, 256},  // a padded luma stride
    };
    for (const Case& c : cases) {
        const int strides[3] = {c.sy, c.su, c.sv};
        const TextureSize t = yuvTextureSizeFor(c.w, c.h, strides);
        EXPECT_EQ(t.powerWidth, c.pw) << c.w;
        EXPECT_EQ(t.powerHeight, c.ph) << c.w;
        // The scale follows the picture's width, not the stride, so padding stays out of view: 320
        // / 512 = 0.625.
        EXPECT_FLOAT_EQ(t.widthScale, float(c.w) / c.pw);
        EXPECT_FLOAT_EQ(t.heightScale, float(c.h) / c.ph);
    }
    const int strides[3] = {640, 320, 320};
    const TextureSize t = yuvTextureSizeFor(640, 360, strides);
    EXPECT_TRUE(yuvTextureFits(t, 640, 360, 640, 360, strides));
    // Either plane alone can rule the texture out: 1100 luma samples pass 1024, and so do 600
    // chroma samples counted twice.
    const int wideLuma[3] = {1100, 320, 320};
    const int wideChroma[3] = {640, 320, 600};
    EXPECT_FALSE(yuvTextureFits(t, 640, 360, 640, 360, wideLuma));
    EXPECT_FALSE(yuvTextureFits(t, 640, 360, 640, 360, wideChroma));
    EXPECT_FALSE(yuvTextureFits(t, 640, 360, 640, 480, strides));
}
