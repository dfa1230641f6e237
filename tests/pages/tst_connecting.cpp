// Connecting page (its two looks and its bar) and the no-data page.
#include "guitest.h"
#include "linkioswidget.h"
#include "nonedatawidget.h"
#include "skinpath.h"

#include <QMovie>
#include <QtTest>

namespace {

// Checks the connecting page as a switch between an idle picture and a column of animation, bar
// and text, then the no-data page as a fixed-size panel under a header strip. Visibility is asked
// relative to the page, so the switch can be tested on a page that was never shown. Geometry and
// pixel checks need a size and show() first. Expected colours mostly come from the pictures
// themselves, sampled at their centre and compared with the rendered widget.
bool shows(QWidget* page, QWidget* child) { return child->isVisibleTo(page); }

// Reading the colour from the picture keeps the tests valid when the artwork changes. A picture
// that fails to load has no pixels and gives an invalid colour.
QColor centreOf(const char* name)
{
    const QImage image(skinPath(name));
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

}  // namespace

class ConnectingTest : public QObject {
    Q_OBJECT
private slots:
    void startsIdle();
    void looks_data();
    void looks();
    void barKeepsItsValue();
    void connectingColumn();
    void paintsWhiteBetweenTheBands();
    void noDataPicture();
    void noDataHeaderStrip();
};

void ConnectingTest::startsIdle()
{
    LinkiOSWidget page;
    QVERIFY(shows(&page, page.m_label));
    QVERIFY(!shows(&page, page.m_waitLabel));
    QVERIFY(!shows(&page, page.m_processBar));
    QVERIFY(!shows(&page, page.m_labeltext));
    QCOMPARE(page.m_processBar->fillWidth(), 0);
    QCOMPARE(page.m_label->pixmap(Qt::ReturnByValue).size(), guitest::pictureSize("/image/BG_1.png"));
    // The animation already runs while its label is hidden, so switching to the connecting look
    // need not start it.
    QCOMPARE(page.m_waitLabel->movie()->state(), QMovie::Running);
    QCOMPARE(page.m_labeltext->text(), QString(" Your device is connecting, please wait..."));
    QCOMPARE(page.m_processBar->size(), QSize(602, 18));  // the form's size wins over the track's
}

// A script is a comma-separated list of calls: "on" and "off" go to setConnecting, a number goes
// to setProcess. The fill is that percentage of the 602 pixel bar, so 50 gives 301. Together the
// rows fix one rule: "off" empties the bar even when already idle, while "on" leaves it alone.
void ConnectingTest::looks_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("connecting");
    QTest::addColumn<int>("fill");
    QTest::newRow("connect") << "on" << true << 0;
    QTest::newRow("progress while connecting") << "on,50" << true << 301;
    QTest::newRow("connect twice keeps the bar") << "on,50,on" << true << 301;
    QTest::newRow("idle resets the bar") << "on,50,off" << false << 0;
    QTest::newRow("idle again resets") << "off,40,off" << false << 0;
    QTest::newRow("progress while idle") << "100" << false << 602;
    QTest::newRow("shown on connecting") << "100,on" << true << 602;
}

void ConnectingTest::looks()
{
    QFETCH(QString, script);
    QFETCH(bool, connecting);
    QFETCH(int, fill);
    LinkiOSWidget page;
    for (const QString& step : script.split(',')) {
        if (step == "on" || step == "off")
            page.setConnecting(step == "on");
        else
            page.setProcess(step.toDouble());
    }
    QCOMPARE(shows(&page, page.m_label), !connecting);
    QCOMPARE(shows(&page, page.m_waitLabel), connecting);
    QCOMPARE(shows(&page, page.m_processBar), connecting);
    QCOMPARE(shows(&page, page.m_labeltext), connecting);
    QCOMPARE(page.m_processBar->fillWidth(), fill);
}

// Hiding the page is not the same as going idle: the bar must keep its fill and its text.
void ConnectingTest::barKeepsItsValue()
{
    LinkiOSWidget page;
    page.resize(782, 450);
    page.show();
    page.setConnecting(true);
    page.setProcess(100);
    page.hide();
    page.show();
    QCOMPARE(page.m_processBar->fillWidth(), 602);
    QCOMPARE(page.m_processBar->valueText(), QString("100%"));
}

