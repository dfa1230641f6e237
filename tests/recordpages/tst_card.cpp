// The contact card: the photo through its cache file, the texts, the look.
#include "pagetest.h"

#include "contactinfowidget.h"
#include "guitest.h"
#include "izelutil.h"
#include "runfolder.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <gtest/gtest.h>

namespace {

QByteArray pngOf(QColor colour)
{
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The result only points into bytes, so the array must outlive it and stay unchanged meanwhile.
// The non-const reference keeps temporaries out.
tagImageDatas photoOf(QByteArray& bytes)
{
    tagImageDatas photo;
    photo.data = reinterpret_cast<unsigned char*>(bytes.data());
    photo.size = bytes.size();
    return photo;
}

class CardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A subfolder rather than the temporary folder itself, so that a file written outside the
        // cache would show up beside it.
        m_folder = m_dir.qpath() + "/cache";
        setContactPhotoFolder(m_folder);
        m_card.resize(371, 352);
    }
    // The photo folder is shared by the whole process; an empty name ends the override before the
    // next test.
    void TearDown() override { setContactPhotoFolder(QString()); }
    // Hidden is needed because a cached name can begin with a dot, as ".._.._etc_x" does, and
    // Files alone would leave it out.
    QStringList cached() const { return QDir(m_folder).entryList(QDir::Files | QDir::Hidden | QDir::System); }
    QColor photoColour() { return guitest::pixel(m_card.m_imagewidget, m_card.m_imagewidget->rect().center()); }

    testsupport::TempDir m_dir;
    QString m_folder;
    ContactInfoWidget m_card;
};

TEST_F(CardTest, WithoutPhotoShowsTheDefaultPictureAtItsSize)
{
    const QSize picture = guitest::pictureSize("/image/Message_PHOTO.png");
    ASSERT_TRUE(picture.isValid());
    EXPECT_EQ(m_card.m_imagewidget->size(), picture);
    // An empty photo must keep the default picture and write no cache file, even though name and
    // number would give a file name.
    m_card.setPhoto(tagImageDatas(), "Ann", "111");
    EXPECT_EQ(m_card.m_imagewidget->size(), picture);
    EXPECT_TRUE(cached().isEmpty());
    EXPECT_EQ(m_card.m_labPhone->text(), "");
    EXPECT_EQ(m_card.m_labEmail->text(), "");
}

TEST_F(CardTest, APhotoIsCachedOnceAndShown)
{
    QByteArray red = pngOf(Qt::red);
    QByteArray blue = pngOf(Qt::blue);
    m_card.setPhoto(photoOf(red), "Ann", "111");
    // The file name is the name followed directly by the number, with no separator.
    EXPECT_EQ(cached(), QStringList({"Ann111"}));
    EXPECT_TRUE(guitest::sameColour(photoColour(), Qt::red, 8));
    // The same name and number keep the first photo for the run.
    m_card.setPhoto(photoOf(blue), "Ann", "111");
    EXPECT_TRUE(guitest::sameColour(photoColour(), Qt::red, 8));
    m_card.setPhoto(photoOf(blue), "Bob", "222");
    EXPECT_TRUE(guitest::sameColour(photoColour(), Qt::blue, 8));

    m_card.clearInfo();
    EXPECT_EQ(m_card.m_imagewidget->size(), guitest::pictureSize("/image/Message_PHOTO.png"));
    EXPECT_FALSE(guitest::sameColour(photoColour(), Qt::blue, 8));
}

