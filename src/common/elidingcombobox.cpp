/*
 * The closed box is painted here rather than by QComboBox, so that the label can be replaced by
 * its elided form. shownText depends on the current entry and the width, so the tooltip is worked
 * out again whenever either changes.
 */
#include "elidingcombobox.h"

#include <QAbstractItemView>
#include <QScrollBar>
#include <QStyleOptionComboBox>
#include <QStylePainter>

ElidingComboBox::ElidingComboBox(QWidget* parent) : QComboBox(parent)
{
    connect(this, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this] { updateToolTip(); });
}

QRect ElidingComboBox::labelRect() const
{
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // The style knows which part its frame and arrow take; the rest is the label's room.
    return style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
}

QString ElidingComboBox::shownText() const
{
    // The middle goes first: a backup's name starts its label and its date ends it.
    return fontMetrics().elidedText(currentText(), Qt::ElideMiddle, labelRect().width());
}

int ElidingComboBox::popupWidth() const
{
    // Measured from the labels: the list's delegate gives hints far below the
    // text's width.
    const QAbstractItemView* list = view();
    int widest = 0;
    for (int i = 0; i < count(); ++i)
        widest = qMax(widest, list->fontMetrics().horizontalAdvance(itemText(i)));
    const int itemPadding = 16;
    // With a frame of 1, a scroll bar of 15 and a widest label of 300, the list asks for 333
    // pixels.
    const int margins = 2 * list->frameWidth() + list->verticalScrollBar()->sizeHint().width() + itemPadding;
    return qMax(width(), widest + margins);
}

void ElidingComboBox::showPopup()
{
    // Set before the base class opens the list, which takes its size from this minimum.
    view()->setMinimumWidth(popupWidth());
    QComboBox::showPopup();
}

void ElidingComboBox::resizeEvent(QResizeEvent* event)
{
    QComboBox::resizeEvent(event);
    updateToolTip();
}

void ElidingComboBox::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    // Changes only the copy used for drawing; currentText() keeps the whole label.
    option.currentText = shownText();
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

void ElidingComboBox::updateToolTip()
{
    setToolTip(shownText() == currentText() ? QString() : currentText());
}
