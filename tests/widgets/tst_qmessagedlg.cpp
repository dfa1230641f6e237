// The skinned message dialog: button sets, exec() results, layout of the text.
#include "guitest.h"
#include "qmessagedlg.h"
#include "skinpath.h"

#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Size of one frame of a button strip in /pic/, whose four frames lie side by side: a strip of 300
// by 24 gives 75 by 24.
QSize frameOf(const char* name)
{
    const QSize picture = guitest::pictureSize(QString("/pic/") + name);
    return QSize(picture.width() / 4, picture.height());
}

}  // namespace

// Checks button choice, results and layout of QMessageDlg. Tests that need a result run exec()
// with a ModalCloser that clicks from inside the modal loop; the layout tests only call show() and
// read messageRect() and the window's size. The expected values repeat the layout arithmetic with
// sizes taken from the pictures. Text widths depend on the font, so they are read from the dialog
// and not fixed here.
class QMessageDlgTest : public QObject {
    Q_OBJECT
private slots:
    void baseSize();
    void buttonSets_data();
    void buttonSets();
    void restartNowKeepsTheDialogOpen();
    void shortMessageIsCentred();
    void statusIconStaysInside();
    void wideMessageWidensTheWindow_data();
    void wideMessageWidensTheWindow();
    void tallMessageClearsTheTop();
    void dragOnlyByTheTopBand();
};

void QMessageDlgTest::baseSize()
{
    QMessageDlg dialog;
    const int t = guitest::pictureSize("/pic/message_top.png").height();
    const int b = guitest::pictureSize("/pic/message_bottom.png").height();
    // The corners are inclusive. With t = 30 and b = 20 the bottom is 100, the height 101, and the
    // right edge int(1.618 * 101) = 163.
    QCOMPARE(dialog.baseRect(), QRect(QPoint(0, 0), QPoint(int(1.618 * (2 * (t + b) + 1)), 2 * (t + b))));
    QVERIFY(dialog.windowFlags() & Qt::FramelessWindowHint);
}

void QMessageDlgTest::buttonSets_data()
{
    QTest::addColumn<unsigned>("style");
    QTest::addColumn<QString>("press");
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("twoButtons");
    QTest::addColumn<QString>("firstPicture");
    QTest::newRow("ok") << 0u << "ok" << int(QMessageBox::Ok) << false << "button_ok.png";
    // Closing gives Cancel although no cancel button is shown.
    QTest::newRow("ok close") << 0u << "close" << int(QMessageBox::Cancel) << false << "button_ok.png";
    QTest::newRow("ok cancel: ok") << 0x100u << "ok" << int(QMessageBox::Ok) << true << "button_ok.png";
    QTest::newRow("ok cancel: cancel") << 0x100u << "cancel" << int(QMessageBox::Cancel) << true << "button_ok.png";
    QTest::newRow("yes") << 0x400u << "ok" << int(QMessageBox::Yes) << true << "button_yes.png";
    QTest::newRow("no") << 0x400u << "cancel" << int(QMessageBox::No) << true << "button_yes.png";
    // With yes and no, closing counts as No.
    QTest::newRow("yes-no close") << 0x400u << "close" << int(QMessageBox::No) << true << "button_yes.png";
    QTest::newRow("restart later") << 0x200u << "cancel" << int(QMessageBox::Cancel) << true << "button_Restart.png";
    // 0x600 joins 0x200 and 0x400: the first button shows the restart picture, while the second
    // returns No as in the yes-no set.
    QTest::newRow("restart and yes-no") << 0x600u << "cancel" << int(QMessageBox::No) << true << "button_Restart.png";
    // The low bits leave the buttons alone: the result is the same as for style 0.
    QTest::newRow("icon ok") << 0x012u << "ok" << int(QMessageBox::Ok) << false << "button_ok.png";
}

void QMessageDlgTest::buttonSets()
{
    QFETCH(unsigned, style);
    QFETCH(QString, press);
    QFETCH(int, result);
    QFETCH(bool, twoButtons);
    QFETCH(QString, firstPicture);
    QMessageDlg dialog;
    dialog.SetTitle("Title");
    dialog.SetMessage("A short message");
    dialog.SetMessageStyle(style);
    // Created before exec(), which blocks until a button ends it. The captured locals stay valid
    // because exec() returns within this function.
    guitest::ModalCloser closer(
        [&](QDialog*) {
            QCOMPARE(dialog.okButton()->size(), frameOf(qPrintable(firstPicture)));
            QCOMPARE(dialog.cancelButton()->isVisible(), twoButtons);
            const int w = dialog.width();
            // The buttons stand 13 pixels above the bottom edge: a window 150 high with buttons 24
            // high puts them at y = 113.
            const int y = dialog.height() - dialog.okButton()->height() - 13;
            QCOMPARE(dialog.okButton()->y(), y);
            if (!twoButtons)
                QCOMPARE(dialog.okButton()->x(), (w - dialog.okButton()->width()) / 2);
            QCOMPARE(dialog.closeButton()->pos(), QPoint(w - 20, 7));
        },
        [&](QDialog*) {
            QPushButton* button = press == "ok" ? dialog.okButton()
                                  : press == "cancel" ? dialog.cancelButton() : dialog.closeButton();
            button->click();
        });
    QCOMPARE(dialog.exec(), result);
    QVERIFY(closer.seen());
}

