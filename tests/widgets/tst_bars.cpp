// Progress bar fill and text; two-colour scroll bar handle rows.
#include "guitest.h"
#include "processbar.h"
#include "scrollbar.h"
#include "skinpath.h"

#include <QtTest>

namespace {

// The bottom picture is the track and gives the bar its size, the top one is the fill. With text
// and circle both on, the percentage stays away until the fill is longer than two end caps, as the
// rows of fill_data show.
void makeConnectingBar(ProcessBar& bar)
{
    bar.setBottomImage(skinPath("/image/trake_slider.png"));
    bar.setTopImage(skinPath("/image/trake_slider2.png"));
    bar.showValueText(true);
    bar.setCircle(true);
}

// (190, 7) is the centre of the 380 x 14 pictures, away from the round ends.
QColor middleOf(const char* name) { return QImage(skinPath(name)).pixelColor(190, 7); }

}  // namespace

class BarsTest : public QObject {
    Q_OBJECT
private slots:
    void trackSizesTheBar();
    void fill_data();
    void fill();
    void fillIsDrawn();
    void missingTrack();
    void handleRows_data();
    void handleRows();
    void handleIsPainted();
};

void BarsTest::trackSizesTheBar()
{
    ProcessBar bar;
    makeConnectingBar(bar);
    QCOMPARE(bar.size(), QSize(380, 20));
    bar.setValue(100);
    bar.show();
    const QImage drawn = guitest::render(&bar);
    const QImage fill(skinPath("/image/trake_slider2.png"));
    // The 14 rows of the pictures lie 3 rows below the bar's top.
    QVERIFY(guitest::sameColour(drawn.pixelColor(100, 3), fill.pixelColor(100, 0)));
    // The bar is 20 high and the picture 14, which leaves (20 - 14) / 2 = 3 rows above and below.
    // The fill covers rows 3 to 16, so 2 and 17 are the first ones outside it.
    QVERIFY(!guitest::sameColour(drawn.pixelColor(100, 2), fill.pixelColor(100, 0)));
    QVERIFY(!guitest::sameColour(drawn.pixelColor(100, 17), fill.pixelColor(100, 7)));
}

void BarsTest::fill_data()
{
    QTest::addColumn<float>("value");
    QTest::addColumn<int>("fill");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0.0f << 0 << "";
    QTest::newRow("full") << 100.0f << 380 << "100%";
    QTest::newRow("over") << 150.0f << 380 << "100%";
    QTest::newRow("under") << -5.0f << 0 << "";
    QTest::newRow("half") << 50.0f << 190 << "50%";
    QTest::newRow("in the caps") << 5.0f << 19 << "";
    QTest::newRow("two caps") << 6.5f << 24 << "";
    QTest::newRow("past two caps") << 7.0f << 26 << "7%";
    // 40 fills 152 of 380 pixels; the text is the value, not the pixels rounded down.
    QTest::newRow("forty") << 40.0f << 152 << "40%";
    // The two results round differently: 150.48 pixels are cut to 150, while 39.6 is rounded to
    // 40%.
    QTest::newRow("rounded") << 39.6f << 150 << "40%";
}

void BarsTest::fill()
{
    QFETCH(float, value);
    QFETCH(int, fill);
    QFETCH(QString, text);
    ProcessBar bar;
    makeConnectingBar(bar);
    bar.setValue(value);
    QCOMPARE(bar.fillWidth(), fill);
    QCOMPARE(bar.valueText(), text);
}

