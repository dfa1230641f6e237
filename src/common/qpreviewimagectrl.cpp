/*
 * Keeps the frame to be drawn in m_picture, for stills and GIFs alike, and paints it into the
 * rectangle GetDrawRect works out. Painting also drives the animation: paintEvent starts the idle
 * timer, and OnTimer swaps in the next frame and repaints.
 */
#include "qpreviewimagectrl.h"

#include <QFile>
#include <QMovie>
#include <QPainter>

QPreviewImageCtrl::QPreviewImageCtrl(QWidget* parent) : QWidget(parent)
{
    connect(&m_timer, SIGNAL(timeout()), this, SLOT(OnTimer()));
}

QPreviewImageCtrl::~QPreviewImageCtrl()
{
    delete m_picture;
    delete m_movie;
}

void QPreviewImageCtrl::SetImage(QString path)
{
    if (path == m_path)
        return;
    // The old animation must not tick during the change, and m_animated has to be set before
    // LoadPreviewImage, which branches on it.
    m_timer.stop();
    m_animated = isDynamic(path);
    LoadPreviewImage(path);
    m_path = path;
    repaint();
}

bool QPreviewImageCtrl::isDynamic(QString path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(6);
    return head == "GIF87a" || head == "GIF89a";
}

bool QPreviewImageCtrl::LoadPreviewImage(QString path)
{
    delete m_picture;
    m_picture = nullptr;
    if (!m_animated) {
        m_picture = new QPixmap(path);
        return true;
    }
    delete m_movie;
    m_movie = new QMovie(path);
    // Decodes the first frame, so currentPixmap() has a picture before the timer first fires.
    m_movie->jumpToFrame(0);
    m_picture = new QPixmap(m_movie->currentPixmap());
    return true;
}

bool QPreviewImageCtrl::GetEffective() const
{
    return m_picture && m_picture->width() != 0 && m_picture->height() != 0;
}

int QPreviewImageCtrl::currentFrame() const
{
    return m_movie ? m_movie->currentFrameNumber() : -1;
}

// Leaves rect untouched without a picture, and in fit style also for an empty one. In natural
// style it resizes the widget too.
void QPreviewImageCtrl::GetDrawRect(QRect& rect)
{
    if (!m_picture)
        return;
    const int w = m_picture->width();
    const int h = m_picture->height();
    if (m_style == PreviewFit) {
        if (w == 0 || h == 0)
            return;
        const int cw = width();
        const int ch = height();
        rect = QRect(QPoint(0, 0), QPoint(cw, ch));
        // At 1 or more the widget is relatively wider than the picture, so height limits the size.
        // A 100x100 picture in a 200x100 widget gives 2, nw 100 and left 50.
        if (static_cast<double>(cw) * h / (static_cast<double>(ch) * w) >= 1.0) {
            const int nw = ch * w / h;
            rect.setLeft((cw - nw) / 2);
            rect.setRight(rect.left() + nw);
        } else {
            const int nh = cw * h / w;
            rect.setTop((ch - nh) / 2);
            rect.setBottom(rect.top() + nh);
        }
        return;
    }
    if (m_style == PreviewNatural)
        resize(w, h);
    rect.setRight(rect.left() + width() - 1);
    rect.setBottom(rect.top() + height() - 1);
}

void QPreviewImageCtrl::paintEvent(QPaintEvent*)
{
    if (m_picture) {
        QRect rect;
        GetDrawRect(rect);
        QPainter painter(this);
        painter.drawPixmap(QRectF(rect.left(), rect.top(), rect.right() - rect.left() + 1, rect.bottom() - rect.top() + 1),
                           *m_picture, QRectF(m_picture->rect()));
    }
    // An active timer is left alone, otherwise each repaint would cut the current frame's delay to
    // 0.
    if (m_enableDynamic && m_animated && !m_timer.isActive())
        m_timer.start(0);
}

void QPreviewImageCtrl::OnTimer()
{
    if (!m_animated || !m_movie)
        return;
    m_timer.stop();
    const int current = m_movie->currentFrameNumber();
    const int count = m_movie->frameCount();
    // One frame stays shown; a damaged GIF (no frames) must not spin the timer.
    if (count <= 1)
        return;
    // Restarted before repaint(), so that paintEvent finds the timer active and keeps this delay.
    m_timer.start(m_movie->nextFrameDelay());
    // After the last frame the animation starts over at the first.
    const int next = current + 1 >= count ? 0 : current + 1;
    m_movie->jumpToFrame(next);
    delete m_picture;
    m_picture = new QPixmap(m_movie->currentPixmap());
    repaint();
}
