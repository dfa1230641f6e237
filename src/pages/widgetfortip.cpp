/*
 * Paints the header picture, loaded once and freed with the widget, across the page's full width
 * at its own height, 4 pixels below the top edge.
 */
#include "widgetfortip.h"

#include "skinpath.h"

#include <QPainter>

WidgetforTip::WidgetforTip(QWidget* parent) : QWidget(parent)
{
    setupUi(this);
    setLayout(m_Layout);
    m_Layout->setContentsMargins(0, 32, 0, 4);
    m_headerPixmap = new QPixmap(skinPath("/image/header/header_bg.png"));
}

WidgetforTip::~WidgetforTip()
{
    delete m_headerPixmap;
}

void WidgetforTip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawPixmap(QRect(0, 4, width(), m_headerPixmap->height()), *m_headerPixmap, m_headerPixmap->rect());
}
