// The program's message box: looks of the kinds, closing with OK and Escape.
#include "guitest.h"
#include "messagedialog.h"
#include "izelutil.h"
#include "skinpath.h"

#include <QLabel>
#include <QtTest>

// Builds a new MessageDialog in each test and checks it through its public members and through
// pixels of the rendered window. Most expected sizes are read from the picture files, so a redrawn
// picture needs no new numbers here, while the positions are fixed values. The kind passed to
// setText() selects icon, background, OK position and notice. Only the static resource path
// outlives a test.
class MessageDialogTest : public QObject {
    Q_OBJECT
private slots:
    void construction();
    void kinds_data();
    void kinds();
    void longTextIsClipped();
    void missingPicturesKeepTheFormSize();
    void closes_data();
    void closes();
};

void MessageDialogTest::construction()
{
    MessageDialog dialog;
    QCOMPARE(dialog.windowTitle(), QString("Free Chatmend for Mac"));
    QVERIFY(!dialog.windowIcon().isNull());
    QCOMPARE(dialog.size(), guitest::pictureSize("/image/BG_10.png"));
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
    QVERIFY(dialog.m_titleBar->isHidden());
    // The bar has its geometry even while hidden: it overhangs the window by 2 pixels on each
    // side, hence x = -2 and width + 4.
    QCOMPARE(dialog.m_titleBar->geometry(),
             QRect(-2, 0, dialog.width() + 4, guitest::pictureSize("/image/title.png").height()));
    QCOMPARE(dialog.m_labMeg->font().family(), QString("Tahoma"));
    QCOMPARE(dialog.m_labMeg->geometry(), QRect(115, 65, 241, 51));
}

void MessageDialogTest::kinds_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QString>("background");
    QTest::addColumn<QPoint>("ok");
    const QSize ok = guitest::pictureSize("/image/btn_OK.png");
    const int freeWidth = guitest::pictureSize("/image/FREE_bg.png").width();
    QTest::newRow("error") << 2 << "/image/Oops.png" << "/image/BG_10.png" << QPoint(153, 150);
    // OK is centred on this background using the width of one frame, a quarter of the strip. A
    // background 510 wide and a frame 75 wide would give (510 - 75) / 2 = 217.
    QTest::newRow("encrypted") << 3 << "" << "/image/FREE_bg.png" << QPoint((freeWidth - ok.width() / 4) / 2, 260);
    QTest::newRow("no data") << 4 << "/image/NO.png" << "/image/BG_10.png" << QPoint(153, 150);
    // Kinds outside 2 to 4, negative ones included, get the plain background and no icon.
    QTest::newRow("other") << 5 << "" << "/image/BG_10.png" << QPoint(153, 150);
    QTest::newRow("negative") << -1 << "" << "/image/BG_10.png" << QPoint(153, 150);
}

void MessageDialogTest::kinds()
{
    QFETCH(int, kind);
    QFETCH(QString, icon);
    QFETCH(QString, background);
    QFETCH(QPoint, ok);
    MessageDialog dialog;
    dialog.setText("Something to say", kind);
    dialog.show();
    QCOMPARE(dialog.size(), guitest::pictureSize(background));
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
    QCOMPARE(dialog.m_btnOK->pos(), ok);
    const QSize okPicture = guitest::pictureSize("/image/btn_OK.png");
    QCOMPARE(dialog.m_btnOK->size(), QSize(okPicture.width() / 4, okPicture.height()));
    const bool encrypted = kind == 3;
    QCOMPARE(dialog.m_labMeg->isVisible(), !encrypted);
    // The text stays in the label even for kind 3, where the label itself is hidden and the notice
    // is shown instead.
    QCOMPARE(dialog.m_labMeg->text(), QString("Something to say"));
    QVERIFY(dialog.m_labMeg->wordWrap());
    QCOMPARE(dialog.noticeLabel() != nullptr, encrypted);
    if (encrypted) {
        QCOMPARE(dialog.noticeLabel()->text(), QString("The backup file is password protected,please unlock it first."));
        QCOMPARE(dialog.noticeLabel()->geometry(), QRect(45, 150, 420, 20));
        QCOMPARE(dialog.noticeLabel()->textInteractionFlags(), Qt::TextSelectableByMouse);
        QVERIFY(!dialog.m_imageWidget->isVisible());
        QCOMPARE(dialog.m_titleBar->width(), dialog.width() + 4);
    }
    const QImage drawn = guitest::render(&dialog);
    // One background pixel stands for the whole picture: the points compared with it below must
    // lie where the background has the same colour.
    const QColor backgroundColour = QImage(skinPath(background)).pixelColor(20, 20);
    if (icon.isEmpty()) {
        // The icon area shows the background.
        QVERIFY(guitest::sameColour(drawn.pixelColor(45, 65), backgroundColour));
    } else {
        QCOMPARE(dialog.m_imageWidget->geometry(), QRect(QPoint(40, 60), guitest::pictureSize(icon)));
        // The icon starts at (40, 60), so window pixel (60, 80) is the icon's own pixel (20, 20).
        QVERIFY(guitest::sameColour(drawn.pixelColor(60, 80), QImage(skinPath(icon)).pixelColor(20, 20)));
    }
    QVERIFY(guitest::sameColour(drawn.pixelColor(dialog.width() - 10, 20), backgroundColour));
}

