// The questions page: 22 rows, their texts and numbers, answers opening in place.
#include "guitest.h"
#include "scrollbar.h"
#include "skinpath.h"
#include "tipsanswerwidget.h"
#include "tipsquestionwidget.h"
#include "tipstexts.h"
#include "tipswidget.h"
#include "widgetfortip.h"

#include <QScrollBar>
#include <QtTest>

namespace {

// Opens the questions page at a fixed size and keeps its rows in two parallel lists, where entry i
// of one is the question and entry i of the other its answer. Most tests click or double-click a
// row and then compare heights, tops and scroll range with the size of that answer's picture. Row
// heights change the layout, so settle() comes between an action and any reading of positions. The
// missing-picture test uses a single row without the page.
struct Page {
    WidgetforTip frame;
    TipsWidget* list;
    QList<TipsQuestionWidget*> questions;
    QList<TipsAnswerWidget*> answers;
    Page()
    {
        frame.resize(782, 450);
        frame.show();
        list = frame.widget;
        questions = list->questionRows();
        answers = list->answerRows();
        settle();
    }
    // Recomputes the row positions at once, then delivers the pending events, so that the scroll
    // range can follow the new height too.
    void settle()
    {
        list->m_ContentsWidegt->layout()->activate();
        QCoreApplication::processEvents();
    }
    int contentsHeight() const { return list->m_ContentsWidegt->height(); }
    // Tops in screen order: question i is at index 2 * i and its answer at 2 * i + 1.
    QList<int> rowTops() const
    {
        QList<int> tops;
        for (int i = 0; i < 11; ++i)
            tops << questions[i]->y() << answers[i]->y();
        return tops;
    }
};

// Counts from 0, unlike the numbers shown on the page, which start at 1.
int answerPictureHeight(int n) { return guitest::pictureSize(tipstexts::kTips[n].picture).height(); }

}  // namespace

class TipsTest : public QObject {
    Q_OBJECT
private slots:
    void rowsInOrder();
    void texts_data();
    void texts();
    void rowLooks();
    void expandAndShrink();
    void severalOpen();
    void doubleClicks();
    void missingPictureStillSwaps();
    void stateSurvivesHiding();
    void collapsingAtTheBottom();
};

void TipsTest::rowsInOrder()
{
    Page page;
    QLayout* layout = page.list->m_ContentsWidegt->layout();
    QCOMPARE(layout->count(), 23);
    for (int i = 0; i < 11; ++i) {
        QCOMPARE(layout->itemAt(2 * i)->widget(), static_cast<QWidget*>(page.questions[i]));
        QCOMPARE(layout->itemAt(2 * i + 1)->widget(), static_cast<QWidget*>(page.answers[i]));
    }
    // The last item is a spacer, which takes up spare height so that the rows need not stretch.
    QVERIFY(layout->itemAt(22)->spacerItem());
    int top = 0;
    for (int y : page.rowTops()) {
        QCOMPARE(y, top);
        top += 30;
    }
    // 22 closed rows of 30 pixels each. This is more than the 450 pixel frame can show, so the
    // scroll bar must be visible.
    QCOMPARE(page.contentsHeight(), 660);
    QCOMPARE(page.list->geometry().top(), 32);
    QCOMPARE(page.list->frameStyle(), 0);
    QVERIFY(dynamic_cast<ScrollBar*>(page.list->verticalScrollBar()));
    QVERIFY(page.list->verticalScrollBar()->isVisible());
    QCOMPARE(page.list->verticalScrollBar()->width(), 12);
}

void TipsTest::texts_data()
{
    QTest::addColumn<int>("n");
    for (int n = 1; n <= 11; ++n)
        QTest::newRow(qPrintable(QString::number(n))) << n;
}

void TipsTest::texts()
{
    QFETCH(int, n);
    Page page;
    const tipstexts::Tip& entry = tipstexts::kTips[n - 1];
    QCOMPARE(page.questions[n - 1]->m_labNumber->text(), QString::number(n));
    QCOMPARE(page.questions[n - 1]->m_labQuestion->text(), QString("Question: ") + entry.question);
    QCOMPARE(page.answers[n - 1]->m_labText->text(), QString(entry.teaser));
    QVERIFY(QString(entry.teaser).endsWith("..."));
    QCOMPARE(page.answers[n - 1]->m_label->text(), QString("Answer:"));
    QCOMPARE(page.answers[n - 1]->answerHeight(), answerPictureHeight(n - 1));
    // These two questions begin with a space of their own, which gives two spaces after the colon.
    // Trimming the texts would break this.
    if (n == 8 || n == 9)
        QVERIFY(page.questions[n - 1]->m_labQuestion->text().startsWith("Question:  "));
}

void TipsTest::rowLooks()
{
    Page page;
    const QImage question = guitest::render(page.questions[0]);
    QCOMPARE(question.pixelColor(600, 2), QColor(233, 233, 233));
    const QImage badge(skinPath("/image/S_bg.png"));
    // The badge is drawn from x = 10 and y = 7, so row 8 of the question shows row 1 of the
    // picture.
    QVERIFY(guitest::sameColour(question.pixelColor(10 + badge.width() / 2, 8), badge.pixelColor(badge.width() / 2, 1)));
    const QImage answer = guitest::render(page.answers[0]);
    QCOMPARE(answer.pixelColor(600, 2), QColor(255, 255, 255));
    QCOMPARE(page.questions[0]->m_labQuestion->font().family(), QString("Arial"));
    QVERIFY(page.questions[0]->m_labQuestion->font().bold());
    QCOMPARE(page.answers[0]->m_labText->font().weight(), int(QFont::Light));
    QVERIFY(page.answers[0]->m_btnExpand->isVisible());
    QVERIFY(!page.answers[0]->m_btnShrink->isVisible());
}

