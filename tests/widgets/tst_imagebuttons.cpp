// Image widget, the two image buttons and the title bar.
#include "guitest.h"
#include "qimagewidget.h"
#include "qwindowtitle.h"
#include "skinpath.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using guitest::mouse;

namespace {

// A picture whose every column has a colour of its own, to tell where a frame was cut.
QString columnPicture(const QTemporaryDir& dir, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    // Red counts columns up to 255 and green tells the blocks of 256 apart: column 100 is (100, 0,
    // 90), column 300 is (44, 60, 90). No two columns of the widths used here look alike.
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y)
            image.setPixel(x, y, qRgb(x % 256, x / 256 * 60, 90));
    // The width is part of the name, so pictures of different widths can share one directory.
    const QString path = dir.filePath(QString("columns%1.png").arg(width));
    image.save(path);
    return path;
}

// Runs a comma-separated list of user actions on a button.
void act(QPushButton* button, const QString& script)
{
    // An empty script has no steps and leaves the button untouched. QFAIL for an unknown step only
    // leaves this function, but the test is still marked as failed.
    for (const QString& step : script.split(',', Qt::SkipEmptyParts)) {
        const QPoint mid(button->width() / 2, button->height() / 2);
        if (step == "enter")
            guitest::enter(button);
        else if (step == "leave")
            guitest::leave(button);
        else if (step == "press")
            mouse(button, QEvent::MouseButtonPress, mid);
        else if (step == "release")
            mouse(button, QEvent::MouseButtonRelease, mid);
        else if (step == "rpress")
            mouse(button, QEvent::MouseButtonPress, mid, Qt::RightButton);
        else if (step == "rrelease")
            mouse(button, QEvent::MouseButtonRelease, mid, Qt::RightButton);
        else if (step == "disable")
            button->setEnabled(false);
        else if (step == "enable")
            button->setEnabled(true);
        else
            QFAIL(qPrintable("unknown step " + step));
    }
}

// state() is not part of QPushButton, hence the cast. It is unchecked, so Button has to be the
// real class of the object.
template <class Button>
int stateOf(QPushButton* button) { return static_cast<Button*>(button)->state(); }

}  // namespace

class ImageButtonsTest : public QObject {
    Q_OBJECT
private slots:
    void frames_data();
    void frames();
    void clickEmitsClickedAndReturnsToNormal();
    void sizesFromPicture_data();
    void sizesFromPicture();
    void framesAreCutAtButtonWidth();
    void missingPicture();
    void captionOnlyAfterShowText();
    void imageWidgetSizes();
    void imageWidgetAppPath();
    void titleBarButtonRow();
    void titleBarSeparator();
    void titleBarDrag();
};

// The state is also the index of the frame drawn: 0 normal, 1 hover, 2 pressed, 3 disabled.
void ImageButtonsTest::frames_data()
{
    QTest::addColumn<bool>("textButton");
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("state");
    // The less obvious rows: a release gives 0 although the pointer is still inside, leaving with
    // the button held keeps 2, the right button changes nothing, and enabling again gives 0 even
    // if the pointer had entered before.
    const struct { const char* script; int state; } rows[] = {
        {"", 0},
        {"enter", 1},
        {"enter,press", 2},
        {"enter,press,release", 0},
        {"enter,leave", 0},
        {"press,leave", 2},
        {"rpress", 0},
        {"enter,rpress,rrelease", 1},
        {"disable", 3},
        {"disable,enter,press", 3},
        {"disable,enable", 0},
        {"enter,disable,enable", 0},
    };
    // Both button classes run through the same scripts and must agree. The class is part of the
    // row name, as in "text [enter,press]", so the names stay distinct.
    for (bool text : {false, true})
        for (const auto& row : rows)
            QTest::newRow(qPrintable(QString("%1 [%2]").arg(text ? "text" : "image", row.script)))
                << text << QString(row.script) << row.state;
}

