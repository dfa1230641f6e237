/*
 * Shows a row that grows to reveal a picture and shrinks back to its teaser. Two buttons, of which
 * one is hidden at a time, hold the open state, and a double click on the row does the same as the
 * button showing.
 */
#include "tipsanswerwidget.h"

#include "skinpath.h"

#include <QPainter>

TipsAnswerWidget::TipsAnswerWidget(QWidget* parent) : QWidget(parent)
{
    setupUi(this);
    Init();
    setFixedHeight(kRowHeight);
    const QFont light("Tahoma", 12, QFont::Light);
    m_label->setFont(light);
    m_labText->setFont(light);
}

TipsAnswerWidget::~TipsAnswerWidget()
{
    delete m_answerPixmap;
}

void TipsAnswerWidget::Init()
{
    m_btnExpand->show();
    m_btnShrink->hide();
    m_btnShrink->setBtnImage(skinPath("/image/BTN_reduce.png"));
    m_btnExpand->setBtnImage(skinPath("/image/BTN_add.png"));
    connect(m_btnExpand, SIGNAL(clicked()), this, SLOT(OnBtnExpend()));
    connect(m_btnShrink, SIGNAL(clicked()), this, SLOT(OnBtnShrink()));
}

void TipsAnswerWidget::setText(QString text)
{
    m_labText->setText(text);
}

void TipsAnswerWidget::setImage(QString path)
{
    // Deleting null is harmless on the first call. An unreadable path gives height 0, so the row
    // opens no taller than before.
    delete m_answerPixmap;
    m_answerPixmap = new QPixmap(path);
    m_answerHeight = m_answerPixmap->height();
}

void TipsAnswerWidget::OnBtnExpend()
{
    m_labText->hide();
    // A picture 200 high makes the row 230. The height is read only here, so set the image before
    // opening.
    setFixedHeight(m_answerHeight + kRowHeight);
    m_btnExpand->hide();
    m_btnShrink->show();
}

void TipsAnswerWidget::OnBtnShrink()
{
    m_labText->show();
    setFixedHeight(kRowHeight);
    m_btnExpand->show();
    m_btnShrink->hide();
}

void TipsAnswerWidget::mouseDoubleClickEvent(QMouseEvent*)
{
    if (isExpanded())
        OnBtnShrink();
    else
        OnBtnExpend();
}

void TipsAnswerWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    // Drawn in the closed state too, where it starts just below the 30-pixel row and is clipped
    // away.
    if (m_answerPixmap)
        painter.drawPixmap(15, kRowHeight, *m_answerPixmap);
}
