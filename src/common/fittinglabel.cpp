/*
 * Each paint looks for the largest font size at which the text fits, leaving the label's own font
 * untouched. If nothing had to shrink, QLabel paints as usual.
 */
#include "fittinglabel.h"

#include <QFontMetrics>
#include <QPainter>

FittingLabel::FittingLabel(QWidget* parent) : QLabel(parent) {}

QFont FittingLabel::shownFont() const
{
    QFont shown = font();
    const int room = contentsRect().width();
    // QFontInfo gives pixels even for a font set in points, where QFont::pixelSize() would return
    // -1.
    int size = QFontInfo(shown).pixelSize();
    while (size > kSmallestPixels && QFontMetrics(shown).horizontalAdvance(text()) > room) {
        --size;
        shown.setPixelSize(size);
    }
    return shown;
}

int FittingLabel::shownPixelSize() const
{
    return QFontInfo(shownFont()).pixelSize();
}

void FittingLabel::paintEvent(QPaintEvent* event)
{
    const QFont shown = shownFont();
    if (shown == font()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setFont(shown);
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(contentsRect(), int(alignment()), text());
}