void ImageButtonsTest::frames()
{
    QFETCH(bool, textButton);
    QFETCH(QString, script);
    QFETCH(int, state);
    const QString path = skinPath("/image/btn_OK.png");
    QImageButton image;
    QTextImageButton text;
    // Both buttons are built, but only the chosen one gets a picture and is shown.
    QPushButton* button = textButton ? static_cast<QPushButton*>(&text) : &image;
    if (textButton)
        text.setBtnImage(path);
    else
        QVERIFY(image.setBtnImage(path));
    button->show();
    act(button, script);
    QCOMPARE(textButton ? stateOf<QTextImageButton>(button) : stateOf<QImageButton>(button), state);
    // The state number and the painted frame are checked separately, since a button could change
    // its state without repainting. The probe point depends on the size, which is that of one
    // frame.
    const QColor drawn = guitest::pixel(button, guitest::stateProbe(button->size()));
    QVERIFY2(guitest::sameColour(drawn, guitest::frameColour(path, state)), qPrintable(drawn.name()));
}

void ImageButtonsTest::clickEmitsClickedAndReturnsToNormal()
{
    QImageButton button;
    button.setBtnImage(skinPath("/image/btn_OK.png"));
    button.show();
    QSignalSpy clicked(&button, &QPushButton::clicked);
    // The script is split in two so that the pressed state can be seen before the release. Both
    // calls act on the same button and continue from where it stands.
    act(&button, "enter,press");
    QCOMPARE(button.state(), 2);
    act(&button, "release");
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(button.state(), 0);  // the hover frame returns only on the next entry
}

void ImageButtonsTest::sizesFromPicture_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("OK") << "/image/btn_OK.png";
    QTest::newRow("title close") << "/image/button_close.png";
    QTest::newRow("expand") << "/image/BTN_add.png";
}

void ImageButtonsTest::sizesFromPicture()
{
    QFETCH(QString, name);
    const QSize picture = guitest::pictureSize(name);
    // Checked first, because the expected frame below is computed from this size.
    QVERIFY(picture.isValid());
    // The picture holds the four states side by side, so a frame is a quarter of its width at full
    // height.
    const QSize frame(picture.width() / 4, picture.height());
    QImageButton image;
    QTextImageButton text;
    QVERIFY(image.setBtnImage(skinPath(name)));
    QVERIFY(text.setBtnImage(skinPath(name)));
    QCOMPARE(image.size(), frame);
    // Equal minimum and maximum mean the size is fixed and a layout cannot stretch the button.
    QCOMPARE(image.minimumSize(), image.maximumSize());
    QCOMPARE(text.size(), frame);
    QCOMPARE(text.textRect(), QRect(QPoint(0, 0), frame));
}

// 402 / 4 is 100.5 and is cut to 100. The hover frame must then start at 1 * 100 and end at column
// 199 for both widths, with the two extra columns of the wider picture left unused on the right.
void ImageButtonsTest::framesAreCutAtButtonWidth()
{
    QTemporaryDir dir;
    for (int width : {400, 402}) {
        QImageButton button;
        QVERIFY(button.setBtnImage(columnPicture(dir, width, 30)));
        QCOMPARE(button.size(), QSize(100, 30));
        button.show();
        guitest::enter(&button);
        const QImage drawn = guitest::render(&button);
        QCOMPARE(drawn.pixel(0, 5), qRgb(100, 0, 90));
        QCOMPARE(drawn.pixel(99, 5), qRgb(199, 0, 90));
    }
}

// The two classes treat a missing file differently: QImageButton returns false and keeps its size,
// QTextImageButton returns true and shrinks to nothing.
void ImageButtonsTest::missingPicture()
{
    QImageButton image;
    image.resize(50, 20);
    QVERIFY(!image.setBtnImage("/no/such/picture.png"));
    QCOMPARE(image.size(), QSize(50, 20));
    QSignalSpy clicked(&image, &QPushButton::clicked);
    image.show();
    QTest::mouseClick(&image, Qt::LeftButton);
    QCOMPARE(clicked.count(), 1);  // draws nothing but still reacts

    QTextImageButton text;
    QVERIFY(text.setBtnImage("/no/such/picture.png"));
    QCOMPARE(text.size(), QSize(0, 0));
}

