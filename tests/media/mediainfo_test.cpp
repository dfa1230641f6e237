/*
 * Checks the Info_ calls on media files: opening, length, picture size, streams and thumbnails.
 * Each test creates a handle, opens one of the shared files from files(), queries it and releases
 * the handle through InfoHandle. Thumbnails come back as a whole BMP in memory, which the tests
 * read at fixed header offsets, with the byte count from a separate call.
 */
#include "media.h"
#include "mediafixtures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

using namespace mediatest;

namespace {

// Built byte by byte, so neither alignment nor the host's byte order matters. Each byte is widened
// first, since shifting one of 0x80 or more by 24 would not fit an int. The bytes 36 00 00 00 give
// 54.
uint32_t le32(const unsigned char* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Releases the handle also when a failed ASSERT leaves the test early.
struct InfoHandle {
    void* h = Info_Create(0xFFFFFFFF);
    ~InfoHandle() { Info_Release(h); }
};

}  // namespace

TEST(MediaInfo, ReadsTheClipFromItsContainer)
{
    InfoHandle info;
    ASSERT_TRUE(Info_Open(info.h, files().clip.c_str()));
    // The duration is in microseconds.
    const double seconds = double(Info_GetDuration(info.h)) / 1e6;
    EXPECT_NEAR(seconds, kClipSeconds, 0.04);  // within one frame at 25 fps
    EXPECT_EQ(Info_GetVideoWidth(info.h), 160u);
    EXPECT_EQ(Info_GetVideoHeight(info.h), 120u);
    EXPECT_TRUE(Info_HasVideo(info.h));
    EXPECT_TRUE(Info_HasAudio(info.h));
    EXPECT_TRUE(Info_CanSeek(info.h));
}

TEST(MediaInfo, ThumbnailIsATopDownBmpOfThePicture)
{
    InfoHandle info;
    ASSERT_TRUE(Info_Open(info.h, files().clip.c_str()));
    // A third of the length in whole seconds; about 2000000 / 3000000 is 0 in integer division, so
    // this asks for the start.
    const unsigned char* bmp = Info_GetVideoImage(info.h, Info_GetDuration(info.h) / 3000000, 1, 0, 0);
    ASSERT_NE(bmp, nullptr);
    const uint32_t pixels = le32(bmp + 34);
    EXPECT_EQ(pixels, 160u * 120u * 4u);
    // 160 * 120 * 4 = 76800 bytes of pixels after 54 of headers, 76854 in all.
    EXPECT_EQ(Info_GetVideoImageSize(info.h), 54u + pixels);
    EXPECT_EQ(std::memcmp(bmp, "BM", 2), 0);
    EXPECT_EQ(le32(bmp + 10), 54u);
    EXPECT_EQ(int32_t(le32(bmp + 18)), 160);
    EXPECT_EQ(int32_t(le32(bmp + 22)), -120);  // rows top down
    const unsigned char* rows = bmp + 54;
    // The middle pixel, row 60 and column 80, well below the white bar.
    EXPECT_TRUE(nearColour(rows + (60 * 160 + 80) * 4, kClipRgb));
    // The generator draws a white bar along the top eighth: the top row is not the flat colour everywhere.
    bool white = false;
    // One nearly white pixel is enough. It also proves the row order: stored bottom up, the first
    // row would lie far from the bar.
    for (int x = 0; x < 160; ++x)
        white = white || (rows[x * 4] > 0xe0 && rows[x * 4 + 1] > 0xe0 && rows[x * 4 + 2] > 0xe0);
    EXPECT_TRUE(white);
}

TEST(MediaInfo, ThumbnailAtOrPastTheEndAndScaled)
{
    InfoHandle info;
    ASSERT_TRUE(Info_Open(info.h, files().clip.c_str()));
    // Far beyond the two seconds of the clip, yet a picture is still expected.
    EXPECT_NE(Info_GetVideoImage(info.h, 999, 1, 0, 0), nullptr);
    const unsigned char* bmp = Info_GetVideoImage(info.h, 0, 1, 32, 24);
    ASSERT_NE(bmp, nullptr);
    EXPECT_EQ(le32(bmp + 34), 32u * 24u * 4u);
    EXPECT_TRUE(nearColour(bmp + 54 + (12 * 32 + 16) * 4, kClipRgb));
}

TEST(MediaInfo, VoiceClipHasSoundOnly)
{
    InfoHandle info;
    ASSERT_TRUE(Info_Open(info.h, files().voice.c_str()));
    EXPECT_NEAR(double(Info_GetDuration(info.h)) / 1e6, kVoiceSeconds, 0.05);
    EXPECT_TRUE(Info_HasAudio(info.h));
    EXPECT_FALSE(Info_HasVideo(info.h));
    EXPECT_EQ(Info_GetVideoWidth(info.h), 0u);
    EXPECT_EQ(Info_GetVideoImage(info.h, 0, 1, 0, 0), nullptr);
}

TEST(MediaInfo, BadFilesFailCleanly)
{
    for (const std::string& path : {files().missing, files().notMedia, files().truncated, std::string()}) {
        SCOPED_TRACE(path);
        InfoHandle info;
        // EXPECT rather than ASSERT, so the calls below also run on a handle whose open failed and
        // must report zero or null.
        EXPECT_FALSE(Info_Open(info.h, path.c_str()));
        EXPECT_EQ(Info_GetDuration(info.h), 0u);
        EXPECT_EQ(Info_GetVideoWidth(info.h), 0u);
        EXPECT_FALSE(Info_CanSeek(info.h));
        EXPECT_EQ(Info_GetVideoImage(info.h, 1, 1, 0, 0), nullptr);
        EXPECT_EQ(Info_GetVideoImageSize(info.h), 0u);
    }
}

TEST(MediaInfo, EveryCallAcceptsANullHandleOrPath)
{
    EXPECT_FALSE(Info_Open(nullptr, "x"));
    Info_Close(nullptr);
    Info_Release(nullptr);
    EXPECT_EQ(Info_GetDuration(nullptr), 0u);
    EXPECT_EQ(Info_GetVideoImage(nullptr, 0, 1, 0, 0), nullptr);
    InfoHandle info;
    EXPECT_FALSE(Info_Open(info.h, nullptr));
    // Nothing is open here, and closing twice must do no harm either; InfoHandle then releases the
    // same handle.
    Info_Close(info.h);
    Info_Close(info.h);
}

TEST(MediaInfo, ReopeningReplacesTheFile)
{
    InfoHandle info;
    ASSERT_TRUE(Info_Open(info.h, files().clip.c_str()));
    // Makes a thumbnail first, so the size of 0 after the second open shows that the old picture
    // was dropped. There is no Info_Close() in between.
    ASSERT_NE(Info_GetVideoImage(info.h, 0, 1, 0, 0), nullptr);
    ASSERT_TRUE(Info_Open(info.h, files().voice.c_str()));
    EXPECT_EQ(Info_GetVideoImageSize(info.h), 0u);
    EXPECT_FALSE(Info_HasVideo(info.h));
}
