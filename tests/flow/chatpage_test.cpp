// The chat page over the fixture builder's sample backup: a click on the
// chat already shown keeps its bubbles; another chat, or the page emptied,
// builds them again.
#include "pagetest.h"

#include "guitest.h"
#include "qflowviewerwidget.h"
#include "qflowwidget.h"
#include "qpagedflowviewerwidget.h"
#include "qpagedlistview.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using guitest::clickRow;
using guitest::rowOf;

TEST(ChatPageBubbles, ClickingTheShownChatKeepsItsBubbles)
{
    pagetest::SampleBackup backup;
    ASSERT_TRUE(backup.ok());
    QWhatsappPagedView page;
    page.resize(900, 500);
    ASSERT_TRUE(pagetest::runChats(page, backup));
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    const int liWei = rowOf(page.m_table, "Li Wei");
    const int jonas = rowOf(page.m_table, "Jonas M\u00fcller");
    ASSERT_GE(liWei, 0);
    ASSERT_GE(jonas, 0);
    QPagedFlowViewerWidget* view = page.flowViewer();
    QSignalSpy clears(view, SIGNAL(checkItemClear()));

    clickRow(page.m_table, liWei);
    const int count = view->GetItemCount();
    ASSERT_GT(count, 0);
    QPointer<QFlowWidget> first = view->flowView()->GetItem(0);
    const int clearsAfterFirst = clears.count();
    clickRow(page.m_table, liWei);
    QTest::mouseDClick(page.m_table->viewport(), Qt::LeftButton, Qt::NoModifier,
                       page.m_table->visualRect(page.m_table->model()->index(liWei, 1)).center());
    EXPECT_EQ(clears.count(), clearsAfterFirst);
    EXPECT_FALSE(first.isNull());
    EXPECT_EQ(view->GetItemCount(), count);

    clickRow(page.m_table, jonas);
    EXPECT_GT(clears.count(), clearsAfterFirst);
    EXPECT_TRUE(first.isNull());
    clickRow(page.m_table, liWei);
    EXPECT_EQ(view->GetItemCount(), count);

    // Emptied by the page: the same chat is drawn again.
    page.clearFlowpage();
    EXPECT_EQ(view->GetItemCount(), 0);
    clickRow(page.m_table, liWei);
    EXPECT_EQ(view->GetItemCount(), count);
}
