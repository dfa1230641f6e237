// The chat and contact pages over the fixture builder's sample backup,
// through the real readers and the carver.
#include "pagetest.h"

#include "contactinfowidget.h"
#include "guitest.h"
#include "izelutil.h"
#include "qcheckheaderview.h"
#include "qpagedflowviewerwidget.h"
#include "qpagedlistview.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using guitest::clickRow;
using guitest::column;
using guitest::rowOf;
using pagetest::SampleBackup;

namespace {

// The value passed is an empty QVariant, so the model has to flip the tick itself: one call
// unticks a ticked row and a second call ticks it again.
void toggleRow(QTableView* table, int row)
{
    table->model()->setData(table->model()->index(row, 0), QVariant(), Qt::CheckStateRole);
}

// Gives each test an empty photo folder of its own, because GoogleTest builds a new fixture object
// per test. Photos written by one test therefore cannot satisfy another, while pages within one
// test share the folder.
class PageTest : public ::testing::Test {
protected:
    void SetUp() override { setContactPhotoFolder(m_photos.qpath()); }
    // TearDown runs before the members are destroyed, so the folder setting is dropped while the
    // directory still exists.
    void TearDown() override { setContactPhotoFolder(QString()); }
    testsupport::TempDir m_photos;
};

TEST_F(PageTest, ContactPageListsOneRowPerPersonAfterTheRun)
{
    SampleBackup backup;
    ASSERT_TRUE(backup.ok());
    QContactPagedView page;
    // The spy has to exist before Refresh, or an early signal would be missed and the count of one
    // below would mean nothing.
    QSignalSpy ends(&page, &QBasePagedView::CalcCount);
    ASSERT_TRUE(page.Reset(backup.addressBook().c_str()));
    page.setImageSqlite(backup.images());
    page.Refresh();
    // Checked before waitForEnd: while the run is on, the table is locked and no row is counted
    // yet.
    EXPECT_TRUE(page.IsRunning());
    EXPECT_FALSE(page.m_table->isEnabled());
    EXPECT_EQ(page.getItemCounts(), 0);
    ASSERT_TRUE(pagetest::waitForEnd(page));
    EXPECT_EQ(ends.count(), 1);
    EXPECT_TRUE(page.m_table->isEnabled());

    const QStringList names = column(page.m_table, 0);
    // Counting the name, rather than looking it up, also catches a person listed twice.
    EXPECT_EQ(names.count("Anna Berg"), 1);
    EXPECT_EQ(names.count("Li Wei"), 1);
    EXPECT_EQ(names.count("Jonas M\u00fcller"), 1);
    const int jonas = rowOf(page.m_table, "Jonas M\u00fcller");
    EXPECT_EQ(page.m_table->model()->index(jonas, 1).data().toString(), "401234567");
    // getItemCounts counts table rows, not address book records: Jonas has several records but
    // adds one to it.
    EXPECT_EQ(page.getItemCounts(), names.size());
    // A second Refresh after the run starts nothing.
    page.Refresh();
    EXPECT_FALSE(page.IsRunning());
}

TEST_F(PageTest, ContactPageFillsTheCard)
{
    SampleBackup backup;
    ASSERT_TRUE(backup.ok());
    QContactPagedView page;
    page.resize(900, 500);
    page.show();
    ASSERT_TRUE(pagetest::runContacts(page, backup));
    ContactInfoWidget* card = page.infoWidget();

    clickRow(page.m_table, rowOf(page.m_table, "Jonas M\u00fcller"));
    EXPECT_EQ(card->m_labPhone->text(), "401234567");
    // Every address is followed by a line break, the last one too. A contact without an address
    // reads "none" instead of an empty text.
    EXPECT_EQ(card->m_labEmail->text(), "jonas@example.de\nj.mueller@example.org\n");

    clickRow(page.m_table, rowOf(page.m_table, "Li Wei"));
    EXPECT_EQ(card->m_labEmail->text(), "none");
    // Li Wei has a green photo, written once into the cache folder.
    const QString photo = ContactInfoWidget::photoFile("Li Wei", card->m_labPhone->text().toStdString());
    EXPECT_TRUE(QFileInfo(photo).isFile()) << photo.toStdString();
    // Samples the drawn widget, not the cached file, so this also shows that the photo reached the
    // screen. With a tolerance of 24, a red channel of 0x20 (32) may read from 8 to 56.
    const QColor middle = guitest::pixel(card->m_imagewidget, card->m_imagewidget->rect().center());
    EXPECT_TRUE(guitest::sameColour(middle, QColor(0x20, 0xa0, 0x60), 24)) << middle.name().toStdString();

    page.clearInfowidget();
    EXPECT_EQ(card->m_labPhone->text(), "");
    EXPECT_EQ(card->m_labEmail->text(), "");
    // The cleared card goes back to the default picture, which is recognised here by its size.
    EXPECT_EQ(card->m_imagewidget->size(), guitest::pictureSize("/image/Message_PHOTO.png"));
}

TEST_F(PageTest, CheckAllAndSingleTogglesKeepTheHeaderState)
{
    SampleBackup backup;
    ASSERT_TRUE(backup.ok());
    QContactPagedView page;
    ASSERT_TRUE(pagetest::runContacts(page, backup));
    QCheckHeaderView* header = page.header();
    // A real click on the header's box, so the path from the header to every row's tick is tested
    // as well.
    header->checkBox()->click();
    ASSERT_EQ(header->getCheckState(), Qt::Checked);
    for (int r = 0; r < page.getItemCounts(); ++r)
        EXPECT_EQ(page.m_table->model()->index(r, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));

    // Jonas's row holds four records: unticking it moves four counts.
    const int jonas = rowOf(page.m_table, "Jonas M\u00fcller");
    toggleRow(page.m_table, jonas);
    // Both toggles must move the header's tally by the same amount. If unticking took off four and
    // ticking added back one, the header would stay partly checked below.
    EXPECT_EQ(header->getCheckState(), Qt::PartiallyChecked);
    toggleRow(page.m_table, jonas);
    EXPECT_EQ(header->getCheckState(), Qt::Checked);

    header->checkBox()->click();
    EXPECT_EQ(header->getCheckState(), Qt::Unchecked);
    // The other edge of the tally: one ticked row after none has to leave Unchecked without
    // reaching Checked.
    toggleRow(page.m_table, 0);
    EXPECT_EQ(header->getCheckState(), Qt::PartiallyChecked);
}

TEST_F(PageTest, DeletedOnlyShowsTheCarvedRecords)
{
    SampleBackup backup;
    ASSERT_TRUE(backup.ok());
    QWhatsappPagedView page;
    ASSERT_TRUE(pagetest::runChats(page, backup));
    // The page is never shown in this test, so isVisible() would be false in both cases.
    // isHidden() reads the box's own flag.
    EXPECT_TRUE(page.m_checkShowOnlyDelete->isHidden());
    page.SetHasDeletedItems(true);
    EXPECT_FALSE(page.m_checkShowOnlyDelete->isHidden());
    const int all = page.getItemCounts();
    page.m_checkShowOnlyDelete->click();
    const int carved = page.getItemCounts();
    EXPECT_GT(carved, 0);
    // Strictly fewer than all rows: the filter must drop the live chats, and the check above makes
    // sure that it keeps something.
    EXPECT_LT(carved, all);
    // A foreground colour in the model marks a carved row; live rows return an invalid value for
    // that role.
    for (int r = 0; r < carved; ++r)
        EXPECT_TRUE(page.m_table->model()->index(r, 0).data(Qt::ForegroundRole).isValid());
    page.m_checkShowOnlyDelete->click();
    EXPECT_EQ(page.getItemCounts(), all);
}

// Counts the pixels of a row's text in the given colour family.
int textPixels(QTableView* table, int row, bool (*family)(QColor))
{
    // The viewport is grabbed, not the table, because visualRect answers in viewport coordinates;
    // with the headers in the picture the rectangle would miss the row. The row must already be
    // scrolled into view, which clickRow sees to.
    const QImage image = table->viewport()->grab().toImage();
    const QRect rect = table->visualRect(table->model()->index(row, 1));
    int count = 0;
    // QRect's right() and bottom() are the last pixels inside the rectangle, hence <= in both
    // loops.
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            count += family(image.pixelColor(x, y)) ? 1 : 0;
    return count;
}

// Only strong red counts: (200, 0, 0) does, while an edge pixel blended half with white, (255,
// 128, 128), does not. No colour is in both families, as red cannot be above 110 and below 70 at
// once.
bool reddish(QColor c) { return c.red() > 110 && c.green() < 70 && c.blue() < 70; }
bool dark(QColor c) { return c.red() < 70 && c.green() < 70 && c.blue() < 70; }

TEST_F(PageTest, ASelectedRowKeepsReadableTextAndCarvedRowsStayRed)
{
    SampleBackup backup;
    ASSERT_TRUE(backup.ok());
    QWhatsappPagedView page;
    ASSERT_TRUE(pagetest::runChats(page, backup));
    page.resize(900, 600);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    QAbstractItemModel* model = page.m_table->model();
    int carved = -1, live = -1;
    // The condition picks which variable receives the row, so each ends with the last row of its
    // kind, or -1 if there is none. The two assertions stop the test before -1 could be clicked.
    for (int r = 0; r < model->rowCount(); ++r)
        (model->index(r, 0).data(Qt::ForegroundRole).isValid() ? carved : live) = r;
    ASSERT_GE(carved, 0);
    ASSERT_GE(live, 0);

    clickRow(page.m_table, carved);
    EXPECT_GT(textPixels(page.m_table, carved, reddish), 10) << "a selected carved row is still red";
    clickRow(page.m_table, live);
    EXPECT_GT(textPixels(page.m_table, live, dark), 10) << "a selected row's text is dark on the grey";
    // Guards against the carved colour leaking into a live row once it is selected.
    EXPECT_EQ(textPixels(page.m_table, live, reddish), 0);
}

TEST_F(PageTest, ChatPageListsEveryChatAndFillsItsView)
{
    SampleBackup backup;
    ASSERT_TRUE(backup.ok());
    QWhatsappPagedView page;
    page.resize(900, 500);
    ASSERT_TRUE(pagetest::runChats(page, backup));
    // The chat list is complete at the end, however the growth was reported.
    EXPECT_EQ(page.getItemCounts(), QIZelUtil::s_whatsappCount.load());
    const QStringList names = column(page.m_table, 0);
    EXPECT_TRUE(names.contains("Li Wei"));
    EXPECT_TRUE(names.contains("Jonas M\u00fcller"));

    // Shown without a selection: the first chat's messages.
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    const int liWei = rowOf(page.m_table, "Li Wei");
    clickRow(page.m_table, liWei);
    EXPECT_EQ(page.flowViewer()->GetItemCount(), 7);  // the live messages of the chat
    // A second click keeps the bubbles drawn.
    QSignalSpy cleared(page.flowViewer(), &QPagedFlowViewerWidget::checkItemClear);
    // The item count alone cannot tell an untouched view from one emptied and filled again; the
    // spy on checkItemClear can.
    clickRow(page.m_table, liWei);
    EXPECT_EQ(page.flowViewer()->GetItemCount(), 7);
    EXPECT_EQ(cleared.count(), 0);
    // The bubbles follow the messages: received ones come in on the left.
    int incoming = 0;
    for (int i = 0; i < page.flowViewer()->GetItemCount(); ++i)
        incoming += page.flowViewer()->GetItemIncoming(i) ? 1 : 0;
    // Three of the seven messages are received, so the other four must be reported as sent.
    EXPECT_EQ(incoming, 3);
    page.clearFlowpage();
    EXPECT_EQ(page.flowViewer()->GetItemCount(), 0);
}

// The reader reports a chat's growth in batches of many messages: the page
// still lists each chat once, with all its messages.
TEST_F(PageTest, ChatsGrownInBatchesAreCompleteAtTheEnd)
{
    // Two long chats with a short one between them, so that growth credited to the wrong chat
    // shows up in the counts.
    fixtures::Backup big;
    big.writeMedia = false;
    fixtures::Chat talk;
    talk.partnerJid = "8613800138000@s.whatsapp.net";
    talk.partnerName = "Talkative";
    for (int i = 0; i < 1500; ++i) {
        fixtures::Message m;
        // Every third message is sent: i = 0, 3, ... 1497 gives 500 sent and 1000 received.
        m.fromMe = i % 3 == 0;
        m.text = "message " + std::to_string(i);
        // One second apart, so no two messages of a chat share a time.
        m.unixTime = 1400000000 + i;
        talk.messages.push_back(m);
    }
    fixtures::Chat quiet;
    quiet.partnerJid = "4915112345678@s.whatsapp.net";
    quiet.partnerName = "Quiet";
    quiet.messages = {talk.messages[0], talk.messages[1], talk.messages[2]};
    // The chats are copied into the list. Changing the third entry below leaves the first alone
    // and gives two chats with equal messages that differ only in partner.
    big.chats = {talk, quiet, talk};
    big.chats[2].partnerJid = "5511987654321@s.whatsapp.net";
    big.chats[2].partnerName = "Echo";
    SampleBackup backup(big, false);
    ASSERT_TRUE(backup.ok());
    QWhatsappPagedView page;
    page.resize(900, 500);
    page.show();
    ASSERT_TRUE(pagetest::runChats(page, backup));
    // Comparing the whole list checks order and duplicates together: a chat added again for a
    // later batch would make it longer than three.
    EXPECT_EQ(column(page.m_table, 0), QStringList({"Talkative", "Quiet", "Echo"}));
    clickRow(page.m_table, 0);
    EXPECT_EQ(page.flowViewer()->GetItemCount(), 1500);
    clickRow(page.m_table, 1);
    EXPECT_EQ(page.flowViewer()->GetItemCount(), 3);
    clickRow(page.m_table, 2);
    EXPECT_EQ(page.flowViewer()->GetItemCount(), 1500);
}

TEST_F(PageTest, ShowingTheChatPageWithoutSelectionShowsTheFirstChat)
{
    SampleBackup backup;
    ASSERT_TRUE(backup.ok());
    QWhatsappPagedView page;
    ASSERT_TRUE(pagetest::runChats(page, backup));
    page.show();
    // Read without turning the event loop, so the first chat has to be drawn by the time show()
    // returns.
    EXPECT_GT(page.flowViewer()->GetItemCount(), 0);
    page.hide();
    // Emptied by hand, so that a refill by the next show() would be seen as a count above zero.
    page.clearFlowpage();
    // A selected row keeps the view as it is.
    page.m_table->selectRow(0);
    page.show();
    EXPECT_EQ(page.flowViewer()->GetItemCount(), 0);
}

TEST_F(PageTest, ContactsReadFirstNameTheChatsWithoutPartnerName)
{
    fixtures::Backup sample = fixtures::sampleBackup();
    // With the name gone from the chat itself, the page can only take it from the contacts read
    // before.
    sample.chats[0].partnerName.clear();  // Li Wei's chat, +86 139 1234 5678 in the book
    SampleBackup backup(sample);
    ASSERT_TRUE(backup.ok());
    QContactPagedView contacts;
    // The order matters: the contacts must have been read to the end before the chat run looks for
    // names.
    ASSERT_TRUE(pagetest::runContacts(contacts, backup));
    QWhatsappPagedView chats;
    ASSERT_TRUE(pagetest::runChats(chats, backup));
    // Column 1 holds the chat's address and column 0 its name, so equal positions mean that both
    // are on the same row.
    EXPECT_EQ(column(chats.m_table, 1).indexOf("8613912345678@s.whatsapp.net"), rowOf(chats.m_table, "Li Wei"));
}

TEST_F(PageTest, ResetStopsTheRunAndEmptiesTheTable)
{
    SampleBackup backup;
    ASSERT_TRUE(backup.ok());
    QWhatsappPagedView page;
    page.resize(900, 500);
    page.show();
    ASSERT_TRUE(pagetest::runChats(page, backup));
    ASSERT_GT(page.getItemCounts(), 0);
    clickRow(page.m_table, 0);
    // Makes sure there are bubbles to lose, or the empty view after Reset would prove nothing.
    ASSERT_GT(page.flowViewer()->GetItemCount(), 0);
    page.Refresh();
    EXPECT_TRUE(page.Reset(backup.chats().c_str()));
    EXPECT_EQ(page.flowViewer()->GetItemCount(), 0);
    EXPECT_FALSE(page.IsRunning());
    EXPECT_EQ(page.getItemCounts(), 0);
    EXPECT_EQ(page.m_table->model()->rowCount(), 0);
    // Stopping a page that has no run still answers true.
    EXPECT_TRUE(page.Stop());
    // A page destroyed while its run goes on ends the run first.
    auto running = std::make_unique<QContactPagedView>();
    running->Reset(backup.addressBook().c_str());
    running->Refresh();
    // There is nothing to compare here: the destructor has to return, with the run over, without
    // hanging or touching freed memory.
    running.reset();
}

// The table and the bubbles of a shown page whose run ends: row 0 selected
// and its chat drawn, though the page showed while the table was empty.
TEST_F(PageTest, TheFirstRowsOfAChatRunSelectRowZeroAndShowItsChat)
{
    SampleBackup backup;
    ASSERT_TRUE(backup.ok());
    QWhatsappPagedView page;
    page.resize(900, 500);
    page.show();
    ASSERT_TRUE(pagetest::runChats(page, backup));
    // At least two rows, so that selecting row 0 is a choice and not the only possibility.
    ASSERT_GT(page.getItemCounts(), 1);
    const QModelIndexList selected = page.m_table->selectionModel()->selectedRows();
    // selectedRows() lists only rows selected across all columns, so one entry means a whole-row
    // selection.
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected[0].row(), 0);
    const int shown = page.flowViewer()->GetItemCount();
    EXPECT_GT(shown, 0);
    // The same bubbles as a click on row 0 draws.
    page.clearFlowpage();
    // The view has just been emptied, so an equal count must come from this click drawing the chat
    // anew.
    clickRow(page.m_table, 0);
    EXPECT_EQ(page.flowViewer()->GetItemCount(), shown);
}

