// The bubble column: positions, the column's height, inserting, deleting,
// clearing, check reports and the accessors' out-of-range values.
#include "guitest.h"
#include "qflowviewerwidget.h"
#include "qflowwidget.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QSignalSpy>

namespace {

// Adds a text bubble, as the type is empty. With the default index of -1 it goes to the end. The
// data pointer is only carried along: a test below passes the address of a local variable, so the
// column must not delete it.
int add(QFlowViewerWidget& column, const char* text, bool incoming = true, int index = -1, bool check = false,
        void* data = nullptr)
{
    return column.AddItem("", text, "2024-01-05 10:22:13", incoming, check, data, index);
}

// Counts the paints a widget receives.
class PaintCounter : public QObject {
public:
    // The filter sees each event before the widget does, and returning false lets the event go on,
    // so counting does not stop the painting.
    explicit PaintCounter(QWidget* w) { w->installEventFilter(this); }
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

}  // namespace

TEST(Column, AppendReturnsTheCountAndPlacesBelow)
{
    // AddItem returns the position the bubble got, 0 and then 1. Index 7 lies past the end and
    // appends.
    QFlowViewerWidget column;
    EXPECT_EQ(add(column, "one"), 0);
    const int h0 = column.GetItem(0)->height();
    EXPECT_EQ(column.GetItem(0)->pos(), QPoint(0, 14));
    // The column keeps 14 pixels above the first bubble and 13 below each one: one bubble gives 14
    // + h0 + 13 = h0 + 27, two give 14 + h0 + 13 + h1 + 13 = h0 + h1 + 40.
    EXPECT_EQ(column.height(), h0 + 27);
    EXPECT_EQ(add(column, "two\nlines", false, 7), 1);
    const int h1 = column.GetItem(1)->height();
    EXPECT_EQ(column.GetItem(1)->pos(), QPoint(0, h0 + 27));
    EXPECT_EQ(column.height(), h0 + h1 + 40);
    EXPECT_EQ(column.GetItem(1)->width(), 341);
}

TEST(Column, InsertAtTopReplacesEveryBubble)
{
    QFlowViewerWidget column;
    add(column, "a");
    add(column, "b");
    EXPECT_EQ(add(column, "top\nof\nall", true, 0), 0);
    ASSERT_EQ(column.GetItemCount(), 3);
    EXPECT_EQ(column.GetItemText(0), "top\nof\nall");
    EXPECT_EQ(column.GetItemText(1), "a");
    // Walks down the column with the same margins. After the last bubble, top has become the
    // height the whole column must have.
    int top = 14;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(column.GetItem(i)->y(), top) << i;
        top += column.GetItem(i)->height() + 13;
    }
    EXPECT_EQ(column.height(), top);
}

TEST(Column, DeleteRePlacesTheBubblesBelow)
{
    QFlowViewerWidget column;
    add(column, "a\nb\nc");
    add(column, "b");
    add(column, "c");
    // The tallest bubble goes first, so both others must move up, and the new first one must land
    // on the top margin.
    column.DeleteItem(0);
    ASSERT_EQ(column.GetItemCount(), 2);
    EXPECT_EQ(column.GetItemText(0), "b");
    EXPECT_EQ(column.GetItem(0)->y(), 14);
    EXPECT_EQ(column.GetItem(1)->y(), 14 + column.GetItem(0)->height() + 13);
    const int height = column.height();
    // Out of range: the last one goes, and the height stays.
    column.DeleteItem(99);
    ASSERT_EQ(column.GetItemCount(), 1);
    EXPECT_EQ(column.GetItemText(0), "b");
    EXPECT_EQ(column.height(), height);
    // -1 is out of range too and takes the last bubble left. On an empty column the same call does
    // nothing.
    column.DeleteItem(-1);
    EXPECT_EQ(column.GetItemCount(), 0);
    column.DeleteItem(0);
    EXPECT_EQ(column.GetItemCount(), 0);
}

TEST(Column, ClearKeepsTheHeightUntilTheNextAdd)
{
    QFlowViewerWidget column;
    for (int i = 0; i < 5; ++i)
        add(column, "x");
    const int height = column.height();
    // The pointer turns null without the event loop running, so ClearItems deletes the bubbles at
    // once; pointers to them are dead when it returns.
    QPointer<QFlowWidget> first = column.GetItem(0);
    column.ClearItems();
    EXPECT_EQ(column.GetItemCount(), 0);
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(column.height(), height);
    column.ClearItems();
    // The height is worked out afresh from the bubbles present. Adding to the height kept from the
    // five old ones would leave a gap below.
    add(column, "x");
    EXPECT_EQ(column.height(), column.GetItem(0)->height() + 27);
    // White where no bubble is.
    EXPECT_TRUE(guitest::sameColour(guitest::pixel(&column, QPoint(2, 2)), Qt::white));
}

