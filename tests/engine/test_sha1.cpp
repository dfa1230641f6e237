// SHA-1 against the standard vectors and Qt's own digest, and backup names.
#include "backupnames.h"
#include "sha1.h"

#include <QCryptographicHash>
#include <gtest/gtest.h>

namespace {

// Goes through hashedName, so the vectors below check the digest and its lowercase hex text
// together.
std::string hex(const std::string& bytes)
{
    return backupnames::hashedName(bytes);
}

// The second opinion for the tests below. The length is passed explicitly because the data may
// hold zero bytes, at which a C string would end.
std::string qtSha1(const std::string& bytes)
{
    return QCryptographicHash::hash(QByteArray(bytes.data(), int(bytes.size())), QCryptographicHash::Sha1)
        .toHex()
        .toStdString();
}

}  // namespace

// The lengths matter as much as the digests. The empty text is padding alone, the 56-byte text no
// longer leaves room for the length in its first block, and 1,000,000 bytes are exactly 15,625
// blocks of 64, so the padding fills a block of its own.
TEST(Sha1, FipsVectors)
{
    EXPECT_EQ(hex(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    EXPECT_EQ(hex("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
    EXPECT_EQ(hex(std::string(1000000, 'a')), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
}

// Padding adds one marker byte and an eight-byte length. 55 bytes fill a block exactly (55 + 1 + 8
// = 64), while 56 need a second one; 119 and 120 repeat this one block later. The lengths around
// 64 and 128 test the block boundary itself.
TEST(Sha1, PaddingBoundariesMatchQt)
{
    for (int length : {1, 54, 55, 56, 57, 63, 64, 65, 119, 120, 127, 128, 129, 1000}) {
        std::string bytes;
        // Since 7 is odd, the pattern repeats only after 256 bytes, so neighbouring blocks differ
        // and a block hashed twice or skipped would show. At i = 219 the value is 1536, a zero
        // byte once cut to a char, so the 1000-byte case also covers embedded zeros.
        for (int i = 0; i < length; ++i)
            bytes += char(i * 7 + 3);
        EXPECT_EQ(hex(bytes), qtSha1(bytes)) << length << " bytes";
    }
}

TEST(Sha1, ResultBufferGetsExactlyTwentyBytes)
{
    // Four bytes more than a digest needs. They keep their 0xAB fill unless the function writes
    // past the twentieth byte.
    unsigned char out[24];
    std::fill(std::begin(out), std::end(out), 0xAB);
    calc_sha1(reinterpret_cast<const unsigned char*>("abc"), 3, out);
    EXPECT_EQ(out[0], 0xa9);
    EXPECT_EQ(out[19], 0x9d);
    for (int i = 20; i < 24; ++i)
        EXPECT_EQ(out[i], 0xAB);
}

TEST(Sha1, Steps)
{
    // The top bit must come back in at the bottom: 0x80000001 shifted left leaves 2, and the
    // wrapped bit makes it 3. A count of zero is tested apart because a rotation built from two
    // shifts would then shift a 32-bit value by 32, which is undefined.
    EXPECT_EQ(rol(0x80000001u, 1), 0x00000003u);
    EXPECT_EQ(rol(0x12345678u, 0), 0x12345678u);
    uint32_t words[16];
    std::fill(std::begin(words), std::end(words), 0xFFFFFFFFu);
    clearWBuffert(words);
    for (uint32_t w : words)
        EXPECT_EQ(w, 0u);
}

TEST(BackupNames, FixedNamesAreTheDigestsOfTheirDomainPaths)
{
    using namespace backupnames;
    // Each pair holds the stored name and the text it is the SHA-1 of: domain, hyphen, then the
    // path within the domain. A name added to the constants needs its pair here, or a typing error
    // in it goes unnoticed.
    const std::pair<const char*, const char*> names[] = {
        {ADDRESS_BOOK, "HomeDomain-Library/AddressBook/AddressBook.sqlitedb"},
        {ADDRESS_BOOK_IMAGES, "HomeDomain-Library/AddressBook/AddressBookImages.sqlitedb"},
        {WHATSAPP_CHATS, "AppDomain-net.whatsapp.WhatsApp-Documents/ChatStorage.sqlite"},
        {SMS, "HomeDomain-Library/SMS/sms.db"},
        {CALL_HISTORY, "WirelessDomain-Library/CallHistory/call_history.db"},
        {SAFARI_BOOKMARKS, "HomeDomain-Library/Safari/Bookmarks.db"},
        {CALENDAR, "HomeDomain-Library/Calendar/Calendar.sqlitedb"},
        {NOTES, "HomeDomain-Library/Notes/notes.sqlite"},
        {CAMERA_ROLL, "CameraRollDomain-Media/PhotoData/Photos.sqlite"},
        {THUMBNAILS_3319, "CameraRollDomain-Media/PhotoData/Thumbnails/3319.ithmb"},
        {THUMBNAILS_158, "CameraRollDomain-Media/PhotoData/Thumbnails/158x158.ithmb"},
    };
    for (const auto& [name, domainPath] : names)
        EXPECT_EQ(hashedName(domainPath), name) << domainPath;
    EXPECT_EQ(std::string("/") + ADDRESS_BOOK, ADDRESS_BOOK_PATH);
    EXPECT_EQ(std::string("/") + ADDRESS_BOOK_IMAGES, ADDRESS_BOOK_IMAGES_PATH);
    EXPECT_EQ(std::string("/") + WHATSAPP_CHATS, WHATSAPP_CHATS_PATH);
}

TEST(BackupNames, AttachmentNamesFoldDoubledSlashesOnce)
{
    using namespace backupnames;
    const std::string domain = WHATSAPP_MEDIA_DOMAIN;
    struct Case {
        std::string relative;
        std::string hashedText;
    };
    // Folding is one pass from the left that turns each pair of slashes into one and does not look
    // at its own result again. Three slashes become two (a pair folded, one left over), and four
    // also become two (two pairs). A single leading slash vanishes, and bytes outside ASCII are
    // hashed unchanged.
    const Case cases[] = {
        {"Media/a.jpg", domain + "Media/a.jpg"},
        {"/Media/a.jpg", domain + "Media/a.jpg"},
        {"Media//a.jpg", domain + "Media/a.jpg"},
        {"Media///a.jpg", domain + "Media//a.jpg"},
        {"Media////a.jpg", domain + "Media//a.jpg"},
        {"Media/caf\xC3\xA9.jpg", domain + "Media/caf\xC3\xA9.jpg"},
        {"", domain},
    };
    for (const Case& c : cases)
        EXPECT_EQ(attachmentName(c.relative), qtSha1(c.hashedText)) << c.relative;
    EXPECT_EQ(attachmentName("/x"), attachmentName("x"));
    const std::string name = attachmentName("x");
    // The folder may come with or without its closing slash; the path has exactly one slash before
    // the name either way.
    EXPECT_EQ(attachmentPath("/b/", "x"), "/b/" + name);
    EXPECT_EQ(attachmentPath("/b", "x"), "/b/" + name);
}

TEST(AttachmentSuffix, LastComponentsShortAlphanumericSuffix)
{
    struct Case { const char* path; const char* suffix; };
    // A suffix counts only if it has one to eight ASCII letters or digits after the last dot of
    // the last component; otherwise the result is empty. Its case is kept, and a name that is
    // nothing but a dot and a suffix still has one.
    const Case cases[] = {
        {"Media/a.jpg", "jpg"},
        {"Media/a.b.MP4", "MP4"},
        {"Media/a", ""},
        {"Media.d/a", ""},          // the dot lies in a folder's name
        {"Media/a.", ""},
        {"Media/a.abcdefgh", "abcdefgh"},
        {"Media/a.abcdefghi", ""},  // nine characters
        {"Media/a.j-g", ""},
        {"Media/a.caf\xC3\xA9", ""},
        {".opus", "opus"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(backupnames::attachmentSuffix(c.path), c.suffix) << c.path;
}
