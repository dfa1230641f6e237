// The generated pictures: present, sized, four distinct frames; the GIF writer
// read back by Qt and by Debian's Pillow; every picture the code names exists.
#include "gifwriter.h"
#include "guitest.h"
#include "pictures.h"

#include <QDirIterator>
#include <QImageReader>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

// Compares the picture files with the list from pictures::allPictures(), whose entries carry the
// expected name, size, kind, art and caption. The frame tests cut each button strip into four
// equal parts and count pixels that stand out from the button's face, so they need no stored
// reference images. The GIF tests write small animations into temporary folders and read them
// back, and the last test works from the source text instead of the list.
class PicturesTest : public QObject {
    Q_OBJECT
private slots:
    void everyPictureIsThere();
    void framesDiffer();
    void glyphsDiffer();
    void captionsAndGlyphsShowOnEveryFrame();
    void answersAreText();
    void helpPage();
    void gifRoundTrip_data();
    void gifRoundTrip();
    void gifReadByPillow();
    void gifRefusesTooManyColours();
    void everyNamedPictureExists();
};

void PicturesTest::everyPictureIsThere()
{
    for (const pictures::Picture& p : pictures::allPictures()) {
        const QString path = guitest::resource("/" + p.name);
        QImageReader reader(path);
        QVERIFY2(reader.canRead(), qPrintable(path));
        QCOMPARE(reader.size(), QSize(p.width, p.height));
    }
}

void PicturesTest::framesDiffer()
{
    for (const pictures::Picture& p : pictures::allPictures()) {
        if (p.kind != pictures::Kind::Frames)
            continue;
        // The other tests find frame f at f * (width / 4); a remainder would shift the later
        // frames.
        QVERIFY2(p.width % 4 == 0, qPrintable(p.name));
        QList<QRgb> colours;
        for (int f = 0; f < 4; ++f) {
            const QColor c = guitest::frameColour(guitest::resource("/" + p.name), f);
            // Each frame is compared with all earlier ones, six comparisons for four frames.
            QVERIFY2(!colours.contains(c.rgb()), qPrintable(p.name));
            colours.append(c.rgb());
        }
    }
}

// Two buttons of one size never look alike: each shows its own glyph or caption.
void PicturesTest::glyphsDiffer()
{
    // The pointers are used after this loop, so the list behind allPictures() has to outlive it.
    QList<const pictures::Picture*> buttons;
    for (const pictures::Picture& p : pictures::allPictures())
        if (p.kind == pictures::Kind::Frames)
            buttons << &p;
    // Starting j at i + 1 visits each pair once and never compares a button with itself.
    for (int i = 0; i < buttons.size(); ++i)
        for (int j = i + 1; j < buttons.size(); ++j) {
            const pictures::Picture& a = *buttons[i];
            const pictures::Picture& b = *buttons[j];
            // The same button in two skins (an OK of each dialog) may look the same.
            if (a.width != b.width || a.height != b.height || (a.art == b.art && a.caption == b.caption))
                continue;
            const QImage ia(guitest::resource("/" + a.name));
            const QImage ib(guitest::resource("/" + b.name));
            // Compare the normal frames with the face colours taken out: only the marks count.
            const int w = a.width / 4;
            int differing = 0;
            for (int y = 0; y < a.height; ++y)
                for (int x = 0; x < w; ++x) {
                    // A pixel belongs to the mark when it differs from the face colour in the same
                    // row, taken at the probe column. Comparing within the row keeps a face shaded
                    // from top to bottom from counting as a mark.
                    const bool markA = !guitest::sameColour(ia.pixelColor(x, y), ia.pixelColor(pictures::stateProbe(w, a.height).x(), y), 24);
                    const bool markB = !guitest::sameColour(ib.pixelColor(x, y), ib.pixelColor(pictures::stateProbe(w, b.height).x(), y), 24);
                    // Adds 1 where exactly one of the two buttons has a mark, so different face
                    // colours alone do not count.
                    differing += markA != markB;
                }
            // More than a fortieth of the frame must differ: for a frame of 80 by 24 that is 1920
            // / 40 = 48, so at least 49 pixels.
            QVERIFY2(differing > w * a.height / 40, qPrintable(a.name + " looks like " + b.name));
        }
}

