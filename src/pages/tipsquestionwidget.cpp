/*
 * Paints a grey row with a badge picture, over which the child labels show the number and the
 * question. The badge is loaded once and owned by the row.
 */
#include "tipsquestionwidget.h"

#include "skinpath.h"

#include <QPainter>

TipsQuestionWidget::TipsQuestionWidget(QWidget* parent) : QWidget(parent)
{
    setupUi(this);
    m_badgePixmap = new QPixmap(skinPath("/image/S_bg.png"));
    m_labQuestion->setFont(QFont("Arial", 14, QFont::Bold));
}

TipsQuestionWidget::~TipsQuestionWidget()
{
    delete m_badgePixmap;
}

void TipsQuestionWidget::setQuestion(int n, QString text)
{
    // The number is shown as given; nothing here counts from zero or one.
    m_labNumber->setText(QString("%1").arg(n));
    m_labQuestion->setText("Question: " + text);
    repaint();
}

void TipsQuestionWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(233, 233, 233));
    painter.drawPixmap(10, 7, *m_badgePixmap);
}
