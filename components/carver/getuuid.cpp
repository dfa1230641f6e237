// RecoveryPhoto and the thumbnail conversion.

#include "getuuid.h"

#include "BackupAnalysis.h"
#include "backupdb.h"
#include "backupnames.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

namespace carver {

// Recovers the thumbnails that the camera-roll database no longer lists. RecoveryPhoto first
// collects the listed indexes, then walks the thumbnail file in slots of fixed size and passes
// over the empty and the listed ones. The pixels of a remaining slot are widened from 16 to 24
// bits, cropped to 150 x 150 and written as a numbered BMP. One ImageBuffer serves the whole walk:
// a conversion frees the pixels of the one before, and the last are released at the end.
const ThumbnailFormat kThumbnailFormats[] = {
    {24640, 0, 110, 110, 112, 110, 24640, 255},
    {38400, 1, 160, 120, 160, 120, 40960, 0},
    {50560, 0, 150, 150, 160, 158, 50560, 255},
    {50240, 0, 150, 150, 160, 157, 50240, 255},
    {49928, 0, 150, 150, 158, 158, 50560, 255},
    {2359296, 2, 0, 0, 0, 0, 0, 255},
    {6160, 0, 55, 55, 56, 55, 8192, 255},
    {12640, 0, 75, 75, 80, 79, 12640, 255},
    {614400, 3, 640, 480, 640, 480, 614400, 255},
    {589824, 2, 0, 0, 0, 0, 0, 255},
    {55776, 1, 166, 166, 168, 166, 55776, 255},
    {28800, 1, 120, 120, 120, 120, 28800, 255},
    {2048, 1, 32, 32, 32, 32, 2048, 255},
    {223104, 1, 332, 332, 336, 332, 223104, 255},
    {115200, 1, 240, 240, 240, 240, 115200, 255},
    {8192, 1, 64, 64, 64, 64, 8192, 255},
    {0, 0, 0, 0, 0, 0, 0, 0},
};

// Numbers are little-endian: 0E 09 01 00 is 0x0001090E, 67,854, which is 54 header bytes plus 150
// rows of 452. A positive height means the bottom row comes first, as ImageBuffer keeps it.
// Another picture size would change the width, the height and both byte counts.
const uint8_t kThumbnailBmpHeader[54] = {
    'B', 'M', 0x0E, 0x09, 0x01, 0x00, 0, 0, 0, 0, 54, 0, 0, 0,   // size 67,854; data at 54
    40, 0, 0, 0, 150, 0, 0, 0, 150, 0, 0, 0, 1, 0, 24, 0,        // 150 x 150, 1 plane, 24 bits
    0, 0, 0, 0, 0xD8, 0x08, 0x01, 0x00,                           // no compression, 67,800 bytes
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
};

namespace {

const ThumbnailFormat* findFormat(uint32_t key)
{
    // The row with 0 bytes ends the walk before it is compared, so a key of 0 finds nothing.
    for (const ThumbnailFormat* f = kThumbnailFormats; f->bytes != 0; ++f)
        if (f->bytes == key)
            return f;
    return nullptr;
}

constexpr int kThumbnailSide = 150;
constexpr int kBmpRowBytes = 452;    // 450 bytes of pixels, 2 of padding
// Key of the 160 x 157 row of the table: 160 * 157 * 2 bytes = 50,240.
constexpr uint32_t kRecoveredFormat = 50240;
constexpr size_t kMaxListedIndexes = 20480;

// The index is read by position, as column 1, so the column order matters. The left join keeps
// assets that have no attributes row.
const char kAssetQuery[] =
    "SELECT ZGENERICASSET.Z_PK, ZTHUMBNAILINDEX, ZDIRECTORY, ZFILENAME, ZSAVEDASSETTYPE, "
    "ZORIGINALFILESIZE, ZUUID, ZMODIFICATIONDATE, ZWIDTH, ZHEIGHT, ZDATECREATED  FROM ZGENERICASSET "
    "LEFT JOIN ZADDITIONALASSETATTRIBUTES ON ZGENERICASSET.Z_PK=ZADDITIONALASSETATTRIBUTES.Z_PK";

// Thumbnail indexes the camera-roll database still lists; read-only, so a
// missing database is not created.
std::unordered_set<int> listedThumbnails(const std::string& dbPath)
{
    std::unordered_set<int> indexes;
    sqlite3* db = nullptr;
    // If the database cannot be opened or queried the set stays empty, and RecoveryPhoto then
    // takes every slot that is not empty as unlisted.
    if (backupdb::open(dbPath, &db)) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, kAssetQuery, -1, &stmt, nullptr) == SQLITE_OK) {
            size_t n = 0;
            while (n < kMaxListedIndexes && sqlite3_step(stmt) == SQLITE_ROW) {
                const int index = sqlite3_column_int(stmt, 1);
                std::printf(" thumindex: %d  \n", index);
                indexes.insert(index);
                ++n;
            }
        }
        // The statement goes before the connection, since sqlite3_close refuses while a statement
        // is open. Both calls accept null, so the failure paths need no branch of their own.
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return indexes;
}