// On every frame a button's glyph or caption stands out from its face.
void PicturesTest::captionsAndGlyphsShowOnEveryFrame()
{
    for (const pictures::Picture& p : pictures::allPictures()) {
        // A button without art and caption has nothing that could stand out.
        if (p.kind != pictures::Kind::Frames || (p.art == pictures::Art::None && p.caption.isEmpty()))
            continue;
        const QImage image(guitest::resource("/" + p.name));
        const int w = p.width / 4;
        for (int f = 0; f < 4; ++f) {
            const QColor face = guitest::frameColour(guitest::resource("/" + p.name), f);
            int strong = 0;
            // Only the middle half of the frame is searched, which leaves out the side borders.
            // With w = 80, frame 1 covers x from 100 to 139.
            for (int y = 0; y < p.height; ++y)
                for (int x = f * w + w / 4; x < f * w + 3 * w / 4; ++x) {
                    const QColor c = image.pixelColor(x, y);
                    // Brightness is compared, not hue: a mark in another colour but of similar
                    // grey would be hard to read and is not counted.
                    strong += qAbs(qGray(c.rgb()) - qGray(face.rgb())) > 60;
                }
            QVERIFY2(strong > 4, qPrintable(QString("%1 frame %2").arg(p.name).arg(f)));
        }
    }
}

// The answers are rendered text: as wide as the page allows, dark ink on white,
// as tall as their text.
void PicturesTest::answersAreText()
{
    int answers = 0;
    for (const pictures::Picture& p : pictures::allPictures()) {
        if (p.kind != pictures::Kind::Lines)
            continue;
        ++answers;
        const QImage image(guitest::resource("/" + p.name));
        QCOMPARE(image.width(), pictures::kAnswerWidth);
        int ink = 0;
        // The first ten columns are left out, so dark pixels at the left edge cannot pass for
        // text.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 10; x < image.width(); ++x)
                ink += qGray(image.pixel(x, y)) < 120;
        QVERIFY2(ink > 2000, qPrintable(p.name));
        QVERIFY2(image.height() > 60, qPrintable(p.name));
    }
    // The loop would also pass with no answers at all; the exact count rules that out.
    QCOMPARE(answers, 11);
}

void PicturesTest::helpPage()
{
    QFile page(guitest::resource("/Free Chatmend(Mac)-Zel/index.html"));
    QVERIFY(page.open(QIODevice::ReadOnly));
    QVERIFY(page.readAll().contains("<h1>Help</h1>"));
}

void PicturesTest::gifRoundTrip_data()
{
    QTest::addColumn<int>("colours");
    QTest::addColumn<QSize>("size");
    QTest::newRow("two colours") << 2 << QSize(7, 5);
    // 60000 random pixels hardly compress, so the LZW table reaches its limit of 4096 codes and
    // has to be started again within a frame.
    QTest::newRow("noise, table resets") << 256 << QSize(300, 200);
    QTest::newRow("one pixel") << 1 << QSize(1, 1);
}

void PicturesTest::gifRoundTrip()
{
    QFETCH(int, colours);
    QFETCH(QSize, size);
    QTemporaryDir dir;
    // A fixed seed gives the same pixels on every run, so a failure can be repeated.
    QRandomGenerator random(7);
    std::vector<pictures::GifFrame> frames;
    for (int f = 0; f < 3; ++f) {
        QImage image(size, QImage::Format_RGB32);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x) {
                const int c = static_cast<int>(random.bounded(colours));
                // Red is c itself, so different c never share a colour: c = 40 gives (40, 215, 280
                // % 256 = 24). All frames together use no more than the row's number of colours.
                image.setPixel(x, y, qRgb(c, 255 - c, (c * 7) % 256));
            }
        frames.push_back({image, 30});
    }
    const QString path = dir.filePath("round.gif");
    QVERIFY(pictures::writeGif(path, frames));
    QImageReader reader(path);
    QCOMPARE(reader.imageCount(), 3);
    for (int f = 0; f < 3; ++f) {
        // QImage's comparison also requires equal formats, and the reader may deliver another one
        // than RGB32.
        QImage read = reader.read().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(read, frames[f].image);
        // Qt counts in milliseconds and GIF in hundredths of a second: 30 is stored as 3 and comes
        // back unchanged, which only multiples of 10 can do.
        QCOMPARE(reader.nextImageDelay(), 30);
    }
}

