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
    std::vector<unsigned char> bytes(size_t(stride) * h, 0x7f);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned char* p = &bytes[size_t(y) * stride + x * 4];
            p[0] = uchar(c.blue());
            p[1] = uchar(c.green());
            p[2] = uchar(c.red());
            p[3] = 0xff;
        }
    return bytes;
}

struct ShownSurface {
    ShownSurface()
    {
        surface.resize(160, 120);
        surface.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&surface, 60000));
    }
    QColor centre() { return surface.grabFramebuffer().pixelColor(80, 60); }
    QVideoShowWidget surface;
};

}  // namespace

TEST(VideoSurface, FrameFromAnotherThreadIsDrawn)
{
    ShownSurface s;
    const auto frame = flatFrame(64, 48, 64 * 4 + 32, QColor(200, 40, 10));
    std::thread poster([&] { s.surface.showImage(const_cast<unsigned char*>(frame.data()), 64, 48, 64 * 4 + 32); });
    poster.join();
    ASSERT_TRUE(testsupport::waitFor([&] { return guitest::sameColour(s.centre(), QColor(200, 40, 10), 3); }));
    EXPECT_EQ(s.surface.textureSize().powerWidth, 128);
    EXPECT_EQ(s.surface.textureSize().powerHeight, 128);
}

TEST(VideoSurface, NullFrameDrawsBlack)
{
    ShownSurface s;
    auto frame = flatFrame(32, 32, 128, QColor(255, 255, 255));
    s.surface.showImage(frame.data(), 32, 32, 128);
    ASSERT_TRUE(testsupport::waitFor([&] { return guitest::sameColour(s.centre(), Qt::white, 3); }));
    s.surface.showImage(nullptr, 32, 32, 128);
    ASSERT_TRUE(testsupport::waitFor([&] { return guitest::sameColour(s.centre(), Qt::black, 3); }));
}

TEST(VideoSurface, CallerMayReuseItsBufferAtOnce)
{
    ShownSurface s;
    auto frame = flatFrame(32, 32, 128, QColor(0, 0, 255));
    s.surface.showImage(frame.data(), 32, 32, 128);
    frame = flatFrame(32, 32, 128, QColor(255, 0, 0));  // overwritten before the GUI thread looked
    ASSERT_TRUE(testsupport::waitFor([&] { return guitest::sameColour(s.centre(), QColor(0, 0, 255), 3); }));
}

TEST(VideoSurface, BurstWhileTheGuiThreadIsBusyGivesAtMostTwoUploads)
{
    ShownSurface s;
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
    ASSERT_TRUE(testsupport::waitFor([&] { return guitest::sameColour(s.centre(), QColor(499 % 256, 0, 0), 3); }));
    QTest::qWait(100);
    s.centre();
    EXPECT_LE(s.surface.uploadCount() - before, 2);
    EXPECT_GE(s.surface.uploadCount() - before, 1);
}

TEST(VideoSurface, TextureIsReusedUntilTheSizeChanges)
{
    ShownSurface s;
    auto show = [&](int w, int h, QColor c) {
        auto f = flatFrame(w, h, w * 4, c);
        s.surface.showImage(f.data(), unsigned(w), unsigned(h), unsigned(w) * 4);
        return testsupport::waitFor([&] { return guitest::sameColour(s.centre(), c, 3); });
    };
    ASSERT_TRUE(show(100, 50, Qt::red));
    EXPECT_EQ(s.surface.allocationCount(), 1);
    ASSERT_TRUE(show(100, 50, Qt::green));
    EXPECT_EQ(s.surface.allocationCount(), 1);
    ASSERT_TRUE(show(100, 60, Qt::blue));
    EXPECT_EQ(s.surface.allocationCount(), 2);
    s.surface.showImage(nullptr, 0, 0, 0);
    ASSERT_TRUE(testsupport::waitFor([&] { return guitest::sameColour(s.centre(), Qt::black, 3); }));
    ASSERT_TRUE(show(100, 60, Qt::red));  // after a null frame the texture is made again
    EXPECT_EQ(s.surface.allocationCount(), 3);
}
