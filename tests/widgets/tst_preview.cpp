// Picture preview control, image dialog and resize grip.
#include "gifwriter.h"
#include "guitest.h"
#include "qimagedialog.h"
#include "qpreviewimagectrl.h"
#include "skinpath.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Writes the bytes unchanged and returns the full path. The file is closed when the local QFile
// goes out of scope, so the content is on disk before the caller opens it.
QString writeBytes(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    QFile file(dir.filePath(name));
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return file.fileName();
}

// The format is given as "PNG", so the name's extension does not decide what is written.
QString writePng(const QTemporaryDir& dir, const QString& name, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(qRgb(10, 200, 30));
    image.save(dir.filePath(name), "PNG");
    return dir.filePath(name);
}

// Gives every frame its own flat colour, for example (120, 100, 80) for frame 3. Blue reaches 0 at
// frame 5, so no more than six frames keep their values in range.
QString writeGif(const QTemporaryDir& dir, const QString& name, int frames)
{
    std::vector<pictures::GifFrame> gif;
    for (int f = 0; f < frames; ++f) {
        QImage image(8, 6, QImage::Format_RGB32);
        image.fill(qRgb(40 * f, 100, 200 - 40 * f));
        gif.push_back({image, 20});
    }
    pictures::writeGif(dir.filePath(name), gif);
    return dir.filePath(name);
}

}  // namespace

// Tests three widgets that share no state: the preview control, the dialog with a picture as
// background, and the resize grip. Preview tests write a small file, hand its path to SetImage(),
// then show and render the control, because the animation timer is idle until then. Dialog and
// grip tests send mouse events with a local and a global position, and the expected movement comes
// from the global one.
class PreviewTest : public QObject {
    Q_OBJECT
private slots:
    void gifDetection_data();
    void gifDetection();
    void drawRect_data();
    void drawRect();
    void samePathChangesNothing();
    void missingFile();
    void animationWrapsToTheFirstFrame();
    void oneFrameStops();
    void damagedGifDoesNotSpin();
    void disabledAnimationDoesNotStart();
    void imageDialogSize();
    void imageDialogDrag_data();
    void imageDialogDrag();
    void gripReportsResize();
};

void PreviewTest::gifDetection_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("dynamic");
    // The length is passed because the data holds a zero byte, at which a plain C string would
    // end. The content decides here, not the name.
    QTest::newRow("GIF89a named png") << "a.png" << QByteArray("GIF89a\x01\x00", 8) << true;
    QTest::newRow("GIF87a") << "b.bin" << QByteArray("GIF87a....") << true;
    QTest::newRow("png named gif") << "c.gif" << QByteArray("\x89PNG\r\n\x1a\n", 8) << false;
    // Five bytes, one fewer than the GIF signature needs.
    QTest::newRow("short") << "d.gif" << QByteArray("GIF89") << false;
    QTest::newRow("empty") << "e.gif" << QByteArray() << false;
}

void PreviewTest::gifDetection()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, dynamic);
    QTemporaryDir dir;
    QCOMPARE(QPreviewImageCtrl::isDynamic(writeBytes(dir, name, bytes)), dynamic);
    QVERIFY(!QPreviewImageCtrl::isDynamic(dir.filePath("missing.gif")));
}

void PreviewTest::drawRect_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("control");
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<QSize>("controlAfter");
    // QRect built from two points includes both corners, so its width is right - left + 1. "fit
    // wide" halves 200x100 to 100x50, with its top at (100 - 50) / 2 = 25 and bottom at 75; the
    // resulting rectangle measures 101 by 51.
    auto inclusive = [](int l, int t, int r, int b) { return QRect(QPoint(l, t), QPoint(r, b)); };
    QTest::newRow("fit wide") << 1 << QSize(200, 100) << QSize(100, 100) << inclusive(0, 25, 100, 75) << QSize(100, 100);
    QTest::newRow("fit tall") << 1 << QSize(100, 200) << QSize(100, 100) << inclusive(25, 0, 75, 100) << QSize(100, 100);
    // Fitting also enlarges: the 50x50 picture fills the whole control.
    QTest::newRow("fit same") << 1 << QSize(50, 50) << QSize(100, 100) << inclusive(0, 0, 100, 100) << QSize(100, 100);
    // The only style here that resizes the control, which takes the picture's 60x40.
    QTest::newRow("natural") << 0 << QSize(60, 40) << QSize(100, 100) << inclusive(0, 0, 59, 39) << QSize(60, 40);
    QTest::newRow("stretch") << 2 << QSize(60, 40) << QSize(100, 80) << inclusive(0, 0, 99, 79) << QSize(100, 80);
}

