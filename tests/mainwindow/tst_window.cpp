// The main window's frame: where main places it, where the loose controls
// stand, its menu, and the clean-up of the contact-photo folder on close.

#include "aboutdialog.h"
#include "contactinfowidget.h"
#include "guitest.h"
#include "izelutil.h"
#include "messagedialog.h"
#include "pagesettings.h"
#include "windowrig.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <functional>

#include <unistd.h>

#include <gtest/gtest.h>

namespace {

using windowtest::WindowRig;

// Half the space left over on each axis, then 50 off the top: a 1440 x 900 desktop gives (1440 -
// 1000) / 2 = 220 and (900 - 650) / 2 - 50 = 75. Odd remainders are cut towards zero, below zero
// too: a height of 599 leaves -51, half of that is -25, so y is -75 just as for 600. On a desktop
// lower than the window, y stays negative and is not clamped to 0.
TEST(WindowPlace, CentredAcrossAndFiftyPixelsAbove)
{
    const struct {
        QSize desktop;
        QPoint at;
    } cases[] = {
        {{1440, 900}, {220, 75}}, {{1366, 768}, {183, 9}}, {{1024, 600}, {12, -75}},
        {{1025, 600}, {12, -75}}, {{1024, 599}, {12, -75}}, {{1000, 650}, {0, -50}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MainWindow::startPosition(c.desktop, QSize(1000, 650)), c.at)
            << c.desktop.width() << "x" << c.desktop.height();
}

TEST(Window, LooseControlsFollowTheWidth)
{
    WindowRig rig;
    ASSERT_TRUE(rig.open());
    MainWindow& w = rig.w();
    EXPECT_EQ(w.minimumSize(), QSize(1000, 550));
    w.resize(1000, 650);
    QCoreApplication::processEvents();
    const int top = w.m_centralWidget->y();
    EXPECT_EQ(top, w.menuBar()->height()) << "the bands start below the menu bar";
    EXPECT_EQ(w.m_labiOSInfo->pos(), QPoint(1000 - 40 - w.m_labiOSInfo->width(), 77));
    EXPECT_EQ(w.m_labHelpLink->pos(), QPoint(750, top + 77));
    EXPECT_EQ(w.m_labHelpIcon->pos(), QPoint(730, top + 82));
    // The list covers the band behind it wholly: no empty end shows beside it.
    EXPECT_EQ(w.m_comboBox->geometry(), QRect(613, 75, 360, 25));
    EXPECT_EQ(MainWindow::backupBand(1000), w.m_comboBox->geometry());
    EXPECT_EQ(w.m_labwait->pos(), QPoint(574, 78));
    EXPECT_EQ(w.m_labstatu->pos(), QPoint(20, 81));
    EXPECT_EQ(w.m_navigationBar->height(), 72);
    w.resize(1200, 650);
    QCoreApplication::processEvents();
    EXPECT_EQ(w.m_labiOSInfo->pos(), QPoint(1200 - 40 - w.m_labiOSInfo->width(), 77));
    // The list keeps its distance from the right edge, not from the left: 613 + 360 = 973 is 27
    // short of 1000, and 813 + 360 = 1173 is 27 short of 1200. The status label, checked next, is
    // tied to the left edge and stays put.
    EXPECT_EQ(w.m_comboBox->geometry(), QRect(813, 75, 360, 25));
    EXPECT_EQ(w.m_labstatu->pos(), QPoint(20, 81));
    // Too small on both axes, so Qt raises the request to the minimum size inside resize() itself;
    // no event run is needed before reading it.
    w.resize(600, 300);
    EXPECT_EQ(w.size(), QSize(1000, 550));
}

TEST(Window, MenuOpensAboutHomeAndHelp)
{
    WindowRig rig;
    ASSERT_TRUE(rig.open());
    MainWindow& w = rig.w();
    const QList<QAction*> menus = w.menuBar()->actions();
    ASSERT_EQ(menus.size(), 1);
    EXPECT_EQ(menus[0]->text(), QString("&Menu"));
    const QList<QAction*> items = menus[0]->menu()->actions();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0]->text(), QString(" About"));
    EXPECT_EQ(items[1]->text(), QString(" Home"));
    EXPECT_EQ(items[2]->text(), QString(" Help"));

    bool about = false;
    // The closer has to stand before the trigger: seen() is asked straight after it with no event
    // run between, so the dialog must have come and gone within trigger().
    guitest::ModalCloser closer([&](QDialog* d) { about = qobject_cast<AboutDialog*>(d) != nullptr; });
    items[0]->trigger();
    EXPECT_TRUE(closer.seen());
    EXPECT_TRUE(about);

    guitest::UrlRecorder urls;
    items[1]->trigger();
    items[2]->trigger();
    ASSERT_EQ(urls.urls().size(), 2);
    EXPECT_EQ(urls.urls()[0], QUrl(pagesettings::kHomePage));
    const QString help = QIZelUtil::getResourcePath() + "/Free Chatmend(Mac)-Zel/index.html";
    EXPECT_TRUE(urls.urls()[1].isLocalFile());
    // Compared as a local path, because the URL form may hold the blanks of the folder name
    // percent-encoded.
    EXPECT_EQ(urls.urls()[1].toLocalFile(), help);
    EXPECT_TRUE(QFile::exists(help));
}