void ConnectingTest::connectingColumn()
{
    LinkiOSWidget page;
    page.resize(782, 450);
    page.setConnecting(true);
    page.show();
    // Runs the layout now instead of waiting for a posted event, so the rectangles read next are
    // current. The prefix selects QWidget's own layout() whatever the page declares under that
    // name.
    page.QWidget::layout()->activate();
    const QRect wait = page.m_waitLabel->geometry();
    const QRect bar = page.m_processBar->geometry();
    const QRect text = page.m_labeltext->geometry();
    QCOMPARE(wait.size(), QSize(589, 292));
    QCOMPARE(bar.width(), 602);
    QCOMPARE(text.width(), 602);
    // QRect::bottom() is the last row inside the rectangle, hence the extra 1. With the animation
    // at top 0 and 292 high, bottom is 291 and the bar starts at 332, a gap of 40.
    QCOMPARE(bar.top() - wait.bottom() - 1, 40);
    QCOMPARE(text.top(), bar.bottom() + 1);
    QCOMPARE(bar.left(), (782 - 602) / 2);

    page.setConnecting(false);
    page.QWidget::layout()->activate();
    QVERIFY(page.m_label->isVisible());
}

void ConnectingTest::paintsWhiteBetweenTheBands()
{
    LinkiOSWidget page;
    page.resize(782, 450);
    page.show();
    const QImage drawn = guitest::render(&page);
    const QColor white(255, 255, 255);
    // White runs from row 4 to row 445 of the 450, which leaves four rows for a band at each end.
    // Testing both sides of each border catches a shift of a single pixel.
    QCOMPARE(drawn.pixelColor(3, 4), white);
    QCOMPARE(drawn.pixelColor(3, 445), white);
    QVERIFY(drawn.pixelColor(3, 3) != white);
    QVERIFY(drawn.pixelColor(3, 446) != white);
    // The idle picture sits in the middle of the page.
    QVERIFY(guitest::sameColour(drawn.pixelColor(391, 225), centreOf("/image/BG_1.png")));
}

void ConnectingTest::noDataPicture()
{
    NoneDataWidget page;
    page.resize(800, 400);
    page.show();
    QCOMPARE(page.m_noneDataWidget->size(), QSize(417, 132));
    QCOMPARE(page.label->geometry(), QRect(50, 20, 331, 41));
    QCOMPARE(page.label->text(), QString("There is no data in you iOS Device!"));
    QCOMPARE(page.label->font().family(), QString("Tahoma"));
    QCOMPARE(page.label->font().pointSize(), 18);
    QVERIFY(page.label->font().bold());
    QCOMPARE(page.label->palette().color(QPalette::Active, QPalette::WindowText), QColor(0x9b, 0x60, 0x0f));
    QCOMPARE(page.label->palette().color(QPalette::Disabled, QPalette::WindowText), QColor(0x6a, 0x68, 0x64));
    const QImage drawn = guitest::render(page.m_noneDataWidget);
    // This point lies right of and below the label, so it shows the bare picture.
    QVERIFY(guitest::sameColour(drawn.pixelColor(400, 120), centreOf("/image/none_date.png")));
    // Both points are inside the label. One differing from the picture is enough, because a letter
    // need not cover either given point.
    QVERIFY(drawn.pixelColor(60, 30) != centreOf("/image/none_date.png") ||
            drawn.pixelColor(100, 40) != centreOf("/image/none_date.png"));
}

void ConnectingTest::noDataHeaderStrip()
{
    const QColor header = centreOf("/image/header/header_bg.png");
    for (int width : {500, 900}) {
        NoneDataWidget page;
        page.resize(width, 400);
        page.show();
        // The strip covers rows 4 to 31, so row 18 is its middle and row 2 lies above it.
        QCOMPARE(NoneDataWidget::headerRect(width), QRect(0, 4, width, 28));
        const QImage drawn = guitest::render(&page);
        QVERIFY(guitest::sameColour(drawn.pixelColor(width / 2, 18), header));
        // At 95 percent of the width, 475 of 500 or 855 of 900, the header must still be there, so
        // it has to follow the page width.
        QVERIFY(guitest::sameColour(drawn.pixelColor(width * 95 / 100, 18), header));
        QVERIFY(!guitest::sameColour(drawn.pixelColor(width / 2, 2), header));
        QCOMPARE(page.m_noneDataWidget->size(), QSize(417, 132));
    }
}

QTEST_MAIN(ConnectingTest)
#include "tst_connecting.moc"
