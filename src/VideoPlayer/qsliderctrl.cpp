/*
 * Draws a slider from pictures and turns mouse input into a pixel position and a fraction of the
 * travel. Presses and drags on the track, and drags of the knob reported through its mouseMove
 * signal, end in moveTo, which places the knob, repaints and emits the fraction. setValue is the
 * program's way in: it places fill and knob without emitting, so a caller can follow playback
 * without causing seeks. Both paths share m_curPos, which the painting reads. Load the bottom
 * picture before the knob, because the knob is centred on the height the slider has at that time.
 */
#include "qsliderctrl.h"

#include <QDebug>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

// ---- knob ----

QSliderCtrlBtn::QSliderCtrlBtn(QWidget* parent) : QPushButton(parent) {}

bool QSliderCtrlBtn::setBtnImage(QString path)
{
    m_skin.load(path);
    resize(m_skin.frameSize());
    return true;
}

void QSliderCtrlBtn::setStatePress()
{
    if (m_skin.press(true))
        repaint();
}

void QSliderCtrlBtn::setStateNormal()
{
    m_skin.enabledChanged(true);
    repaint();
}

void QSliderCtrlBtn::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) {
        // Where the knob was grabbed, counted from its left edge: left edge at 200 and pointer at
        // 207 give 7. Global coordinates are used because the knob itself moves during the drag.
        m_pressOffset = e->globalPos().x() - mapToGlobal(QPoint(0, 0)).x();
        if (m_skin.press(isEnabled()))
            repaint();
    }
    QPushButton::mousePressEvent(e);
}

void QSliderCtrlBtn::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && m_skin.release(isEnabled()))
        repaint();
    QPushButton::mouseReleaseEvent(e);
}

void QSliderCtrlBtn::mouseMoveEvent(QMouseEvent* e)
{
    // The event is valid just while this handler runs, so a receiver has to be connected directly,
    // not queued.
    if (m_skin.state() == FramePressed)
        emit mouseMove(e, m_pressOffset);
}

void QSliderCtrlBtn::enterEvent(QEvent* e)
{
    setCursor(Qt::PointingHandCursor);
    if (m_skin.enter(isEnabled()))
        repaint();
    QPushButton::enterEvent(e);
}

void QSliderCtrlBtn::leaveEvent(QEvent* e)
{
    if (m_skin.leave(isEnabled()))
        repaint();
    QPushButton::leaveEvent(e);
}

void QSliderCtrlBtn::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    m_skin.paint(painter, width());
}

void QSliderCtrlBtn::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::EnabledChange)
        m_skin.enabledChanged(isEnabled());
    QPushButton::changeEvent(e);
}

// ---- slider ----

qSliderCtrl::qSliderCtrl(QWidget* parent) : QWidget(parent) {}

bool qSliderCtrl::setBottomImage(QString path)
{
    m_bottomPixmap = QPixmap(path);
    m_bottomWidth = m_bottomPixmap.width();
    m_bottomHeight = m_bottomPixmap.height();
    // A thin track still gets a usable height: a picture 3 pixels high gives a slider of 10, and
    // paintEvent draws the track at y = 3.
    resize(m_bottomWidth, std::max(m_bottomHeight, 10));
    return true;
}

bool qSliderCtrl::setTopImage(QString path)
{
    m_topPixmap = QPixmap(path);
    return true;
}

bool qSliderCtrl::setBtnImage(QString path)
{
    delete m_btn;  // a second knob replaces the first
    m_btn = new QSliderCtrlBtn(this);
    connect(m_btn, SIGNAL(mouseMove(QMouseEvent*, int)), this, SLOT(btnMouseMove(QMouseEvent*, int)));
    m_btn->setBtnImage(path);
    if (m_bottomWidth != 0)
        resize(width() + m_btnWidth, height());
    m_btnWidth = m_btn->width();
    m_btnY = (height() - m_btn->height()) / 2;
    m_btn->move(0, m_btnY);
    // A child created after its parent is on screen stays hidden until shown, and an earlier
    // setBtnHide must still hold for this new knob.
    m_btn->setVisible(!m_hideBtn);
    m_curPos = 0;
    return true;
}

// Maps the value to pixels of the full width: in the range 0..100 on a slider 200 wide, 25 gives a
// share of 0.25 and a position of 50. An empty range gives share 0 instead of a division by zero.
void qSliderCtrl::setValue(float value)
{
    m_fillWidth = 0;
    if (value > float(m_maxValue)) {
        m_curPos = width();
    } else if (value < float(m_minValue)) {
        m_curPos = 0;
    } else {
        const long long range = m_maxValue - m_minValue;
        const double share = range > 0 ? double(value - float(m_minValue)) / double(range) : 0.0;
        m_fillWidth = float(width() * share);
        m_curPos = int(m_fillWidth);
    }
    if (m_btn)
        m_btn->move(std::max(m_curPos - halfKnob(), 0), m_btnY);
    update();
}

float qSliderCtrl::getValue() const
{
    if (width() == 0)
        return 0;
    return float(double(m_fillWidth * float(m_maxValue - m_minValue)) / width());
}

void qSliderCtrl::setValueRange(long long minValue, long long maxValue)
{
    m_minValue = minValue;
    m_maxValue = maxValue;
}

void qSliderCtrl::setBtnHide()
{
    if (m_btn)
        m_btn->hide();
    m_hideBtn = true;
}

// m_curPos counts as the knob's left edge, so the travel is the width less one knob: 90 on a
// slider of 200 with a knob of 20 is 90 / 180 = 0.5. Without any travel the result is 0.
double qSliderCtrl::fraction() const
{
    const int span = width() - m_btnWidth;
    return span > 0 ? double(m_curPos) / span : 0.0;
}