bool isEmptySlot(const ByteView& slot)
{
    // The first six bytes, three pixels, decide for the whole slot.
    for (int64_t i = 0; i < 6; ++i)
        if (slot.at(i) != 0)
            return false;
    return true;
}

bool writeBmp(const std::string& path, const ImageBuffer& image)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    std::vector<uint8_t> bytes(kThumbnailBmpHeader, kThumbnailBmpHeader + sizeof kThumbnailBmpHeader);
    bytes.resize(sizeof kThumbnailBmpHeader + size_t(kThumbnailSide) * kBmpRowBytes, 0);
    // A full 450 bytes are copied from each row whatever image.width says, so the image must be at
    // least 150 pixels wide; the crop before this call sees to that. Rows the image lacks stay
    // zero, as does the padding.
    const size_t rowBytes = size_t(kThumbnailSide) * 3;
    for (int r = 0; r < kThumbnailSide && r < image.height; ++r)
        std::memcpy(&bytes[sizeof kThumbnailBmpHeader + size_t(r) * kBmpRowBytes],
                    image.pixels + size_t(r) * size_t(image.width) * 3, rowBytes);
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first so that the file is closed even after a short write. Its result counts
    // too, because buffered bytes may fail only then.
    return std::fclose(f) == 0 && ok;
}

int openError()
{
    std::printf("Open file error!");
    std::fflush(stdout);
    return -1;
}

}  // namespace

int CropImageBuffer(int top, int newWidth, ImageBuffer* image, int left, int newHeight, uint8_t fill)
{
    if (!image || newWidth <= 0 || newHeight <= 0)
        return -1;
    const int bpp = image->bytesPerPixel;
    uint8_t* cropped = static_cast<uint8_t*>(std::malloc(size_t(newWidth) * newHeight * bpp));
    if (!cropped)
        return -1;
    // Pixels with no source keep the fill. With top = -10, for example, new rows 0 to 9 stay
    // filled and row 10 takes old row 0.
    std::memset(cropped, fill, size_t(newWidth) * newHeight * bpp);
    // Both buffers hold the bottom row first: picture row y is stored at height - 1 - y.
    for (int y = 0; y < newHeight; ++y) {
        const int from = top + y;
        if (from < 0 || from >= image->height || !image->pixels)
            continue;
        for (int x = 0; x < newWidth; ++x) {
            const int col = left + x;
            if (col < 0 || col >= image->width)
                continue;
            // With an old height of 157, a new height of 150 and top 0, picture row 0 moves from
            // stored row 156 to stored row 149.
            std::memcpy(cropped + (size_t(newHeight - 1 - y) * newWidth + x) * bpp,
                        image->pixels + (size_t(image->height - 1 - from) * image->width + col) * bpp, bpp);
        }
    }
    // The old pixels are freed only after the copy, so a failed allocation above leaves the image
    // as it was.
    std::free(image->pixels);
    image->pixels = cropped;
    image->width = newWidth;
    image->height = newHeight;
    return 0;
}

