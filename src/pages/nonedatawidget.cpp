/*
 * Shows a fixed picture and paints a header image stretched to the page width in the strip that
 * headerRect gives.
 */
#include "nonedatawidget.h"

#include "skinpath.h"

#include <QPainter>

NoneDataWidget::NoneDataWidget(QWidget* parent) : QWidget(parent)
{
    setupUi(this);
    m_noneDataWidget->SetImageBackgroud(skinPath("/image/none_date.png"), false);
}

NoneDataWidget::~NoneDataWidget() = default;

void NoneDataWidget::paintEvent(QPaintEvent*)
{
    const QPixmap header(skinPath("/image/header/header_bg.png"));
    QPainter painter(this);
    painter.drawPixmap(headerRect(width()), header, header.rect());
}