// Slashes become underscores, so "../../etc/x" turns into the single name ".._.._etc_x". A result
// that is empty, "." or ".." names no file and gives an empty path. Percent signs must survive:
// "50%1 off %2" with "%3" is joined as plain text, not filled in as placeholders.
TEST_F(CardTest, FileNamesStayInTheCacheFolder)
{
    struct Case {
        std::string name;
        std::string number;
        QString file;  // empty: nothing written
    };
    const std::vector<Case> cases = {
        {"a/b", "1/2", "a_b1_2"},
        {"../../etc/x", "", ".._.._etc_x"},
        {"50%1 off %2", "%3", "50%1 off %2%3"},
        {"", "", ""},
        {".", "", ""},
        {"", "..", ""},
        {"Zo\xc3\xab", "", "Zo\u00eb"},
    };
    QByteArray png = pngOf(Qt::green);
    for (const Case& c : cases) {
        m_card.setPhoto(photoOf(png), c.name, c.number);
        EXPECT_EQ(ContactInfoWidget::photoFile(c.name, c.number).isEmpty(), c.file.isEmpty()) << c.name;
        if (!c.file.isEmpty()) {
            EXPECT_TRUE(cached().contains(c.file)) << c.name << " -> " << cached().join(",").toStdString();
        }
    }
    // Seven cases less the three that give no file name.
    EXPECT_EQ(cached().size(), 4);
    // The parent folder holds nothing but the cache, so no name with ".." led out of it.
    EXPECT_EQ(QDir(m_dir.qpath()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList({"cache"}));
}

TEST_F(CardTest, BytesThatAreNoPictureShowNothing)
{
    QByteArray junk("not a picture");
    m_card.setPhoto(photoOf(junk), "Ann", "111");
    // The bytes are cached as they come, whether or not they decode as a picture.
    EXPECT_EQ(cached(), QStringList({"Ann111"}));
    tagImageDatas none = photoOf(junk);
    none.size = 0;
    m_card.setPhoto(none, "Bob", "");
    // QFileInfo gives size 0 for an empty file and for a missing one, so either outcome passes.
    EXPECT_EQ(QFileInfo(m_folder + "/Bob").size(), 0);
}

// The cache is the run's own: in the private run folder, never in the
// resource folder, which an installed program shares read-only.
TEST(CardCache, LivesInTheRunFolder)
{
    setContactPhotoFolder(QString());
    // Listed before the card exists, so that the comparison below covers its construction as well
    // as the photo.
    const QStringList resources = QDir(QIZelUtil::getResourcePath()).entryList(QDir::AllEntries | QDir::Hidden);
    ContactInfoWidget card;
    QByteArray red = pngOf(Qt::red);
    card.setPhoto(photoOf(red), "Ann", "111");
    // With an empty run path the prefix checked below would be just "/", which any absolute path
    // starts with.
    ASSERT_FALSE(runfolder::path().isEmpty());
    EXPECT_EQ(QFileInfo(ContactInfoWidget::photoFile("Ann", "111")).path(), contactPhotoFolder());
    EXPECT_TRUE(contactPhotoFolder().startsWith(runfolder::path() + "/")) << contactPhotoFolder().toStdString();
    EXPECT_TRUE(QFileInfo(contactPhotoFolder() + "/Ann111").isFile());
    EXPECT_EQ(QDir(QIZelUtil::getResourcePath()).entryList(QDir::AllEntries | QDir::Hidden), resources);

    // Emptied for the next source: its files go, what is not a file stays.
    ASSERT_TRUE(QDir().mkpath(contactPhotoFolder() + "/sub"));
    emptyContactPhotos();
    EXPECT_EQ(QDir(contactPhotoFolder()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList());
    EXPECT_TRUE(QFileInfo(contactPhotoFolder() + "/sub").isDir());
}

TEST_F(CardTest, TextsAndLook)
{
    // The texts come in as UTF-8: the two bytes c3 a4 must show as the one character U+00E4. Line
    // breaks, the last one included, are kept.
    m_card.setPhone("+49 151 \xc3\xa4");
    m_card.setEmail("a@x.org\nb@x.org\n");
    EXPECT_EQ(m_card.m_labPhone->text(), "+49 151 \u00e4");
    EXPECT_EQ(m_card.m_labEmail->text(), "a@x.org\nb@x.org\n");
    EXPECT_EQ(m_card.label->text(), "Phone:");
    EXPECT_EQ(m_card.label_3->text(), "E-mail:");
    // Both points depend on the 371 by 352 size from SetUp: the first lies 11 pixels above the
    // bottom row, the second on the left edge.
    EXPECT_TRUE(guitest::sameColour(guitest::pixel(&m_card, QPoint(200, 340)), QColor(233, 233, 233)));
    EXPECT_TRUE(guitest::sameColour(guitest::pixel(&m_card, QPoint(0, 100)), QColor(138, 138, 138)));
}

}  // namespace
