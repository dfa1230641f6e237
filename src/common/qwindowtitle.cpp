/*
 * Draws the bar and turns mouse input into signals for the owner to act on. Button clicks are
 * passed on as the bar's own signals, and a double click emits the same one as the maximise
 * button. A drag runs from press to release, with m_dragOffset fixing where the bar was gripped.
 */
#include "qwindowtitle.h"

#include "skinpath.h"

#include <QMouseEvent>
#include <QPainter>

QWindowTitle::QWindowTitle(QWidget* parent) : QWidget(parent)
{
    setupUi(this);
    // The row of buttons spans the whole bar rather than the form's inner widget.
    setLayout(m_layout);
    // Needs the buttons that setupUi has created, as does initConnect.
    InitButton();
    initConnect();
}

void QWindowTitle::InitButton()
{
    m_btnAbout->setBtnImage(skinPath("/image/button_HOME.png"));
    m_btnClose->setBtnImage(skinPath("/image/button_close.png"));
    m_btnMax->setBtnImage(skinPath("/image/button_BIG.png"));
    m_btnMin->setBtnImage(skinPath("/image/button_min.png"));
    m_btnSet->setBtnImage(skinPath("/image/button_main_menu.png"));
    m_titleImage = QPixmap(skinPath("/image/Free_title_name.png"));
}

void QWindowTitle::initConnect()
{
    connect(m_btnClose, SIGNAL(clicked()), this, SIGNAL(emitOnbtnClose()));
    connect(m_btnMax, SIGNAL(clicked()), this, SIGNAL(emitOnbtnMax()));
    connect(m_btnMin, SIGNAL(clicked()), this, SIGNAL(emitOnbtnMin()));
    connect(m_btnAbout, SIGNAL(clicked()), this, SIGNAL(emitOnbtnAbout()));
    connect(m_btnSet, SIGNAL(clicked()), this, SIGNAL(emitOnbtnSet()));
}

bool QWindowTitle::setBackgroundImage(QString path)
{
    m_background = QPixmap(path);
    // The bar takes the picture's size; after a later resize paintEvent scales the picture to fit.
    resize(m_background.size());
    return true;
}

void QWindowTitle::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!m_background.isNull())
        painter.drawPixmap(QRect(0, 0, width(), height()), m_background, m_background.rect());
    painter.drawPixmap(0, 0, m_titleImage);
    if (!m_btnSet->isHidden()) {
        const QPixmap line(skinPath("/image/LINE.png"));
        painter.drawPixmap(separatorRect(width()), line, line.rect());
    }
}

void QWindowTitle::mousePressEvent(QMouseEvent* event)
{
    m_pressed = true;
    // Kept in screen coordinates: with the bar at (100, 50), a press at (130, 60) stores (30, 10).
    // Moving to (200, 90) then emits (170, 80), the bar's new top left corner.
    m_dragOffset = event->globalPos() - mapToGlobal(QPoint(0, 0));
}

void QWindowTitle::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressed)
        return;
    const QPoint target = event->globalPos() - m_dragOffset;
    emit emitMove(target.x(), target.y());
}

void QWindowTitle::mouseReleaseEvent(QMouseEvent*)
{
    m_pressed = false;
}

void QWindowTitle::mouseDoubleClickEvent(QMouseEvent*)
{
    emit emitOnbtnMax();
}
