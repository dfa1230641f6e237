/*
 * Paints header sections from loaded pictures and runs the check box laid over section 0. A press
 * stores a section in m_pressedSection and asks for a redraw, paintSection picks the pressed or
 * the plain picture by that field, and the release clears it. While no background is loaded,
 * painting is left to QHeaderView. Clicks on the box pass through OnClickCheck, which turns them
 * into checkChange.
 */
#include "qcheckheaderview.h"

#include <QCheckBox>
#include <QMouseEvent>
#include <QPainter>

QCheckHeaderView::QCheckHeaderView(Qt::Orientation orientation, QWidget* parent)
    : QHeaderView(orientation, parent)
{
    InitControls();
}

void QCheckHeaderView::InitControls()
{
    m_checkBox = new QCheckBox(this);
    m_checkBox->setFocusPolicy(Qt::NoFocus);
    m_checkBox->move(3, 5);
    m_checkBox->show();
    // clicked() fires for the user's clicks but not for setCheckState, so a state shown from code
    // does not come back as a checkChange.
    connect(m_checkBox, SIGNAL(clicked()), this, SLOT(OnClickCheck()));
}

bool QCheckHeaderView::setBackgroundImage(QString path)
{
    m_background = QPixmap(path);
    if (m_background.width() == 0)
        return false;
    setFixedHeight(m_background.height());
    m_checkBox->move(3, (m_background.height() - m_checkBox->height()) / 2);
    return true;
}

bool QCheckHeaderView::setSlipImage(QString path)
{
    m_slip = QPixmap(path);
    return m_slip.width() != 0;
}

bool QCheckHeaderView::setSelBackgroundImage(QString path)
{
    m_selBackground = QPixmap(path);
    return m_selBackground.width() != 0;
}

bool QCheckHeaderView::setOrderFlagsImage(QString path)
{
    // Cleared first, so that a failed load leaves both arrows empty and drawSortArrow draws
    // nothing.
    m_orderDown = QPixmap();
    m_orderUp = QPixmap(path);
    if (m_orderUp.width() == 0)
        return false;
    m_orderDown = QPixmap::fromImage(m_orderUp.toImage().mirrored(false, true));
    return m_orderDown.width() != 0;
}

void QCheckHeaderView::setCheckState(Qt::CheckState state)
{
    m_checkBox->setCheckState(state);
}

Qt::CheckState QCheckHeaderView::getCheckState() const { return m_checkBox->checkState(); }

void QCheckHeaderView::setCheckVisable(bool visible) { m_checkBox->setVisible(visible); }

bool QCheckHeaderView::getCheckVisable() const { return m_checkBox->isVisible(); }

void QCheckHeaderView::OnClickCheck()
{
    // A click on an unchecked tristate box lands on partially checked. It is pushed on to checked,
    // so that a click means all or nothing.
    if (m_checkBox->checkState() == Qt::PartiallyChecked)
        m_checkBox->setCheckState(Qt::Checked);
    emit checkChange(m_checkBox->checkState() == Qt::Checked);
}

void QCheckHeaderView::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    painter->save();
    if (m_background.isNull()) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        painter->restore();
        return;
    }
    const bool pressed = !m_selBackground.isNull() && logicalIndex == m_pressedSection;
    painter->drawPixmap(rect, pressed ? m_selBackground : m_background);
    // The divider is one pixel wide and is left out where a section ends at the header's own edge,
    // such as x = 299 in a header 300 wide.
    if (!m_slip.isNull() && rect.right() != width() - 1)
        painter->drawPixmap(QRect(rect.right(), rect.top(), 1, rect.height()), m_slip);
    const QString caption = model() ? model()->headerData(logicalIndex, Qt::Horizontal, Qt::DisplayRole).toString()
                                    : QString();
    painter->setPen(m_textColor);
    painter->drawText(rect, Qt::AlignCenter, caption);
    drawSortArrow(painter, rect, logicalIndex);
    // The box is a child widget and does not scroll with the sections, so it is placed again
    // whenever section 0 is painted.
    if (logicalIndex == 0)
        m_checkBox->move(rect.left() + 3, rect.top() + 8);
    painter->restore();
}

void QCheckHeaderView::drawSortArrow(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    if (!isSortIndicatorShown() || sortIndicatorSection() != logicalIndex || m_orderUp.isNull())
        return;
    const int aw = m_orderUp.width();
    const int ah = m_orderUp.height();
    // For a section ending at x = 199 and an arrow 9 wide, the arrow starts at 180.
    const QRect arrow(rect.right() - 10 - aw, rect.top() + (rect.height() - ah) / 2, aw + 1, ah);
    painter->drawPixmap(arrow, sortIndicatorOrder() == Qt::DescendingOrder ? m_orderDown : m_orderUp);
}

void QCheckHeaderView::mousePressEvent(QMouseEvent* event)
{
    if (!m_selBackground.isNull()) {
        m_pressedSection = visualIndexAt(event->pos().x());
        if (m_pressedSection >= 0)
            updateSection(m_pressedSection);
    }
    QHeaderView::mousePressEvent(event);
}

void QCheckHeaderView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_selBackground.isNull()) {
        // Copied before the field is cleared: the redraw needs the old index, and paintSection
        // must already find nothing pressed.
        const int released = m_pressedSection;
        m_pressedSection = -1;
        if (released >= 0)
            updateSection(released);
    }
    QHeaderView::mouseReleaseEvent(event);
}
