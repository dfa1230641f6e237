// The media item on the fake media layer: photo fitting, the video thumbnail,
// voice playing, and the open and export actions through the dialog and URL
// seams.
#include "flowtest.h"
#include "guitest.h"
#include "mediafake.h"
#include "mediagen.h"
#include "mediawidget.h"
#include "messagedialog.h"
#include "qflowviewerwidget.h"
#include "qflowwidget.h"
#include "qimagewidget.h"
#include "runfolder.h"
#include "sha1.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMovie>
#include <QPointer>
#include <QTest>
#include <sys/stat.h>

using testsupport::readFile;

namespace {

// The fake media layer's script and call records are shared by all tests in the process, so they
// are reset on both sides of each test.
class Media : public ::testing::Test {
protected:
    void SetUp() override { mediafake::reset(); }
    void TearDown() override { mediafake::reset(); }

    // An item as the bubble makes it: direction, geometry, content.
    std::unique_ptr<MediaWidget> item(int type, const std::string& relativePath, bool incoming = true)
    {
        // The item has the window as parent but belongs to the unique_ptr. It must be destroyed
        // before the window, which would otherwise delete it a second time; items local to a test
        // body are, since the fixture outlives them.
        auto w = std::make_unique<MediaWidget>(&window);
        w->setIsCome(incoming);
        w->setGeometry(QRect(0, 0, 132, type == MediaWidget::Voice ? 28 : 80));
        const std::string suffix = backupnames::attachmentSuffix(relativePath);
        // attachmentSuffix gives the suffix without its dot, while setContent takes it with one. A
        // file without a suffix passes an empty string, not a lone dot.
        w->setContent(type, "/" + backupnames::attachmentName(relativePath),
                      suffix.empty() ? QString() : "." + QString::fromStdString(suffix));
        return w;
    }
    // Runs the export with the folder dialog answered by choosing folder.
    void exportTo(MediaWidget* w, const QString& folder, std::function<void(QDialog*)> check = nullptr)
    {
        // The closer must exist before the export starts, because OnConvertAction does not return
        // until the modal folder dialog is closed. The check looks at the open dialog, then the
        // second function chooses the folder. "accept" is called by name because it is protected
        // in QFileDialog.
        guitest::ModalCloser closer(check, [folder](QDialog* d) {
            auto* dialog = qobject_cast<QFileDialog*>(d);
            ASSERT_NE(dialog, nullptr);
            dialog->setDirectory(folder);
            QMetaObject::invokeMethod(dialog, "accept");
        });
        w->OnConvertAction();
        EXPECT_TRUE(closer.seen());
    }

    QWidget window;
    flowtest::Backup backup;
};

}  // namespace

