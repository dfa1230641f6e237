// The paged chat view with small pages: page arithmetic, inserting and
// deleting across pages, Prev/Next/Go, the check counters and check-all.
#include "qflowviewerwidget.h"
#include "qflowwidget.h"
#include "qpagedflowviewerwidget.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

namespace {

// Gives each test a fresh paged view with three items to a page, plus helpers that read it as a
// user would, through its label, entry, check box and bubbles. The items live in the view, while
// the column holds bubbles for the current page only, so a test has to compare both sides after a
// change.
class PagedView : public ::testing::Test {
protected:
    void SetUp() override { view.SetPageSize(3); }

    // Appends n items whose texts continue from the fixture's counter, so the first call gives
    // "0", "1", "2" and a later one goes on from there. A text therefore names an item by its
    // order of creation, even after inserts and deletes have shifted its index.
    void addMany(int n, bool check = true)
    {
        for (int i = 0; i < n; ++i)
            view.AddItem(std::to_string(next++).c_str(), "", "date", i % 2 == 0, check, nullptr, -1);
    }
    QString label() const { return view.findChild<QLabel*>("m_label")->text(); }
    QString entry() const { return view.findChild<QLineEdit*>("m_edit")->text(); }
    QCheckBox* checkAll() const { return view.findChild<QCheckBox*>("m_check"); }
    QFlowViewerWidget* column() const { return view.flowView(); }
    void click(const char* name) { view.findChild<QPushButton*>(name)->click(); }
    // Types into the entry and presses the button, so the text goes through the view's own parsing
    // and range limits, unlike a direct ChangePage.
    void go(const QString& text)
    {
        view.findChild<QLineEdit*>("m_edit")->setText(text);
        click("m_btnGo");
    }
    // The texts of the bubbles on the page.
    std::vector<std::string> shown() const
    {
        std::vector<std::string> texts;
        for (int i = 0; i < column()->GetItemCount(); ++i)
            texts.push_back(column()->GetItemText(i));
        return texts;
    }
    // Every bubble's data is its item's address.
    void expectBubblesMatchItems() const
    {
        const int start = view.currentPage() * view.pageSize();
        for (int i = 0; i < column()->GetItemCount(); ++i) {
            EXPECT_EQ(column()->GetItemData(i), view.GetItem(start + i)) << i;
            EXPECT_EQ(column()->GetItemCheck(i), view.GetItemCheck(start + i)) << i;
        }
    }

    QPagedFlowViewerWidget view;
    int next = 0;
};

using Texts = std::vector<std::string>;

}  // namespace

TEST_F(PagedView, EmptyView)
{
    view.ClearItems();
    // The page number stays at 1 while the page count is 0.
    EXPECT_EQ(label(), "1/0");
    EXPECT_EQ(entry(), "1");
    // With no items the state is Checked, not Unchecked; deleting the last item leads back to the
    // same state.
    EXPECT_EQ(view.GetRef(), Qt::Checked);
    EXPECT_EQ(view.currentPage(), 0);
    EXPECT_EQ(view.GetItem(0), nullptr);
    view.DeleteItem(0);
    EXPECT_EQ(view.GetItemCount(), 0);
    // The controls exist but are not offered.
    for (const char* name : {"m_btnPrev", "m_btnNext", "m_btnGo"})
        EXPECT_TRUE(view.findChild<QPushButton*>(name)->isHidden()) << name;
    EXPECT_TRUE(checkAll()->isHidden());
}

TEST_F(PagedView, OnePageMoreThanFits)
{
    addMany(3);
    // AddItem returns the index the item landed on. Index 3 is the first place on the second page,
    // so the column keeps its three bubbles and only the page count grows.
    EXPECT_EQ(view.AddItem("last", "", "d", true, true, nullptr, -1), 3);
    EXPECT_EQ(column()->GetItemCount(), 3);
    EXPECT_EQ(label(), "1/2");
    EXPECT_EQ(shown(), (Texts{"0", "1", "2"}));
    expectBubblesMatchItems();
}

