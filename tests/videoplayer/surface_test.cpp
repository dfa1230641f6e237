// The OpenGL surface: frames from another thread, black for a null frame,
// one upload for a burst of frames, texture reuse.
#include "guitest.h"
#include "qvideoshowwidget.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QTest>

#include <thread>
#include <vector>

namespace {

// A w x h BGRA frame of one colour, rows `stride` bytes.
std::vector<unsigned char> flatFrame(int w, int h, int stride, QColor c)
{
    // Padding bytes keep 0x7f, so a surface that ignored the stride would show grey pixels or
    // shifted rows.
    std::vector<unsigned char> bytes(size_t(stride) * h, 0x7f);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Four bytes a pixel in the order blue, green, red, alpha; the row starts at y *
            // stride, not at y * w * 4.
            unsigned char* p = &bytes[size_t(y) * stride + x * 4];
            p[0] = uchar(c.blue());
            p[1] = uchar(c.green());
            p[2] = uchar(c.red());
            p[3] = 0xff;
        }
    return bytes;
}

// Puts a 160 x 120 surface on screen before a test posts frames. The wait uses EXPECT because an
// ASSERT returns from its function, which a constructor does not allow.
struct ShownSurface {
    ShownSurface()
    {
        surface.resize(160, 120);
        surface.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&surface, 60000));
    }
    // Grabbing the framebuffer renders the surface first, so a call to centre() can itself draw a
    // waiting frame.
    QColor centre() { return surface.grabFramebuffer().pixelColor(80, 60); }
    QVideoShowWidget surface;
};

}  // namespace

TEST(VideoSurface, FrameFromAnotherThreadIsDrawn)
{
    ShownSurface s;
    // The stride is 256 bytes of pixels plus 32 of padding, 288 in all, or 72 pixels.
    const auto frame = flatFrame(64, 48, 64 * 4 + 32, QColor(200, 40, 10));
    std::thread poster([&] { s.surface.showImage(const_cast<unsigned char*>(frame.data()), 64, 48, 64 * 4 + 32); });
    // The join blocks the GUI thread, so showImage() must return without waiting for it; otherwise
    // the test would hang here.
    poster.join();
    ASSERT_TRUE(testsupport::waitFor([&] { return guitest::sameColour(s.centre(), QColor(200, 40, 10), 3); }));
    // 72 pixels of stride round up to 128. The height of 48 would fit into 64, but a texture side
    // is at least 128.
    EXPECT_EQ(s.surface.textureSize().powerWidth, 128);
    EXPECT_EQ(s.surface.textureSize().powerHeight, 128);
}

TEST(VideoSurface, NullFrameDrawsBlack)
{
    ShownSurface s;
    auto frame = flatFrame(32, 32, 128, QColor(255, 255, 255));
    // White comes first so that the black below cannot be the surface's empty starting state.
    s.surface.showImage(frame.data(), 32, 32, 128);
    ASSERT_TRUE(testsupport::waitFor([&] { return guitest::sameColour(s.centre(), Qt::white, 3); }));
    // The size still looks valid; the null pointer alone turns the picture black.
    s.surface.showImage(nullptr, 32, 32, 128);
    ASSERT_TRUE(testsupport::waitFor([&] { return guitest::sameColour(s.centre(), Qt::black, 3); }));
}

TEST(VideoSurface, CallerMayReuseItsBufferAtOnce)
{
    ShownSurface s;
    auto frame = flatFrame(32, 32, 128, QColor(0, 0, 255));
    s.surface.showImage(frame.data(), 32, 32, 128);
    // No events run between the two statements, and the assignment also gives the old buffer back,
    // so a surface that kept the pointer would not find its blue frame any more.
    frame = flatFrame(32, 32, 128, QColor(255, 0, 0));  // overwritten before the GUI thread looked
    ASSERT_TRUE(testsupport::waitFor([&] { return guitest::sameColour(s.centre(), QColor(0, 0, 255), 3); }));
}