TEST(MediaFit, PhotoRectangles)
{
    // A picture is scaled to fit inside a 1 pixel border, 130 x 78 here, and centred. 640 x 480 is
    // limited by the height: 640 * 78 / 480 = 104 wide, starting at 1 + (130 - 104) / 2 = 14. 1000
    // x 200 is limited by the width and becomes 26 high, starting at 1 + (78 - 26) / 2 = 27.
    const struct { QSize picture; QRect drawn; } cases[] = {
        {{640, 480}, {14, 1, 104, 78}},
        {{480, 640}, {37, 1, 58, 78}},
        {{1000, 200}, {1, 27, 130, 26}},
        {{130, 78}, {1, 1, 130, 78}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MediaWidget::fitRect(c.picture, QSize(132, 80)), c.drawn) << c.picture.width();
}

TEST(MediaTime, MinutesAndSeconds)
{
    // Fractions of a second are cut off, not rounded, so 59.999999 s shows 00:59. Whole hours are
    // dropped: 3665 s is 61 minutes and 5 seconds and shows 01:05.
    const struct { unsigned long long us; const char* text; } cases[] = {
        {0, "00:00"}, {75500000, "01:15"}, {59999999, "00:59"}, {3665000000ULL, "01:05"}, {600000000, "10:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MediaWidget::timeText(c.us), c.text) << c.us;
}

TEST(MediaThumbnail, OnlyFromExactlyTheWholePicture)
{
    const unsigned w = 4, h = 3;
    // 54 bytes of header (14 for the file, 40 for the picture) come before 4 bytes a pixel, so the
    // buffer has 54 + 48 = 102 bytes.
    std::vector<unsigned char> bmp(54 + w * h * 4, 0);
    // Writes the size of the pixel data into the header, at offset 34, lowest byte first as BMP
    // requires.
    auto setCount = [&](uint32_t n) {
        for (int i = 0; i < 4; ++i)
            bmp[34 + i] = (n >> (8 * i)) & 0xff;
    };
    for (unsigned p = 0; p < w * h; ++p) {
        bmp[54 + p * 4] = 0x10;      // blue
        bmp[54 + p * 4 + 2] = 0x90;  // red
    }
    setCount(w * h * 4);
    auto image = MediaWidget::thumbnailFromBmp(bmp.data(), bmp.size(), w, h);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(4, 3));
    // The bytes of a pixel are stored blue first. Swapped channels would give 0x10 for red here.
    EXPECT_EQ(image->pixelColor(3, 2), QColor(0x90, 0, 0x10));

    // The size in the header, the bytes really present and width x height x 4 must all agree. One
    // byte short, or 4 bytes more or less in the header, gives no image instead of one read past
    // the buffer or cut off.
    EXPECT_FALSE(MediaWidget::thumbnailFromBmp(bmp.data(), bmp.size() - 1, w, h));  // cut short
    setCount(w * h * 4 - 4);
    EXPECT_FALSE(MediaWidget::thumbnailFromBmp(bmp.data(), bmp.size(), w, h));
    setCount(w * h * 4 + 4);
    EXPECT_FALSE(MediaWidget::thumbnailFromBmp(bmp.data(), bmp.size(), w, h));
    setCount(w * h * 4);
    // Five columns would need 60 bytes, but the header and the buffer hold 48.
    EXPECT_FALSE(MediaWidget::thumbnailFromBmp(bmp.data(), bmp.size(), w + 1, h));
    EXPECT_FALSE(MediaWidget::thumbnailFromBmp(nullptr, 0, w, h));
    // 40 bytes end inside the header, and a picture of 0 x 0 is no way around the checks.
    EXPECT_FALSE(MediaWidget::thumbnailFromBmp(bmp.data(), 40, 0, 0));
}

TEST_F(Media, PhotoIsFittedAndAMissingOneShowsThePlaceholder)
{
    const std::string path = backup.pathOf("Media/a.jpg");
    ASSERT_TRUE(mediagen::writeJpeg(path, 640, 480, 0xc04020));
    auto photo = item(MediaWidget::Photo, "Media/a.jpg");
    EXPECT_EQ(photo->picturePath().toStdString(), path);
    EXPECT_EQ(photo->toolTip(), "Double click to open");
    const QImage shot = guitest::render(photo.get());
    // The photo covers columns 14 to 117, so (60, 40) is inside it and (5, 40) in the empty
    // margin. The tolerance of 12 allows for the loss in JPEG coding and scaling.
    EXPECT_TRUE(guitest::sameColour(shot.pixelColor(60, 40), QColor(0xc0, 0x40, 0x20), 12));
    EXPECT_FALSE(guitest::sameColour(shot.pixelColor(5, 40), QColor(0xc0, 0x40, 0x20), 12));

    auto missing = item(MediaWidget::Photo, "Media/gone.jpg");
    // picturePath names the picture really shown, so a missing file turns it into the
    // placeholder's path.
    EXPECT_EQ(missing->picturePath(), guitest::resource("/image/PHOTO.png"));
    const QImage placeholder(guitest::resource("/image/PHOTO.png"));
    EXPECT_TRUE(guitest::sameColour(guitest::pixel(missing.get(), QPoint(60, 40)), placeholder.pixelColor(60, 40), 4));

    // Not a picture: the placeholder over the whole item.
    backup.put("Media/bad.jpg", "not a jpeg");
    auto bad = item(MediaWidget::Photo, "Media/bad.jpg");
    // Pixel (0, 0) is probed because a fitted picture leaves a border of 1 pixel there; only one
    // drawn over the whole item reaches it.
    EXPECT_TRUE(guitest::sameColour(guitest::pixel(bad.get(), QPoint(0, 0)), placeholder.pixelColor(0, 0), 4));
}

TEST_F(Media, VideoThumbnailAtAThirdOfTheRunningTime)
{
    backup.put("Media/v.mp4");
    mediafake::Script script;
    script.durationUs = 30000000;
    script.width = 320;
    script.height = 240;
    script.thumbnailRgb = 0x20a040;
    // The script must be in place before the item is made, as setContent already opens the video
    // and takes the thumbnail.
    mediafake::setScript(script);
    auto video = item(MediaWidget::Video, "Media/v.mp4");
    // A third of 30000000 microseconds is 10 seconds.
    EXPECT_EQ(video->thumbnailSeconds(), 10u);
    ASSERT_NE(video->thumbnail(), nullptr);
    EXPECT_EQ(video->thumbnail()->size(), QSize(320, 240));
    EXPECT_EQ(video->thumbnail()->pixelColor(100, 100), QColor(0x20, 0xa0, 0x40));
    // The point lies below the play sign, which ends at row 67. It is also left of column 14,
    // where fitRect would start a 320 x 240 picture, so the thumbnail covers more of the item than
    // a fitted photo would.
    EXPECT_TRUE(guitest::sameColour(guitest::pixel(video.get(), QPoint(10, 70)), QColor(0x20, 0xa0, 0x40), 4));
    EXPECT_EQ(video->toolTip(), "Double click to open");

    // Where seeking fails the picture is taken from the start, at 0 seconds. Where opening fails,
    // below, there is no thumbnail at all.
    script.canSeek = false;
    mediafake::setScript(script);
    EXPECT_EQ(item(MediaWidget::Video, "Media/v.mp4")->thumbnailSeconds(), 0u);

    script.openSucceeds = false;
    mediafake::setScript(script);
    EXPECT_EQ(item(MediaWidget::Video, "Media/v.mp4")->thumbnail(), nullptr);
}

// A point of the play sign where frames 1 and 2 of its picture are opaque,
// flat around it and differ; with the sign's target rectangle, where it is drawn.
static bool signProbe(const QImage& sign, QRect target, QPoint* at, QColor* normal, QColor* hovered)
{
    // The picture holds four frames of equal width side by side, so column x of frame f is at f *
    // q + x.
    const int q = sign.width() / 4, h = sign.height();
    // The 5 x 5 pixels around the point must share one opaque colour. Then neither smoothing when
    // the sign is scaled nor the background behind it can change the colour being compared.
    auto flat = [&](int frame, int x, int y) {
        const QColor c = sign.pixelColor(frame * q + x, y);
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                if (sign.pixelColor(frame * q + x + dx, y + dy) != c || c.alpha() != 255)
                    return false;
        return true;
    };
    // Starting at 2 and stopping 2 early keeps that square inside its frame; further out it would
    // read pixels of the neighbouring frame.
    for (int y = 2; y < h - 2; ++y)
        for (int x = 2; x < q - 2; ++x) {
            const QColor a = sign.pixelColor(q + x, y), b = sign.pixelColor(2 * q + x, y);
            // The two frames must differ by more than 30, well above the tolerance of 8 used
            // later, so that one cannot pass for the other. Half the target size is added to aim
            // at the middle of the source pixel: with q = 110 and a target 55 wide, x = 10 gives
            // (550 + 27) / 110 = 5.
            if (flat(1, x, y) && flat(2, x, y) && !guitest::sameColour(a, b, 30)) {
                *at = QPoint(target.x() + (x * target.width() + target.width() / 2) / q,
                             target.y() + (y * target.height() + target.height() / 2) / h);
                *normal = a;
                *hovered = b;
                return true;
            }
        }
    return false;
}

TEST_F(Media, HoverPicksThePlaySignsFrame)
{
    backup.put("Media/v.mp4");
    auto video = item(MediaWidget::Video, "Media/v.mp4");
    const QImage sign(guitest::resource("/image/video_play.png"));
    QPoint at;
    QColor normal, hovered;
    // The target is the 55 pixel square in the middle of the 132 x 80 item, (132 - 55) / 2 = 38.5
    // and (80 - 55) / 2 = 12.5 both rounded up. Moving the sign means changing it here too.
    ASSERT_TRUE(signProbe(sign, QRect(39, 13, 55, 55), &at, &normal, &hovered));
    EXPECT_TRUE(guitest::sameColour(guitest::pixel(video.get(), at), normal, 8));
    guitest::enter(video.get());
    EXPECT_TRUE(video->hovered());
    EXPECT_TRUE(guitest::sameColour(guitest::pixel(video.get(), at), hovered, 8));
    guitest::leave(video.get());
    EXPECT_FALSE(video->hovered());
    EXPECT_TRUE(guitest::sameColour(guitest::pixel(video.get(), at), normal, 8));

    backup.put("Media/a.jpg");
    auto photo = item(MediaWidget::Photo, "Media/a.jpg");
    guitest::enter(photo.get());
    // A photo has no play sign and does not keep a hover state.
    EXPECT_FALSE(photo->hovered());
}

TEST_F(Media, RightPressOnAVideoOpensTheMenuOnly)
{
    backup.put("Media/v.mp4");
    auto video = item(MediaWidget::Video, "Media/v.mp4");
    window.show();
    // The call record is cleared after the item is made, so that a null lastPlayer below speaks of
    // the press alone.
    mediafake::clearCalls(nullptr);
    guitest::mouse(video.get(), QEvent::MouseButtonPress, QPoint(50, 40), Qt::RightButton);
    ASSERT_TRUE(testsupport::waitFor([&] { return video->contextMenu()->isVisible(); }));
    EXPECT_EQ(mediafake::lastPlayer(), nullptr);
    const QList<QAction*> actions = video->contextMenu()->actions();
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[0]->text(), "Open");
    EXPECT_EQ(actions[1]->text(), "Export to");
    // An open popup menu takes the mouse, so it is closed before the test ends.
    video->contextMenu()->hide();
}

TEST_F(Media, VoicePlaysTicksAndCompletes)
{
    backup.put("Media/v.opus");
    mediafake::Script script;
    script.durationUs = 75500000;
    mediafake::setScript(script);
    auto voice = item(MediaWidget::Voice, "Media/v.opus", false);
    // A voice item opens its file as soon as it gets its content, before anything is played. The
    // player is noted now because a later item would replace it as the last one.
    void* player = mediafake::lastPlayer();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(mediafake::calls(player).opened, std::vector<std::string>{backup.pathOf("Media/v.opus")});
    // At rest the label shows the whole running time, 75.5 s cut to 01:15.
    EXPECT_EQ(voice->timeLabelText(), "01:15");
    // Play and stop button take turns, and both are asked with isHidden() because the window is
    // never shown.
    EXPECT_FALSE(voice->playButton()->isHidden());
    EXPECT_TRUE(voice->stopButton()->isHidden());
    EXPECT_FALSE(voice->animationRunning());
    EXPECT_FALSE(voice->isPlaying());

    voice->playButton()->click();
    EXPECT_TRUE(mediafake::isPlaying(player));
    EXPECT_TRUE(voice->isPlaying());
    EXPECT_TRUE(voice->animationRunning());
    EXPECT_TRUE(voice->playButton()->isHidden());
    EXPECT_FALSE(voice->stopButton()->isHidden());

    mediafake::setPlayTime(player, 12300000);
    // Nothing here calls UpdateTime, so the label can change only through the item's own timer;
    // the wait gives it up to 5 seconds.
    ASSERT_TRUE(testsupport::waitFor([&] { return voice->timeLabelText() == "00:12"; }, 5000));

    mediafake::setCompleted(player, true);
    // The end is noticed when the time is next updated. Calling the slot directly avoids waiting
    // for a tick. The label goes back from the played time to the running time.
    voice->UpdateTime();
    EXPECT_EQ(voice->timeLabelText(), "01:15");
    EXPECT_FALSE(voice->isPlaying());
    EXPECT_FALSE(voice->animationRunning());
    EXPECT_FALSE(voice->playButton()->isHidden());
    EXPECT_TRUE(voice->stopButton()->isHidden());
}

TEST_F(Media, VoiceStopAndTheDirectionsAnimation)
{
    backup.put("Media/v.opus");
    auto voice = item(MediaWidget::Voice, "Media/v.opus", true);
    void* player = mediafake::lastPlayer();
    // A double click on a voice item plays it in place instead of handing it to another program.
    QTest::mouseDClick(voice.get(), Qt::LeftButton);
    EXPECT_TRUE(voice->isPlaying());
    voice->stopButton()->click();
    EXPECT_FALSE(mediafake::isPlaying(player));
    EXPECT_EQ(mediafake::calls(player).stops, 1);
    EXPECT_FALSE(voice->isPlaying());
    EXPECT_FALSE(voice->animationRunning());
    EXPECT_FALSE(voice->playButton()->isHidden());

    QLabel* animation = nullptr;
    // The animation's label has no accessor here, so it is recognised as the one label with a
    // movie set.
    for (QLabel* label : voice->findChildren<QLabel*>())
        if (label->movie())
            animation = label;
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->movie()->fileName(), guitest::resource("/image/left.gif"));
    auto sent = item(MediaWidget::Voice, "Media/v.opus", false);
    for (QLabel* label : sent->findChildren<QLabel*>()) {
        if (label->movie()) {
            EXPECT_EQ(label->movie()->fileName(), guitest::resource("/image/voice.gif"));
        }
    }
}