TEST_F(PagedView, InsertOnAFullPageDropsItsLastBubble)
{
    addMany(4);
    EXPECT_EQ(view.AddItem("new", "", "d", true, true, nullptr, 1), 1);
    EXPECT_EQ(shown(), (Texts{"0", "new", "1"}));
    // The items are now 0, new, 1, 2, 3: the bubble of "2" left the page, but its item is still
    // there and "3" moved from index 3 to 4.
    EXPECT_EQ(view.GetItemText(4), "3");
    expectBubblesMatchItems();
    EXPECT_EQ(view.AddItem("first", "", "d", true, true, nullptr, 0), 0);
    EXPECT_EQ(view.GetItemText(0), "first");
    EXPECT_EQ(shown(), (Texts{"first", "0", "new"}));
}

TEST_F(PagedView, DeletePullsTheNextPagesFirstItemUp)
{
    addMany(5);
    view.DeleteItem(1);
    EXPECT_EQ(shown(), (Texts{"0", "2", "3"}));
    EXPECT_EQ(view.GetItemCount(), 4);
    expectBubblesMatchItems();
    // Of 0, 2, 3, 4 this removes "4". The three items left fit on one page, so the page count
    // falls from 2 to 1.
    view.DeleteItem(-7);  // the last item, not on the page
    EXPECT_EQ(view.GetItemCount(), 3);
    EXPECT_EQ(shown(), (Texts{"0", "2", "3"}));
    EXPECT_EQ(label(), "1/1");
}

TEST_F(PagedView, PrevNextGo)
{
    addMany(7);
    EXPECT_EQ(label(), "1/3");
    // Prev on the first page stays there, as Next does on the last page further down.
    click("m_btnPrev");
    EXPECT_EQ(view.currentPage(), 0);
    click("m_btnNext");
    EXPECT_EQ(view.currentPage(), 1);
    EXPECT_EQ(shown(), (Texts{"3", "4", "5"}));
    EXPECT_EQ(label(), "2/3");
    EXPECT_EQ(entry(), "2");
    expectBubblesMatchItems();
    click("m_btnNext");
    EXPECT_EQ(shown(), (Texts{"6"}));
    click("m_btnNext");
    EXPECT_EQ(view.currentPage(), 2);
    click("m_btnPrev");
    EXPECT_EQ(view.currentPage(), 1);
    go("not a number");
    EXPECT_EQ(view.currentPage(), 1);
    // The entry counts pages from 1, so "0" is below the range and ends on the first page, just as
    // "99" ends on the last.
    go("0");
    EXPECT_EQ(view.currentPage(), 0);
    EXPECT_EQ(shown(), (Texts{"0", "1", "2"}));
    go("99");
    EXPECT_EQ(view.currentPage(), 2);
    EXPECT_EQ(label(), "3/3");
    // ChangePage counts from 0, so 1 is the page the label calls 2.
    view.ChangePage(1);
    EXPECT_EQ(shown(), (Texts{"3", "4", "5"}));
    // An item added on another page shows no bubble here.
    view.AddItem("x", "", "d", true, true, nullptr, 0);
    EXPECT_EQ(column()->GetItemCount(), 3);
}

TEST_F(PagedView, CheckCountersAndTheTriState)
{
    view.AddItem("a", "", "d", true, true, nullptr, -1);
    view.AddItem("b", "", "d", true, false, nullptr, -1);
    view.AddItem("c", "", "d", true, true, nullptr, -1);
    EXPECT_EQ(view.GetRef(), Qt::PartiallyChecked);
    EXPECT_EQ(view.GetCheckAll(), Qt::PartiallyChecked);
    QSignalSpy changes(&view, SIGNAL(checkItemChange(FlowItem*, bool)));
    view.SetCheckAll(Qt::Unchecked);
    EXPECT_EQ(view.GetRef(), Qt::Unchecked);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(view.GetItemCheck(i));
        EXPECT_FALSE(column()->GetItemCheck(i));
    }
    // Check-all changes the items and bubbles without a checkItemChange for each; that signal
    // comes below, when a single bubble is toggled.
    EXPECT_EQ(changes.count(), 0);
    // A bubble's own box reaches its item.
    column()->GetItem(1)->SetCheck(true);
    EXPECT_TRUE(view.GetItemCheck(1));
    // Stops the test here if there is no signal, since the next line reads the first recorded one.
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes.at(0).at(0).value<FlowItem*>(), view.GetItem(1));
    EXPECT_EQ(view.GetCheckAll(), Qt::PartiallyChecked);
    // A click on the partial box checks everything.
    checkAll()->click();
    EXPECT_EQ(view.GetCheckAll(), Qt::Checked);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(view.GetItemCheck(i));
}