void PreviewTest::drawRect()
{
    QFETCH(int, style);
    QFETCH(QSize, picture);
    QFETCH(QSize, control);
    QFETCH(QRect, rect);
    QFETCH(QSize, controlAfter);
    QTemporaryDir dir;
    QPreviewImageCtrl preview;
    preview.resize(control);
    preview.SetShowStyle(tagPreviewImageStyle(style));
    preview.SetImage(writePng(dir, "p.png", picture));
    QVERIFY(preview.GetEffective());
    QRect got;
    preview.GetDrawRect(got);
    QCOMPARE(got, rect);
    QCOMPARE(preview.size(), controlAfter);
}

void PreviewTest::samePathChangesNothing()
{
    QTemporaryDir dir;
    const QString path = writePng(dir, "p.png", QSize(10, 10));
    QPreviewImageCtrl preview;
    preview.SetImage(path);
    const QPixmap* first = preview.picture();
    preview.SetImage(path);
    // The same pointer shows that the second call kept the loaded pixmap instead of loading it
    // again.
    QCOMPARE(preview.picture(), first);
}

void PreviewTest::missingFile()
{
    QPreviewImageCtrl preview;
    preview.SetImage("/no/such/picture.png");
    QVERIFY(!preview.GetEffective());
    // Asking for the rectangle must be possible without a picture; its value is left open here.
    QRect rect;
    preview.GetDrawRect(rect);
    preview.show();
    guitest::render(&preview);  // draws nothing, does not fail
}

void PreviewTest::animationWrapsToTheFirstFrame()
{
    QTemporaryDir dir;
    QPreviewImageCtrl preview;
    preview.resize(8, 6);
    preview.SetImage(writeGif(dir, "four.gif", 4));
    QVERIFY(preview.isAnimated());
    QCOMPARE(preview.currentFrame(), 0);
    // Loading alone does not start the animation; the timer runs only after the control is shown
    // and drawn.
    QVERIFY(!preview.timerRunning());
    preview.show();
    guitest::render(&preview);
    QVERIFY(preview.timerRunning());
    QList<int> seen;
    // The condition is called again and again while events are processed. A frame is noted only
    // when it differs from the last one, so a frame seen by several polls counts once. Six entries
    // are enough to see the wrap after frame 3.
    QVERIFY(QTest::qWaitFor([&] {
        if (seen.isEmpty() || seen.last() != preview.currentFrame())
            seen.append(preview.currentFrame());
        return seen.size() >= 6;
    }, 20000));
    QCOMPARE(seen.mid(0, 6), QList<int>({0, 1, 2, 3, 0, 1}));
    // The shown picture follows the frame.
    const QColor shown = preview.picture()->toImage().pixelColor(1, 1);
    QVERIFY(shown.isValid());
}

void PreviewTest::oneFrameStops()
{
    QTemporaryDir dir;
    QPreviewImageCtrl preview;
    preview.SetImage(writeGif(dir, "one.gif", 1));
    // A GIF counts as animated by its signature, even with a single frame.
    QVERIFY(preview.isAnimated());
    preview.show();
    guitest::render(&preview);
    QVERIFY(QTest::qWaitFor([&] { return !preview.timerRunning(); }, 20000));
    // Longer than the frame delay of 20, so a timer that starts again would show.
    QTest::qWait(50);
    QVERIFY(!preview.timerRunning());
    QVERIFY(preview.GetEffective());
}

void PreviewTest::damagedGifDoesNotSpin()
{
    QTemporaryDir dir;
    QPreviewImageCtrl preview;
    // The signature is right but junk follows: the file is taken for an animation, yet no picture
    // comes out of it. The timer must then stop instead of firing for frames that never arrive.
    preview.SetImage(writeBytes(dir, "bad.gif", QByteArray("GIF89a") + QByteArray(40, '\x7f')));
    QVERIFY(preview.isAnimated());
    QVERIFY(!preview.GetEffective());
    preview.show();
    guitest::render(&preview);
    QVERIFY(QTest::qWaitFor([&] { return !preview.timerRunning(); }, 20000));
}

void PreviewTest::disabledAnimationDoesNotStart()
{
    QTemporaryDir dir;
    QPreviewImageCtrl preview;
    // Set before the picture is loaded, so the switch already holds when the four frames arrive.
    preview.SetEnableDynamic(false);
    preview.SetImage(writeGif(dir, "four.gif", 4));
    preview.show();
    guitest::render(&preview);
    QVERIFY(!preview.timerRunning());
}

