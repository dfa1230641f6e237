#include "qflowviewerwidget.h"

#include "qflowwidget.h"

#include <QPainter>

QFlowViewerWidget::QFlowViewerWidget(QWidget* parent) : QWidget(parent)
{
    setupUi(this);
}

QFlowViewerWidget::~QFlowViewerWidget() = default;

int QFlowViewerWidget::AddItem(const char* type, const char* text, const char* dateTime, bool incoming,
                               bool check, void* data, int index)
{
    const int position = IsValid(index) ? index : GetItemCount();
    QFlowWidget* bubble = new QFlowWidget(this);
    connect(bubble, SIGNAL(checkChange(bool, QFlowWidget*)), this, SLOT(OnItemCheckChange(bool, QFlowWidget*)));
    m_items.insert(m_items.begin() + position, bubble);
    bubble->SetText(type, text, false);
    bubble->SetDateTime(dateTime, false);
    bubble->SetIncoming(incoming, true);
    m_reporting = position;
    bubble->SetCheck(check);
    m_reporting = -1;
    bubble->SetData(data);
    bubble->setEnabled(true);
    rePlaceFrom(position);
    bubble->show();
    // A chat of thousands of messages is added in one go: one paint later,
    // not one per bubble.
    update();
    return position;
}

void QFlowViewerWidget::DeleteItem(int index)
{
    if (m_items.empty()) {
        update();
        return;
    }
    const int position = IsValid(index) ? index : GetItemCount() - 1;
    QFlowWidget* bubble = m_items[position];
    m_items.erase(m_items.begin() + position);
    delete bubble;
    rePlaceFrom(position);
    update();
}

void QFlowViewerWidget::ClearItems()
{
    // Taken out of the list first: a bubble going must not report into it.
    std::vector<QFlowWidget*> bubbles;
    bubbles.swap(m_items);
    if (!bubbles.empty())
        for (QFlowWidget* bubble : bubbles)
        delete bubble;
    update();
}

void QFlowViewerWidget::RePosCtrl(int index)
{
    moveBubble(index);
    fitHeight(index);
}

void QFlowViewerWidget::rePlaceFrom(int position)
{
    // Only the last bubble's bottom decides the height: one resize of the
    // column, not one per bubble below an insertion near the top. With no
    // bubble below (the last one deleted) the height stays as it was.
    const int count = GetItemCount();
    if (position >= count)
        return;
    for (int i = position; i < count; ++i)
        moveBubble(i);
    fitHeight(count - 1);
}

void QFlowViewerWidget::moveBubble(int index)
{
    if (!IsValid(index))
        return;
    int top = kGap;
    if (index > 0)
        top = m_items[index - 1]->geometry().bottom() + kGap;
    m_items[index]->move(0, top);
}

void QFlowViewerWidget::fitHeight(int index)
{
    if (!IsValid(index))
        return;
    const QRect here = geometry();
    setGeometry(here.x(), here.y(), here.width(), m_items[index]->geometry().bottom() + kGap);
}

QFlowWidget* QFlowViewerWidget::GetItem(int index) const
{
    return IsValid(index) ? m_items[index] : nullptr;
}

std::string QFlowViewerWidget::GetItemText(int index) const
{
    return IsValid(index) ? m_items[index]->GetText() : std::string();
}

void QFlowViewerWidget::SetItemText(int, const char*)
{
    // The bubble's text setter also needs the media type text, which the
    // column does not keep; nothing calls this.
}

void* QFlowViewerWidget::GetItemData(int index) const
{
    return IsValid(index) ? m_items[index]->GetData() : nullptr;
}

void QFlowViewerWidget::SetItemData(int index, void* data)
{
    if (IsValid(index) && data)
        m_items[index]->SetData(data);
}

bool QFlowViewerWidget::GetItemCheck(int index) const
{
    return IsValid(index) && m_items[index]->GetCheck();
}

void QFlowViewerWidget::SetItemCheck(int index, bool check)
{
    if (!IsValid(index))
        return;
    m_reporting = index;
    m_items[index]->SetCheck(check);
    m_reporting = -1;
}

bool QFlowViewerWidget::GetItemIncoming(int index) const
{
    return IsValid(index) && m_items[index]->GetIncoming();
}

void QFlowViewerWidget::SetItemIncoming(int index, bool incoming)
{
    if (IsValid(index))
        m_items[index]->SetIncoming(incoming, true);
}

std::string QFlowViewerWidget::GetItemDateTime(int index) const
{
    return IsValid(index) ? m_items[index]->GetDateTime() : std::string();
}

void QFlowViewerWidget::SetItemDateTime(int index, const char* dateTime)
{
    if (IsValid(index))
        m_items[index]->SetDateTime(dateTime, true);
}

int QFlowViewerWidget::positionOf(const QFlowWidget* widget) const
{
    // The bubble being set by this column reports at once; look there first,
    // so filling or checking a page of thousands stays linear.
    if (IsValid(m_reporting) && m_items[m_reporting] == widget)
        return m_reporting;
    for (int i = 0; i < GetItemCount(); ++i)
        if (m_items[i] == widget)
            return i;
    return -1;
}

void QFlowViewerWidget::OnItemCheckChange(bool checkState, QFlowWidget* widget)
{
    if (!widget)
        return;
    emit checkItemChange(positionOf(widget), checkState);
}

void QFlowViewerWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
}