void TipsTest::expandAndShrink()
{
    Page page;
    const QList<int> before = page.rowTops();
    TipsAnswerWidget* third = page.answers[2];
    const int grown = answerPictureHeight(2);
    QTest::mouseClick(third->m_btnExpand, Qt::LeftButton);
    page.settle();
    // The first 30 pixels stay as the row's own line and the picture is added below them.
    QCOMPARE(third->height(), grown + 30);
    QVERIFY(third->isExpanded());
    QVERIFY(!third->m_labText->isVisible());
    QVERIFY(third->m_btnShrink->isVisible());
    QVERIFY(third->m_label->isVisible());
    const QList<int> after = page.rowTops();
    // The third answer has index 5 in rowTops(). Its own top stays where it was, and only rows 6
    // to 21 move down by the picture's height.
    for (int row = 0; row < 22; ++row)
        QCOMPARE(after[row], before[row] + (row > 5 ? grown : 0));
    QCOMPARE(page.contentsHeight(), 660 + grown);
    for (int i = 0; i < 11; ++i)
        if (i != 2)
            QCOMPARE(page.answers[i]->height(), 30);
    // The answer picture shows below the row's first 30 pixels.
    const QImage picture(skinPath(tipstexts::kTips[2].picture));
    const QImage drawn = guitest::render(third);
    // The picture starts at (15, 30) in the row. The sample is taken 3 pixels in from its corner
    // on both axes.
    QVERIFY(guitest::sameColour(drawn.pixelColor(15 + 3, 30 + 3), picture.pixelColor(3, 3)));

    QTest::mouseClick(third->m_btnShrink, Qt::LeftButton);
    page.settle();
    QCOMPARE(third->height(), 30);
    QVERIFY(third->m_labText->isVisible());
    QVERIFY(third->m_btnExpand->isVisible());
    QCOMPARE(page.rowTops(), before);
    QCOMPARE(page.contentsHeight(), 660);
}

// Rows open and close independently: closing the first must not touch the fifth, and opening the
// fifth must not close the first.
void TipsTest::severalOpen()
{
    Page page;
    QTest::mouseClick(page.answers[0]->m_btnExpand, Qt::LeftButton);
    QTest::mouseClick(page.answers[4]->m_btnExpand, Qt::LeftButton);
    QTest::mouseClick(page.answers[0]->m_btnShrink, Qt::LeftButton);
    page.settle();
    QVERIFY(!page.answers[0]->isExpanded());
    QVERIFY(page.answers[4]->isExpanded());
    QCOMPARE(page.answers[4]->height(), answerPictureHeight(4) + 30);
}

void TipsTest::doubleClicks()
{
    Page page;
    TipsAnswerWidget* answer = page.answers[1];
    guitest::mouse(answer->m_labText, QEvent::MouseButtonDblClick, QPoint(20, 10));
    QVERIFY(answer->isExpanded());
    // y = 50 is past the 30 pixel line, so this hits the picture. A double click opens a closed
    // answer and closes an open one.
    guitest::mouse(answer, QEvent::MouseButtonDblClick, QPoint(100, 30 + 20));  // on the picture
    QVERIFY(!answer->isExpanded());
    const QList<int> before = page.rowTops();
    // A double click on a question must neither move a row nor open its answer.
    guitest::mouse(page.questions[1], QEvent::MouseButtonDblClick, QPoint(100, 10));
    page.settle();
    QCOMPARE(page.rowTops(), before);
    for (TipsAnswerWidget* row : page.answers)
        QVERIFY(!row->isExpanded());
}

void TipsTest::missingPictureStillSwaps()
{
    TipsAnswerWidget row;
    row.setImage("/no/such.png");
    // Without a picture the answer height is 0, so the open row is 30 + 0 pixels high. The state,
    // the text and the buttons must change all the same, or the row could not be closed again.
    QCOMPARE(row.answerHeight(), 0);
    row.show();
    QTest::mouseClick(row.m_btnExpand, Qt::LeftButton);
    QCOMPARE(row.height(), 30);
    QVERIFY(row.isExpanded());
    QVERIFY(!row.m_labText->isVisible());
    QVERIFY(row.m_btnShrink->isVisible());
}

void TipsTest::stateSurvivesHiding()
{
    Page page;
    QTest::mouseClick(page.answers[6]->m_btnExpand, Qt::LeftButton);
    page.settle();
    // The frame is 450 high and the list starts at 32, so at most 418 pixels are in view and the
    // range reaches at least 660 - 418 = 242. The value 120 is therefore not clamped.
    page.list->verticalScrollBar()->setValue(120);
    page.frame.hide();
    page.frame.show();
    page.settle();
    QVERIFY(page.answers[6]->isExpanded());
    QCOMPARE(page.list->verticalScrollBar()->value(), 120);
}

void TipsTest::collapsingAtTheBottom()
{
    Page page;
    TipsAnswerWidget* last = page.answers[10];
    QTest::mouseClick(last->m_btnExpand, Qt::LeftButton);
    page.settle();
    QScrollBar* bar = page.list->verticalScrollBar();
    // Read after settle(), when the range already includes the opened picture.
    const int expandedMax = bar->maximum();
    bar->setValue(expandedMax);
    QTest::mouseClick(last->m_btnShrink, Qt::LeftButton);
    page.settle();
    QVERIFY(bar->maximum() < expandedMax);
    // Closing the row shortens the range below the old position, so the bar must end at the new
    // maximum. With a viewport of 400 that would be 660 - 400 = 260.
    QCOMPARE(bar->value(), bar->maximum());
    QCOMPARE(bar->maximum(), 660 - page.list->viewport()->height());
}

QTEST_MAIN(TipsTest)
#include "tst_tips.moc"