void QMessageDlgTest::restartNowKeepsTheDialogOpen()
{
    QMessageDlg dialog;
    dialog.SetMessageStyle(0x200);
    QSignalSpy restart(&dialog, &QMessageDlg::restartRequested);
    // Restart only sends its signal and leaves the loop running, so the second click is needed to
    // end exec(), and it alone decides the result.
    guitest::ModalCloser closer(nullptr, [&](QDialog*) {
        dialog.okButton()->click();
        QVERIFY(dialog.isVisible());
        QCOMPARE(restart.count(), 1);
        dialog.cancelButton()->click();
    });
    QCOMPARE(dialog.exec(), int(QMessageBox::Cancel));
}

void QMessageDlgTest::shortMessageIsCentred()
{
    QMessageDlg dialog;
    dialog.SetMessage("Hi");
    dialog.show();
    const int baseWidth = dialog.baseRect().width();
    QCOMPARE(dialog.width(), baseWidth + 1);
    const QRect text = dialog.messageRect();
    // One less than text.width(), since QRect counts both edges. A base width of 164 and w = 20
    // put the text at (164 - 20) / 2 = 72.
    const int w = text.right() - text.left();
    QCOMPARE(text.left(), (baseWidth - w) / 2);
}

// A message almost as wide as the window, centred, would push its status
// icon past the left edge: it moves right to leave the icon room.
void QMessageDlgTest::statusIconStaysInside()
{
    const int iconWidth = QPixmap(skinPath("/pic/warning.png")).width();
    // Every length from a word to a line that widens the window.
    for (int n = 1; n <= 60; ++n) {
        QMessageDlg dialog;
        dialog.SetMessage(QString(n, QChar('n')));
        dialog.SetMessageStyle(MsgStyleIcon | MsgStyleWarning);
        dialog.show();
        const QRect text = dialog.messageRect();
        // The icon stands 10 pixels left of the text, so an icon 32 wide would need the text to
        // start at 42 or later.
        QVERIFY2(text.left() - 10 - iconWidth >= 0, qPrintable(QString("%1 letters: left %2").arg(n).arg(text.left())));
        QVERIFY(text.right() < dialog.width());
    }
}

void QMessageDlgTest::wideMessageWidensTheWindow_data()
{
    QTest::addColumn<unsigned>("style");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("margins");
    QTest::addColumn<int>("cap");
    // Text and margins end at the same total in both rows: 560 + 40 and 528 + 72 are 600. With an
    // icon the left side takes 62 of the 72, leaving 10 on the right.
    QTest::newRow("plain") << 0u << 20 << 40 << 560;
    QTest::newRow("with icon") << 0x032u << 62 << 72 << 528;
}

void QMessageDlgTest::wideMessageWidensTheWindow()
{
    QFETCH(unsigned, style);
    QFETCH(int, left);
    QFETCH(int, margins);
    QFETCH(int, cap);
    // 8 repeats make 88 characters, enough to widen the window; 60 make 660 and must reach the cap
    // exactly.
    for (int words : {8, 60}) {
        QMessageDlg dialog;
        // Style before message, the reverse of buttonSets(): the layout must not depend on the
        // order.
        dialog.SetMessageStyle(style);
        dialog.SetMessage(QString("wide words ").repeated(words));
        dialog.show();
        const QRect text = dialog.messageRect();
        const int w = text.right() - text.left();
        QCOMPARE(text.left(), left);
        QVERIFY(w <= cap);
        QCOMPARE(dialog.width(), w + margins + 1);
        QVERIFY(dialog.width() > dialog.baseRect().width());
        const int screen = QGuiApplication::primaryScreen()->geometry().width();
        // The window is centred on the primary screen: 1280 wide and w + margins = 600 give (1279
        // - 600) / 2 = 339. One pixel is allowed for rounding.
        QVERIFY(qAbs(dialog.x() - (screen - 1 - (w + margins)) / 2) <= 1);
        if (words == 60)
            QCOMPARE(w, cap);
    }
}

void QMessageDlgTest::tallMessageClearsTheTop()
{
    QMessageDlg dialog;
    dialog.SetMessage(QString("line\n").repeated(30));
    dialog.show();
    const int top = guitest::pictureSize("/pic/message_top.png").height();
    // However many lines there are, the text starts 5 pixels below the top picture and the window
    // grows in height instead.
    QCOMPARE(dialog.messageRect().top(), top + 5);
    QVERIFY(dialog.height() > dialog.baseRect().height());
}

void QMessageDlgTest::dragOnlyByTheTopBand()
{
    QMessageDlg dialog;
    dialog.SetMessage("drag");
    dialog.show();
    const QPoint start = dialog.pos();
    guitest::mouse(&dialog, QEvent::MouseButtonPress, QPoint(100, 100));
    guitest::mouseAt(&dialog, QEvent::MouseMove, QPoint(150, 150), dialog.mapToGlobal(QPoint(150, 150)));
    // Ends the first attempt, so the next press starts a drag of its own.
    guitest::mouse(&dialog, QEvent::MouseButtonRelease, QPoint(150, 150));
    QCOMPARE(dialog.pos(), start);
    guitest::mouse(&dialog, QEvent::MouseButtonPress, QPoint(100, 10));
    // The global point is worked out before the window moves. From (100, 10) to (130, 30) the
    // pointer travels (30, 20), and the window must follow by the same amount.
    guitest::mouseAt(&dialog, QEvent::MouseMove, QPoint(130, 30), dialog.mapToGlobal(QPoint(130, 30)));
    QCOMPARE(dialog.pos(), start + QPoint(30, 20));
}

QTEST_MAIN(QMessageDlgTest)
#include "tst_qmessagedlg.moc"