void ImageButtonsTest::captionOnlyAfterShowText()
{
    const QString path = skinPath("/image/Export_btn.png");
    QTextImageButton button;
    button.setBtnImage(path);
    button.setText("WWWWWW");
    button.show();
    // Where the picture is opaque the button shows it as it is, until the caption comes.
    const QImage picture = QImage(path).copy(0, 0, button.width(), button.height()).convertToFormat(QImage::Format_ARGB32);
    // Only fully opaque pixels are compared, because elsewhere the backdrop shows through and
    // would count as a change. Each differing pixel adds 1 to the count.
    auto changedPixels = [&] {
        const QImage drawn = guitest::render(&button).convertToFormat(QImage::Format_RGB32);
        int count = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                count += picture.pixelColor(x, y).alpha() == 255 &&
                         !guitest::sameColour(drawn.pixelColor(x, y), picture.pixelColor(x, y));
        return count;
    };
    // setText() has already been called here, so 0 shows that the text alone draws nothing.
    QCOMPARE(changedPixels(), 0);
    button.setShowText(true);
    QVERIFY(changedPixels() > 10);
    // The qualified call asks the base class directly. The caption must not be stored there, or
    // QPushButton would have a text of its own to draw.
    QCOMPARE(button.QPushButton::text(), QString());  // the base's text stays empty
}

void ImageButtonsTest::imageWidgetSizes()
{
    // Left half red, right half blue: stretched, the right edge shows blue.
    QTemporaryDir dir;
    const QString halves = dir.filePath("halves.png");
    QImage two(48, 48, QImage::Format_RGB32);
    two.fill(Qt::red);
    for (int y = 0; y < 48; ++y)
        for (int x = 24; x < 48; ++x)
            two.setPixelColor(x, y, Qt::blue);
    QVERIFY(two.save(halves));
    QImageWidget stretched;
    stretched.resize(200, 100);
    // With false the widget keeps its size and the picture is stretched over it; with true, as
    // below, the widget takes the size of the picture.
    QVERIFY(stretched.SetImageBackgroud(halves, false));
    QCOMPARE(stretched.size(), QSize(200, 100));
    stretched.show();
    // (190, 90) is outside a picture of 48 x 48, so blue there proves the stretching. The halves
    // meet at x 100.
    QVERIFY(guitest::sameColour(guitest::pixel(&stretched, QPoint(190, 90)), Qt::blue));
    QVERIFY(guitest::sameColour(guitest::pixel(&stretched, QPoint(10, 10)), Qt::red));

    const QString path = skinPath("/image/NO.png");

    QImageWidget fixed;
    QVERIFY(fixed.SetImageBackgroud(path, true));
    QCOMPARE(fixed.size(), guitest::pictureSize("/image/NO.png"));

    QImageWidget missing;
    missing.resize(30, 30);
    // A missing file returns true as well, and the widget takes on the empty size.
    QVERIFY(missing.SetImageBackgroud("/no/such.png", true));
    QCOMPARE(missing.size(), QSize(0, 0));

    QImage mine(10, 10, QImage::Format_RGB32);
    mine.fill(qRgb(1, 2, 3));
    QImageWidget borrowed;
    borrowed.resize(40, 40);
    // The picture is passed by address and declared before the widget, so it outlives it. Here
    // true does not resize the widget: it stays 40 x 40, and the colour at (39, 39) shows the 10 x
    // 10 picture filling it.
    borrowed.setImageback(&mine, true);
    borrowed.show();
    QCOMPARE(borrowed.size(), QSize(40, 40));
    QCOMPARE(guitest::pixel(&borrowed, QPoint(39, 39)), QColor(1, 2, 3));
}

// The path ends in a slash, which applicationDirPath() does not supply, so a file name can be
// appended directly. Building a second widget must leave it as it was, without another slash.
void ImageButtonsTest::imageWidgetAppPath()
{
    QImageWidget first;
    const QString path = QImageWidget::GetApplicationPath();
    QCOMPARE(path, QCoreApplication::applicationDirPath() + "/");
    QImageWidget second;
    QCOMPARE(QImageWidget::GetApplicationPath(), path);
}

