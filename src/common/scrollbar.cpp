/*
 * Paints the track and then the handle over it, from the base class's current value, maximum and
 * page step.
 */
#include "scrollbar.h"

#include <QPainter>

ScrollBar::ScrollBar(QWidget* parent) : QScrollBar(Qt::Vertical, parent) {}

ScrollBar::~ScrollBar() = default;

void ScrollBar::setImageBackground(QString path)
{
    m_imageBackground = QPixmap(path);
    repaint();
}

void ScrollBar::setImageTop(QString path)
{
    m_imageTop = QPixmap(path);
    repaint();
}

void ScrollBar::handleRows(int height, int value, int maximum, int pageStep, int* top, int* length)
{
    *top = 0;
    *length = 0;
    // The whole content length, for a range starting at 0. Height 100, value 50, maximum 150 and
    // page step 50 give a span of 200, so top and length are both 25.
    const double span = static_cast<double>(pageStep) + maximum;
    if (span == 0)
        return;
    *top = static_cast<int>(height * (value / span));
    *length = static_cast<int>((pageStep / span) * height);
}

void ScrollBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(0, 0, width(), height(), QColor(214, 214, 214));
    int top = 0;
    int length = 0;
    handleRows(height(), value(), maximum(), pageStep(), &top, &length);
    if (length > 0)
        painter.fillRect(0, top, width(), length, QColor(174, 176, 164));
}