// The card shows nothing of the records its page dropped.
TEST_F(PageTest, ResettingTheContactPageClearsTheCard)
{
    SampleBackup backup;
    ASSERT_TRUE(backup.ok());
    QContactPagedView page;
    page.resize(900, 500);
    page.show();
    ContactInfoWidget* card = page.infoWidget();
    const QSize defaultPicture = guitest::pictureSize("/image/Message_PHOTO.png");
    // Both passes use the same page, so the second also shows that a page can run again after
    // Reset.
    for (const char* step : {"a run over the same book", "another book"}) {
        SCOPED_TRACE(step);
        ASSERT_TRUE(pagetest::runContacts(page, backup));
        clickRow(page.m_table, rowOf(page.m_table, "Li Wei"));
        // The card must be filled first, otherwise the checks for empty labels would pass without
        // any clearing.
        ASSERT_FALSE(card->m_labPhone->text().isEmpty());
        ASSERT_FALSE(card->m_labEmail->text().isEmpty());
        if (std::string(step) == "another book") {
            // Reset answers true for a path with no file behind it; the old records and the card
            // must go all the same.
            ASSERT_TRUE(page.Reset((backup.folder() + "no such book").c_str()));
        } else {
            page.Refresh();  // nothing: this book has been read
            ASSERT_TRUE(page.Reset(backup.addressBook().c_str()));
        }
        EXPECT_EQ(card->m_labPhone->text(), "");
        EXPECT_EQ(card->m_labEmail->text(), "");
        EXPECT_EQ(card->m_imagewidget->size(), defaultPicture);
    }
}