TEST(VideoSurface, BurstWhileTheGuiThreadIsBusyGivesAtMostTwoUploads)
{
    ShownSurface s;
    // Draws once before the count is read, so that work left from showing the surface is not
    // charged to the burst.
    s.centre();
    const int before = s.surface.uploadCount();
    // The GUI thread stays busy in join() while the frames arrive.
    std::thread poster([&] {
        std::vector<unsigned char> frame;
        for (int i = 0; i < 500; ++i) {
            frame = flatFrame(64, 48, 256, QColor(i % 256, 0, 0));
            s.surface.showImage(frame.data(), 64, 48, 256);
        }
    });
    poster.join();
    // The last frame has red 499 - 256 = 243. Frames in between may be dropped, but the newest one
    // has to arrive.
    ASSERT_TRUE(testsupport::waitFor([&] { return guitest::sameColour(s.centre(), QColor(499 % 256, 0, 0), 3); }));
    // Gives late repaints time to run; together with the extra grab this shows that drawing again
    // without a new frame uploads nothing more.
    QTest::qWait(100);
    s.centre();
    // 500 frames may cost two uploads at most, because a frame not yet drawn is replaced by the
    // next one.
    EXPECT_LE(s.surface.uploadCount() - before, 2);
    EXPECT_GE(s.surface.uploadCount() - before, 1);
}

TEST(VideoSurface, TextureIsReusedUntilTheSizeChanges)
{
    ShownSurface s;
    // The frame's bytes die when this lambda returns, which works because showImage() copies them.
    // Waiting for the colour makes sure the frame was drawn before the allocations are counted.
    auto show = [&](int w, int h, QColor c) {
        auto f = flatFrame(w, h, w * 4, c);
        s.surface.showImage(f.data(), unsigned(w), unsigned(h), unsigned(w) * 4);
        return testsupport::waitFor([&] { return guitest::sameColour(s.centre(), c, 3); });
    };
    ASSERT_TRUE(show(100, 50, Qt::red));
    EXPECT_EQ(s.surface.allocationCount(), 1);
    ASSERT_TRUE(show(100, 50, Qt::green));
    EXPECT_EQ(s.surface.allocationCount(), 1);
    // Both heights, 50 and 60, need a 128 x 128 texture, yet the new frame size alone causes a new
    // allocation.
    ASSERT_TRUE(show(100, 60, Qt::blue));
    EXPECT_EQ(s.surface.allocationCount(), 2);
    s.surface.showImage(nullptr, 0, 0, 0);
    ASSERT_TRUE(testsupport::waitFor([&] { return guitest::sameColour(s.centre(), Qt::black, 3); }));
    ASSERT_TRUE(show(100, 60, Qt::red));  // after a null frame the texture is made again
    EXPECT_EQ(s.surface.allocationCount(), 3);
}

namespace {

// A w x h YUV 4:2:0 frame in limited-range BT.601: each column band takes
// the colour of its share of `bands`, rows padded to the strides.
struct YuvFrame {
    YuvFrame(int w, int h, const std::vector<QColor>& bands, const unsigned pads[3] = nullptr)
        : width(w), height(h)
    {
        // Chroma planes have half the width and height, so w and h are expected to be even.
        const int cw = w / 2, ch = h / 2;
        strides[0] = unsigned(w) + (pads ? pads[0] : 0);
        strides[1] = unsigned(cw) + (pads ? pads[1] : 0);
        strides[2] = unsigned(cw) + (pads ? pads[2] : 0);
        for (int i = 0; i < 3; ++i)
            bytes[i].assign(size_t(strides[i]) * (i == 0 ? h : ch), 0x10);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // With four bands over 64 columns, column 15 gives 60 / 64 = 0 and column 16 gives
                // 64 / 64 = 1. The list must not be empty.
                const QColor c = bands[size_t(x * int(bands.size()) / w)];
                const double r = c.red(), g = c.green(), b = c.blue();
                // Limited range puts black at 16 and white at 16 + 0.859 * 255, rounded to 235.
                bytes[0][size_t(y) * strides[0] + x] = uchar(qRound(16 + 0.257 * r + 0.504 * g + 0.098 * b));
                // One chroma sample serves a block of 2 x 2 pixels and is taken from its top left
                // one. The factors of each chroma line sum to zero, so greys give 128.
                if (y % 2 == 0 && x % 2 == 0) {
                    bytes[1][size_t(y / 2) * strides[1] + x / 2] = uchar(qRound(128 - 0.148 * r - 0.291 * g + 0.439 * b));
                    bytes[2][size_t(y / 2) * strides[2] + x / 2] = uchar(qRound(128 + 0.439 * r - 0.368 * g - 0.071 * b));
                }
            }
        // Set after the vectors have their final size, since assigning could move their storage.
        // The pointers lead into this object, so a copy of it would still point at the source's
        // bytes.
        for (int i = 0; i < 3; ++i)
            planes[i] = bytes[i].data();
    }
    int width, height;
    std::vector<unsigned char> bytes[3];
    unsigned char* planes[3];
    unsigned strides[3];
};

}  // namespace