TEST_F(PagedView, AddingACheckedItemCountsItOnce)
{
    QSignalSpy changes(&view, SIGNAL(checkItemChange(FlowItem*, bool)));
    QSignalSpy adds(&view, SIGNAL(checkItemAdd(bool)));
    view.AddItem("a", "", "d", true, true, nullptr, -1);
    view.AddItem("b", "", "d", true, false, nullptr, -1);
    EXPECT_EQ(changes.count(), 0);
    // checkItemAdd comes for the unchecked item as well, one signal for each item added.
    EXPECT_EQ(adds.count(), 2);
    // Takes away the only checked item. The checked count must drop to zero with it, leaving the
    // unchecked "b" alone and the state Unchecked.
    view.DeleteItem(0);
    EXPECT_EQ(view.GetRef(), Qt::Unchecked);
    view.DeleteItem(0);
    EXPECT_EQ(view.GetRef(), Qt::Checked);
}

TEST_F(PagedView, CheckAllWithAPartialPage)
{
    addMany(5, false);
    click("m_btnNext");
    ASSERT_EQ(shown(), (Texts{"3", "4"}));
    view.SetCheckAll(Qt::Checked);
    // Covers items 0 to 2 too, which have no bubbles while the second page is shown.
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(view.GetItemCheck(i)) << i;
    EXPECT_TRUE(column()->GetItemCheck(0));
    EXPECT_TRUE(column()->GetItemCheck(1));
    EXPECT_EQ(view.GetRef(), Qt::Checked);
    // The index is that of the item in the whole view, not of the bubble. Item 0 is on the first
    // page, while bubble 0 now belongs to item 3.
    view.SetItemCheck(0, false);
    EXPECT_EQ(view.GetRef(), Qt::PartiallyChecked);
    // The bubble of an item on another page is not touched.
    EXPECT_TRUE(column()->GetItemCheck(0));
    click("m_btnPrev");
    expectBubblesMatchItems();
}

TEST_F(PagedView, ClearAndResetEmptyTheViewAndTheShownChat)
{
    int chat = 0;
    addMany(4);
    // The chat is only a pointer to compare, so the address of a local int will do.
    view.SetShownChat(&chat);
    QSignalSpy clears(&view, SIGNAL(checkItemClear()));
    view.Reset();
    EXPECT_EQ(clears.count(), 1);
    EXPECT_EQ(view.GetItemCount(), 0);
    EXPECT_EQ(column()->GetItemCount(), 0);
    EXPECT_EQ(view.ShownChat(), nullptr);
    EXPECT_EQ(label(), "1/0");
}

TEST_F(PagedView, AccessorsOutOfRange)
{
    int tag = 0;
    view.AddItem("a", "1", "d", true, true, &tag, -1);
    // With one item, -1 and 1 lie just outside either end. Unlike in AddItem, where -1 appends,
    // here it reads as no item: getters give empty values and setters must leave item 0 alone.
    for (int index : {-1, 1}) {
        EXPECT_EQ(view.GetItemText(index), "");
        EXPECT_EQ(view.GetItemDateTime(index), "");
        EXPECT_EQ(view.GetItemData(index), nullptr);
        EXPECT_FALSE(view.GetItemIncoming(index));
        EXPECT_FALSE(view.GetItemCheck(index));
        view.SetItemText(index, "x");
        view.SetItemIncoming(index, false);
    }
    EXPECT_EQ(view.GetItemData(0), &tag);
    // A null text leaves the old one in place.
    view.SetItemText(0, nullptr);
    EXPECT_EQ(view.GetItemText(0), "a");
    view.SetItemText(0, "b");
    EXPECT_EQ(view.GetItemText(0), "b");
    EXPECT_EQ(view.GetItem(0)->type, "1");
}