void MessageDialogTest::longTextIsClipped()
{
    MessageDialog dialog;
    // 29 characters repeated 20 times make 580, far more than 241 by 51 pixels can hold; neither
    // label nor window may grow for them.
    dialog.setText(QString("A long message that goes on. ").repeated(20), 2);
    dialog.show();
    QCOMPARE(dialog.m_labMeg->size(), QSize(241, 51));
    QCOMPARE(dialog.size(), guitest::pictureSize("/image/BG_10.png"));
}

void MessageDialogTest::missingPicturesKeepTheFormSize()
{
    // The path is static and read by every later dialog, so it is kept here and put back after the
    // loop.
    const QString resources = QIZelUtil::getResourcePath();
    QIZelUtil::s_resourcePath = "/nonexistent";
    // Kinds 2 and 3 use different backgrounds, so each checks its own missing picture.
    for (int kind : {2, 3}) {
        MessageDialog dialog;
        dialog.setText("No pictures", kind);
        dialog.show();
        QCOMPARE(dialog.size(), QSize(382, 235));
        QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
        QCOMPARE(dialog.m_btnOK->size(), QSize(75, 23));
        // Drawing without pictures must not change the size either, so it is compared again
        // afterwards.
        guitest::render(&dialog);
        QCOMPARE(dialog.size(), QSize(382, 235));
    }
    QIZelUtil::s_resourcePath = resources;
}

void MessageDialogTest::closes_data()
{
    QTest::addColumn<bool>("escape");
    QTest::addColumn<int>("kind");
    for (int kind : {2, 3, 4, 7}) {
        QTest::newRow(qPrintable(QString("OK kind %1").arg(kind))) << false << kind;
        QTest::newRow(qPrintable(QString("Escape kind %1").arg(kind))) << true << kind;
    }
}

void MessageDialogTest::closes()
{
    QFETCH(bool, escape);
    QFETCH(int, kind);
    MessageDialog dialog;
    dialog.setText("Closing", kind);
    // exec() returns only once the dialog is closed, so the closer has to exist before the call.
    guitest::ModalCloser closer(
        [](QDialog* shown) { QCOMPARE(shown->windowTitle(), QString("Free Chatmend for Mac")); },
        [escape](QDialog* shown) {
            if (escape)
                guitest::pressEscape(shown);
            else
                QTest::mouseClick(static_cast<MessageDialog*>(shown)->m_btnOK, Qt::LeftButton);
        });
    dialog.exec();
    // A dialog that never appeared would also be invisible afterwards; this check tells the two
    // apart.
    QVERIFY(closer.seen());
    QVERIFY(!dialog.isVisible());
}

// Supplies main() with a QApplication; the .moc include after it is needed because the Q_OBJECT
// class is defined in a .cpp file.
QTEST_MAIN(MessageDialogTest)
#include "tst_messagedialog.moc"