TEST(Column, CheckReportsCarryTheFinalPosition)
{
    QFlowViewerWidget column;
    QSignalSpy spy(&column, SIGNAL(checkItemChange(int, bool)));
    add(column, "a");
    EXPECT_EQ(spy.count(), 0);
    // The bubble is added at the top already checked. Its report must say 0, so it can be sent
    // only when the bubble has its place in the list.
    add(column, "b", true, 0, true);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 0);
    EXPECT_EQ(spy.at(0).at(1).toBool(), true);
    // "a" was pushed down to position 1 by the insertion, and the report follows it there.
    column.SetItemCheck(1, true);
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(1).at(0).toInt(), 1);
    // A bubble checked by itself is found by search.
    column.GetItem(0)->SetCheck(false);
    ASSERT_EQ(spy.count(), 3);
    EXPECT_EQ(spy.at(2).at(0).toInt(), 0);
    EXPECT_EQ(spy.at(2).at(1).toBool(), false);
    // Partial: nothing.
    column.GetItem(0)->findChild<QCheckBox*>("m_check")->setCheckState(Qt::PartiallyChecked);
    EXPECT_EQ(spy.count(), 3);
}

TEST(Column, ReportOfABubbleOfAnotherColumnHasNoPosition)
{
    QFlowViewerWidget column, other;
    add(other, "a");
    QSignalSpy spy(&column, SIGNAL(checkItemChange(int, bool)));
    // The slot is called by name, so its name and argument types must match these strings. A
    // bubble the column does not hold is reported as -1, a null one not at all.
    QMetaObject::invokeMethod(&column, "OnItemCheckChange", Q_ARG(bool, true),
                              Q_ARG(QFlowWidget*, other.GetItem(0)));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), -1);
    QMetaObject::invokeMethod(&column, "OnItemCheckChange", Q_ARG(bool, true),
                              Q_ARG(QFlowWidget*, static_cast<QFlowWidget*>(nullptr)));
    EXPECT_EQ(spy.count(), 1);
}

TEST(Column, AccessorsOutOfRange)
{
    QFlowViewerWidget column;
    int tag = 0, other = 0;
    add(column, "a", false, -1, false, &tag);
    // With one bubble, 1 is the first index past the end. Getters answer with null, false or an
    // empty text, and setters do nothing.
    for (int index : {-1, 1, 5}) {
        EXPECT_EQ(column.GetItem(index), nullptr);
        EXPECT_EQ(column.GetItemText(index), "");
        EXPECT_EQ(column.GetItemData(index), nullptr);
        EXPECT_FALSE(column.GetItemCheck(index));
        EXPECT_FALSE(column.GetItemIncoming(index));
        EXPECT_EQ(column.GetItemDateTime(index), "");
        column.SetItemCheck(index, true);
        column.SetItemIncoming(index, true);
        column.SetItemDateTime(index, "x");
        column.SetItemData(index, &other);
    }
    // Bubble 0 is still as it was added: unlike DeleteItem, the setters do not fall back to the
    // last bubble for a bad index.
    EXPECT_FALSE(column.GetItemCheck(0));
    EXPECT_FALSE(column.GetItemIncoming(0));
    EXPECT_EQ(column.GetItemData(0), &tag);
    // Null is ignored as new data, so a pointer once set can be replaced but not removed this way.
    column.SetItemData(0, nullptr);
    EXPECT_EQ(column.GetItemData(0), &tag);
    column.SetItemData(0, &other);
    EXPECT_EQ(column.GetItemData(0), &other);
    column.SetItemIncoming(0, true);
    EXPECT_TRUE(column.GetItemIncoming(0));
    // Changing the direction also moves the bubble, here from the right side to the left margin of
    // 10.
    EXPECT_EQ(column.GetItem(0)->bubbleRect().left(), 10);
    column.SetItemDateTime(0, "yesterday");
    EXPECT_EQ(column.GetItemDateTime(0), "yesterday");
}

TEST(Column, AppendsScheduleOnePaintInsteadOfOneEach)
{
    QFlowViewerWidget column;
    column.resize(355, 400);
    column.show();
    // Showing the column causes paints of its own. They are handled before the counter is
    // attached, so they are not counted.
    QApplication::processEvents();
    PaintCounter counter(&column);
    for (int i = 0; i < 50; ++i)
        add(column, "x");
    // Nothing may be painted inside AddItem. The 50 requests are merged by Qt and handled together
    // when events run, while a direct repaint would be counted here.
    EXPECT_EQ(counter.paints, 0);
    QApplication::processEvents();
    EXPECT_GE(counter.paints, 1);
    EXPECT_LE(counter.paints, 2);
}