int ConvertThumbnailRgb555(ImageBuffer* image, uint32_t key, const ByteView& pixels,
                           int right, int bottom, int left, int top)
{
    const ThumbnailFormat* format = findFormat(key);
    // Table rows with a padded size of 0 have no pixel layout to convert and are turned down like
    // an unknown key.
    if (!image || !format || format->paddedWidth == 0 || format->paddedHeight == 0)
        return -1;
    const int width = int(format->paddedWidth);
    const int height = int(format->paddedHeight);
    uint8_t* out = static_cast<uint8_t*>(std::malloc(size_t(width) * height * 3));
    if (!out)
        return -1;
    for (int r = 0; r < height; ++r) {
        // The input has the top row first and the output the bottom row first: of 157 rows, output
        // row 0 takes input row 156.
        const int64_t inRow = int64_t(height - 1 - r) * width;
        for (int c = 0; c < width; ++c) {
            const int64_t at = (inRow + c) * 2;
            const unsigned v = pixels.at(at) | (unsigned(pixels.at(at + 1)) << 8);
            uint8_t* px = out + (size_t(r) * width + c) * 3;
            // Five bits per colour move to the top of a byte, blue from the lowest bits, then
            // green, then red. 0x7C00 gives 0, 0, F8, pure red; 0x7FFF gives F8 three times, as
            // the low three bits stay zero.
            px[0] = uint8_t((v * 8) & 0xFF);
            px[1] = uint8_t((v >> 2) & 0xF8);
            px[2] = uint8_t((v >> 7) & 0xF8);
        }
    }
    std::free(image->pixels);
    image->pixels = out;
    image->width = width;
    image->height = height;
    image->bytesPerPixel = 3;
    // For the 160 x 157 format a 150 x 150 crop drops the ten padding columns on the right and the
    // seven rows at the bottom.
    return CropImageBuffer(top, right - left, image, left, bottom - top, 0xFF);
}

void ReleaseBuffer(void* buffer) { std::free(buffer); }

}  // namespace carver

int RecoveryPhoto(const char* backupDir, int kind, int& count)
{
    using namespace carver;
    count = 0;
    // Without a backup folder there is nothing to read and nowhere to write.
    if (!backupDir || !*backupDir)
        return openError();
    const std::string folder = backupDir;
    const std::string photoDir = folder + "/Photo/";
    ::mkdir(photoDir.c_str(), 0700);

    const std::unordered_set<int> listed = listedThumbnails(folder + "/" + backupnames::CAMERA_ROLL);

    const std::string thumbPath =
        folder + "/" + (kind == 1 ? backupnames::THUMBNAILS_158 : backupnames::THUMBNAILS_3319);
    struct stat st;
    if (::stat(thumbPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return openError();
    FILE* in = std::fopen(thumbPath.c_str(), "rb");
    if (!in)
        return openError();

    // The stride must match the file chosen above. Only the first 50,240 bytes of a slot are
    // converted, which leaves 28 over at a stride of 50,268 and 348 at 50,588.
    const int64_t stride = kind == 1 ? 50588 : 50268;
    std::vector<uint8_t> slotBytes(static_cast<size_t>(stride));
    ImageBuffer image;
    int result = 0;
    int ordinal = 0;
    for (int64_t offset = 0; offset < int64_t(st.st_size); offset += stride) {
        // A partial last slot reads as zero past the end of the file.
        std::fill(slotBytes.begin(), slotBytes.end(), 0);
        if (fseeko(in, offset, SEEK_SET) != 0)
            break;
        const size_t got = std::fread(slotBytes.data(), 1, slotBytes.size(), in);
        const ByteView slot(slotBytes.data(), int64_t(got));
        if (isEmptySlot(slot))
            continue;
        // The ordinal counts slots that are not empty, not places in the file: in the order full,
        // empty, full, the last has ordinal 1. It must advance before the listed slot is skipped,
        // or all later slots would be compared with the wrong index.
        const bool isListed = listed.count(ordinal) != 0;
        ++ordinal;
        if (isListed)
            continue;
        if (ConvertThumbnailRgb555(&image, kRecoveredFormat, slot, kThumbnailSide, kThumbnailSide, 0, 0) != 0)
            continue;
        // Files are numbered by count, which grows only after a successful write, so the names
        // have no gaps. A failed write ends the run; the files before it stay and count still
        // tells how many there are.
        if (!writeBmp(photoDir + std::to_string(count) + ".bmp", image)) {
            result = openError();
            break;
        }
        ++count;
    }
    ReleaseBuffer(image.pixels);
    std::fclose(in);
    return result;
}
