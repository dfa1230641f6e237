/*
 * Keeps the picture surface fitted inside a black, frameless widget by remembering the last
 * accepted video size and fitting it again when the widget goes to normal or full screen.
 */
#include "playmediawidget.h"

#include "videolayout.h"

#include <QPainter>

PlayMediaWidget::PlayMediaWidget(QWidget* parent) : QWidget(parent)
{
    setupUi(this);
    setWindowFlags(Qt::FramelessWindowHint);
    setPalette(QPalette(QColor(0, 0, 0)));
    setAttribute(Qt::WA_MouseTracking);
}

PlayMediaWidget::~PlayMediaWidget() = default;

void PlayMediaWidget::setVideoSize(int width, int height)
{
    QRect rect;
    // A refused size returns before the fields change, so later refits use the last good one.
    if (!videolayout::fitPicture(width, height, this->width(), this->height(), &rect))
        return;
    m_videoWidth = width;
    m_videoHeight = height;
    m_mediaWidget->setGeometry(rect);
}

// QWidget's method is not virtual, so a call through a QWidget pointer skips this refit.
void PlayMediaWidget::showNormal()
{
    QWidget::showNormal();
    setVideoSize(m_videoWidth, m_videoHeight);
}

void PlayMediaWidget::showFullScreen()
{
    QWidget::showFullScreen();
    setVideoSize(m_videoWidth, m_videoHeight);
}

void PlayMediaWidget::showImage(unsigned char* data, unsigned int width, unsigned int height, unsigned int stride)
{
    m_mediaWidget->showImage(data, width, height, stride);
}

void PlayMediaWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0));
}