void PicturesTest::gifReadByPillow()
{
    const QString path = guitest::resource("/image/iphone_line.gif");
    QProcess python;
    // Per frame: the phone's screen (steady) and a hash of the whole frame (moving).
    python.start("/usr/bin/python3",
                 {"-c",
                  "import sys\nfrom PIL import Image\nim=Image.open(sys.argv[1])\nout=[]\n"
                  "for i in range(im.n_frames):\n im.seek(i)\n f=im.convert('RGB')\n"
                  " out.append('%d,%d,%d' % f.getpixel((140,120)) + ':' + str(hash(f.tobytes())))\n"
                  "print(im.size[0], im.size[1], ' '.join(out))",
                  path});
    // False when Python cannot be started or runs longer than a minute; the exit code means
    // something only after this.
    QVERIFY(python.waitForFinished(60000));
    QCOMPARE(python.exitCode(), 0);
    // The line reads "width height r,g,b:hash r,g,b:hash ...", so frames begin at field 2 and more
    // than four fields mean at least three frames. Python salts its hashes per process, which does
    // no harm as they are compared only within this one run.
    const QStringList fields = QString::fromUtf8(python.readAllStandardOutput()).trimmed().split(' ');
    QVERIFY2(fields.size() > 4, qPrintable(fields.join(' ')));
    QCOMPARE(fields[0], QString("589"));
    QCOMPARE(fields[1], QString("292"));
    // Sets drop duplicates: one screen colour left means it never changed, and as many hashes as
    // frames means no two frames are equal.
    QSet<QString> screens, frames;
    for (int i = 2; i < fields.size(); ++i) {
        screens << fields[i].section(':', 0, 0);
        frames << fields[i].section(':', 1);
    }
    QCOMPARE(screens.size(), 1);                 // the scene stands still
    QCOMPARE(frames.size(), fields.size() - 2);  // and every frame moves on
}

void PicturesTest::gifRefusesTooManyColours()
{
    QTemporaryDir dir;
    QImage image(20, 20, QImage::Format_RGB32);
    // Gives 400 different colours, more than the 256 of a GIF colour table: i = 300 becomes (44,
    // 1, 0) at column 0, row 15.
    for (int i = 0; i < 400; ++i)
        image.setPixel(i % 20, i / 20, qRgb(i % 256, i / 256, 0));
    QVERIFY(!pictures::writeGif(dir.filePath("many.gif"), {{image, 10}}));
    // An animation without frames is refused too.
    QVERIFY(!pictures::writeGif(dir.filePath("none.gif"), {}));
}

// Every "/image/…" or "/pic/…" name in the program's sources must be a picture the build draws.
void PicturesTest::everyNamedPictureExists()
{
    const QString source = qEnvironmentVariable("CHATMEND_SOURCE_DIR");
    if (source.isEmpty())
        QSKIP("runs under ctest");
    // Matches only a whole literal that ends in .png or .gif. A bare "/pic/" to which a name is
    // added at run time is not found.
    const QRegularExpression name("\"(/(?:image|pic)/[^\"]+\\.(?:png|gif))\"");
    QDirIterator it(source + "/src", {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
    int names = 0;
    while (it.hasNext()) {
        QFile file(it.next());
        file.open(QIODevice::ReadOnly);
        const QString text = QString::fromUtf8(file.readAll());
        for (auto match = name.globalMatch(text); match.hasNext();) {
            const QString picture = match.next().captured(1);
            ++names;
            QVERIFY2(QFile::exists(guitest::resource(picture)), qPrintable(file.fileName() + ": " + picture));
        }
    }
    // A wrong source folder would yield no files and no failures; this minimum catches it.
    QVERIFY(names > 10);
}

QTEST_MAIN(PicturesTest)
#include "tst_pictures.moc"
