// Check-all table header: pictures, pressed section, separators, the box.
#include "guitest.h"
#include "qcheckheaderview.h"
#include "skinpath.h"

#include <QCheckBox>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QtTest>

namespace {

// Section n starts at x = n * 100 and its last column is n * 100 + 99. The pixel positions in the
// tests are built on this.
const int kSection = 100;

QColor colourOf(const char* name)
{
    const QImage image(skinPath(name));
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

// The model is declared before the view, so it is destroyed after the view that points to it. The
// constructor leaves the header plain; a test that wants the pictures calls skin().
struct Header {
    QStandardItemModel model{2, 3};
    QCheckHeaderView view{Qt::Horizontal};
    Header()
    {
        model.setHorizontalHeaderLabels({"A", "B", "C"});
        view.setModel(&model);
        view.setDefaultSectionSize(kSection);
        // The last section takes what is left of the width. At 300 pixels that is 100, the same as
        // the others.
        view.setStretchLastSection(true);
    }
    void skin()
    {
        // The background comes first because it fixes the height, which resize() below then keeps
        // while setting the width.
        view.setBackgroundImage(skinPath("/image/header/header_bg.png"));
        view.setSlipImage(skinPath("/image/header/header_slip.png"));
        view.setSelBackgroundImage(skinPath("/image/header/header_select_bg.png"));
        view.setOrderFlagsImage(skinPath("/image/header/order_flag_up.png"));
        view.resize(3 * kSection, view.height());
        view.show();
    }
};

}  // namespace

// Qt Test runs the private slots in this order, and a slot ending in _data supplies the rows for
// the test of the same name.
class HeaderTest : public QObject {
    Q_OBJECT
private slots:
    void pictureSetters();
    void backgroundFixesHeightAndCentresBox();
    void separatorsAndCaptions();
    void pressedSection();
    void sortArrow();
    void checkBoxClicks_data();
    void checkBoxClicks();
    void setCheckStateEmitsNothing();
    void plainWithoutBackground();
};

// All four setters report a file they cannot load with false.
void HeaderTest::pictureSetters()
{
    QCheckHeaderView view(Qt::Horizontal);
    QVERIFY(!view.setBackgroundImage("/no/such.png"));
    QVERIFY(!view.setSlipImage("/no/such.png"));
    QVERIFY(!view.setSelBackgroundImage("/no/such.png"));
    QVERIFY(!view.setOrderFlagsImage("/no/such.png"));
    QVERIFY(view.setSlipImage(skinPath("/image/header/header_slip.png")));
    QVERIFY(view.setOrderFlagsImage(skinPath("/image/header/order_flag_up.png")));
}

void HeaderTest::backgroundFixesHeightAndCentresBox()
{
    Header h;
    QCOMPARE(h.view.checkBox()->pos(), QPoint(3, 5));
    // The box gets a known height, so that its centred position can be worked out: (24 - 16) / 2 =
    // 4.
    h.view.checkBox()->resize(16, 16);
    QVERIFY(h.view.setBackgroundImage(skinPath("/image/header/header_bg.png")));
    QCOMPARE(h.view.height(), 24);
    QCOMPARE(h.view.minimumHeight(), 24);
    QCOMPARE(h.view.checkBox()->pos(), QPoint(3, 4));
    h.skin();
    // Painting is what moves the box, so its position after skin() is only checked once the header
    // has been rendered.
    guitest::render(&h.view);
    QCOMPARE(h.view.checkBox()->pos(), QPoint(3, 8));  // follows section 0 once painted
}

void HeaderTest::separatorsAndCaptions()
{
    Header h;
    h.skin();
    const QImage drawn = guitest::render(&h.view);
    const QColor slip = colourOf("/image/header/header_slip.png");
    const QColor background = colourOf("/image/header/header_bg.png");
    // A separator lies on the last column of its section, here x 99 and x 199. The last section
    // has none, so x 299 must not show the separator's colour.
    QVERIFY(guitest::sameColour(drawn.pixelColor(kSection - 1, 12), slip));
    QVERIFY(guitest::sameColour(drawn.pixelColor(2 * kSection - 1, 12), slip));
    // Either the plain background or a darker shade of it is accepted at the outer edge.
    QVERIFY(guitest::sameColour(drawn.pixelColor(3 * kSection - 1, 12), background.darker(130)) ||
            guitest::sameColour(drawn.pixelColor(3 * kSection - 1, 12), background));
    QVERIFY(!guitest::sameColour(drawn.pixelColor(3 * kSection - 1, 12), slip));
    // The caption of section 1 is drawn dark in its middle.
    bool dark = false;
    // Columns 140 to 159 are the middle of section 1, where a centred caption must leave dark
    // pixels.
    for (int x = kSection + 40; x < kSection + 60; ++x)
        for (int y = 4; y < 20; ++y)
            dark = dark || drawn.pixelColor(x, y).lightness() < 100;
    QVERIFY(dark);
}

void HeaderTest::pressedSection()
{
    Header h;
    h.skin();
    const QColor pressed = colourOf("/image/header/header_select_bg.png");
    const QColor normal = colourOf("/image/header/header_bg.png");
    // The event goes to the viewport, since that is the widget that receives the mouse in a Qt
    // item view. x 220 lies in section 2 but well left of its centred caption, so the same point
    // can be used to read the background.
    guitest::mouse(h.view.viewport(), QEvent::MouseButtonPress, QPoint(2 * kSection + 20, 12));
    QCOMPARE(h.view.pressedSection(), 2);
    QImage drawn = guitest::render(&h.view);
    QVERIFY(guitest::sameColour(drawn.pixelColor(2 * kSection + 20, 12), pressed));
    QVERIFY(guitest::sameColour(drawn.pixelColor(kSection + 20, 12), normal));
    guitest::mouse(h.view.viewport(), QEvent::MouseButtonRelease, QPoint(2 * kSection + 20, 12));
    QCOMPARE(h.view.pressedSection(), -1);
    // The earlier image is a snapshot, so the header is rendered again to see the effect of the
    // release.
    drawn = guitest::render(&h.view);
    QVERIFY(guitest::sameColour(drawn.pixelColor(2 * kSection + 20, 12), normal));
}

void HeaderTest::sortArrow()
{
    Header h;
    h.skin();
    const QColor arrow = colourOf("/image/header/order_flag_up.png");
    QImage drawn = guitest::render(&h.view);
    // Counted back from the last column of section 1: 199 - 10 - 4 = 185, in the middle row of the
    // 24. The colour is checked first without the indicator, to be sure it comes from the arrow.
    const QPoint inArrow(2 * kSection - 1 - 10 - 4, 12);
    QVERIFY(!guitest::sameColour(drawn.pixelColor(inArrow), arrow, 20));
    h.view.setSortIndicatorShown(true);
    h.view.setSortIndicator(1, Qt::AscendingOrder);
    drawn = guitest::render(&h.view);
    QVERIFY(guitest::sameColour(drawn.pixelColor(inArrow), arrow, 20));
}

// The column "emitted" is the value the signal carries, not whether it is sent: one signal is
// expected for each click. An unchecked box goes straight to checked, without the partial state
// that a tristate QCheckBox would pass through.
void HeaderTest::checkBoxClicks_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("after");
    QTest::addColumn<bool>("emitted");
    QTest::newRow("unchecked") << int(Qt::Unchecked) << int(Qt::Checked) << true;
    QTest::newRow("partial") << int(Qt::PartiallyChecked) << int(Qt::Checked) << true;
    QTest::newRow("checked") << int(Qt::Checked) << int(Qt::Unchecked) << false;
}

