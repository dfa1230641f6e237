// A combo box whose labels are longer than the box: shortened in the middle
// with the whole label as tooltip, and an open list as wide as its widest label.
#include "elidingcombobox.h"
#include "guitest.h"

#include <QAbstractItemView>
#include <QtTest>

namespace {

const QString kShort = "Anna's iPhone";
const QString kLong = "Anna's very long named iPhone of the family's iPhone 5   2014-05-13 16:53:20";

}  // namespace

class ComboTest : public QObject {
    Q_OBJECT
private slots:
    void labels_data();
    void labels();
    void listIsAsWideAsItsWidestLabel();
};

void ComboTest::labels_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("whole");
    QTest::newRow("short") << kShort << true;
    QTest::newRow("long") << kLong << false;
}

void ComboTest::labels()
{
    QFETCH(QString, label);
    QFETCH(bool, whole);
    ElidingComboBox box;
    box.resize(200, 25);
    box.show();
    box.addItem(QString());
    box.addItem(label);
    box.setCurrentIndex(1);
    QCOMPARE(box.shownText() == label, whole);
    QCOMPARE(box.toolTip(), whole ? QString() : label);
    if (!whole) {
        // The start (the name) and the end (the date) both stay.
        QVERIFY(box.shownText().startsWith("Anna's"));
        QVERIFY(box.shownText().endsWith("16:53:20"));
        QVERIFY(box.shownText().contains(QChar(0x2026)));
    }
    // Wide enough again, the label is whole and needs no tooltip.
    box.resize(box.fontMetrics().horizontalAdvance(label) + 80, 25);
    QCOMPARE(box.shownText(), label);
    QCOMPARE(box.toolTip(), QString());
}

void ComboTest::listIsAsWideAsItsWidestLabel()
{
    ElidingComboBox box;
    box.resize(200, 25);
    box.addItem(kShort);
    box.addItem(kLong);
    box.show();
    const int widest = box.fontMetrics().horizontalAdvance(kLong);
    QVERIFY(box.popupWidth() > widest);
    box.showPopup();
    QVERIFY(box.view()->width() >= box.popupWidth());
    box.hidePopup();
    // Short labels keep the box's own width.
    ElidingComboBox narrow;
    narrow.resize(300, 25);
    narrow.addItem(kShort);
    QCOMPARE(narrow.popupWidth(), 300);
}

QTEST_MAIN(ComboTest)
#include "tst_combo.moc"
