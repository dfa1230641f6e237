/*
 * Fills the questions page from the tipstexts table. The constructor builds the form, then Init
 * gives the scroll area its skinned bar and writes table entry i into question row i and answer
 * row i. That pairing rests on position alone: questionRows and answerRows must both follow the
 * table's order and hold at least kTipCount rows.
 */
#include "tipswidget.h"

#include "scrollbar.h"
#include "skinpath.h"
#include "tipstexts.h"

TipsWidget::TipsWidget(QWidget* parent) : QScrollArea(parent)
{
    setupUi(this);
    setFrameStyle(0);
    m_ContentsWidegt->setLayout(m_Layout);
    m_ContentsWidegt->setPalette(QPalette(QColor(255, 255, 255)));
    Init();
}

QList<TipsQuestionWidget*> TipsWidget::questionRows() const
{
    return {m_quse_One, m_quse_Two, m_quse_Three, m_quse_Four, m_quse_Five, m_quse_Six,
            m_quse_Seven, m_quse_Eight, m_quse_Nine, m_quse_Ten, m_quse_Eleven};
}

QList<TipsAnswerWidget*> TipsWidget::answerRows() const
{
    return {m_answer_One, m_answer_Two, m_answer_Three, m_answer_Four, m_answer_Five, m_answer_Six,
            m_answer_Seven, m_answer_Eight, m_answer_Nine, m_answer_Ten, m_answer_Eleven};
}

void TipsWidget::Init()
{
    ScrollBar* bar = new ScrollBar();
    bar->setImageBackground(skinPath("/image/1_3_1_13.png"));
    bar->setImageTop(skinPath("/image/11111111111.png"));
    setVerticalScrollBar(bar);
    verticalScrollBar()->setStyleSheet("QScrollBar:vertical {width: 12px;}");
    const QList<TipsQuestionWidget*> questions = questionRows();
    const QList<TipsAnswerWidget*> answers = answerRows();
    for (int i = 0; i < tipstexts::kTipCount; ++i) {
        const tipstexts::Tip& tip = tipstexts::kTips[i];
        // Entries count from 0 but questions from 1: entry 0 is question 1, entry 10 question 11.
        questions[i]->setQuestion(i + 1, tip.question);
        answers[i]->setImage(skinPath(tip.picture));
        answers[i]->setText(tip.teaser);
    }
}