void BarsTest::fillIsDrawn()
{
    ProcessBar bar;
    makeConnectingBar(bar);
    bar.show();
    bar.setValue(50);
    // At 50 the fill ends at x 190, so x 100 must show the fill and x 300 the bare track.
    const QImage drawn = guitest::render(&bar);
    const QColor fill = middleOf("/image/trake_slider2.png");
    const QColor track = middleOf("/image/trake_slider.png");
    QVERIFY(guitest::sameColour(drawn.pixelColor(100, 10), fill));
    QVERIFY(guitest::sameColour(drawn.pixelColor(300, 10), track));
    // "50%" is written from x 180 with its baseline at 13.
    bool text = false;
    // The search accepts any clearly darker pixel in the area of the text, so the test does not
    // depend on the shapes of a certain font.
    for (int x = 180; x < 200; ++x)
        for (int y = 4; y <= 13; ++y)
            text = text || drawn.pixelColor(x, y).lightness() < fill.lightness() - 40;
    QVERIFY(text);
    // A later resize does not move the fill.
    bar.resize(500, 20);
    // Half of the new width would be 250. The fill is measured on the track picture and stays at
    // 190.
    QCOMPARE(bar.fillWidth(), 190);
}

void BarsTest::missingTrack()
{
    ProcessBar bar;
    // A missing track still returns true, but leaves the bar with no width and its usual height of
    // 20.
    QVERIFY(bar.setBottomImage("/no/such.png"));
    QCOMPARE(bar.size(), QSize(0, 20));
    bar.setValueRange(5, 5);
    bar.setValue(5);  // an empty range fills nothing rather than dividing by zero
    QCOMPARE(bar.fillWidth(), 0);
}

// Top and length are the shares that value and page have in maximum + page, scaled to the height.
// For "middle", 45 and 10 of 100 give row 45 and 10 rows.
void BarsTest::handleRows_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("length");
    QTest::newRow("no range") << 100 << 10 << 0 << 0 << 0 << 100;
    QTest::newRow("middle") << 100 << 10 << 90 << 45 << 45 << 10;
    // Exact arithmetic would give 29 here. The expected 28 pins the result of the present
    // calculation, so rewriting it with whole numbers would break this row.
    QTest::newRow("rounding") << 100 << 10 << 90 << 29 << 28 << 10;
    QTest::newRow("bottom") << 100 << 10 << 90 << 90 << 90 << 10;
    // One tenth of 5 rows is less than one row, so no handle is left.
    QTest::newRow("too short") << 5 << 1 << 9 << 0 << 0 << 0;
    // Page and maximum are both 0, so there is nothing to divide by and the handle is empty.
    QTest::newRow("nothing") << 100 << 0 << 0 << 0 << 0 << 0;
}

void BarsTest::handleRows()
{
    QFETCH(int, height);
    QFETCH(int, page);
    QFETCH(int, maximum);
    QFETCH(int, value);
    QFETCH(int, top);
    QFETCH(int, length);
    // Starting at -1, which no row expects, shows up a result that was not written.
    int t = -1;
    int n = -1;
    // The order of the arguments is not that of the columns: value comes second and page fourth.
    ScrollBar::handleRows(height, value, maximum, page, &t, &n);
    QCOMPARE(t, top);
    QCOMPARE(n, length);
}

// Same numbers as the "middle" row, now on screen: the handle takes rows 45 to 54, so 44 and 55
// are the nearest track rows. Columns 0 and 11 are the edges of the 12 pixel wide bar.
void BarsTest::handleIsPainted()
{
    ScrollBar bar;
    bar.setImageBackground(skinPath("/image/1_3_1_13.png"));
    bar.setImageTop(skinPath("/image/11111111111.png"));
    bar.setRange(0, 90);
    bar.setPageStep(10);
    bar.setValue(45);
    bar.resize(12, 100);
    bar.show();
    const QImage drawn = guitest::render(&bar);
    // QCOMPARE wants the exact colour, so these two values have to change along with the pictures.
    const QColor track(214, 214, 214);
    const QColor handle(174, 176, 164);
    QCOMPARE(drawn.pixelColor(6, 44), track);
    QCOMPARE(drawn.pixelColor(6, 45), handle);
    QCOMPARE(drawn.pixelColor(0, 54), handle);
    QCOMPARE(drawn.pixelColor(11, 55), track);
}

QTEST_MAIN(BarsTest)
#include "tst_bars.moc"