// The planes are converted with BT.601: four bands of known colour come back
// as those colours, each at its place.
TEST(VideoSurface, YuvFrameIsDrawnInItsColours)
{
    ShownSurface s;
    const std::vector<QColor> bands = {QColor(200, 40, 30), QColor(40, 180, 60), QColor(30, 60, 200), QColor(230, 230, 230)};
    // Different padding for each plane makes a mix-up of the three strides visible.
    const unsigned pads[3] = {16, 8, 24};
    YuvFrame frame(64, 48, bands, pads);
    std::thread poster([&] { s.surface.showYUVImage(frame.planes, 64, 48, frame.strides); });
    poster.join();
    frame.bytes[0].assign(frame.bytes[0].size(), 0);  // copied before the call returned
    // Reads the middle of a band 40 pixels wide: x is 20, 60, 100 or 140.
    auto probe = [&](int band) { return s.surface.grabFramebuffer().pixelColor(160 * band / 4 + 20, 60); };
    ASSERT_TRUE(testsupport::waitFor([&] { return guitest::sameColour(probe(0), bands[0], 6); }))
        << probe(0).name().toStdString();
    // No further waiting is needed: the bands belong to one frame, and the first is already on
    // screen.
    for (int band = 1; band < 4; ++band)
        EXPECT_TRUE(guitest::sameColour(probe(band), bands[band], 6)) << band << " " << probe(band).name().toStdString();
    // Y stride 80 and chroma strides 40 and 56: the widest need is 112 samples.
    EXPECT_EQ(s.surface.textureSize().powerWidth, 128);
    EXPECT_EQ(s.surface.textureSize().powerHeight, 128);
}

TEST(VideoSurface, YuvAndBgraFramesTakeTurns)
{
    ShownSurface s;
    YuvFrame green(32, 32, {QColor(40, 180, 60)});
    s.surface.showYUVImage(green.planes, 32, 32, green.strides);
    ASSERT_TRUE(testsupport::waitFor([&] { return guitest::sameColour(s.centre(), QColor(40, 180, 60), 6); }));
    auto red = flatFrame(32, 32, 128, QColor(200, 40, 30));
    s.surface.showImage(red.data(), 32, 32, 128);
    ASSERT_TRUE(testsupport::waitFor([&] { return guitest::sameColour(s.centre(), QColor(200, 40, 30), 3); }));
    // Going back to YUV checks the switch in the other direction, after a BGRA frame has used the
    // surface.
    s.surface.showYUVImage(green.planes, 32, 32, green.strides);
    ASSERT_TRUE(testsupport::waitFor([&] { return guitest::sameColour(s.centre(), QColor(40, 180, 60), 6); }));
    // The strides are null as well, so they must not be read before the planes are found missing.
    s.surface.showYUVImage(nullptr, 32, 32, nullptr);
    ASSERT_TRUE(testsupport::waitFor([&] { return guitest::sameColour(s.centre(), Qt::black, 3); }));
}