// Two books with a person of the same name and number: the card shows the
// photo of the book read, never the one cached for the other.
TEST_F(PageTest, APhotoOfAnotherBookUnderTheSameNameAndNumberIsNotShown)
{
    fixtures::Backup blueBook = fixtures::sampleBackup();
    // Only the photo's colour changes; name and number stay equal to those in the sample book.
    for (fixtures::Contact& c : blueBook.contacts)
        if (c.first == "Li")
            c.photoRgb = 0x2040c0;
    QContactPagedView page;
    page.resize(900, 500);
    page.show();
    ContactInfoWidget* card = page.infoWidget();
    // Draws the widget afresh on every call, so it never returns the colour of an earlier card.
    const auto photo = [card] { return guitest::pixel(card->m_imagewidget, card->m_imagewidget->rect().center()); };
    {
        // The first backup ends with this block, but the fixture's photo folder lives on, so its
        // green photo can still be there when the second book is read.
        SampleBackup green;
        ASSERT_TRUE(green.ok());
        ASSERT_TRUE(pagetest::runContacts(page, green));
        clickRow(page.m_table, rowOf(page.m_table, "Li Wei"));
        ASSERT_TRUE(guitest::sameColour(photo(), QColor(0x20, 0xa0, 0x60), 24)) << photo().name().toStdString();
    }
    SampleBackup blue(blueBook);
    ASSERT_TRUE(blue.ok());
    ASSERT_TRUE(pagetest::runContacts(page, blue));
    clickRow(page.m_table, rowOf(page.m_table, "Li Wei"));
    // The two photos cannot be confused: their green channels, 0xa0 and 0x40, are 96 apart, far
    // more than the tolerance of 24.
    EXPECT_TRUE(guitest::sameColour(photo(), QColor(0x20, 0x40, 0xc0), 24)) << photo().name().toStdString();
}

TEST_F(PageTest, AProgressBarFollowsTheNewRecords)
{
    QWhatsappPagedView page;
    QProgressBar bar;
    page.SetResponseCtrl(nullptr, &bar);
    CWhatsappChunk first;
    // The third argument is a position counted from zero and the bar shows it plus one: 0 of 50
    // gives 1, and 9 gives 10.
    page.OnReceive(RECOVER_WHATSAPP, &first, 0, 50);
    EXPECT_EQ(bar.maximum(), 50);
    EXPECT_EQ(bar.value(), 1);
    // A null record still moves the bar, because progress comes from the position and not from the
    // record.
    page.OnReceive(RECOVER_WHATSAPP, nullptr, 1, 50);  // growth of a chat reported before
    EXPECT_EQ(bar.value(), 2);
    page.OnReceive(RECOVER_WHATSAPP, &first, 9, 50);
    EXPECT_EQ(bar.value(), 10);
}

TEST_F(PageTest, RefreshWithoutPathRunsNothing)
{
    QWhatsappPagedView page;
    // Reset was never called, so there is no path to read and the page must stay idle.
    page.Refresh();
    EXPECT_FALSE(page.IsRunning());
    EXPECT_EQ(page.getItemCounts(), 0);
}

}  // namespace
