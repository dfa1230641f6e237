/*
 * Paints a dialog's background picture and lets the user drag the dialog by it, and runs a grip
 * that only reports where it is dragged. Both remember an offset at the press and apply it to the
 * global mouse position on each move, so nothing jumps when a drag starts.
 */
#include "qimagedialog.h"

#include "skinpath.h"

#include <QMouseEvent>
#include <QPainter>

QString QImageDialog::s_strAppPath;

QImageDialog::QImageDialog(QWidget* parent, Qt::WindowFlags flags) : QDialog(parent, flags) {}

QImageDialog::~QImageDialog() = default;

bool QImageDialog::SetImageBackgroud(QString path)
{
    // The old picture is replaced even when the new one cannot be read; the dialog then paints no
    // background.
    m_background = QImage(path);
    if (!m_background.isNull())
        setFixedSize(m_background.size());
    return true;
}

void QImageDialog::paintEvent(QPaintEvent*)
{
    if (m_background.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), m_background);
}

void QImageDialog::mousePressEvent(QMouseEvent* event)
{
    m_dragAnchor.moveTopLeft(event->globalPos() - pos());
    if (event->button() == Qt::LeftButton)
        m_pressed = true;
    QDialog::mousePressEvent(event);
}

void QImageDialog::mouseMoveEvent(QMouseEvent* event)
{
    // The press height inside the dialog decides, not the current one. With the dialog at (100,
    // 100), a press at (150, 120) stores (50, 20), and moving to (170, 130) puts the dialog at
    // (120, 110).
    const int y = m_dragAnchor.top();
    if (m_pressed && m_dragEnabled && y >= 1 && y <= kDragBand)
        move(event->globalPos() - m_dragAnchor.topLeft());
    QDialog::mouseMoveEvent(event);
}

void QImageDialog::mouseReleaseEvent(QMouseEvent* event)
{
    m_pressed = false;
    QDialog::mouseReleaseEvent(event);
}

ResizeWidget::ResizeWidget(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    m_picture = QPixmap(skinPath("/image/BTN_max.png"));
    setFixedSize(m_picture.size());
}

ResizeWidget::~ResizeWidget() = default;

void ResizeWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawPixmap(rect(), m_picture, m_picture.rect());
}

void ResizeWidget::mousePressEvent(QMouseEvent* event)
{
    m_pressed = true;
    // The reference point is a quarter across the bottom edge. For a 40 x 40 grip at (200, 100) it
    // is (210, 140); a press at (220, 120) stores (-10, 20), and moving to (230, 125) emits (220,
    // 145).
    m_offset = mapToGlobal(QPoint(width() / 4, height())) - event->globalPos();
}

void ResizeWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressed)
        return;
    const QPoint at = event->globalPos() + m_offset;
    emit emitResize(at.x(), at.y());
}

void ResizeWidget::mouseReleaseEvent(QMouseEvent*)
{
    m_pressed = false;
}

void ResizeWidget::enterEvent(QEvent*)
{
    setCursor(Qt::SizeFDiagCursor);
}

void ResizeWidget::leaveEvent(QEvent*)
{
    setCursor(Qt::ArrowCursor);
}