// Items inserted or deleted before the page shown move the page's items:
// the bubbles follow, so none is left holding an item that is gone.
TEST_F(PagedView, ChangesBeforeThePageShownMoveItsBubbles)
{
    addMany(8);  // pages 0-2, 3-5, 6-7
    view.ChangePage(1);
    EXPECT_EQ(shown(), (Texts{"3", "4", "5"}));
    // The items become early, 0, 1, 2, 3 and so on, so the page from index 3 now starts with "2"
    // and loses "5".
    view.AddItem("early", "", "d", true, true, nullptr, 0);
    EXPECT_EQ(shown(), (Texts{"2", "3", "4"}));
    expectBubblesMatchItems();
    view.DeleteItem(4);  // item "3": its bubble goes with it
    EXPECT_EQ(shown(), (Texts{"2", "4", "5"}));
    expectBubblesMatchItems();
    view.DeleteItem(0);  // "early", before the page
    EXPECT_EQ(shown(), (Texts{"4", "5", "6"}));
    expectBubblesMatchItems();
    // The items are 0, 1, 2, 4, 5, 6, 7 before this, so index 2 is "2", just ahead of the page,
    // and "7" moves up into its last place.
    view.DeleteItem(2);  // "2", the page's items move up again
    EXPECT_EQ(shown(), (Texts{"5", "6", "7"}));
    expectBubblesMatchItems();
    // The last page, losing items before it, shows fewer.
    view.ChangePage(1);
    // Leaves 1, 4, 5, 6, 7. The second page starts at index 3 and has no later item to pull up, so
    // it shrinks to two bubbles.
    view.DeleteItem(0);
    EXPECT_EQ(view.GetItemCount(), 5);
    EXPECT_EQ(shown(), (Texts{"6", "7"}));
    expectBubblesMatchItems();
}

// Appending a chat's messages at once is appending them one by one.
TEST_F(PagedView, AppendItemsIsAddItemOnEach)
{
    // The reference view, filled by single AddItem calls with the same values and page size.
    QPagedFlowViewerWidget one;
    one.SetPageSize(3);
    QSignalSpy added(&view, SIGNAL(checkItemAdd(bool)));
    std::vector<FlowItem> items;
    for (int i = 0; i < 7; ++i) {
        // One unchecked item among seven makes the expected state partial, so a bulk append that
        // ignored the flags would show.
        const bool check = i != 2;
        FlowItem item;
        item.incoming = i % 2 == 0;
        item.text = std::to_string(i);
        item.dateTime = "date " + std::to_string(i);
        item.type = "0";
        item.check = check;
        // The address of the vector itself, which stays the same when push_back moves its
        // elements.
        item.data = &items;
        items.push_back(item);
        one.AddItem(item.text.c_str(), "0", item.dateTime.c_str(), item.incoming, check, &items, -1);
    }
    size_t taken = 0;
    // The view hands over one item at a time to be filled, in order; taken must step once per call
    // for the texts to match.
    view.AppendItems(int(items.size()), [&](FlowItem& item) { item = items[taken++]; });
    EXPECT_EQ(view.GetItemCount(), 7);
    EXPECT_EQ(added.count(), 7);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(view.GetItemText(i), one.GetItemText(i));
        EXPECT_EQ(view.GetItemDateTime(i), one.GetItemDateTime(i));
        EXPECT_EQ(view.GetItemIncoming(i), one.GetItemIncoming(i));
        EXPECT_EQ(view.GetItemCheck(i), one.GetItemCheck(i));
        EXPECT_EQ(view.GetItemData(i), &items);
    }
    EXPECT_EQ(shown(), (Texts{"0", "1", "2"}));
    expectBubblesMatchItems();
    EXPECT_EQ(label(), "1/3");
    EXPECT_EQ(view.GetRef(), Qt::PartiallyChecked);
    EXPECT_EQ(checkAll()->checkState(), one.GetCheckAll());
    // A count of zero must not call the filler at all.
    view.AppendItems(0, [](FlowItem&) { ADD_FAILURE() << "nothing to fill"; });
    EXPECT_EQ(view.GetItemCount(), 7);
    view.ClearItems();
    // Appending after a clear must start again at the first page, with the new item's bubble
    // shown.
    view.AppendItems(1, [&](FlowItem& item) { item = items[4]; });
    EXPECT_EQ(shown(), (Texts{"4"}));
}
