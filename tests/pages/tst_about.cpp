// The About box: size, texts, the web-site link and closing.
#include "aboutdialog.h"
#include "guitest.h"
#include "izelutil.h"
#include "messagedialog.h"
#include "pagesettings.h"
#include "skinpath.h"

#include <QLabel>
#include <QtTest>

// Builds a fresh dialog for each check, so the order of the tests does not matter. The guitest
// objects stand between the dialog and the desktop: one records opened addresses, one makes
// opening fail, and one acts on a modal dialog while its caller is blocked. They have to exist
// before the click or exec() they serve. The static resource path is the one piece of shared state
// changed here, and it is put back at once.
class AboutTest : public QObject {
    Q_OBJECT
private slots:
    void sizeAndPlaces();
    void texts();
    void linkOpensTheSite();
    void withoutABrowserTheLinkSaysSo();
    void missingBackgroundKeepsTheFormSize();
    void closes_data();
    void closes();
};

void AboutTest::sizeAndPlaces()
{
    AboutDialog box;
    QCOMPARE(box.windowTitle(), QString("About"));
    QVERIFY(!box.windowIcon().isNull());
    QCOMPARE(box.size(), guitest::pictureSize("/image/BG_about.png"));
    QCOMPARE(box.minimumSize(), box.maximumSize());
    const QSize ok = guitest::pictureSize("/image/btn_OK.png");
    // The button takes a quarter of its picture's width and the full height. Integer division
    // centres it: a 480 wide box and a 101 wide button give x = 189.
    QCOMPARE(box.m_btnOK->geometry(), QRect((box.width() - ok.width() / 4) / 2, 380, ok.width() / 4, ok.height()));
    QCOMPARE(box.label->pos(), QPoint(60, 190));
    QCOMPARE(box.label_2->pos(), QPoint(60, 215));
    QCOMPARE(box.label_3->geometry(), QRect(60, 240, 55, 18));
    QCOMPARE(box.siteLabel()->pos(), QPoint(114, 240));
    QCOMPARE(box.label_4->pos(), QPoint(60, 265));
    QCOMPARE(box.label_5->pos(), QPoint(60, 290));
    QCOMPARE(box.label_7->pos(), QPoint(60, 336));
    box.show();
    const QImage drawn = guitest::render(&box);
    const QImage background(skinPath("/image/BG_about.png"));
    QVERIFY(guitest::sameColour(drawn.pixelColor(20, 20), background.pixelColor(20, 20)));
}

void AboutTest::texts()
{
    AboutDialog box;
    QCOMPARE(box.label->text(), QString(pagesettings::kAboutTitle));
    QCOMPARE(box.label_2->text(), QString(pagesettings::kAboutVersion));
    QCOMPARE(box.label_3->text(), QString("Website:"));
    QCOMPARE(box.label_4->text(), QString(pagesettings::kAboutCopyright));
    QCOMPARE(box.label_5->text(), QString(pagesettings::kAboutNotice[0]));
    QCOMPARE(box.label_6->text(), QString(pagesettings::kAboutNotice[1]));
    QCOMPARE(box.label_7->text(), QString(pagesettings::kAboutNotice[2]));
    QVERIFY(box.siteLabel()->text().contains(pagesettings::kAboutSiteText));
    QVERIFY(box.label->textInteractionFlags() & Qt::TextSelectableByMouse);
    QVERIFY(QUrl(pagesettings::kAboutSite).host().endsWith("example.com"));
}

void AboutTest::linkOpensTheSite()
{
    guitest::UrlRecorder opened;
    AboutDialog box;
    box.show();
    QLabel* link = box.siteLabel();
    // Shrinking the label to its text makes x = 4 at half height land on the link itself; a click
    // beside the text would activate nothing.
    link->adjustSize();
    const QPoint onText(4, link->height() / 2);
    QTest::mouseClick(link, Qt::LeftButton, Qt::NoModifier, onText);
    QCOMPARE(opened.urls().size(), 1);
    QCOMPARE(opened.urls().at(0), QUrl(pagesettings::kAboutSite));
    QVERIFY(box.isVisible());
}

void AboutTest::withoutABrowserTheLinkSaysSo()
{
    guitest::UrlRefuser nothingOpens;
    AboutDialog box;
    box.show();
    QLabel* link = box.siteLabel();
    link->adjustSize();
    QString said;
    // The closer is set up before the click because the message may block inside it. The text is
    // copied while the message is open, and a dialog of another type leaves it empty, which fails
    // the comparison.
    guitest::ModalCloser closer([&](QDialog* d) {
        if (auto* message = qobject_cast<MessageDialog*>(d))
            said = message->m_labMeg->text();
    });
    QTest::mouseClick(link, Qt::LeftButton, Qt::NoModifier, QPoint(4, link->height() / 2));
    QTRY_VERIFY(closer.seen());
    QCOMPARE(said, QString("No program is set to open \"%1\".").arg(pagesettings::kAboutSite));
    QVERIFY(box.isVisible());
}

void AboutTest::missingBackgroundKeepsTheFormSize()
{
    const QString resources = QIZelUtil::getResourcePath();
    QIZelUtil::s_resourcePath = "/nonexistent";
    AboutDialog box;
    // Restored before the first check, since a failing QCOMPARE returns from the function and
    // would leave later tests without pictures.
    QIZelUtil::s_resourcePath = resources;
    QCOMPARE(box.size(), QSize(480, 496));
    QCOMPARE(box.m_btnOK->pos(), QPoint((480 - 101) / 2, 380));
}

void AboutTest::closes_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("OK") << false;
    QTest::newRow("Escape") << true;
}

void AboutTest::closes()
{
    QFETCH(bool, escape);
    AboutDialog box;
    // exec() blocks until the dialog closes, so the key or click has to come from this callback.
    guitest::ModalCloser closer(nullptr, [&](QDialog* shown) {
        QCOMPARE(shown, static_cast<QDialog*>(&box));
        if (escape)
            guitest::pressEscape(shown);
        else
            QTest::mouseClick(box.m_btnOK, Qt::LeftButton);
    });
    box.exec();
    // Shows that the dialog really opened, and that exec() did not just return at once.
    QVERIFY(closer.seen());
    QVERIFY(!box.isVisible());
}

QTEST_MAIN(AboutTest)
#include "tst_about.moc"