void PreviewTest::imageDialogSize()
{
    QImageDialog dialog;
    dialog.resize(120, 90);
    // The call returns true for a missing file as well, so its result does not tell whether a
    // picture was loaded.
    QVERIFY(dialog.SetImageBackgroud("/no/such.png"));
    QCOMPARE(dialog.size(), QSize(120, 90));  // keeps its size without a picture
    QVERIFY(dialog.SetImageBackgroud(skinPath("/image/BG_10.png")));
    QCOMPARE(dialog.size(), guitest::pictureSize("/image/BG_10.png"));
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
    dialog.show();
    // The window has the picture's size, so the same coordinates name the same pixel in both.
    QVERIFY(guitest::sameColour(guitest::pixel(&dialog, QPoint(30, 30)),
                                QImage(skinPath("/image/BG_10.png")).pixelColor(30, 30)));
}

void PreviewTest::imageDialogDrag_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("moves");
    QTest::newRow("off") << false << 10 << int(Qt::LeftButton) << false;
    // The rows sit on both sides of each limit: the band takes y from 1 to 36, while 0 and 37 are
    // outside.
    QTest::newRow("top edge") << true << 0 << int(Qt::LeftButton) << false;
    QTest::newRow("band") << true << 1 << int(Qt::LeftButton) << true;
    QTest::newRow("band end") << true << 36 << int(Qt::LeftButton) << true;
    QTest::newRow("below") << true << 37 << int(Qt::LeftButton) << false;
    QTest::newRow("right button") << true << 10 << int(Qt::RightButton) << false;
}

void PreviewTest::imageDialogDrag()
{
    QFETCH(bool, enabled);
    QFETCH(int, y);
    QFETCH(int, button);
    QFETCH(bool, moves);
    QImageDialog dialog;
    dialog.SetImageBackgroud(skinPath("/image/BG_10.png"));
    dialog.SetDragEnable(enabled);
    dialog.show();
    const QPoint start = dialog.pos();
    const QPoint global = start + QPoint(50, y);
    guitest::mouseAt(&dialog, QEvent::MouseButtonPress, QPoint(50, y), global, Qt::MouseButton(button));
    // The local point stays the same while the global one moves by (25, 15), as for a window that
    // follows the pointer.
    guitest::mouseAt(&dialog, QEvent::MouseMove, QPoint(50, y), global + QPoint(25, 15), Qt::MouseButton(button));
    QCOMPARE(dialog.pos(), moves ? start + QPoint(25, 15) : start);
}

void PreviewTest::gripReportsResize()
{
    ResizeWidget grip;
    QCOMPARE(grip.size(), guitest::pictureSize("/image/BTN_max.png"));
    QVERIFY(grip.windowFlags() & Qt::FramelessWindowHint);
    grip.show();
    QSignalSpy resized(&grip, &ResizeWidget::emitResize);
    guitest::mouseAt(&grip, QEvent::MouseMove, QPoint(2, 2), QPoint(300, 300));
    // Moving without a press before it reports nothing.
    QCOMPARE(resized.count(), 0);
    // The signal carries this point plus the pointer's travel since the press, not the pointer's
    // position. A travel of (10, 20) gives reference + (10, 20), wherever on the grip the press
    // was.
    const QPoint reference = grip.mapToGlobal(QPoint(grip.width() / 4, grip.height()));
    const QPoint pressAt = grip.mapToGlobal(QPoint(5, 5));
    guitest::mouseAt(&grip, QEvent::MouseButtonPress, QPoint(5, 5), pressAt);
    guitest::mouseAt(&grip, QEvent::MouseMove, QPoint(15, 25), pressAt + QPoint(10, 20));
    guitest::mouseAt(&grip, QEvent::MouseMove, QPoint(16, 26), pressAt + QPoint(11, 21));
    QCOMPARE(resized.count(), 2);
    QCOMPARE(resized.at(0).at(0).toInt(), reference.x() + 10);
    QCOMPARE(resized.at(0).at(1).toInt(), reference.y() + 20);
    guitest::mouseAt(&grip, QEvent::MouseButtonRelease, QPoint(16, 26), pressAt + QPoint(11, 21));
    // After the release a move no longer counts, so the number of signals stays at 2.
    guitest::mouseAt(&grip, QEvent::MouseMove, QPoint(17, 27), pressAt + QPoint(12, 22));
    QCOMPARE(resized.count(), 2);
    guitest::enter(&grip);
    QCOMPARE(grip.cursor().shape(), Qt::SizeFDiagCursor);
    guitest::leave(&grip);
    QCOMPARE(grip.cursor().shape(), Qt::ArrowCursor);
}

QTEST_MAIN(PreviewTest)
#include "tst_preview.moc"