TEST_F(Media, OpeningAPhotoHandsOverAPrivateCopy)
{
    const std::string first = backup.put("Media/one.jpg", "first photo");
    const std::string second = backup.put("Media/two.jpg", "second photo");
    // The recorder takes the URLs that would go to the desktop, so no real viewer starts.
    guitest::UrlRecorder urls;
    auto one = item(MediaWidget::Photo, "Media/one.jpg");
    auto two = item(MediaWidget::Photo, "Media/two.jpg");
    QTest::mouseDClick(one.get(), Qt::LeftButton);
    two->OnOpenAction();
    ASSERT_EQ(urls.urls().size(), 2);
    const QString copy = runfolder::path() + "/whatsapptem.jpg";
    EXPECT_EQ(urls.urls()[0], QUrl::fromLocalFile(copy));
    EXPECT_EQ(urls.urls()[1], QUrl::fromLocalFile(copy));
    // Both photos use the same file name in the run folder, so the second one opened must replace
    // the first; a copy that refused to overwrite would show the wrong photo.
    EXPECT_EQ(readFile(copy.toStdString()), "second photo");
    EXPECT_EQ(readFile(first), "first photo");
    // The copy is a private message attachment, so its folder is open to the owner only, and it
    // lies outside the backup, which must stay unchanged.
    struct stat st;
    ASSERT_EQ(::stat(runfolder::path().toLocal8Bit().constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_FALSE(runfolder::path().startsWith(backup.folder()));

    // Nothing to copy: nothing opened, not the last copy of another photo.
    auto gone = item(MediaWidget::Photo, "Media/gone.jpg");
    // The second photo's copy still lies under the shared name. The count staying at 2 shows that
    // a failed copy stops the opening.
    gone->OnOpenAction();
    EXPECT_EQ(urls.urls().size(), 2);
}

TEST_F(Media, WithoutAProgramForPhotosAMessageNamesTheCopy)
{
    backup.put("Media/one.jpg", "a photo");
    guitest::UrlRefuser nothingOpens;
    auto one = item(MediaWidget::Photo, "Media/one.jpg");
    QString said;
    // Set up before the double click, as the message is modal and blocks it. The text is read
    // while the message is still open.
    guitest::ModalCloser closer([&](QDialog* d) {
        if (auto* message = qobject_cast<MessageDialog*>(d))
            said = message->m_labMeg->text();
    });
    QTest::mouseDClick(one.get(), Qt::LeftButton);
    ASSERT_TRUE(closer.seen());
    const QString copy = runfolder::path() + "/whatsapptem.jpg";
    EXPECT_EQ(said, QString("No program is set to open the photo \"%1\".").arg(copy));
    // The copy stays in place although nothing opened it, since the message sends the user to that
    // file.
    EXPECT_EQ(readFile(copy.toStdString()), "a photo");
}

TEST_F(Media, ExportCopiesOnceByTheBackupName)
{
    testsupport::TempDir target;
    backup.put("Media/a.jpg", "photo bytes");
    guitest::UrlRecorder urls;
    auto photo = item(MediaWidget::Photo, "Media/a.jpg");
    exportTo(photo.get(), target.qpath(), [&](QDialog* d) {
        EXPECT_EQ(d->parentWidget(), &window);
        EXPECT_EQ(d->windowTitle(), "Save To");
    });
    // The exported file is named by its hashed name without the leading slash, plus the suffix, so
    // different attachments do not collide in the folder.
    const std::string copy = target.file(backupnames::attachmentName("Media/a.jpg") + ".jpg");
    EXPECT_EQ(readFile(copy), "photo bytes");
    ASSERT_EQ(urls.urls().size(), 1);
    EXPECT_EQ(urls.urls()[0], QUrl::fromLocalFile(target.qpath()));

    // The source is changed so that a second copy would show. A file already in the folder is kept
    // as it is, yet the folder is opened again, which makes the second URL counted at the end.
    testsupport::writeFile(backup.pathOf("Media/a.jpg"), "changed");
    exportTo(photo.get(), target.qpath());
    EXPECT_EQ(readFile(copy), "photo bytes");

    // Cancelled: nothing.
    guitest::ModalCloser cancel;
    photo->OnConvertAction();
    EXPECT_TRUE(cancel.seen());
    EXPECT_EQ(urls.urls().size(), 2);
}

// What the export of one attachment tells the user when it cannot be seen
// to have worked: no program opens the folder, the attachment is not in the
// backup, or the folder's disk is full.
TEST_F(Media, ExportSaysWhatNobodyWouldSee)
{
    backup.put("Media/a.jpg", std::string(64 << 10, 'p'));
    testsupport::SmallFileSystem disk(1 << 20);
    // The attachment's 64 KiB must be more than the filled disk still takes. Where a small file
    // system cannot be made, full is false and that case is left out rather than failed.
    const bool full = disk.ok() && disk.fill(4096);
    testsupport::TempDir plain;
    const std::string copyName = backupnames::attachmentName("Media/a.jpg") + ".jpg";
    struct Case {
        const char* what;
        const char* relative;
        std::string folder;
        QString said;  // "" nothing said
    };
    // The first two cases share one folder. That works because the missing attachment has another
    // hashed name than the file saved by the first case.
    const std::string there = plain.path();
    std::vector<Case> cases = {
        {"no program opens the folder", "Media/a.jpg", there,
         QString("The attachment was saved to \"%1\". No program is set to open its folder.")
             .arg(QString::fromStdString(there + "/" + copyName))},
        {"not in the backup", "Media/gone.jpg", there, "The attachment is not in the backup."},
    };
    if (full)
        cases.push_back({"a full disk", "Media/a.jpg", disk.path(),
                         QString("The file \"%1\" could not be written.").arg(QString::fromStdString(disk.file(copyName)))});
    else
        std::printf("no small file system here: the full-disk case is left out\n");
    for (const Case& c : cases) {
        guitest::UrlRefuser nothingOpens;
        auto w = item(MediaWidget::Photo, c.relative);
        QString said;
        std::unique_ptr<guitest::ModalCloser> next;
        // The message comes after the folder dialog, so its closer is made while that dialog is
        // already up. It is kept outside the call because the message may appear only after the
        // export has returned.
        exportTo(w.get(), QString::fromStdString(c.folder), [&](QDialog*) {
            next = std::make_unique<guitest::ModalCloser>([&](QDialog* d) {
                if (auto* message = qobject_cast<MessageDialog*>(d))
                    said = message->m_labMeg->text();
            });
        });
        // Waiting is needed only where a message is due; the comparison below then also shows
        // which one came.
        if (!c.said.isEmpty()) {
            EXPECT_TRUE(testsupport::waitFor([&] { return next->seen(); })) << c.what;
        }
        EXPECT_EQ(said, c.said) << c.what;
    }
    if (full) {
        // A copy that ran out of room must not leave a cut-off file behind under the attachment's
        // name.
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(disk.file(copyName))));
    }
}

