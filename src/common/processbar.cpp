/*
 * A value becomes a fill width in pixels and a percentage in setValue, and painting lays that much
 * of the top picture over the bottom one. The fill is worked out from the widget's width at that
 * moment, so the bottom picture, which resizes the widget, and the range belong before the value.
 * With m_circle set, the ends are drawn separately from the middle so that stretching doesn't
 * distort them.
 */
#include "processbar.h"

#include <QPainter>

ProcessBar::ProcessBar(QWidget* parent) : QWidget(parent) {}

bool ProcessBar::setBottomImage(QString path)
{
    m_bottom = QPixmap(path);
    m_bottomHeight = m_bottom.height();
    // The widget is at least 20 pixels high even for a thinner picture, which painting then
    // centres.
    resize(m_bottom.width(), qMax(m_bottom.height(), 20));
    return true;
}

bool ProcessBar::setTopImage(QString path)
{
    m_top = QPixmap(path);
    return true;
}

// Neither recomputes the fill nor repaints; the next setValue places its value in the new range.
void ProcessBar::setValueRange(long long min, long long max)
{
    m_min = min;
    m_max = max;
}

void ProcessBar::setValue(float value)
{
    const int w = width();
    m_fillWidthF = 0;
    m_percent = 0;
    if (value > static_cast<float>(m_max)) {
        m_fillWidth = w;
        m_percent = 100;
    } else if (value < static_cast<float>(m_min) || m_max == m_min) {
        // An empty range has no position inside it.
        m_fillWidth = 0;
    } else {
        const float offset = value - static_cast<float>(m_min);
        // For a range of 0 to 200, a value of 50 and a width of 90 this gives 22.5; 22 pixels are
        // filled and the text says 25%.
        m_fillWidthF = static_cast<float>(w * (static_cast<double>(offset) / static_cast<double>(m_max - m_min)));
        m_fillWidth = static_cast<int>(m_fillWidthF);
        // The text tells the value, not the whole pixels it fills: 40 is "40%"
        // whatever the bar's width.
        m_percent = qRound(100.0 * static_cast<double>(offset) / static_cast<double>(m_max - m_min));
    }
    update();
}

float ProcessBar::getValue() const
{
    if (width() == 0)
        return 0;
    return static_cast<float>(static_cast<double>(m_fillWidthF) * static_cast<double>(m_max - m_min) / width());
}

QString ProcessBar::valueText() const
{
    // No text until the fill is longer than its two ends together, which is also when paintRounded
    // reaches its text step.
    if (!m_showText || !m_circle || m_fillWidth <= 2 * m_circleLength || width() == 0)
        return QString();
    return QString("%1%").arg(m_percent);
}

void ProcessBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // A picture 8 pixels high in a widget of 20 starts at y = 6.
    const int y0 = (height() - m_bottomHeight) / 2;
    if (m_circle)
        paintRounded(painter, y0);
    else
        paintPlain(painter, y0);
}

void ProcessBar::paintPlain(QPainter& painter, int y0) const
{
    const int bh = m_bottomHeight;
    painter.drawPixmap(QRect(0, y0, width(), bh), m_bottom, m_bottom.rect());
    // The whole top picture is squeezed into the filled part, not cut off at its edge.
    painter.drawPixmap(QRect(0, y0, m_fillWidth, bh), m_top, m_top.rect());
}

void ProcessBar::paintRounded(QPainter& painter, int y0) const
{
    const int w = width();
    const int bh = m_bottomHeight;
    const int cap = m_circleLength;
    const int f = m_fillWidth;
    const int pw = m_bottom.width();
    const int tw = m_top.width();

    // The ends keep their width of cap pixels, and only the middle piece stretches with the
    // widget.
    painter.drawPixmap(QRect(0, y0, cap, bh), m_bottom, QRect(0, 0, cap + 1, bh + 1));
    painter.drawPixmap(QRect(w - cap, y0, cap, bh), m_bottom, QRect(pw - cap, 0, cap + 1, bh + 1));
    painter.drawPixmap(QRect(cap, y0, w - 2 * cap, bh), m_bottom, QRect(cap, 0, pw - 2 * cap + 1, bh + 1));

    // So short a fill shows just the beginning of the left end.
    if (f <= cap) {
        painter.drawPixmap(QRect(0, y0, f, bh), m_top, QRect(0, 0, f + 1, bh + 1));
        return;
    }
    painter.drawPixmap(QRect(0, y0, cap, bh), m_top, QRect(0, 0, cap + 1, bh + 1));
    if (f <= 2 * cap) {
        // The short remainder comes from the right end, so the fill keeps its rounded tip.
        painter.drawPixmap(QRect(cap, y0, f - cap, bh), m_top, QRect(tw - f + cap, 0, f - cap + 1, bh + 1));
        return;
    }
    const int middle = f < tw ? f - 3 * cap + 1 : tw - 2 * cap + 1;
    // Just above two caps the computed width isn't positive: cap 5 and a fill of 11 give -3. The
    // source is then everything right of the left end, squeezed into the single pixel between the
    // ends.
    const QRect middleSource = middle > 0 ? QRect(cap, 0, middle, bh + 1) : QRect(cap, 0, tw - cap, bh + 1);
    painter.drawPixmap(QRect(cap, y0, f - 2 * cap, bh), m_top, middleSource);
    painter.drawPixmap(QRect(f - cap, y0, cap, bh), m_top, QRect(tw - cap, 0, cap + 1, bh + 1));
    const QString text = valueText();
    if (text.isEmpty())
        return;
    painter.setPen(palette().color(QPalette::Text));
    // Centred on the whole bar rather than on the fill, so the text stays in place as the value
    // grows.
    painter.drawText(QRect(0, y0, w, bh), Qt::AlignCenter, text);
}
