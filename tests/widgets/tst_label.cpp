// A one-line label whose text may be longer than the label: drawn smaller,
// never cut off, while a text that fits keeps the label's own size.
#include "fittinglabel.h"
#include "guitest.h"

#include <QFontMetrics>
#include <QtTest>

class LabelTest : public QObject {
    Q_OBJECT
private slots:
    void sizes_data();
    void sizes();
};

void LabelTest::sizes_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("smaller");
    QTest::newRow("room to spare") << 700 << false;
    QTest::newRow("too narrow") << 520 << true;
}

void LabelTest::sizes()
{
    QFETCH(int, width);
    QFETCH(bool, smaller);
    FittingLabel label;
    QFont font("Arial");
    font.setPixelSize(13);
    label.setFont(font);
    label.setText("The WhatsApp database of this backup could not be read; only records recovered from its raw bytes "
                  "are shown.");
    label.resize(width, 16);
    label.show();
    QVERIFY(QTest::qWaitForWindowExposed(&label));
    QCOMPARE(label.shownPixelSize() < 13, smaller);
    QFont shown = font;
    shown.setPixelSize(label.shownPixelSize());
    QVERIFY(QFontMetrics(shown).horizontalAdvance(label.text()) <= width);
    // Ink reaches the text's right end, not the label's cut.
    const QImage image = guitest::render(&label);
    int right = -1;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (qGray(image.pixel(x, y)) < 128)
                right = x;
    QVERIFY(right > QFontMetrics(shown).horizontalAdvance(label.text()) - 12);
}

QTEST_MAIN(LabelTest)
#include "tst_label.moc"