TEST_F(Media, RefusedSuffixNamesNoOtherFolder)
{
    testsupport::TempDir target;
    backup.put("Media/a.j/../../x", "odd");
    guitest::UrlRecorder urls;
    // The item is built by hand because the helper takes its suffix from the shared rule, which
    // would not let this one through.
    auto w = std::make_unique<MediaWidget>(&window);
    w->setGeometry(0, 0, 132, 80);
    const std::string name = backupnames::attachmentName("Media/a.j/../../x");
    w->setContent(MediaWidget::Photo, "/" + name, "/../../escaped");
    // The suffix would become part of a file name, where "/../../" leads out of the chosen folder.
    // It is dropped whole, and the export then uses the bare hashed name.
    EXPECT_EQ(w->suffix(), "");
    exportTo(w.get(), target.qpath());
    EXPECT_EQ(readFile(target.file(name)), "odd");
    EXPECT_EQ(QDir(target.qpath()).entryList(QDir::Files | QDir::NoDotAndDotDot).size(), 1);
    w->OnOpenAction();
    ASSERT_EQ(urls.urls().size(), 2);
    EXPECT_EQ(urls.urls()[1], QUrl::fromLocalFile(runfolder::path() + "/whatsapptem"));
    for (const char* suffix : {".jpg", ".jpeg", ".opus"})
        EXPECT_EQ(MediaWidget::checkedSuffix(suffix), suffix);
    // Refused are a missing or lone dot, a slash or space, a second dot and an overlong ending.
    // The result is an empty suffix, not a repaired one.
    for (const char* suffix : {"jpg", ".", ".j/pg", ".toolongsuffix", ".jp g", "..jpg", ".jpg/"})
        EXPECT_EQ(MediaWidget::checkedSuffix(suffix), "") << suffix;
}