// The help link on the questions page, clicked where its text begins.
void clickHelpLink(MainWindow& w)
{
    // The link sits on the questions page, so that page is brought up and the events are run
    // before the click goes to the label.
    w.OnBtnTips();
    QCoreApplication::processEvents();
    // Without a point QTest clicks the middle of the widget, which can miss the link when the
    // label is wider than its text; 5 pixels in at half height lands on the first letters.
    QTest::mouseClick(w.m_labHelpLink, Qt::LeftButton, Qt::NoModifier, QPoint(5, w.m_labHelpLink->height() / 2));
}

TEST(Window, WithoutABrowserTheMenuAndTheHelpLinkSaySo)
{
    WindowRig rig;
    ASSERT_TRUE(rig.open());
    MainWindow& w = rig.w();
    QUrl mail;
    {
        // The recorder learns the mail address from a real click, so the expected message needs no
        // copy of it. The braces end the recorder before the refuser below takes over the opening
        // of URLs.
        guitest::UrlRecorder urls;
        clickHelpLink(w);
        ASSERT_EQ(urls.urls().size(), 1);
        mail = urls.urls()[0];
        EXPECT_EQ(mail.scheme(), "mailto");
    }
    guitest::UrlRefuser nothingOpens;
    const QList<QAction*> items = w.menuBar()->actions()[0]->menu()->actions();
    const QString help = QIZelUtil::getResourcePath() + "/Free Chatmend(Mac)-Zel/index.html";
    const struct {
        // The actions capture items and w by reference, so they may run only while both are alive,
        // as they are in the loop below.
        std::function<void()> act;
        QString where;
    } cases[] = {
        {[&] { items[1]->trigger(); }, QString(pagesettings::kHomePage)},
        {[&] { items[2]->trigger(); }, help},
        {[&] { clickHelpLink(w); }, mail.toString()},
    };
    for (const auto& c : cases) {
        // Text and closer are new in each round, so a dialog from the previous case cannot satisfy
        // this one. If some other kind of dialog appears, said stays empty and the comparison
        // fails.
        QString said;
        guitest::ModalCloser closer([&](QDialog* d) {
            if (auto* message = qobject_cast<MessageDialog*>(d))
                said = message->m_labMeg->text();
        });
        c.act();
        ASSERT_TRUE(closer.seen()) << c.where.toStdString();
        EXPECT_EQ(said, QString("No program is set to open \"%1\".").arg(c.where));
    }
}

// A path with "#" or "?" stays one local path in the help URL.
TEST(Window, HelpUrlKeepsThePathWhole)
{
    // In URL text "#" starts the fragment and "?" the query, so the parsed path would stop after
    // "Chat"; fromLocalFile() takes both characters as part of the path.
    const QString path = "/opt/Chat#mend?/Resources/Free Chatmend(Mac)-Zel/index.html";
    EXPECT_EQ(QUrl::fromLocalFile(path).toLocalFile(), path);
    EXPECT_NE(QUrl(QString("file:///%1").arg(path), QUrl::TolerantMode).toLocalFile(), path)
        << "the text form loses everything after the #";
}

// True only when the file opened and its single byte was accepted. The folder must exist already;
// an existing file is overwritten.
bool write(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write("x") == 1;
}

TEST(Window, CloseEmptiesThePhotoFolderOfFilesOnly)
{
    WindowRig rig;
    ASSERT_TRUE(rig.open());
    // The rig has pointed this at a temporary folder, so the clean-up under test does not reach
    // the user's own photos.
    const QString folder = contactPhotoFolder();
    ASSERT_TRUE(QDir().mkpath(folder + "/sub"));
    for (const char* name : {"/Anna 4085550100", "/Li Wei 139", "/.hidden", "/sub/inner"})
        ASSERT_TRUE(write(folder + name)) << name;
    const QString outside = rig.home().qpath() + "/outside";
    ASSERT_TRUE(write(outside));
    ASSERT_EQ(::symlink(outside.toUtf8().constData(), (folder + "/link").toUtf8().constData()), 0);
    rig.close();
    EXPECT_FALSE(QFile::exists(folder + "/Anna 4085550100"));
    EXPECT_FALSE(QFile::exists(folder + "/Li Wei 139"));
    // Asks about the link itself. QFile::exists() follows links and would also say no for a link
    // left dangling by the removal of its target.
    EXPECT_FALSE(QFileInfo(folder + "/link").isSymLink()) << "the link goes";
    EXPECT_TRUE(QFile::exists(outside)) << "what it pointed at stays";
    EXPECT_FALSE(QFile::exists(folder + "/.hidden")) << "the photo of a name that begins with a dot";
    EXPECT_TRUE(QFile::exists(folder + "/sub/inner"));
}

// A link in the photo folder's place is left alone.
TEST(Window, CloseLeavesAPhotoFolderThatIsALink)
{
    // Declared before the rig so that it is destroyed after it: the folder outlasts the window
    // even when an assertion ends the test early.
    testsupport::TempDir elsewhere;
    ASSERT_TRUE(write(elsewhere.qpath() + "/precious"));
    WindowRig rig;
    ASSERT_TRUE(rig.open());
    const QString folder = contactPhotoFolder();
    // Only the parent is made. The folder's own name must stay free, or symlink() would fail
    // because it exists.
    QDir().mkpath(QFileInfo(folder).path());
    ASSERT_EQ(::symlink(elsewhere.path().c_str(), folder.toUtf8().constData()), 0);
    rig.close();
    EXPECT_TRUE(QFile::exists(elsewhere.qpath() + "/precious"));
}

}  // namespace