void HeaderTest::checkBoxClicks()
{
    QFETCH(int, before);
    QFETCH(int, after);
    QFETCH(bool, emitted);
    Header h;
    h.skin();
    // The starting state is set before the spy exists, so that only the click can be counted.
    h.view.setCheckState(Qt::CheckState(before));
    QSignalSpy changes(&h.view, &QCheckHeaderView::checkChange);
    h.view.checkBox()->click();
    QCOMPARE(int(h.view.getCheckState()), after);
    QCOMPARE(changes.count(), 1);
    QCOMPARE(changes.at(0).at(0).toBool(), emitted);
}

// Setting the state from code must stay silent, so a caller can update the box to match its rows
// without getting checkChange back as if the user had clicked.
void HeaderTest::setCheckStateEmitsNothing()
{
    Header h;
    QSignalSpy changes(&h.view, &QCheckHeaderView::checkChange);
    for (Qt::CheckState s : {Qt::Checked, Qt::PartiallyChecked, Qt::Unchecked}) {
        h.view.setCheckState(s);
        QCOMPARE(h.view.getCheckState(), s);
    }
    QCOMPARE(changes.count(), 0);
    // Shown first, so that the false below comes from setCheckVisable and not from a header that
    // was hidden anyway.
    h.view.show();
    h.view.setCheckVisable(false);
    QVERIFY(!h.view.getCheckVisable());
}

void HeaderTest::plainWithoutBackground()
{
    Header h;
    h.view.resize(3 * kSection, 30);
    h.view.show();
    const QImage drawn = guitest::render(&h.view);
    const QColor background = colourOf("/image/header/header_bg.png");
    // A tolerance of 0 only rules out the exact colour of the picture, as the look of a plain
    // header depends on the style.
    QVERIFY(!guitest::sameColour(drawn.pixelColor(kSection + 5, 3), background, 0));
    // Without a background picture the box keeps its first position even after painting, unlike in
    // the skinned header.
    QCOMPARE(h.view.checkBox()->pos(), QPoint(3, 5));
}

QTEST_MAIN(HeaderTest)
#include "tst_header.moc"