TEST_F(Media, ClearingTheChatWhileTheExportDialogIsOpen)
{
    testsupport::TempDir target;
    backup.put("Media/a.jpg", "photo bytes");
    guitest::UrlRecorder urls;
    // The column is declared after the fixture's window and so destroyed before it, which keeps
    // the parent from deleting a local object.
    QFlowViewerWidget column(&window);
    column.AddItem("1", "Media/a.jpg", "date", true, true, nullptr, -1);
    // The render is what makes the media item; without it media() would be null.
    guitest::render(&column);
    MediaWidget* media = column.GetItem(0)->media();
    ASSERT_NE(media, nullptr);
    QPointer<MediaWidget> guard(media);
    exportTo(media, target.qpath(), [&](QDialog* d) {
        // The dialog belongs to the window and not to the item, so it survives when the item is
        // deleted while it is open.
        EXPECT_EQ(d->parentWidget(), &window);
        // This deletes the item while its own OnConvertAction is still waiting for the dialog.
        // When the dialog returns, that method must see that the item is gone before it touches a
        // member.
        column.ClearItems();
        EXPECT_TRUE(guard.isNull());
    });
    EXPECT_TRUE(guard.isNull());
    // A folder was chosen, but with the item gone nothing is copied and no folder is opened.
    EXPECT_TRUE(QDir(target.qpath()).isEmpty());
    EXPECT_TRUE(urls.urls().isEmpty());
}