// Takes p as it is; the mouse handlers limit it beforehand.
void qSliderCtrl::moveTo(int p)
{
    if (m_btn)
        m_btn->move(p, m_btnY);
    m_curPos = p;
    repaint();  // on screen before the receiver (a seek) starts working
    emit sendProgressValue(fraction());
}

void qSliderCtrl::mousePressEvent(QMouseEvent* e)
{
    const int gx = e->globalPos().x();
    const int ox = mapToGlobal(QPoint(0, 0)).x();
    if (gx < ox + halfKnob() || gx > ox + width() - halfKnob())
        return;
    // setStatePress can repaint at once, so the knob moves first and looks pressed in its new
    // place.
    if (m_btn) {
        m_btn->move(gx - ox - halfKnob(), m_btnY);
        m_btn->setStatePress();
    }
    moveTo(gx - ox - halfKnob());
}

void qSliderCtrl::mouseReleaseEvent(QMouseEvent*)
{
    if (m_btn)
        m_btn->setStateNormal();
}

void qSliderCtrl::mouseMoveEvent(QMouseEvent* e)
{
    if (e->buttons() == Qt::NoButton)
        return;  // only drags move the position
    if (m_btn && !m_btn->getMove())
        return;
    const int gx = e->globalPos().x();
    const int ox = mapToGlobal(QPoint(0, 0)).x();
    // A drag past an end sticks to that end, whereas a press that close to an end is ignored.
    if (gx < ox + halfKnob())
        moveTo(0);
    else if (gx > ox + width() - halfKnob())
        moveTo(width() - m_btnWidth);
    else
        moveTo(gx - ox - halfKnob());
    qDebug() << fraction();
}

// x is the grab offset, so p is the knob's new left edge. With a knob of 20, p = 9 snaps to 0
// while 10 stays; past the far end it stops one knob short of the width.
void qSliderCtrl::btnMouseMove(QMouseEvent* e, int x)
{
    const int p = e->globalPos().x() - x - mapToGlobal(QPoint(0, 0)).x();
    if (p >= halfKnob() && p <= width() - m_btnWidth)
        moveTo(p);
    else if (p > halfKnob())
        moveTo(width() - m_btnWidth);
    else
        moveTo(0);
}

void qSliderCtrl::enterEvent(QEvent*)
{
    setCursor(Qt::PointingHandCursor);
    if (m_hideBtn && m_btn)
        m_btn->show();
}

// Moving onto the knob, a child widget, does not count as leaving, so it stays visible while it is
// being used.
void qSliderCtrl::leaveEvent(QEvent*)
{
    if (m_hideBtn && m_btn)
        m_btn->hide();
}

void qSliderCtrl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int y0 = (height() - m_bottomHeight) / 2;
    if (m_circle) {
        paintThreeSlice(painter, y0);
        return;
    }
    const int kw2 = halfKnob();
    // The track is inset by half a knob, so a fill of m_curPos pixels ends under the knob's
    // centre. An empty source rectangle means the whole picture, stretched to the target.
    if (!m_bottomPixmap.isNull())
        painter.drawPixmap(QRect(kw2, y0, width() - m_btnWidth, m_bottomHeight), m_bottomPixmap, QRect());
    if (!m_topPixmap.isNull() && m_curPos > 0)
        painter.drawPixmap(QRect(kw2, y0, m_curPos, m_bottomHeight), m_topPixmap, QRect());
}

// Draws the two ends from strips of m_circleLen and stretches just the middle, so rounded ends
// keep their shape. The fill grows in three stages; with length 5, position 3 shows part of the
// left end, 8 the left end plus 3 pixels of the right one, and 50 both ends around a middle of 40.
void qSliderCtrl::paintThreeSlice(QPainter& painter, int y0)
{
    const int kw2 = halfKnob();
    const int L = m_circleLen;
    const int bh = m_bottomHeight;
    const int W = width();
    const int bw = m_bottomPixmap.width();
    const int tw = m_topPixmap.width();
    // Source rectangles run corner to corner, both corners included.
    auto corners = [](int x1, int y1, int x2, int y2) { return QRect(QPoint(x1, y1), QPoint(x2, y2)); };
    painter.drawPixmap(QRect(kw2, y0, L, bh), m_bottomPixmap, corners(0, 0, L, bh));
    painter.drawPixmap(QRect(W - L - kw2, y0, L, bh), m_bottomPixmap, corners(bw - L, 0, bw, bh));
    painter.drawPixmap(QRect(kw2 + L, y0, W - 2 * L - m_btnWidth, bh), m_bottomPixmap, corners(L, 0, bw - L, bh));
    const int pos = m_curPos;
    if (pos <= 0)
        return;
    if (pos <= L) {
        painter.drawPixmap(QRect(kw2, y0, pos, bh), m_topPixmap, corners(0, 0, pos, bh));
        return;
    }
    painter.drawPixmap(QRect(kw2, y0, L, bh), m_topPixmap, corners(0, 0, L, bh));
    if (pos <= 2 * L) {
        painter.drawPixmap(QRect(kw2 + L, y0, pos - L, bh), m_topPixmap, corners(tw - (pos - L), 0, tw, bh));
        return;
    }
    // Right edge of the middle's source: with a fill picture 100 wide and ends of 5, position 50
    // reads up to 40, position 120 up to 95.
    const int r = pos < tw ? pos - 2 * L : tw - L;
    painter.drawPixmap(QRect(kw2 + L, y0, pos - 2 * L, bh), m_topPixmap, corners(L, 0, r, bh));
    painter.drawPixmap(QRect(kw2 + pos - L, y0, L, bh), m_topPixmap, corners(tw - L, 0, tw, bh));
}
