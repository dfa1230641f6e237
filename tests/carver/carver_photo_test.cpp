// Camera-roll thumbnail carving: slots, the photo database's list, BMP files.

#include "backupnames.h"
#include "carvertest.h"
#include "getuuid.h"
#include "testsupport.h"

#include <QImage>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sys/stat.h>

using namespace carvertest;

namespace {

// Writes thumbnail files, and for one test a small photo database, into a temporary folder, runs
// RecoveryPhoto on it and reads back the BMP files left under Photo. The thumbnail file must be in
// place before the call; the database is optional and serves to leave out pictures it lists. Kind
// 0 goes with the 3319 file and kind 1 with the 158 file. The last test calls the pixel conversion
// and the crop directly on memory.
constexpr size_t kSlot3319 = 50268;
// Both strides are longer than the 160 * 157 * 2 = 50240 pixel bytes that slotOf fills: by 28
// bytes for 3319 and by 348 for 158.
constexpr size_t kSlot158 = 50588;

// Fills 157 rows of 160 pixels with one colour, low byte first, and leaves the tail zero. The
// stride must be at least 50240, or the loop would write past the vector.
Bytes slotOf(uint16_t pixel, size_t stride)
{
    Bytes slot(stride, 0);
    for (size_t i = 0; i + 1 < 160 * 157 * 2; i += 2) {
        slot[i] = uint8_t(pixel & 0xFF);
        slot[i + 1] = uint8_t(pixel >> 8);
    }
    return slot;
}

// Returns void because the ASSERT macros need it. Only the index and the file name are filled in;
// the second table stays empty.
void writePhotoDb(const std::string& path, const std::vector<int>& thumbnailIndexes)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    std::string sql =
        "CREATE TABLE ZGENERICASSET (Z_PK INTEGER PRIMARY KEY, ZTHUMBNAILINDEX INTEGER, ZDIRECTORY VARCHAR,"
        " ZFILENAME VARCHAR, ZSAVEDASSETTYPE INTEGER, ZUUID VARCHAR, ZMODIFICATIONDATE TIMESTAMP,"
        " ZWIDTH INTEGER, ZHEIGHT INTEGER, ZDATECREATED TIMESTAMP);"
        "CREATE TABLE ZADDITIONALASSETATTRIBUTES (Z_PK INTEGER PRIMARY KEY, ZORIGINALFILESIZE INTEGER);";
    for (int index : thumbnailIndexes)
        sql += "INSERT INTO ZGENERICASSET (ZTHUMBNAILINDEX, ZFILENAME) VALUES (" + std::to_string(index)
            + ", 'IMG.JPG');";
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

struct PhotoRun {
    int result = 0;
    // A start value that no test expects, so a count of 0 shows that RecoveryPhoto set it.
    int count = -7;
};

PhotoRun recover(const std::string& folder, int kind)
{
    PhotoRun run;
    run.result = RecoveryPhoto(folder.c_str(), kind, run.count);
    return run;
}

QImage bmp(const std::string& folder, int n)
{
    return QImage(QString::fromStdString(folder + "/Photo/" + std::to_string(n) + ".bmp"));
}

TEST(RecoveryPhoto, SkipsEmptyAndListedSlots)
{
    testsupport::TempDir dir;
    ASSERT_TRUE(writeBytes(dir.file(backupnames::THUMBNAILS_3319),
                           bytes({slotOf(0x7FFF, kSlot3319), zeros(kSlot3319), slotOf(0x001F, kSlot3319)})));
    // Only the white first slot comes back, so index 1 takes out the blue slot, third in the file:
    // it is number 1 when the empty slot is not counted.
    writePhotoDb(dir.file(backupnames::CAMERA_ROLL), {1});
    const PhotoRun run = recover(dir.path(), 0);
    EXPECT_EQ(run.result, 0);
    ASSERT_EQ(run.count, 1);
    struct stat st;
    ASSERT_EQ(::stat(dir.file("Photo").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    const Bytes file = readBytes(dir.file("Photo/0.bmp"));
    // 150 pixels of 3 bytes are 450, padded to 452 because BMP rows end on a multiple of 4; 150
    // rows and the 54-byte header make 67854.
    ASSERT_EQ(file.size(), 67854u);
    EXPECT_TRUE(std::equal(file.begin(), file.begin() + 54, carver::kThumbnailBmpHeader));
    EXPECT_EQ(file[54], 0xF8);
    EXPECT_EQ(file[54 + 450], 0);   // row padding
    const QImage image = bmp(dir.path(), 0);
    ASSERT_EQ(image.size(), QSize(150, 150));
    // 0x7FFF has all three 5-bit channels at 31, and 31 * 8 is 0xF8, so white comes out slightly
    // below 255.
    EXPECT_EQ(image.pixel(0, 0), qRgb(0xF8, 0xF8, 0xF8));
    EXPECT_EQ(image.pixel(149, 149), qRgb(0xF8, 0xF8, 0xF8));
}

TEST(RecoveryPhoto, WithoutDatabaseEverySlotIsWrittenAndNoDatabaseIsCreated)
{
    testsupport::TempDir dir;
    ASSERT_TRUE(writeBytes(dir.file(backupnames::THUMBNAILS_158),
                           bytes({slotOf(0x7FFF, kSlot158), slotOf(0x001F, kSlot158)})));
    const PhotoRun run = recover(dir.path(), 1);
    EXPECT_EQ(run.result, 0);
    ASSERT_EQ(run.count, 2);
    EXPECT_EQ(bmp(dir.path(), 1).pixel(75, 75), qRgb(0, 0, 0xF8));   // 0x001F: blue only
    struct stat st;
    // SQLite can create a missing database when it opens one, so the folder is checked for a
    // leftover file.
    EXPECT_NE(::stat(dir.file(backupnames::CAMERA_ROLL).c_str(), &st), 0);
}

TEST(RecoveryPhoto, PartialLastSlotReadsZeroPastTheEnd)
{
    testsupport::TempDir dir;
    Bytes partial = slotOf(0x001F, kSlot3319);
    partial.resize(160 * 2 * 10);   // ten rows of pixels, then the end of the file
    ASSERT_TRUE(writeBytes(dir.file(backupnames::THUMBNAILS_3319), bytes({slotOf(0x7FFF, kSlot3319), partial})));
    const PhotoRun run = recover(dir.path(), 0);
    ASSERT_EQ(run.count, 2);
    const QImage image = bmp(dir.path(), 1);
    EXPECT_EQ(image.pixel(0, 0), qRgb(0, 0, 0xF8));    // top rows survive the crop
    EXPECT_EQ(image.pixel(0, 9), qRgb(0, 0, 0xF8));
    EXPECT_EQ(image.pixel(0, 10), qRgb(0, 0, 0));     // past the file: black
}

TEST(RecoveryPhoto, OpenErrors)
{
    testsupport::TempDir dir;
    PhotoRun run = recover(dir.path(), 0);   // no thumbnail file
    EXPECT_EQ(run.result, -1);
    EXPECT_EQ(run.count, 0);

    // With a valid thumbnail file in place, the next failure can only come from the output folder.
    ASSERT_TRUE(writeBytes(dir.file(backupnames::THUMBNAILS_3319), slotOf(0x7FFF, kSlot3319)));
    ::rmdir(dir.file("Photo").c_str());
    ASSERT_TRUE(writeBytes(dir.file("Photo"), Bytes(1, 0)));   // the output folder cannot exist
    run = recover(dir.path(), 0);
    EXPECT_EQ(run.result, -1);
    EXPECT_EQ(run.count, 0);

    int count = 5;
    EXPECT_EQ(RecoveryPhoto(nullptr, 0, count), -1);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(RecoveryPhoto("", 1, count), -1);

    // A fresh folder is needed, as the plain file named Photo would still block the output in the
    // first one. An empty thumbnail file is a success with no pictures.
    testsupport::TempDir empty;
    ASSERT_TRUE(writeBytes(empty.file(backupnames::THUMBNAILS_3319), {}));
    run = recover(empty.path(), 0);
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(run.count, 0);
}

TEST(ThumbnailConversion, UnknownFormatAndCrop)
{
    carver::ImageBuffer image;
    const Bytes pixels = slotOf(0x7FFF, kSlot3319);
    const carver::ByteView view(pixels.data(), int64_t(pixels.size()));
    EXPECT_EQ(carver::ConvertThumbnailRgb555(&image, 12345, view, 150, 150, 0, 0), -1);
    ASSERT_EQ(carver::ConvertThumbnailRgb555(&image, 50240, view, 150, 150, 0, 0), 0);
    EXPECT_EQ(image.width, 150);
    EXPECT_EQ(image.height, 150);
    // Cropping beyond the picture fills with the fill byte.
    ASSERT_EQ(carver::CropImageBuffer(100, 100, &image, 100, 100, 0x11), 0);
    // The crop starts at column and row 100 of a 150 x 150 picture, so only its first 50 columns
    // and top 50 rows lie inside. Rows are stored bottom up: index 0 belongs to row 199, and
    // stored row 99 is row 100.
    EXPECT_EQ(image.pixels[0], 0x11);                                 // bottom row: beyond the picture
    EXPECT_EQ(image.pixels[(size_t(99) * 100) * 3], 0xF8);            // top row, first column: inside
    EXPECT_EQ(image.pixels[(size_t(99) * 100 + 60) * 3], 0x11);       // column 160: beyond
    // The test owns the pixel buffer that the crop leaves in image and has to release it.
    carver::ReleaseBuffer(image.pixels);
}

}  // namespace
