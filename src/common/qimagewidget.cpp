/*
 * Draws a picture stretched over a widget, and buttons whose look is one frame cut from a wider
 * picture. The buttons hand mouse, hover and enabled changes to their ImageButtonSkin, which keeps
 * the current frame and answers whether a repaint is due; paintEvent then asks the same skin to
 * draw that frame. The buttons' base class handlers still run after the skin, so clicks work as in
 * an ordinary button.
 */
#include "qimagewidget.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMouseEvent>
#include <QPainter>

QString QImageWidget::s_strAppPath;

QImageWidget::QImageWidget(QWidget* parent) : QWidget(parent)
{
    // The first widget built fills the shared path, so GetApplicationPath returns an empty string
    // before that. The trailing slash lets callers append a file name directly.
    if (s_strAppPath.isEmpty())
        s_strAppPath = QCoreApplication::applicationDirPath() + "/";
}

bool QImageWidget::SetImageBackgroud(QString path, bool fixSize)
{
    m_ownImage = QImage(path);
    // m_image points either at this own copy or at a caller's picture; loading from a path
    // switches back to the own copy.
    m_image = &m_ownImage;
    if (fixSize)
        setFixedSize(m_ownImage.size());
    repaint();
    return true;
}

void QImageWidget::setImageback(QImage* image, bool)
{
    // Null is allowed here: paintEvent then draws nothing. The widget neither copies nor deletes
    // the picture.
    m_image = image;
    repaint();
}

void QImageWidget::mousePressEvent(QMouseEvent* event)
{
    if (m_grabEnable)
        m_pressed = true;
    QWidget::mousePressEvent(event);
}

void QImageWidget::mouseReleaseEvent(QMouseEvent* event)
{
    m_pressed = false;
    QWidget::mouseReleaseEvent(event);
}

void QImageWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (m_grabEnable && m_pressed && event) {
        const QPoint global = event->globalPos();
        move(global);
        qDebug("%d %d %d", static_cast<int>(event->button()), global.x(), global.y());
    }
    QWidget::mouseMoveEvent(event);
}

void QImageWidget::paintEvent(QPaintEvent*)
{
    if (!m_image || m_image->isNull())
        return;
    QPainter painter(this);
    // The picture fills the whole widget, so its proportions change when the widget's differ.
    painter.drawImage(QRect(0, 0, width(), height()), *m_image);
}

bool ImageButtonSkin::load(const QString& path)
{
    m_image = QImage(path);
    return m_image.width() != 0;
}

bool ImageButtonSkin::show(int frame, bool enabled)
{
    // A disabled button is put on its disabled frame whatever was asked for, and no repaint is
    // requested from here.
    if (!enabled) {
        m_state = FrameDisabled;
        return false;
    }
    if (m_state == frame)
        return false;
    m_state = frame;
    return true;
}

bool ImageButtonSkin::back(int frame, bool enabled)
{
    if (!enabled) {
        m_state = FrameDisabled;
        return false;
    }
    // Going back works only from the named frame. Enter gives 1 and press gives 2; leaving while
    // pressed changes nothing, since the frame is not 1, and the release then returns to 0. After
    // a release over the button the normal frame stays until the pointer enters again.
    if (m_state != frame)
        return false;
    m_state = FrameNormal;
    return true;
}

void ImageButtonSkin::paint(QPainter& painter, int w) const
{
    if (m_image.isNull())
        return;
    // With a button 100 wide and state 2, drawing starts at x = 200 in the picture. This relies on
    // the button being as wide as one frame, which setBtnImage arranges through frameSize.
    if (m_state >= FrameHover && m_state <= FrameDisabled && w != 0) {
        // Frames are cut at multiples of the button's width; the widget clips the rest.
        const int x = m_state * w;
        painter.drawImage(QPoint(0, 0), m_image, QRect(x, 0, m_image.width() - x, m_image.height()));
    } else {
        painter.drawImage(QPoint(0, 0), m_image);
    }
}

// Both buttons route their events through the skin the same way.
#define IMAGE_BUTTON_EVENTS(Class)                                                  \
    void Class::mousePressEvent(QMouseEvent* event)                                 \
    {                                                                               \
        if (event->button() == Qt::LeftButton && m_skin.press(isEnabled()))         \
            repaint();                                                              \
        QAbstractButton::mousePressEvent(event);                                    \
    }                                                                               \
    void Class::mouseReleaseEvent(QMouseEvent* event)                               \
    {                                                                               \
        if (event->button() == Qt::LeftButton && m_skin.release(isEnabled()))       \
            repaint();                                                              \
        QAbstractButton::mouseReleaseEvent(event);                                  \
    }                                                                               \
    void Class::enterEvent(QEvent* event)                                           \
    {                                                                               \
        if (m_skin.enter(isEnabled()))                                              \
            repaint();                                                              \
        QWidget::enterEvent(event);                                                 \
    }                                                                               \
    void Class::leaveEvent(QEvent* event)                                           \
    {                                                                               \
        if (m_skin.leave(isEnabled()))                                              \
            repaint();                                                              \
        QWidget::leaveEvent(event);                                                 \
    }                                                                               \
    void Class::changeEvent(QEvent* event)                                          \
    {                                                                               \
        if (event->type() == QEvent::EnabledChange)                                 \
            m_skin.enabledChanged(isEnabled());                                     \
        QAbstractButton::changeEvent(event);                                        \
    }

// Each expansion defines five handlers for a class that has an m_skin member. Only the left button
// changes the frame, while every mouse press and release is still passed to QAbstractButton.
IMAGE_BUTTON_EVENTS(QImageButton)
IMAGE_BUTTON_EVENTS(QTextImageButton)

QImageButton::QImageButton(QWidget* parent) : QPushButton(parent) {}

bool QImageButton::setBtnImage(QString path)
{
    if (!m_skin.load(path))
        return false;
    setFixedSize(m_skin.frameSize());
    return true;
}

void QImageButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    m_skin.paint(painter, width());
}

QTextImageButton::QTextImageButton(QWidget* parent) : QPushButton(parent) {}

bool QTextImageButton::setBtnImage(QString path)
{
    m_skin.load(path);
    setFixedSize(m_skin.frameSize());
    // Taken after setFixedSize, so width() and height() are already those of the new frame. A
    // caption position set earlier is lost here.
    m_textRect = QRect(0, 0, width(), height());
    return true;
}

void QTextImageButton::setText(QString text)
{
    // This hides the text setter of QAbstractButton: the caption lives in m_text alone, and the
    // base class does not learn of it.
    m_text = text;
    update();
}

void QTextImageButton::setTextPOS(int x, int y)
{
    // Only the left and top edges move; the right and bottom stay. In a rectangle 100 wide, x = 20
    // centres the caption between 20 and 99 rather than starting it at 20.
    m_textRect.setLeft(x);
    m_textRect.setTop(y);
}

void QTextImageButton::paintEvent(QPaintEvent*)
{
    // Without a picture the caption is not drawn either, even when it is switched on.
    if (m_skin.image().isNull())
        return;
    QPainter painter(this);
    m_skin.paint(painter, width());
    if (!m_showText)
        return;
    QFont font = painter.font();
    font.setWeight(QFont::Bold);
    font.setPixelSize(14);
    painter.setFont(font);
    painter.setPen(QColor(255, 255, 255, 255));
    painter.drawText(m_textRect, Qt::AlignCenter, m_text);
}