void ImageButtonsTest::titleBarButtonRow()
{
    QWindowTitle bar;
    bar.resize(626, 93);
    bar.show();
    // Lays the buttons out at once, so their geometry can be read without waiting for the event
    // loop.
    bar.layout()->activate();
    const QSize picture = guitest::pictureSize("/image/button_close.png");
    // The order is that on screen from left to right, as the gaps below are measured between
    // neighbours.
    const QList<QTextImageButton*> row = {bar.m_btnAbout, bar.m_btnSet, bar.m_btnMin, bar.m_btnMax, bar.m_btnClose};
    // QRect::right() is the last column inside the rectangle, so 615 leaves 10 free columns in a
    // bar 626 wide.
    QCOMPARE(bar.m_btnClose->geometry().right(), 626 - 1 - 10);
    for (int i = 0; i < row.size(); ++i) {
        QCOMPARE(row[i]->y(), 7);
        QCOMPARE(row[i]->size(), QSize(picture.width() / 4, picture.height()));
        if (i > 0)
            QCOMPARE(row[i]->x() - row[i - 1]->geometry().right() - 1, 12);
    }
}

void ImageButtonsTest::titleBarSeparator()
{
    QWindowTitle bar;
    bar.setBackgroundImage(skinPath("/image/title.png"));
    bar.resize(626, 93);
    // The line covers columns 547 and 548 and rows 3 to 24, so the point (548, 12) probed below
    // lies on it.
    QCOMPARE(QWindowTitle::separatorRect(626), QRect(547, 3, 2, 22));
    bar.show();
    const QColor line = QImage(skinPath("/image/LINE.png")).pixelColor(1, 11);
    QVERIFY(guitest::sameColour(guitest::pixel(&bar, QPoint(548, 12)), line));
    // The separator goes together with the set button, so the same point must then show something
    // else.
    bar.setBtnSetHidden();
    QVERIFY(!guitest::sameColour(guitest::pixel(&bar, QPoint(548, 12)), line));
}

void ImageButtonsTest::titleBarDrag()
{
    QWindowTitle bar;
    bar.setBackgroundImage(skinPath("/image/title.png"));
    QCOMPARE(bar.size(), guitest::pictureSize("/image/title.png"));
    QVERIFY(bar.minimumSize() != bar.size());  // resized, not fixed
    bar.show();
    QSignalSpy moved(&bar, &QWindowTitle::emitMove);
    QSignalSpy maximise(&bar, &QWindowTitle::emitOnbtnMax);
    // Without a press before it, a move is not a drag and sends nothing.
    guitest::mouseAt(&bar, QEvent::MouseMove, QPoint(5, 5), QPoint(400, 400));
    QCOMPARE(moved.count(), 0);
    mouse(&bar, QEvent::MouseButtonPress, QPoint(30, 10));
    // The target is the global position less the point of the press: 500 - 30 = 470 and 300 - 10 =
    // 290. The local position (1, 1) must not enter into it.
    guitest::mouseAt(&bar, QEvent::MouseMove, QPoint(1, 1), QPoint(500, 300));
    QCOMPARE(moved.count(), 1);
    QCOMPARE(moved.at(0).at(0).toInt(), 470);
    QCOMPARE(moved.at(0).at(1).toInt(), 290);
    mouse(&bar, QEvent::MouseButtonRelease, QPoint(30, 10));
    // The release has ended the drag, so the count stays at 1 although the pointer moves on.
    guitest::mouseAt(&bar, QEvent::MouseMove, QPoint(1, 1), QPoint(510, 310));
    QCOMPARE(moved.count(), 1);
    mouse(&bar, QEvent::MouseButtonDblClick, QPoint(30, 10));
    QCOMPARE(maximise.count(), 1);
}

QTEST_MAIN(ImageButtonsTest)
#include "tst_imagebuttons.moc"
